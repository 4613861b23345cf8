// The reference controller's reports and the group push through the real controller, layout
// mode, and the partner checks of the calibration pages.
#include "ControllerTestSupport.h"
#include "core/PartnerChecks.h"
#include "devices/DeviceModel.h"
#include "sim/SimReferenceController.h"
#include "support/LevelsOnTheWire.h"
#include "support/WireAndPauses.h"

#include <functional>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using Texts = std::vector<std::string>;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// A controller linked to the simulated reference controller by one pass.
struct LinkedReferenceController
{
    // The device is looked up by the unique id built from the same argument as the adapter just
    // added. The cast gives null if no such simulated device is found, which start() reports as a
    // failure.
    LinkedReferenceController()
    {
        rig.addAdapter (6);
        device = dynamic_cast<sim::SimReferenceController*> (rig.network().findDevice (sim::makeAdapterState (6).uniqueId));
    }

    ::testing::AssertionResult start()
    {
        if (device == nullptr)
            return ::testing::AssertionFailure() << "no reference controller";
        auto started = rig.start();
        if (! started)
            return started;
        rig.passes (1);
        if (! rig.adapter().online.load())
            return ::testing::AssertionFailure() << "the reference controller was not linked";
        // Drops what the linking pass sent and asked, so a test sees only the traffic it causes
        // itself.
        clearRecords();
        return ::testing::AssertionSuccess();
    }

    // Leaves rawReplies alone: a reply set by a test keeps answering in later passes until the
    // test replaces or clears it.
    void clearRecords()
    {
        rig.network().clearLog();
        device->messages.clear();
        device->queries.clear();
    }

    // Status passes only: the counter is moved off the full pass.
    void statusPass()
    {
        // The tests compare exact lists of queries, so the pass must not be the full one. Only the
        // value 4 is reset; any other value is left to count on.
        if (pollPassCounter.load() == 4)
            pollPassCounter.store (0);
        rig.passes (1);
    }

    ControllerRig rig;
    // Not owned; null when the constructor did not find the device, so start() has to succeed
    // before it is used.
    sim::SimReferenceController* device = nullptr;
};

// The trailing line break of the file is cut off because the message on the wire has none. A file
// that cannot be read gives an empty string, so the comparison fails instead of the test crashing.
std::string headphoneFixture (const char* name)
{
    return juce::File (TAV_FIXTURES_DIR).getChildFile ("adapter").getChildFile (name).loadFileAsString().trimEnd().toStdString();
}

// The controller's measurement flag is left off.
struct MeasurementOff
{
    // Keeps a reference to the controller, so it has to be declared after the rig and is then
    // destroyed first. The destructor also runs when an ASSERT leaves the test early, so the flag
    // does not stay set during the teardown.
    explicit MeasurementOff (MainController& c) : controller (c) {}
    ~MeasurementOff() { controller.measurementRunning.store (false); }
    MainController& controller;
};

