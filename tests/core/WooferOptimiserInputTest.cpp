#include "ControllerTestSupport.h"
#include "core/GroupRecord.h"
#include "core/SetupStamp.h"
#include "devices/DeviceModel.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr uint32_t kMain = 2001, kExtension = 2002, kSecondMain = 2003, kSecondExtension = 2004;

// A controller on a USB adapter with woofer systems of a test; the clock stands at 18 July 2024,
// 09:05:03, the setup is "Studio.rux" with its room, version and the group's description.
class WooferOptimiserInput : public ::testing::Test
{
protected:
    WooferOptimiserInput() { setupstamp::setClock ([] { return juce::Time (2024, 6, 18, 9, 5, 3, 0, true); }); }
    ~WooferOptimiserInput() override { setupstamp::setClock ({}); }

    void start (const std::vector<std::pair<uint32_t, std::string>>& devices)
    {
        rig.addAdapter (5);
        for (const auto& [id, code] : devices)
            rig.addDevice (id, code);
        ASSERT_TRUE (rig.start());
        rig.untilFullPass();
        ASSERT_EQ (rig.nodes().size(), devices.size());
        rig.controller->calibrationMicSerial.set ("000123");
        rig.controller->currentSetupPath = rig.folders.root.getChildFile ("Setups/Studio.rux").getFullPathName();
        const Lock lock (rig.controller->nodeListMutex);
        group().setDescription ("Desk");
        group().setBassExtensionRange (0, 150, 250);
        rig.setup().roomLength = 5.0;
        rig.setup().roomWidth = 4.25;
        rig.setup().roomHeight = 2.8;
        rig.setup().version = "5.1.1";
    }

    // A member of the group at the cell, named, with the level of its last take.
    NodeRecord& member (uint32_t id, int ring, int index, const juce::String& name, double level)
    {
        auto node = rig.node (id);
        EXPECT_NE (node, nullptr);
        const Lock lock (rig.controller->nodeListMutex);
        node->placeInLayout (ring, index, 1, false);
        node->setInGroup (true);
        node->model()->setGroupOn (true);   // an unplaced node's state takes it out of the group
        node->setName (name);
        node->setSerialNumber ("SN" + juce::String (id));
        node->model()->sweepLevelDb = level;
        node->model()->setCalibrationGroupId ((int) id % 10);
        return *node;
    }

    NodeRecord& extension (uint32_t id, uint32_t mainId, int ring, int index, const juce::String& name, double front, double back)
    {
        NodeRecord& node = member (id, ring, index, name, front);
        const Lock lock (rig.controller->nodeListMutex);
        node.model()->backSweepLevelDb = back;
        node.model()->setWooferSystemSerial (juce::String (mainId));
        return node;
    }

    void setMode (int mode)
    {
        const Lock lock (rig.controller->nodeListMutex);
        group().setBassExtensionRange (mode, 150, 250);
    }

    void writeBoth (NodeRecord& node)
    {
        rig.controller->writeZudovaVuzConfig (node, 0, 1.0);
        rig.controller->writeZudovaVuzInput (node, 0, 1.0);
    }

    // The fixture with the adapter's version text (the simulator's) filled in.
    std::string golden (const char* name)
    {
        const juce::File file = juce::File (TAV_FIXTURES_DIR).getChildFile ("calibration").getChildFile (name);
        EXPECT_TRUE (file.existsAsFile()) << name;
        return file.loadFileAsString().replace ("@ADAPTER_FW@", rig.adapter().versionText()).toStdString();
    }

    std::string input() const { return working().getChildFile ("toZudovaVuz.json").loadFileAsString().toStdString(); }
    std::string config() const { return working().getChildFile ("wext_cal_config.txt").loadFileAsString().toStdString(); }

    GroupRecord& group() { return *rig.controller->getActiveGroup(); }
    juce::File working() const { return juce::File (rig.controller->workingFolder); }

    ControllerRig rig;
};
} // namespace

// One extension in mode 0, unplaced: "mon", "front", "bottom" in the input file and the same
// pair twice before the closing pair in the configuration; three calls rewrite both whole.
TEST_F (WooferOptimiserInput, ModeZeroUnplacedExtension)
{
    start ({ { kMain, "V845B" }, { kExtension, "N920A" } });
    member (kMain, -1, -1, "Main L", -5.0);
    NodeRecord& unit = extension (kExtension, kMain, -1, -1, "Woofer L", -4.5, -6.25);

    for (int call = 0; call < 3; ++call)
    {
        writeBoth (unit);
        EXPECT_EQ (input(), golden ("wext-mode0-input.json")) << call;
        EXPECT_EQ (config(), golden ("wext-mode0-config.txt")) << call;
    }
}

