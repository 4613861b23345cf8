#include "support/NodeTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Test doubles of the two updaters: they record every call into one shared log.
struct UpdaterLog
{
    std::vector<std::string> calls;
    int created = 0;
    int deleted = 0;
};

class RecordingGen1Updater : public Gen1FirmwareUpdater
{
public:
    explicit RecordingGen1Updater (UpdaterLog& log) : log (log) {}
    ~RecordingGen1Updater() override { ++log.deleted; }

    juce::String imageFound;   // empty: the table has no image for the text
    bool imageOpens = true;
    bool imageLoads = true;

    int getUpdateState (const juce::String& versionText, juce::String& statusText) override
    {
        add ("getUpdateState [" + versionText + "]");
        statusText = "Up-to-date";
        return -1;
    }
    bool lookupGen1FirmwareImage (const juce::String& versionText, juce::String& imageName) override
    {
        add ("lookupGen1FirmwareImage [" + versionText + "] " + imageName);
        if (imageFound.isEmpty())
            return false;
        imageName = imageFound;
        return true;
    }
    void setEngine (hovHNetEngine* engine) override { add (engine != nullptr ? "setEngine" : "setEngine null"); }
    void setWindow (juce::ThreadWithProgressWindow* window) override { add (window != nullptr ? "setWindow" : "setWindow null"); }
    void setNode (NodeRecord* node) override { add ("setNode " + node->modelCode()); }
    void clearFailed() override { add ("clearFailed"); }
    void fillStoredSettings() override { add ("fillStoredSettings"); }
    bool openImageStream (const juce::String& imageName) override
    {
        add ("openImageStream " + imageName);
        return imageOpens;
    }
    bool loadImage() override
    {
        add ("loadImage");
        return imageLoads;
    }
    void setSerialText (const juce::String& serialText) override { add ("setSerialText " + serialText); }
    void run() override { add ("run"); }

private:
    void add (const juce::String& call) { log.calls.push_back (call.toStdString()); }
    UpdaterLog& log;
};

class RecordingGen2Updater : public Gen2FirmwareUpdater
{
public:
    explicit RecordingGen2Updater (UpdaterLog& log) : log (log) {}
    ~RecordingGen2Updater() override { ++log.deleted; }

    juce::String stateText = "Up-to-date.";
    bool busy = false;
    bool prepares = true;
    int* keptAddress = nullptr;

    int getUpdateState (const juce::String& versionText, juce::String& statusText) override
    {
        add ("getUpdateState [" + versionText + "]");
        statusText = stateText;
        return stateText == "Update available." ? 1 : stateText == "Up-to-date." ? 0 : -1;
    }
    bool lookupImage (const juce::String& versionText, juce::String& imageName) override
    {
        add ("lookupImage [" + versionText + "] " + imageName);
        imageName = "gen2_image.bin";
        return true;
    }
    bool isBusy() const override
    {
        log.calls.push_back ("isBusy");
        return busy;
    }
    bool prepare (int* address, const juce::String& imageName, hovHNetEngine*, juce::ThreadWithProgressWindow* window) override
    {
        keptAddress = address;
        add ("prepare " + juce::String (*address) + " " + imageName + (window != nullptr ? " window" : " no window"));
        return prepares;
    }
    bool start() override
    {
        add ("start");
        return true;
    }

private:
    void add (const juce::String& call) { log.calls.push_back (call.toStdString()); }
    UpdaterLog& log;
};

class RecordingFactory : public FirmwareUpdaterFactory
{
public:
    std::unique_ptr<Gen1FirmwareUpdater> createGen1() override
    {
        ++log.created;
        log.calls.push_back ("createGen1");
        auto updater = std::make_unique<RecordingGen1Updater> (log);
        gen1 = updater.get();
        if (configureGen1)
            configureGen1 (*updater);
        return updater;
    }
    std::unique_ptr<Gen2FirmwareUpdater> createGen2() override
    {
        ++log.created;
        log.calls.push_back ("createGen2");
        auto updater = std::make_unique<RecordingGen2Updater> (log);
        gen2 = updater.get();
        if (configureGen2)
            configureGen2 (*updater);
        return updater;
    }

    UpdaterLog log;
    RecordingGen1Updater* gen1 = nullptr;
    RecordingGen2Updater* gen2 = nullptr;
    std::function<void (RecordingGen1Updater&)> configureGen1;
    std::function<void (RecordingGen2Updater&)> configureGen2;
};

// Any non-null pointer does as the window: the node only passes it on.
juce::ThreadWithProgressWindow* const kWindow = reinterpret_cast<juce::ThreadWithProgressWindow*> (0x1000);