TEST (ReferenceControllerPush, TheActiveGroupGoesOutInItsFixedOrder)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    {
        // The setup is edited under the node list lock, and the block releases it before the push.
        // The second rename lands on the second name, so addGroupCopy() leaves the copy active;
        // activateGroup (1) then settles the "active": 1 expected below.
        const Lock lock (rig.controller->nodeListMutex);
        ASSERT_TRUE (rig.setup().renameActiveGroup ("Music"));
        rig.setup().addGroupCopy();
        ASSERT_TRUE (rig.setup().renameActiveGroup ("Film"));
        rig.setup().activateGroup (1);
    }
    // Default records in the adapter.
    auto& adapter = rig.adapter();
    // Linking has already filled these records. Resetting them makes the pushed values
    // predictable, so that the full texts can be compared.
    adapter.vol.set ({});
    adapter.audio.set ({});
    adapter.group.set ({});
    adapter.conn.set ({});
    linked.clearRecords();

    EXPECT_TRUE (adapter.pushGroupSettings());
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE (rig.frames().empty());
    EXPECT_EQ (rig.frames().front(), "01 08") << "the generation is asked afresh";
    // The whole list is compared, so an extra, missing or reordered message fails. Unused group
    // names go out as empty strings up to four, the two messages with only the reference follow
    // the connectors, and the headphone record comes last.
    EXPECT_EQ (linked.device->messages,
               (Texts {
                   R"({"group": {"active": 1, "name": ["Music", "Film", "", ""]}})",
                   R"({"vol": {"level": -60.0, "mute": false, "dim": false, "max": 0.0, "ref": 0.0, "start": -60.0, "preset": {"level": -40.0}}})",
                   R"({"audio": {"mode": "NORMAL", "bm": {"enabled": false, "state": false}, "tid": false}})",
                   R"({"ueq": {"enabled": false, "filt": [{"id": "M", "sos": [)"
                   R"({"x": 0, "owner": "DEVICE", "type": "NOTCH", "fc": 20.0, "g": 0.0, "q": 1.0}, )"
                   R"({"x": 1, "owner": "DEVICE", "type": "NOTCH", "fc": 20.0, "g": 0.0, "q": 1.0}, )"
                   R"({"x": 2, "owner": "DEVICE", "type": "SLOPE", "g": 0.0}, )"
                   R"({"x": 3, "owner": "DEVICE", "type": "SLOPE", "g": 0.0}]}]}})",
                   R"({"aout": {"eqbp": true, "levels": {"trim": 0.0, "lGain": 0.0, "rGain": 0.0, "lMute": false, "rMute": false}}})",
                   R"({"dout": {"eqbp": true, "levels": {"trim": 0.0, "lGain": 0.0, "rGain": 0.0, "lMute": false, "rMute": false}}})",
                   R"({"conn": {"out": "NONE", "in": "USB_AUDIO", "adjA": true, "adjD": true, "in24dBu": true, "ainTrim": 0.0, "dinTrim": 0.0, "usbTrim": 0.0}})",
                   R"({"vol": {"ref": 0.0}})",
                   R"({"vol": {"ref": 0.0}})",
                   headphoneFixture ("hp_default_forced_set.txt"),
               }));
    // Queries are recorded apart from the messages, so this fixes their order among themselves,
    // not their place between the messages.
    EXPECT_EQ (linked.device->queries, (Texts { "vol", "audio", "mic", "dose", "dev", "ui" }));
    EXPECT_EQ (linked.device->group.names, (std::vector<std::string> { "Music", "Film", "", "" }));
}

// Each pass asks for the monitor values, then for the change flags, and then reads just the
// records that are flagged. The cases share one linked controller and build on each other, so
// their order matters.
TEST (ReferenceControllerPoll, StatusPassesReadMonitorValuesThenChangeFlags)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    // Declared after the linked controller because its destructor writes to that controller.
    const MeasurementOff measurementOff (*rig.controller);

    linked.statusPass();
    EXPECT_EQ (linked.device->queries, (Texts { "mon", "upd" }));

    linked.clearRecords();
    rig.controller->measurementRunning.store (true);
    linked.statusPass();
    EXPECT_EQ (linked.device->queries, (Texts { "mon" })) << "no change flags while measuring";
    rig.controller->measurementRunning.store (false);

    linked.clearRecords();
    linked.device->rawReplies["upd"] = R"({"upd":{"vol":true,"conn":true}})";
    linked.statusPass();
    EXPECT_EQ (linked.device->queries, (Texts { "mon", "upd", "vol", "conn" }));
    // Both flagged records were read; the name kept is that of the last one, the connectors.
    EXPECT_EQ (rig.adapter().lastChange.get(), "Connectors");

    // An answer without flags must leave the last change as it was, not empty it.
    linked.device->rawReplies["upd"] = R"({"upd":{}})";
    linked.statusPass();
    EXPECT_EQ (rig.adapter().lastChange.get(), "Connectors");

    // With the fixed replies gone the device answers from its own state again, so the turned level
    // is reported by its own change flag.
    linked.device->rawReplies.clear();
    linked.device->turnLevel (-30);
    linked.statusPass();
    EXPECT_EQ (rig.controller->getVolume(), -30.0f) << "the controller's own level reaches the setup";
    EXPECT_EQ (rig.adapter().lastChange.get(), "Volume");
}

