/*
 * Checks how a node picks, keeps and runs a firmware updater, using a factory and updaters that
 * write each call into a shared log. The class name of the model decides which kind is created, on
 * the first state query or update. An update asks for the state first, then looks up an image and
 * goes through the steps of its generation, stopping at the first refusal. Most tests compare the
 * whole log, so the order of the calls is part of what they fix.
 */
#include "support/NodeTestSupport.h"
#include "support/RecordingUpdaters.h"

#include <memory>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Any non-null pointer does as the window: the node only passes it on.
platform::ProgressReporter* const kWindow = reinterpret_cast<platform::ProgressReporter*> (0x1000);

// A node with a model of the class, an address (0 for none) and an identity text.
struct FirmwareNode
{
    // The values in this text come back in the tests: V845A in setNode, SN-1 in setSerialText, and
    // 1234567 as the key of the unit list.
    explicit FirmwareNode (const juce::String& className, int address = 9) : model (className)
    {
        juce::String block = "Model:V845A\r\nType:3\r\nSerial:1234567\r\nBarcode:SN-1\r\nData_End: \r\n";
        // The stream reads the string's own memory, as false means no copy, so the block must stay
        // alive and unchanged until the record is read.
        juce::MemoryInputStream in (block.toRawUTF8(), block.getNumBytesAsUTF8(), false);
        (void) node.readSetupRecord (in);
        node.setFirmwareUpdaterFactory (&factory);
        node.setModel (&model);
        node.setAddress (address);   // no engine: no identity is read
    }

    // The node is declared last and so destroyed first: it holds pointers to the factory and the
    // model, and its updaters go with it.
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
    // The generation in the name does not settle it: SubwooferGen1 has no updater though
    // TwowayGen1 has one, and AesEbuDev gets the second kind without any suffix. The last row
    // shows that case matters.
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
        // A text that no updater gives, so the check below can tell an untouched argument from one
        // that was written.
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
        // Creating the updater must come before any call on it, so it is the first entry.
        EXPECT_EQ (f.factory.log.calls[0], row.created);
        const bool gen1 = juce::String (row.created) == "createGen1";
        // With the recorders' default answers a first-generation node gives -1 and a
        // second-generation one 0. Their texts differ only in the final full stop.
        EXPECT_EQ (state, gen1 ? -1 : 0);
        EXPECT_EQ (status, gen1 ? "Up-to-date" : "Up-to-date.");
        EXPECT_EQ (f.node.updaterGen1() != nullptr, gen1);
        EXPECT_EQ (f.node.updaterGen2() != nullptr, ! gen1);

        // Asks once more to show that the second query uses the updater already there: the count
        // stays at 1.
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
        // Set before the first query, because the updater is created there and takes its answers
        // from this function.
        f.factory.configureGen2 = [text] (RecordingGen2Updater& u) { u.stateText = text; };
        juce::String status;
        // The text decides the number: an available update gives 1, an up-to-date unit 0, and the
        // remaining text -1. The text itself reaches the caller unchanged.
        EXPECT_EQ (f.node.getFirmwareUpdateState (status), text == "Update available." ? 1 : text == "Up-to-date." ? 0 : -1);
        EXPECT_EQ (status, text);
    }
}

TEST (NodeFirmware, TheUpdatersGoWithTheNode)
{
    RecordingFactory factory;
    // Factory and model live outside the inner block, so the log can still be read after the node
    // is gone.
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
    // The update goes ahead although the state is up to date and the lookup gives "Not available",
    // which is then passed on as the image name. The engine is null as the node was given none,
    // and the brackets are empty because no identity was read.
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
    // In the first row the image would load, but opening fails and loadImage is never reached. In
    // the second it opens and loading fails, so neither the serial text nor run follows.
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
    // The key is the serial number from the identity text of FirmwareNode; without this entry the
    // barcode SN-1 would be used.
    lists.gen1FlashSerialTexts[1234567] = "FIXED-SN";
    FirmwareNode f ("ThreewayGen1");
    f.node.setUnitLists (lists);
    ASSERT_TRUE (f.node.updateFirmware (kWindow));
    const auto& calls = f.factory.log.calls;
    // The serial text is set just before the final run, hence the last entry but one.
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
    // The updater keeps a pointer into the node and not a copy of the address, so the change from
    // 9 to 17 shows without another call. The node must stay in place while the updater lives.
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
    // The rows stop one step apart: busy ends before prepare, a refused prepare ends before start,
    // and address 0 ends before the image lookup. The state text offers an update in each row, so
    // it is not the cause of the refusal.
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
        // These two calls come first in every row, even at address 0: the state is asked before
        // the address is checked.
        std::vector<std::string> expected { "createGen2", "getUpdateState []" };
        expected.insert (expected.end(), row.callsAfterState.begin(), row.callsAfterState.end());
        EXPECT_EQ (f.factory.log.calls, expected);
    }
}

TEST (NodeFirmware, AnUpdateWhoseUpdaterFailedIsNotReportedAsDone)
{
    for (const char* className : { "TwowayGen1", "SubwooferGen2" })
    {
        SCOPED_TRACE (className);
        FirmwareNode f (className);
        // Both kinds are configured, but each class name creates just one of them. The flag alone
        // makes the result false, with no step refused.
        f.factory.configureGen1 = [] (RecordingGen1Updater& u) { u.failed = true; };
        f.factory.configureGen2 = [] (RecordingGen2Updater& u) { u.failed = true; };
        EXPECT_FALSE (f.node.updateFirmware (kWindow));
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
    // The installed factory is shared by the whole test program. One left behind by another test
    // would create an updater here, so the test stops at once if it finds one.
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
    // The network assigns the address, so the expected prepare call below is built from it and not
    // written as a fixed number.
    const int address = addAddressedDevice (0x600001, "V830A");
    RecordingFactory factory;
    RecordingModel model ("TwowayGen2");
    auto node = recordWithModel (0x600001, model);
    node->setFirmwareUpdaterFactory (&factory);

    ASSERT_TRUE (node->updateFirmware (kWindow));
    // The same text goes to both the state query and the image lookup, where the tests without a
    // network show empty brackets.
    const std::string identity = "[V830A 2 0003 2.1.0.4]";
    EXPECT_EQ (factory.log.calls,
               std::vector<std::string> ({ "createGen2", "getUpdateState " + identity, "lookupImage " + identity + " Not available",
                                           "isBusy", "prepare " + std::to_string (address) + " gen2_image.bin window", "start" }));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