// A node with a model of the class, an address (0 for none) and an identity text.
struct FirmwareNode
{
    explicit FirmwareNode (const juce::String& className, int address = 9) : model (className)
    {
        juce::String block = "Model:V845A\r\nType:3\r\nSerial:1234567\r\nBarcode:SN-1\r\nData_End: \r\n";
        juce::MemoryInputStream in (block.toRawUTF8(), block.getNumBytesAsUTF8(), false);
        node.readSetupRecord (in);
        node.setFirmwareUpdaterFactory (&factory);
        node.setModel (&model);
        node.setAddress (address);   // no engine: no identity is read
    }

    RecordingFactory factory;
    RecordingModel model;
    NodeRecord node;
};

TEST (NodeFirmware, TheUpdaterIsChosenByClassName)
{
    struct Row
    {
        const char* className;
        const char* created;   // nullptr: no updater
    };
    const Row rows[] = {
        { "TwowayGen1", "createGen1" },     { "ThreewayGen1", "createGen1" },   { "ThreewayGen1_1", "createGen1" },
        { "TwowayGen2", "createGen2" },     { "ThreewayGen2", "createGen2" },   { "WooferExtensionGen2", "createGen2" },
        { "SubwooferGen2", "createGen2" },  { "AesEbuDev", "createGen2" },      { "AesEbuDevGen2", "createGen2" },
        { "TEMonitorGen1", nullptr },       { "SubwooferGen1", nullptr },       { "TESubwooferGen1", nullptr },
        { "UnKnowDevice", nullptr },        { "twowaygen2", nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.className);
        FirmwareNode f (row.className);
        juce::String status = "unchanged";
        const int state = f.node.getFirmwareUpdateState (status);
        if (row.created == nullptr)
        {
            EXPECT_EQ (state, -1);
            EXPECT_EQ (status, "unchanged");
            EXPECT_TRUE (f.factory.log.calls.empty());
            EXPECT_FALSE (f.node.updateFirmware (kWindow));
            EXPECT_EQ (f.factory.log.created, 0) << "no updater is created";
            continue;
        }
        EXPECT_EQ (f.factory.log.calls[0], row.created);
        const bool gen1 = juce::String (row.created) == "createGen1";
        EXPECT_EQ (state, gen1 ? -1 : 0);
        EXPECT_EQ (status, gen1 ? "Up-to-date" : "Up-to-date.");
        EXPECT_EQ (f.node.updaterGen1() != nullptr, gen1);
        EXPECT_EQ (f.node.updaterGen2() != nullptr, ! gen1);

        f.node.getFirmwareUpdateState (status);
        EXPECT_EQ (f.factory.log.created, 1) << "the updater stays with the node";
    }

    NodeRecord withoutModel;
    juce::String status = "unchanged";
    EXPECT_EQ (withoutModel.getFirmwareUpdateState (status), -1);
    EXPECT_EQ (status, "unchanged");
}

TEST (NodeFirmware, SecondGenerationStatesPassThrough)
{
    for (const juce::String text : { "Update available.", "Up-to-date.", "Not found." })
    {
        FirmwareNode f ("TwowayGen2");
        f.factory.configureGen2 = [text] (RecordingGen2Updater& u) { u.stateText = text; };
        juce::String status;
        EXPECT_EQ (f.node.getFirmwareUpdateState (status), text == "Update available." ? 1 : text == "Up-to-date." ? 0 : -1);
        EXPECT_EQ (status, text);
    }
}

TEST (NodeFirmware, TheUpdatersGoWithTheNode)
{
    RecordingFactory factory;
    RecordingModel model ("TwowayGen2");
    {
        NodeRecord node;
        node.setFirmwareUpdaterFactory (&factory);
        node.setModel (&model);
        juce::String status;
        node.getFirmwareUpdateState (status);
        EXPECT_EQ (factory.log.deleted, 0);
    }
    EXPECT_EQ (factory.log.created, 1);
    EXPECT_EQ (factory.log.deleted, 1);
}

TEST (NodeFirmware, FirstGenerationFlashesWheneverItHasAnAddress)
{
    FirmwareNode f ("TwowayGen1");
    ASSERT_TRUE (f.node.updateFirmware (kWindow));
    EXPECT_EQ (f.factory.log.calls,
               std::vector<std::string> ({ "createGen1", "getUpdateState []", "lookupGen1FirmwareImage [] Not available",
                                           "setEngine null", "setWindow", "setNode V845A", "clearFailed", "fillStoredSettings",
                                           "openImageStream Not available", "loadImage", "setSerialText SN-1", "run" }));
}