TEST (ReferenceControllerPoll, AGroupPickedOnTheControllerIsActivated)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.setup().addGroupCopy();
        rig.setup().addGroupCopy();
        // Starts from group 1, so that picking group 2 is a real change.
        rig.setup().activateGroup (1);
    }
    linked.device->pickGroup (2);
    linked.statusPass();
    // The switch has to be finished before its result is read. It is awaited without the node list
    // lock, which the block above has released.
    ASSERT_TRUE (rig.switchesEnd());
    // Guards the range of three taken below. Only the first three queries are compared, since the
    // switch may ask for more.
    ASSERT_GE (linked.device->queries.size(), 3u);
    EXPECT_EQ (Texts (linked.device->queries.begin(), linked.device->queries.begin() + 3), (Texts { "mon", "upd", "group" }));
    const Lock lock (rig.controller->nodeListMutex);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    EXPECT_EQ (rig.adapter().groupSettings().active, 2);
}

// An output picked on the controller itself (or its own level control turned on or off) is read
// by a status pass, which decides the network's level for it then, before any full pass: off
// while the controller sets that output's level itself, the user's level otherwise.
TEST (ReferenceControllerPoll, AnOutputPickedOnTheControllerDecidesTheNetworksLevelInTheStatusPass)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    const MeasurementOff measurementOff (*rig.controller);
    auto connectors = rig.adapter().connectorSettings();
    // Starts with no output picked, so that the volume set next reaches the network at -30 dB,
    // which the check below confirms.
    connectors.out = "NONE";
    rig.adapter().setConnectors (connectors, false);
    rig.controller->setVolume (-30.0f, "tav");
    ASSERT_EQ (rig.network().masterGain(), testsupport::masterGainOf (-30.0));

    struct Row
    {
        const char* out;
        bool adjustsAnalog;
        double networkDb;
    };
    // The expected level changes with every row, from -120 to -30 and back, so a pass that decided
    // nothing would leave the previous row's value and fail. The headphone row is off although
    // adjA is false: that flag matters for the analog output only.
    const Row rows[] = {
        { "HEADPHONE", false, -120.0 },
        { "NONE", false, -30.0 },
        { "ANALOG", true, -120.0 },
        { "ANALOG", false, -30.0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.out) + (row.adjustsAnalog ? ", its level set on the controller" : ""));
        linked.device->selectOutput (row.out);
        linked.device->connectors.adjA = row.adjustsAnalog;
        linked.device->changes.conn = true;   // as the controller's own keys report a change
        linked.statusPass();
        // Stops here if the connectors were not read, since the levels below would then say
        // nothing about this row.
        ASSERT_EQ (rig.adapter().connectorSettings().out, row.out) << "read by the status pass";
        EXPECT_EQ (rig.network().masterGain(), testsupport::masterGainOf (row.networkDb)) << "the network";
        // The level on the wire and the level kept by the engine are checked separately; if only
        // the first changed, a later discovery would send the old level again.
        EXPECT_EQ (rig.engine().getMasterLevel(), (float) row.networkDb) << "what the next discoveries send again";
        EXPECT_EQ (rig.controller->getUserLevel(), -30.0f) << "the user's level stays";
    }
}

TEST (ReferenceControllerPoll, APowerEventSwitchesTheSystem)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    // The power word is part of the monitor values, which a status pass reads first, so no change
    // flag is needed.
    linked.device->monitor.power = "down";
    linked.statusPass();
    const auto powerFrames = rig.frames (0x3A);
    // Looks for the frame anywhere among the power frames, so others may go out around it.
    EXPECT_NE (std::find (powerFrames.begin(), powerFrames.end(), "FF 3A 03 02"), powerFrames.end());
    EXPECT_EQ (rig.controller->getSystemPowerStatus(), 0);

    linked.device->monitor.power = "Up";
    linked.statusPass();
    EXPECT_EQ (rig.controller->getSystemPowerStatus(), 1);
}

TEST (ReferenceControllerPoll, ARebootLeavesItOfflineUntilTheNextPassPushesAgain)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    Z120DeviceInfo info;
    info.power = "REBOOT";
    rig.adapter().setPower (info);
    EXPECT_EQ (linked.device->messages, (Texts { R"({"dev": {"power": "REBOOT"}})" }));
    // The adapter goes offline with the command itself, before any pass has missed an answer.
    EXPECT_FALSE (rig.adapter().online.load());

    linked.clearRecords();
    rig.passes (1);
    EXPECT_TRUE (rig.adapter().online.load());
    ASSERT_FALSE (linked.device->messages.empty());
    // rfind with position 0 matches only at the start of the text, so this is a prefix check. A
    // push begins with the group message, which makes it the sign that everything is being sent
    // again.
    EXPECT_EQ (linked.device->messages.front().rfind (R"({"group": {"active": 1, "name": [)", 0), 0u) << "pushed again";
}