// Mode 2: one "woofer" channel with stub "_2W0", "back reduction".
TEST_F (WooferOptimiserInput, ModeTwoHasOneWooferChannel)
{
    start ({ { kMain, "V845B" }, { kExtension, "N920A" } });
    member (kMain, -1, -1, "Main L", -5.0);
    NodeRecord& unit = extension (kExtension, kMain, -1, -1, "Woofer L", -4.5, -6.25);
    setMode (2);

    writeBoth (unit);
    EXPECT_EQ (input(), golden ("wext-mode2-input.json"));
    EXPECT_EQ (config(), golden ("wext-mode2-config.txt"));
}

// Two extensions of one model mirrored in ring 1: each listed once, the twin marked and not
// listed again by a later call.
TEST_F (WooferOptimiserInput, MirroredTwinsAreListedOnceEach)
{
    start ({ { kMain, "V845B" }, { kExtension, "N920A" }, { kSecondMain, "V845B" }, { kSecondExtension, "N920A" } });
    member (kMain, 2, 1, "Main L", -5.0);
    NodeRecord& unit = extension (kExtension, kMain, 1, 1, "Woofer L", -4.5, -6.25);
    member (kSecondMain, 2, 9, "Main R", -7.0);
    extension (kSecondExtension, kSecondMain, 1, 5, "Woofer R", -3.0, -2.0);

    for (int call = 0; call < 2; ++call)
    {
        rig.controller->writeZudovaVuzConfig (unit, 0, 1.0);
        EXPECT_EQ (config(), golden ("wext-twins-config.txt")) << call;
    }
    ASSERT_EQ (rig.controller->partnerWritten.size(), 4u);
    EXPECT_EQ (rig.controller->partnerWritten, (std::vector<bool> { false, false, false, true }));
}

// No woofer extension of the group online: "sp" null and only the closing pair.
TEST_F (WooferOptimiserInput, NoExtensionGivesNullAndTheClosingPair)
{
    start ({ { kMain, "V845B" }, { kExtension, "N920A" } });
    NodeRecord& main = member (kMain, -1, -1, "Main L", -5.0);
    extension (kExtension, kMain, -1, -1, "Woofer L", -4.5, -6.25);
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.node (kExtension)->setInGroup (false);
    }

    writeBoth (main);
    EXPECT_EQ (input(), golden ("wext-none-input.json"));
    EXPECT_EQ (config(), golden ("wext-none-config.txt"));
}

// The microphone number is the serial's leading digits.
TEST_F (WooferOptimiserInput, MicrophoneNumberFromLeadingDigits)
{
    start ({ { kMain, "V845B" } });
    NodeRecord& main = member (kMain, -1, -1, "Main L", -5.0);
    const struct
    {
        const char* serial;
        int number;
    } rows[] = { { "000123", 123 }, { "12ab", 12 }, { "ab", 0 }, { "", 0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.serial);
        rig.controller->calibrationMicSerial.set (row.serial);
        writeBoth (main);
        const juce::var setup = juce::JSON::parse (juce::String (input()))["se"];
        const juce::var measurement = juce::JSON::parse (juce::String (config()))["Measurement"];
        EXPECT_TRUE (setup["micsn"].isInt() || setup["micsn"].isInt64());
        EXPECT_EQ ((int) setup["micsn"], row.number);
        EXPECT_EQ ((int) measurement[0]["Microphone"], row.number);
        EXPECT_EQ ((int) measurement[1]["Microphone"], row.number);
    }
}

// A working folder that cannot take the files leaves nothing behind and reports nothing.
TEST_F (WooferOptimiserInput, UnwritableFolderWritesNothing)
{
    start ({ { kMain, "V845B" } });
    NodeRecord& main = member (kMain, -1, -1, "Main L", -5.0);
    const juce::File blocker = working().getChildFile ("toZudovaVuz.json");
    ASSERT_TRUE (blocker.createDirectory());   // a folder in the file's place is never replaced
    writeBoth (main);
    EXPECT_TRUE (blocker.isDirectory());
    EXPECT_TRUE (working().getChildFile ("wext_cal_config.txt").existsAsFile());
}
} // namespace
} // namespace TAV_FILE_ID