TEST (NodeFirmware, FirstGenerationStopsWhenTheImageDoesNotLoad)
{
    struct Row
    {
        bool opens, loads;
        const char* lastCall;
    };
    const Row rows[] = { { false, true, "openImageStream v1.img" }, { true, false, "loadImage" } };
    for (const auto& row : rows)
    {
        FirmwareNode f ("ThreewayGen1_1");
        f.factory.configureGen1 = [&row] (RecordingGen1Updater& u) {
            u.imageFound = "v1.img";
            u.imageOpens = row.opens;
            u.imageLoads = row.loads;
        };
        EXPECT_FALSE (f.node.updateFirmware (kWindow));
        EXPECT_EQ (f.factory.log.calls.back(), row.lastCall);
    }
}

TEST (NodeFirmware, ListedFirstGenerationUnitsGetTheirFixedSerialText)
{
    NodeUnitLists lists;
    lists.gen1FlashSerialTexts[1234567] = "FIXED-SN";
    FirmwareNode f ("ThreewayGen1");
    f.node.setUnitLists (lists);
    ASSERT_TRUE (f.node.updateFirmware (kWindow));
    const auto& calls = f.factory.log.calls;
    EXPECT_EQ (calls[calls.size() - 2], "setSerialText FIXED-SN");
}

TEST (NodeFirmware, SecondGenerationLooksUpPreparesAndStarts)
{
    FirmwareNode f ("SubwooferGen2");
    ASSERT_TRUE (f.node.updateFirmware (kWindow));
    EXPECT_EQ (f.factory.log.calls,
               std::vector<std::string> ({ "createGen2", "getUpdateState []", "lookupImage [] Not available",
                                           "isBusy", "prepare 9 gen2_image.bin window", "start" }));

    // The updater reads the node's address through the pointer it was given.
    f.node.setAddress (17);
    ASSERT_NE (f.factory.gen2->keptAddress, nullptr);
    EXPECT_EQ (*f.factory.gen2->keptAddress, 17);
}

TEST (NodeFirmware, SecondGenerationRefusals)
{
    struct Row
    {
        const char* what;
        int address;
        bool busy, prepares;
        std::vector<std::string> callsAfterState;
    };
    const Row rows[] = {
        { "busy", 9, true, true, { "lookupImage [] Not available", "isBusy" } },
        { "prepare refused", 9, false, false, { "lookupImage [] Not available", "isBusy", "prepare 9 gen2_image.bin window" } },
        { "address 0", 0, false, true, {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        FirmwareNode f ("AesEbuDevGen2", row.address);
        f.factory.configureGen2 = [&row] (RecordingGen2Updater& u) {
            u.busy = row.busy;
            u.prepares = row.prepares;
            u.stateText = "Update available.";
        };
        EXPECT_FALSE (f.node.updateFirmware (kWindow));
        std::vector<std::string> expected { "createGen2", "getUpdateState []" };
        expected.insert (expected.end(), row.callsAfterState.begin(), row.callsAfterState.end());
        EXPECT_EQ (f.factory.log.calls, expected);
    }
}

TEST (NodeFirmware, FirstGenerationAtAddressZeroIsRefused)
{
    FirmwareNode f ("TwowayGen1", 0);
    EXPECT_FALSE (f.node.updateFirmware (kWindow));
    EXPECT_EQ (f.factory.log.calls, std::vector<std::string> ({ "createGen1", "getUpdateState []" }));
}

TEST (NodeFirmware, WithoutAnInstalledFactoryThereIsNoUpdater)
{
    ASSERT_EQ (FirmwareUpdaterFactory::installed(), nullptr);
    NodeRecord node;
    RecordingModel model ("TwowayGen2");
    node.setModel (&model);
    juce::String status = "unchanged";
    EXPECT_EQ (node.getFirmwareUpdateState (status), -1);
    EXPECT_EQ (status, "unchanged");
    EXPECT_EQ (node.updaterGen2(), nullptr);
}
class NodeFirmwareOnTheNetwork : public nodetest::NetworkFixture
{
};

TEST_F (NodeFirmwareOnTheNetwork, TheIdentityTextIsTheKeyIntoTheVersionTables)
{
    const int address = addAddressedDevice (0x600001, "V830A");
    RecordingFactory factory;
    RecordingModel model ("TwowayGen2");
    auto node = recordWithModel (0x600001, model);
    node->setFirmwareUpdaterFactory (&factory);

    ASSERT_TRUE (node->updateFirmware (kWindow));
    const std::string identity = "[V830A 2 0003 2.1.0.4]";
    EXPECT_EQ (factory.log.calls,
               std::vector<std::string> ({ "createGen2", "getUpdateState " + identity, "lookupImage " + identity + " Not available",
                                           "isBusy", "prepare " + std::to_string (address) + " gen2_image.bin window", "start" }));
}
} // namespace