TEST (ReferenceControllerPoll, AMicrophonePluggedIntoTheControllerIsReadBack)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    const MeasurementOff measurementOff (*rig.controller);
    linked.device->plugMicrophone ("556677");
    linked.statusPass();
    // The "mic" query comes from the change flag raised by plugging in; the record is not read in
    // a pass without it.
    EXPECT_EQ (linked.device->queries, (Texts { "mon", "upd", "mic" }));
    EXPECT_EQ (rig.adapter().microphoneSettings().sn, "556677");
    EXPECT_EQ (rig.adapter().readMicrophoneSerial(), "556677");
}

// The controller's headphone record as a user left it on the controller itself.
void giveHeadphoneRecord (sim::SimReferenceController& device)
{
    // Written straight into the simulated device, so the adapter does not know of it yet. The two
    // channels are changed in different bands, left 0 and right 2, so a mix-up of channels or
    // bands would show.
    device.headphone.sn = "AB56_VR";
    device.headphone.eqbp = false;
    device.headphone.left.bands[0].g = -4.0;
    device.headphone.right.bands[2].g = 3.0;
    device.headphone.right.bands[2].fc = 2500.0;
}

TEST (ReferenceControllerHeadphone, ANewSetupKeepsTheControllersHeadphoneEq)
{
    LinkedReferenceController linked;
    ASSERT_TRUE (linked.start());
    auto& rig = linked.rig;
    giveHeadphoneRecord (*linked.device);
    // Set to a value other than the new setup's 0.0, to show that the trim is overwritten while
    // the serial and the filters are kept.
    linked.device->headphone.trim = -6.0;

    rig.controller->newSetup();
    EXPECT_EQ (linked.device->headphone.sn, "AB56_VR");
    EXPECT_EQ (linked.device->headphone.trim, 0.0) << "the new setup's trim";
    // The new setup's first group takes the controller's record, both channels.
    const auto copy = rig.adapter().currentGroupHeadphoneSettings();
    EXPECT_EQ (copy.sn, "AB56_VR");
    EXPECT_FALSE (copy.eqbp);
    EXPECT_EQ (copy.left.bands[0].g, -4.0);
    EXPECT_EQ (copy.right.bands[2].g, 3.0);
    EXPECT_EQ (copy.right.bands[2].fc, 2500.0);

    // The next pass connects again and pushes the new group's copy, forced.
    linked.clearRecords();
    rig.passes (1);
    ASSERT_TRUE (rig.adapter().online.load());
    Texts headphoneMessages;
    // Picks out the headphone messages by their prefix, since the push sends the other records
    // too. Exactly one is expected.
    for (const auto& message : linked.device->messages)
        if (message.rfind (R"({"hp": )", 0) == 0)
            headphoneMessages.push_back (message);
    ASSERT_EQ (headphoneMessages.size(), 1u);
    EXPECT_EQ (headphoneMessages[0].rfind (R"({"hp": {"sn": "AB56_VR", "eqbp": false, "spl1vrms": 103.7, "filt": [)", 0), 0u)
        << headphoneMessages[0];
    // The pushed copy came from the device, so after the forced send it must still hold the user's
    // values.
    EXPECT_EQ (linked.device->headphone.sn, "AB56_VR");
    EXPECT_EQ (linked.device->headphone.right.bands[2].g, 3.0);
}

TEST (LayoutMode, SilencesThenSendsEveryDeviceANeutralInput)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x700500, "V830A");
    rig.addDevice (0x700501, "T610A");
    // Registered before the start, so that the models created during the passes already record
    // their calls.
    rig.recordedClasses.alsoRecord ("TwowayGen2");
    rig.recordedClasses.alsoRecord ("SubwooferGen1");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    auto* monitor = rig.recordedModel (0x700500);
    auto* subwoofer = rig.recordedModel (0x700501);
    ASSERT_NE (monitor, nullptr);
    ASSERT_NE (subwoofer, nullptr);
    // Taken before layout mode, to show at the end that the neutral input was sent without
    // replacing the stored settings.
    const int inputBefore = monitor->getInputMode();
    const int channelBefore = subwoofer->getAesEbuChannel (1);
    // The passes have already made calls on the models; they are cleared so that the exact lists
    // below hold only those of layout mode.
    monitor->calls.clear();
    subwoofer->calls.clear();

    // Created before the call it observes. It records frames and pauses in one sequence, which
    // lets the test check that the wait follows the silencing frame.
    testsupport::WireAndPauses wire (rig.network());
    EXPECT_TRUE (rig.controller->enterLayoutMode());
    const auto events = wire.withCommand (0x1F);
    ASSERT_GE (events.size(), 2u);
    EXPECT_EQ (events[0], "FF 1F 00 00 08") << "-100 dB first";
    EXPECT_EQ (events[1], "pause 150");

    // Each model must get the neutral input through its own kind of call and not through the
    // other: the monitor through setInputMode, the subwoofer through setAesEbuChannels.
    EXPECT_EQ (monitor->callsStartingWith ("setInputMode"), (Texts { "setInputMode(0,0,0,1,1)" }));
    EXPECT_TRUE (monitor->callsStartingWith ("setAesEbuChannels").empty());
    EXPECT_EQ (subwoofer->callsStartingWith ("setAesEbuChannels"), (Texts { "setAesEbuChannels(0,0,0,0,1,1)" }));
    EXPECT_TRUE (subwoofer->callsStartingWith ("setInputMode").empty());
    for (const auto& node : rig.nodes())
        EXPECT_EQ (node->state(), "layout") << node->name();
    EXPECT_EQ (monitor->getInputMode(), inputBefore) << "not stored";
    EXPECT_EQ (subwoofer->getAesEbuChannel (1), channelBefore) << "not stored";
}

// ---- partner checks ----

class PartnerChecks : public ::testing::Test
{
protected:
    // Two extensions are needed for the cases where both name one partner or where one stands in
    // for the other. The monitor is a partner twice, for the second extension and for the
    // subwoofer.
    static constexpr uint32_t kExtension = 0x700600, kMainUnit = 0x700601, kSubwoofer = 0x700602, kMonitor = 0x700603,
                              kSecondExtension = 0x700604;

    void SetUp() override
    {
        rig.addAdapter (5);
        rig.addDevice (kExtension, "N920A");
        rig.addDevice (kMainUnit, "V845B");
        rig.addDevice (kSubwoofer, "T650A");
        rig.addDevice (kMonitor, "V830A");
        rig.addDevice (kSecondExtension, "N920A");
        ASSERT_TRUE (rig.start());
        rig.passes (5);
        // node() and model() dereference without a check, so all five devices must have been
        // found. A failure here keeps the test body from running.
        ASSERT_EQ (rig.nodes().size(), 5u);
    }

    // Every node seen and in the group, without partners; then the row's change.
    std::pair<bool, bool> check (const std::function<void()>& change)
    {
        // The lock is held from the reset to the result. Every row starts from the same state,
        // whatever the row before changed: each node gets a place of its own, is marked as seen
        // and loses both partner links. The result holds the woofer systems first, then the
        // subwoofer pairs.
        const Lock lock (rig.controller->nodeListMutex);
        int index = 0;
        for (const auto& node : rig.nodes())
        {
            EXPECT_TRUE (rig.joinGroup (*node, index++));
            node->setSeen (true);
            node->model()->setWooferSystemSerial ({});
            node->model()->setPhaseCalibratedWith ({});
        }
        change();
        return { areWooferSystemsComplete (rig.nodes()), areSubwooferPairsComplete (rig.nodes()) };
    }

    // The id must be one of the constants above; an unknown id would dereference null.
    NodeRecord& node (uint32_t id) { return *rig.node (id); }
    DeviceModel& model (uint32_t id) { return *rig.node (id)->model(); }
    juce::String serial (uint32_t id) { return rig.node (id)->serialText(); }

    // Both woofer extensions linked to a partner of their own; the subwoofer to the monitor.
    void completePairs()
    {
        // Partners are linked by serial text. The monitor is named by the second extension and by
        // the subwoofer, which does not count as naming a partner twice.
        model (kExtension).setWooferSystemSerial (serial (kMainUnit));
        model (kSecondExtension).setWooferSystemSerial (serial (kMonitor));
        model (kSubwoofer).setPhaseCalibratedWith (serial (kMonitor));
    }

    ControllerRig rig;
};

TEST_F (PartnerChecks, EachCaseOfTheTable)
{
    struct Row
    {
        const char* what;
        // Runs inside check(), after the reset and under the lock, so it must not rely on anything
        // a previous row did.
        std::function<void()> change;
        bool wooferSystems, subwooferPairs;
    };
    // Each row completes the pairs and then breaks one thing. Losing the main unit spoils only the
    // woofer systems; losing the monitor spoils both results, because the second extension and the
    // subwoofer both name it. A device outside the group is not examined, so a group without a
    // subwoofer counts as complete.
    const Row rows[] = {
        { "complete pairs", [&] { completePairs(); }, true, true },
        { "an extension without partner", [&] { completePairs(); model (kExtension).setWooferSystemSerial ({}); }, false, true },
        { "an extension's partner unseen", [&] { completePairs(); node (kMainUnit).setSeen (false); }, false, true },
        { "an extension unseen", [&] { completePairs(); node (kExtension).setSeen (false); }, false, true },
        { "one partner named twice", [&] { completePairs(); model (kSecondExtension).setWooferSystemSerial (serial (kMainUnit)); },
          false, true },
        { "no node with the partner's text", [&] { completePairs(); model (kExtension).setWooferSystemSerial ("999"); }, false, true },
        { "an extension out of the group is not looked at",
          [&] { completePairs(); model (kExtension).setWooferSystemSerial ({}); node (kExtension).setInGroup (false); }, true, true },
        { "a subwoofer without partner", [&] { completePairs(); model (kSubwoofer).setPhaseCalibratedWith ({}); }, true, false },
        { "a subwoofer's partner out of the group", [&] { completePairs(); node (kMonitor).setInGroup (false); }, false, false },
        { "a subwoofer's partner unseen", [&] { completePairs(); node (kMonitor).setSeen (false); }, false, false },
        { "a subwoofer's \"0\" with no such node", [&] { completePairs(); model (kSubwoofer).setPhaseCalibratedWith ("0"); },
          true, false },
        { "no subwoofer in the group", [&] { completePairs(); node (kSubwoofer).setInGroup (false); }, true, true },
    };
    for (const auto& row : rows)
    {
        const auto [wooferSystems, subwooferPairs] = check (row.change);
        EXPECT_EQ (wooferSystems, row.wooferSystems) << row.what;
        EXPECT_EQ (subwooferPairs, row.subwooferPairs) << row.what;
    }
}

TEST_F (PartnerChecks, AWooferSystemIsOnlineWhenAPlacedExtensionIs)
{
    const Lock lock (rig.controller->nodeListMutex);
    int index = 0;
    for (const auto& each : rig.nodes())
        (void) rig.joinGroup (*each, index++);
    // Two placed extensions are online at this point; the steps below take them away one at a
    // time.
    EXPECT_TRUE (hasWooferSystemOnline (rig.nodes()));

    node (kExtension).setOnline (false);
    EXPECT_TRUE (hasWooferSystemOnline (rig.nodes()));   // the second extension
    // Takes the second extension out of the layout while it stays online. With the first one
    // offline, no extension is both online and placed, so the answer turns false.
    node (kSecondExtension).placeInLayout (-1, -1, -1, false);
    EXPECT_FALSE (hasWooferSystemOnline (rig.nodes()));
    node (kExtension).setOnline (true);
    EXPECT_TRUE (hasWooferSystemOnline (rig.nodes()));
    node (kExtension).setInGroup (false);   // membership is not looked at
    EXPECT_TRUE (hasWooferSystemOnline (rig.nodes()));
}

// An empty list gives false, unlike a list of nodes with no subwoofer in the group, for which the
// pairs count as complete.
TEST (PartnerChecksOfNoNodes, AreFalse)
{
    EXPECT_FALSE (areWooferSystemsComplete ({}));
    EXPECT_FALSE (areSubwooferPairsComplete ({}));
    EXPECT_FALSE (hasWooferSystemOnline ({}));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
