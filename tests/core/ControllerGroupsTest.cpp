/*
 * These tests cover the controller's groups: activating, stepping, reordering, copying, renaming
 * and deleting them, the folders that belong to them on disk, and the notifications that follow. A
 * rig supplies simulated adapters and devices, and a test reads the frames sent on the network,
 * the adapter's records and the active group to see what an operation did. Group records are read
 * or changed under the node-list lock, which is released before the controller is called. Most
 * tests clear the frame log just before the operation, so that the frames belong to it alone.
 */
#include "support/UniqueTempFolder.h"
#include "ControllerTestSupport.h"
#include "core/CloudHook.h"
#include "platform/Pause.h"
#include "sim/SimReferenceController.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using Frames = std::vector<std::string>;

namespace
{
// The command is the second byte of a frame, as in "FF 1F 00 00 08", where FF addresses all
// devices.
constexpr int kMasterLevel = 0x1F;
constexpr int kMuteLed = 0x2B;

using Lock = std::lock_guard<NodeListLock>;

// Records each call, and whether another thread could take the node-list lock meanwhile.
class RecordingCloudHook : public CloudHook
{
public:
    // The hook is installed for the object's whole life and taken out by the destructor. It keeps
    // a reference to the rig's lock, so a test has to declare it after the rig.
    explicit RecordingCloudHook (NodeListLock& lock) : nodeListLock (lock) { CloudHook::install (this); }
    ~RecordingCloudHook() override { CloudHook::install (nullptr); }
    // CloudHook holds this object's address; a copy's destructor would take out the hook while the
    // first object is still in use.
    RecordingCloudHook (const RecordingCloudHook&) = delete;
    RecordingCloudHook& operator= (const RecordingCloudHook&) = delete;

    void LoadHeadphoneEqFromCloud (const juce::String& serial, bool silent) override
    {
        bool free = false;
        // Tried from a second thread, because the calling thread cannot test its own hold: a
        // recursive lock would let it in again, and on a plain mutex the attempt is not allowed.
        std::thread other ([&] {
            if (nodeListLock.try_lock())
            {
                free = true;
                nodeListLock.unlock();
            }
        });
        // The result is read only after the join, so the two threads do not touch it at the same
        // time.
        other.join();
        calls.push_back ((serial + (silent ? " silent" : " loud")).toStdString());
        lockFree.push_back (free);
    }
    bool ClearStoredLogin() override { return true; }

    std::vector<std::string> calls;
    std::vector<bool> lockFree;

private:
    NodeListLock& nodeListLock;
};

// Writes the name straight into the record, past the checks of the controller's own renaming, so a
// test can give a group a name such as "..". A group has to be active.
void renameActive (MainController& controller, const juce::String& name)
{
    const Lock lock (controller.nodeListMutex);
    controller.getActiveGroup()->setName (name);
}

juce::String activeName (MainController& controller)
{
    const Lock lock (controller.nodeListMutex);
    return controller.getActiveGroup() != nullptr ? controller.getActiveGroup()->name() : juce::String ("none");
}

// Gives the address as a frame shows it, two upper-case digits: 10 becomes "0A". The mask keeps
// the text within the buffer of two digits and the closing zero.
std::string addressHex (int address)
{
    char text[4];
    std::snprintf (text, sizeof text, "%02X", address & 0xFF);
    return text;
}

// The last frame of the command addressed to the node.
std::string lastFrameTo (ControllerRig& rig, int address, int command)
{
    // Stays empty when no frame of the command went to the node, so a comparison with an expected
    // frame then fails.
    std::string last;
    for (const auto& frame : rig.frames (command))
        if (sim::fromHex (frame)[0] == address)
            last = frame;
    return last;
}

// ---- activation ----

TEST (ControllerGroups, AnInvalidNumberIsLoggedAndChangesNothing)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    rig.network().clearLog();
    // There is one group, so 2 lies just above the range. Zero is missing from the list because it
    // is a valid request that leaves no group active.
    for (int n : { 2, -1 })
    {
        rig.controller->activateGroup (n);
        EXPECT_TRUE (rig.capturedLog.has ("tried to activate invalid group with id: " + juce::String (n)));
    }
    EXPECT_TRUE (rig.frames().empty()) << "the system is not silenced";
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 1);
}

TEST (ControllerGroups, ActivatingSilencesSwitchesAndRestoresTheLevel)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x300031, "U730A");
    rig.addDevice (0x300032, "U730A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    ASSERT_EQ (rig.nodes().size(), 2u);
    auto member = rig.node (0x300031);
    auto other = rig.node (0x300032);
    // Group indexes start at 0 in this call and at 1 in activateGroup: index 0 is the group
    // activated below as 1.
    ASSERT_TRUE (rig.joinGroup (*member, 0));
    // This device stays on the network but outside the first group, so the activation has to
    // switch it off.
    other->setInGroup (false);
    {
        // Held for this block only; the setup and the controller are called after it is released.
        const Lock lock (rig.controller->nodeListMutex);
        GroupRecord& group = *rig.controller->getActiveGroup();
        // The preset level of -35 differs from the playing level of -30 set below, so the checks
        // can tell which of the two the activation uses.
        group.setPresetLevel (1, -35.0f);
        auto conn = group.connector.get();
        conn.in = "ANALOG";
        conn.out = "DIGITAL";
        group.connector.set (conn);
        auto hp = group.headphone.get();
        hp.sn = "HP-1";
        group.headphone.set (hp);
    }
    rig.setup().addGroup();   // the second group, active
    ASSERT_EQ (rig.setup().getActiveGroupIndex(), 2);
    rig.controller->setVolume (-30, "tav");
    auto adapterConn = rig.adapter().connectorSettings();
    // A field the group does not set. It shows that the activation merges the group's input and
    // output into the adapter's connectors instead of replacing the whole record.
    adapterConn.usbTrim = 1.5;
    rig.adapter().conn.set (adapterConn);
    auto audio = rig.adapter().audioSettings();
    // Switched on although the first group has no bass-managed subwoofer, so the activation has to
    // switch it off.
    audio.bmState = true;
    rig.adapter().audio.set (audio);

    rig.network().clearLog();
    rig.controller->activateGroup (1);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 1);

    const Frames frames = rig.frames();
    ASSERT_GE (frames.size(), 3u);
    EXPECT_EQ (frames[0], "FF 1F 00 00 08") << "the lowest volume first";
    EXPECT_EQ (frames[1], "FF 1F 00 00 02") << "then silence";
    // The level of -30 dB is a factor of 0.0316228; times 2 to the power of 23 that is 265271, or
    // 04 0C 37 in hexadecimal.
    EXPECT_EQ (frames.back(), "FF 1F 04 0C 37") << "the kept level last";
    // Exactly the lowest volume, the silence and the kept level: no other level is sent while the
    // settings change.
    EXPECT_EQ (rig.frames (kMasterLevel).size(), 3u);
    EXPECT_NE (std::find (frames.begin(), frames.end(), "FF 04"), frames.end()) << "the group's settings went out";

    EXPECT_EQ (other->state(), "groupoff");
    EXPECT_EQ (lastFrameTo (rig, other->address(), kMuteLed), addressHex (other->address()) + " 2B 07") << "shown out of the group";

    const auto conn = rig.adapter().connectorSettings();
    EXPECT_EQ (conn.in, "ANALOG");
    EXPECT_EQ (conn.out, "DIGITAL");
    EXPECT_EQ (conn.usbTrim, 1.5) << "the other connector fields stay";
    EXPECT_EQ (rig.adapter().volumeSettings().presetLevel, -35.0);
    // The preset level is only recorded; the studio goes on playing at the user's level.
    EXPECT_EQ (rig.adapter().volumeSettings().level, -30.0);
    EXPECT_EQ (rig.adapter().hp.get().sn, "HP-1");
    EXPECT_EQ (rig.adapter().groupSettings().active, 1);
    EXPECT_FALSE (rig.setup().hasBassManagedSubwoofer());
    EXPECT_FALSE (rig.adapter().audioSettings().bmEnabled);
    EXPECT_FALSE (rig.adapter().audioSettings().bmState) << "kept only while enabled";

    // Number 0 ends with no active group, which the adapter records as 0.
    rig.controller->activateGroup (0);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 0);
    EXPECT_EQ (rig.controller->getActiveGroup(), nullptr);
    EXPECT_EQ (rig.adapter().groupSettings().active, 0);
    EXPECT_FALSE (rig.adapter().audioSettings().bmEnabled);
}

TEST (ControllerGroups, StepsStayWithinTheGroups)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    rig.setup().addGroup();
    rig.setup().addGroup();
    ASSERT_EQ (rig.setup().groupCount(), 3);

    // A step before group 1 or past group 3 stays where it is, and from 0 neither direction leads
    // into a group.
    const struct
    {
        int from;
        bool next;
        int to;
    } rows[] = { { 1, false, 1 }, { 1, true, 2 }, { 2, false, 1 }, { 3, true, 3 }, { 0, true, 0 }, { 0, false, 0 } };
    for (const auto& row : rows)
    {
        // Activating the starting group sends frames of its own, so the log is cleared after it
        // and before the step.
        rig.controller->activateGroup (row.from);
        rig.network().clearLog();
        if (row.next)
            rig.controller->activateNextGroup();
        else
            rig.controller->activatePreviousGroup();
        EXPECT_EQ (rig.setup().getActiveGroupIndex(), row.to) << row.from << (row.next ? " next" : " previous");
        if (row.from == row.to)
        {
            // A step that leads nowhere does not run an activation, so the sound is not
            // interrupted.
            EXPECT_TRUE (rig.frames().empty());
        }
    }
}

// A reorder while the activation waits in its silence moves the preset, and the activation goes
// on with it under its new number.
TEST (ControllerGroups, AReorderDuringAnActivationKeepsThatGroupActiveAndRunning)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x300041, "U730A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    auto member = rig.node (0x300041);
    ASSERT_NE (member, nullptr);
    ASSERT_TRUE (rig.joinGroup (*member, 0));
    rig.setup().addGroup();
    rig.setup().addGroup();
    ASSERT_EQ (rig.setup().getActiveGroupIndex(), 3);
    // The record is kept by pointer because its number changes in the swap; the pointer shows that
    // the same group stays active.
    GroupRecord* first = rig.setup().groupRecord (1);

    bool swapped = false;
    // The observer is called with the length of each pause. It acts on the first pause of 150 ms,
    // the silence of the activation, and the flag keeps later pauses from swapping the groups
    // back.
    platform::setPauseObserver ([&] (int ms) {
        if (ms != 150 || swapped)
            return;
        swapped = true;
        // The swap comes from another thread, as a user's would, and is waited for inside the
        // pause. If the activation held a lock that the swap needs, the join would not return.
        // Indexes 0 and 1 are groups 1 and 2.
        std::thread other ([&] { EXPECT_TRUE (rig.setup().swapGroups (0, 1)); });
        other.join();
    });
    rig.network().clearLog();
    rig.controller->activateGroup (1);
    // The observer refers to variables of this test, so it has to be removed before they go out of
    // scope.
    platform::setPauseObserver (nullptr);

    ASSERT_TRUE (swapped) << "the reorder came during the silence";
    EXPECT_EQ (rig.controller->getActiveGroup(), first);
    // Activation was asked for number 1, but the swap moved that group to 2, and the number
    // follows the group.
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    EXPECT_EQ (rig.adapter().groupSettings().active, 2) << "the adapter's record gets the moved number";
    const auto& members = first->getMembers();
    EXPECT_NE (std::find_if (members.begin(), members.end(), [&] (const auto& m) { return m.get() == member->model(); }),
               members.end())
        << "the device runs the activated group's model";
    EXPECT_EQ (rig.frames (kMasterLevel).size(), 3u) << "the activation ran to its end: the kept level went out";
}

TEST (ControllerGroups, ApplyingOpensEachDevicesTurnAndSendsOnlyTheMembers)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x300041, "V810A");
    rig.addDevice (0x300042, "V810A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    const auto nodes = rig.nodes();
    ASSERT_EQ (nodes.size(), 2u);
    ASSERT_TRUE (rig.joinGroup (*nodes[0], 0));
    // One of two equal devices is taken out of the group, so membership alone accounts for the
    // difference in what they are sent.
    nodes[1]->setInGroup (false);

    rig.network().clearLog();
    rig.controller->applyGroupSettings();

    // Each device's turn begins with the broadcast; the member's resend follows its own, and
    // the second device's turn stays empty. The reference controller's own sections go to
    // address 1 and are checked with the adapter.
    Frames frames;
    for (const auto& frame : rig.frames())
        if (frame.rfind ("01 ", 0) != 0)
            frames.push_back (frame);
    ASSERT_GE (frames.size(), 3u);
    EXPECT_EQ (frames.front(), "FF 04");
    EXPECT_EQ (frames.back(), "FF 04") << "nothing for the device out of the group";
    int toMember = 0;
    for (const auto& frame : frames)
    {
        // Broadcasts go to every device and say nothing about membership, so only frames with a
        // single address are counted.
        if (frame.rfind ("FF ", 0) == 0)
            continue;
        EXPECT_EQ (sim::fromHex (frame)[0], nodes[0]->address()) << frame;
        ++toMember;
    }
    EXPECT_GT (toMember, 0) << "the member got its settings";
}

TEST (ControllerGroups, TheReferenceControllerGetsTheGroupsRecordsAndTheCloudItsHeadphone)
{
    const struct
    {
        int generation;
        const char* serial;
        std::vector<std::string> calls;
    } rows[] = { { 6, "HP-7", { "HP-7 silent" } }, { 6, "", {} }, { 5, "HP-7", {} } };
    // The cloud is asked for a headphone only with a generation 6 adapter and a serial number that
    // is not empty; the other rows each lack one of the two.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.generation) + " " + row.serial);
        ControllerRig rig;
        rig.addAdapter (row.generation);
        ASSERT_TRUE (rig.start());
        // Created after the start, so calls made during start-up are not recorded, and destroyed
        // before the rig whose lock it uses.
        RecordingCloudHook hook (rig.controller->nodeListMutex);
        {
            const Lock lock (rig.controller->nodeListMutex);
            GroupRecord& group = *rig.controller->getActiveGroup();
            auto hp = group.headphone.get();
            hp.sn = row.serial;
            group.headphone.set (hp);
            auto ui = group.ui.get();
            // 42 and the trim of -3 differ from the adapter's values of 100 and 0, which have to
            // remain when the generation is 5.
            ui.ledBr = 42;
            group.ui.set (ui);
            auto aout = group.analogOut.get();
            aout.trim = -3.0;
            group.analogOut.set (aout);
        }

        rig.controller->applyGroupSettings();
        EXPECT_EQ (hook.calls, row.calls);
        for (bool free : hook.lockFree)
            EXPECT_TRUE (free) << "called with the node-list lock released";
        const bool sent = row.generation == 6;
        EXPECT_EQ (rig.adapter().ui.get().ledBr, sent ? 42 : 100);
        EXPECT_EQ (rig.adapter().aout.get().trim, sent ? -3.0 : 0.0);

        // Looked up by the identity of a generation 6 adapter, so the pointer is used only in the
        // rows that have one.
        auto* device = dynamic_cast<sim::SimReferenceController*> (rig.network().findDevice (sim::makeAdapterState (6).uniqueId));
        if (sent)
        {
            ASSERT_NE (device, nullptr);
            // The simulated device is set back while the adapter's record still holds 42. Only a
            // send that does not first compare with that record can bring the device to 42 again.
            device->ui.ledBr = 100;
            device->messages.clear();
        }

        hook.calls.clear();
        // Group 1 is active already; asking for it again still applies all its settings.
        rig.controller->activateGroup (1);
        EXPECT_EQ (hook.calls, row.calls) << "activation applies the group's settings";
        if (sent)
        {
            // The whole message is compared as text, so the fields the test did not set have to
            // appear with their defaults and in this order.
            EXPECT_NE (std::find (device->messages.begin(), device->messages.end(),
                                  R"({"ui": {"ledBr": 42, "ledSync": false, "screenSaverT": 30}})"),
                       device->messages.end())
                << "activation sends the group's display settings, forced";
            EXPECT_EQ (device->ui.ledBr, 42);
        }
        for (bool free : hook.lockFree)
            EXPECT_TRUE (free);
    }
}

// With a group active, the adapter's setters write both to the adapter and to the group's record;
// with none they write to the adapter alone. The connectors are the exception and stay out of the
// group in either case.
TEST (ControllerGroups, AdapterSettersStoreIntoTheActiveGroup)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());

    Z120HeadphoneSettings hp;
    hp.sn = "HP-9";
    Z120UserEq ueq;
    ueq.enabled = true;
    Z120OutputSettings aout;
    aout.trim = -1.0;
    Z120OutputSettings dout;
    dout.trim = -2.0;
    Z120UiSettings ui;
    ui.ledBr = 7;
    Z120ConnectorSettings conn;
    conn.in = "DIGITAL";
    // Captures the settings by reference, so the second call sends the values changed after the
    // first one.
    const auto setAll = [&] {
        rig.adapter().setHeadphone (hp, false);
        rig.adapter().setUserEq (ueq, false);
        rig.adapter().setAnalogOutLevels (aout, true);
        rig.adapter().setDigitalOutLevels (dout, true);
        rig.adapter().setUi (ui, false);
        rig.adapter().setConnectors (conn, false);
    };

    setAll();
    {
        const Lock lock (rig.controller->nodeListMutex);
        const GroupRecord& group = *rig.controller->getActiveGroup();
        EXPECT_EQ (group.headphone.get().sn, "HP-9");
        EXPECT_TRUE (group.userEq.get().enabled);
        EXPECT_EQ (group.analogOut.get().trim, -1.0);
        EXPECT_EQ (group.digitalOut.get().trim, -2.0);
        EXPECT_EQ (group.ui.get().ledBr, 7);
        EXPECT_EQ (group.connector.get().in, "USB_AUDIO") << "the connectors are the adapter's alone";
    }
    EXPECT_EQ (rig.adapter().hp.get().sn, "HP-9");
    EXPECT_EQ (rig.adapter().dout.get().trim, -2.0);
    EXPECT_EQ (rig.adapter().connectorSettings().in, "DIGITAL");

    // From here on no record is there to store into, and the setters have to cope with that.
    rig.controller->activateGroup (0);
    hp.sn = "HP-10";
    ui.ledBr = 8;
    setAll();
    EXPECT_EQ (rig.adapter().hp.get().sn, "HP-10") << "without a group only the adapter keeps it";
    EXPECT_EQ (rig.adapter().ui.get().ledBr, 8);
}

TEST (ControllerGroups, LoudnessAndCloudFlagNeedAnActiveGroup)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.controller->getActiveGroup()->setLoudness (-18, 80, -12.5f);
    }
    int signal = 0, target = 0;
    float calibrated = 0;
    rig.controller->getActiveGroupLoudness (signal, target, calibrated);
    EXPECT_EQ (signal, -18);
    EXPECT_EQ (target, 80);
    EXPECT_EQ (calibrated, -12.5f);
    rig.controller->setActiveGroupCloudCalibrationFlag (false);
    EXPECT_FALSE (rig.controller->getActiveGroupCloudCalibrationFlag());
    rig.controller->setActiveGroupCloudCalibrationFlag (true);
    EXPECT_TRUE (rig.controller->getActiveGroupCloudCalibrationFlag());

    rig.controller->activateGroup (0);
    // Values that no group supplies: if they are unchanged after the call, it left its output
    // arguments alone.
    signal = 1, target = 2, calibrated = 3;
    rig.controller->getActiveGroupLoudness (signal, target, calibrated);
    EXPECT_EQ (signal, 1);
    EXPECT_EQ (target, 2);
    EXPECT_EQ (calibrated, 3.0f);
    EXPECT_FALSE (rig.controller->getActiveGroupCloudCalibrationFlag());
    // Without a group the request is dropped, and the flag still reads false afterwards.
    rig.controller->setActiveGroupCloudCalibrationFlag (true);
    EXPECT_FALSE (rig.controller->getActiveGroupCloudCalibrationFlag());
}

// ---- paths ----

TEST (ControllerPaths, SetupNameFolderAndDataFolder)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    // The data folder lies beside the setup and is named "_" plus the file name without its last
    // extension, so "my.room.rux" gives "_my.room". A dot at the start of the name, as in ".rux",
    // does not begin an extension, and neither does a dot in the folder's name, as in "/S.d/Room".
    const struct
    {
        const char* path;
        const char* name;
        const char* folder;
        const char* dataFolder;
    } rows[] = {
        { "/S/Room A.rux", "Room A.rux", "/S", "/S/_Room A" },
        { "/S/my.room.rux", "my.room.rux", "/S", "/S/_my.room" },
        { "/S/.rux", ".rux", "/S", "/S/_.rux" },
        { "/S/Room", "Room", "/S", "/S/_Room" },
        { "/S.d/Room", "Room", "/S.d", "/S.d/_Room" },
        { "/Room.rux", "Room.rux", "/", "/_Room" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        // Only the path is set; these functions work on the text, and the files need not exist.
        rig.controller->currentSetupPath = row.path;
        EXPECT_EQ (rig.controller->getCurrentSetupName(), row.name);
        EXPECT_EQ (rig.controller->getCurrentSetupFolder(), row.folder);
        juce::String dataFolder;
        rig.controller->getDataFolderPath (row.path, dataFolder);
        EXPECT_EQ (dataFolder, row.dataFolder);
    }
    rig.controller->currentSetupPath = "Room.rux";
    EXPECT_EQ (rig.controller->getCurrentSetupName(), "Room.rux") << "no separator: the whole path";
    EXPECT_EQ (rig.controller->getCurrentSetupFolder(), "Room.rux");
}

// ---- data folders on a temporary tree ----

// <tmp>/S/Room.rux with the data folder <tmp>/S/_Room; the active group is "Music".
class GroupFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testsupport::makeUniqueTempFolder ("groupfolders");
        ASSERT_TRUE (root.getChildFile ("S").createDirectory());
        // A plain marker text stands in the setup file, so that a later save can be recognised by
        // its different beginning.
        ASSERT_TRUE (root.getChildFile ("S/Room.rux").replaceWithText ("setup"));
        rig.addAdapter (5);
        ASSERT_TRUE (rig.start());
        // Set after the start and without loading the file, so the rig's own setup stays in use.
        // The data folder is not created here; tests that need it make it with a group's folder.
        rig.controller->currentSetupPath = setupPath();
        ASSERT_TRUE (rig.setup().renameActiveGroup ("Music"));
    }

    void TearDown() override { (void) root.deleteRecursively(); }

    juce::String setupPath() const { return root.getChildFile ("S/Room.rux").getFullPathName(); }
    juce::File dataFolder() const { return root.getChildFile ("S/_Room"); }
    juce::File groupFolder (const juce::String& name) const { return dataFolder().getChildFile (name); }

    // The file inside holds the group's name, so a copy found under another name still shows which
    // folder it came from.
    void makeGroupFolder (const juce::String& name)
    {
        ASSERT_TRUE (groupFolder (name).createDirectory());
        ASSERT_TRUE (groupFolder (name).getChildFile ("result.txt").replaceWithText (name));
    }

    // The names in the data folder, sorted.
    std::vector<juce::String> dataFolderNames() const
    {
        std::vector<juce::String> names;
        for (const auto& file : dataFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.push_back (file.getFileName());
        // The order in which a folder search returns its entries is not fixed, so they are sorted
        // before a comparison.
        std::sort (names.begin(), names.end());
        return names;
    }

    // The setup document as the fixture made it, or as a save wrote it.
    bool documentWasWritten() const
    {
        // A saved setup begins with 50 dashes, which the marker text "setup" does not.
        return root.getChildFile ("S/Room.rux").loadFileAsString().startsWith (juce::String::repeatedString ("-", 50));
    }

    ControllerRig rig;
    juce::File root;
};

TEST_F (GroupFolderFixture, CurrentGroupFolder)
{
    EXPECT_EQ (rig.controller->getCurrentGroupFolder(), groupFolder ("Music").getFullPathName());
    rig.controller->activateGroup (0);
    EXPECT_TRUE (rig.controller->getCurrentGroupFolder().endsWith ("/_Room/No Group Selected"));
    // Without a setup path there is no place for a data folder, so the answer is empty rather than
    // a relative path.
    rig.controller->currentSetupPath = {};
    EXPECT_EQ (rig.controller->getCurrentGroupFolder(), "");
}

TEST_F (GroupFolderFixture, DuplicateCopiesTheFolderOnlyWhenItExists)
{
    rig.controller->duplicateCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 2);
    EXPECT_FALSE (dataFolder().exists()) << "no folder for Music yet, so none for the copy";

    // Duplicating makes the copy active, so the test returns to the first group before it
    // duplicates again.
    rig.controller->activateGroup (1);
    makeGroupFolder ("Music");
    rig.controller->duplicateCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 3);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 3);
    // The controller picks the copy's name, so the test reads it back instead of expecting a
    // certain one.
    const juce::String copyName = activeName (*rig.controller);
    EXPECT_NE (copyName, "Music");
    EXPECT_EQ (groupFolder (copyName).getChildFile ("result.txt").loadFileAsString(), "Music");
    EXPECT_EQ (groupFolder ("Music").getChildFile ("result.txt").loadFileAsString(), "Music") << "the original stays";
}

TEST_F (GroupFolderFixture, DeleteRemovesTheActiveGroupAndItsFolder)
{
    // Asked while one group is left, the deletion does nothing.
    rig.controller->deleteCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 1) << "the last group stays";

    rig.setup().addGroup();
    rig.setup().addGroup();
    ASSERT_EQ (rig.setup().groupCount(), 3);
    ASSERT_EQ (rig.setup().getActiveGroupIndex(), 3);
    const juce::String thirdName = activeName (*rig.controller);
    // Each group gets a folder, to show that the deletion takes the active group's and leaves the
    // neighbours'.
    for (const juce::String& name : { juce::String ("Music"), rig.setup().groupName (2), thirdName })
        makeGroupFolder (name);

    rig.network().clearLog();
    rig.controller->deleteCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 2);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    EXPECT_FALSE (groupFolder (thirdName).exists());
    EXPECT_TRUE (groupFolder ("Music").isDirectory());
    EXPECT_TRUE (groupFolder (rig.setup().groupName (2)).isDirectory());
    // currentGroupFolder still names the deleted group's folder after the call, although group 2
    // is active by then.
    EXPECT_EQ (rig.controller->currentGroupFolder, groupFolder (thirdName).getFullPathName());
    EXPECT_TRUE (rig.frames().empty()) << "the next group is not activated";

    rig.controller->activateGroup (0);
    rig.controller->deleteCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 2) << "no active group: nothing to delete";
}

// RenameGroup does the work on disk and leaves the group's own name to its caller. It returns 0
// when the caller may rename, -1 when another group has the name and -2 when the folder cannot be
// carried over. On a refusal it puts the old name back into its argument.
TEST_F (GroupFolderFixture, RenameCarriesTheFolderOver)
{
    struct Row
    {
        const char* what;
        bool saved;
        bool folder;
        bool copySucceeds;
        const char* newName;
        int result;
        const char* nameAfter;
        int copies;
        int writes;
        const char* logLine;
    };
    // An empty path means a setup not yet saved: a taken name is still refused, but no folder is
    // copied. The setup is written only after a successful copy. Outer blanks do not make a taken
    // name free, and a name that would lead to another folder is refused before any copy.
    const Row rows[] = {
        { "same name", true, true, true, "Music", 0, "Music", 0, 0, nullptr },
        { "before a save, a free name", false, true, true, "Jazz", 0, "Jazz", 0, 0, nullptr },
        { "before a save, a taken name", false, true, true, "Other", -1, "Music", 0, 0, "\tGroup name exists already: Music" },
        { "a taken name", true, true, true, "Other", -1, "Music", 0, 0, "\tGroup name exists already: Music" },
        { "a taken name with outer blanks", true, true, true, " Other ", -1, "Music", 0, 0, "\tGroup name exists already: Music" },
        { "no folder", true, false, true, "Jazz", 0, "Jazz", 0, 0, "\tNOT directory." },
        { "folder copied", true, true, true, "Jazz", 0, "Jazz", 1, 1, nullptr },
        { "copy fails", true, true, false, "Jazz", -2, "Music", 1, 0, "Failed to copy directory to with a new name (RenameGroup)." },
        { "not a folder name", true, true, true, "..", -2, "Music", 0, 0, nullptr },
        { "a separator", true, true, true, "a/b", -2, "Music", 0, 0, nullptr },
    };

    // The second group supplies the taken name; the first, "Music", is active again before the
    // rows start.
    rig.setup().addGroup();
    rig.setup().activateGroup (2);
    ASSERT_TRUE (rig.setup().renameActiveGroup ("Other"));
    rig.controller->activateGroup (1);
    ASSERT_EQ (activeName (*rig.controller), "Music");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        (void) groupFolder ("Music").deleteRecursively();
        if (row.folder)
            makeGroupFolder ("Music");
        (void) groupFolder ("Jazz").deleteRecursively();
        (void) groupFolder ("Jazz").deleteFile();
        // An earlier row may have saved the setup, so the marker text is put back before each row.
        ASSERT_TRUE (root.getChildFile ("S/Room.rux").replaceWithText ("setup"));
        if (! row.copySucceeds)
        {
            // A plain file with the target's name stops the copy, because no folder can be created
            // in its place.
            ASSERT_TRUE (groupFolder ("Jazz").replaceWithText ("a file where the copy would go"));
        }
        rig.controller->currentSetupPath = row.saved ? setupPath() : juce::String();
        // The captured log grows over all rows and some lines occur in several of them, so each
        // row checks the increase by one rather than the total.
        const int logLinesBefore = row.logLine != nullptr ? rig.capturedLog.count (row.logLine) : 0;

        // Passed by reference: the call may change it, so it is compared again afterwards.
        juce::String name (row.newName);
        EXPECT_EQ (rig.controller->RenameGroup (name), row.result);
        EXPECT_EQ (name, row.nameAfter);
        EXPECT_EQ (activeName (*rig.controller), "Music") << "the caller renames the group";
        EXPECT_EQ (groupFolder ("Jazz").getChildFile ("result.txt").existsAsFile(), row.copies == 1 && row.copySucceeds);
        EXPECT_EQ (documentWasWritten(), row.writes == 1);
        if (row.copies == 1)
        {
            EXPECT_TRUE (rig.capturedLog.has ("\tCopy directory from " + groupFolder ("Music").getFullPathName() + " to "
                                              + groupFolder ("Jazz").getFullPathName()));
        }
        if (row.folder)
        {
            EXPECT_EQ (groupFolder ("Music").getChildFile ("result.txt").loadFileAsString(), "Music") << "the old folder stays";
        }
        if (row.logLine != nullptr)
        {
            EXPECT_EQ (rig.capturedLog.count (row.logLine), logLinesBefore + 1) << row.logLine;
        }
    }
    // The line is written for each call, including those that are refused.
    EXPECT_EQ (rig.capturedLog.count ("RenameGroup START "), (int) std::size (rows));
}

TEST_F (GroupFolderFixture, AGroupNamedLikeAParentFolderTouchesNoFolder)
{
    rig.setup().addGroup();
    makeGroupFolder ("Music");
    // As a path, ".." below the data folder is the folder that holds the setup itself, so copying
    // or deleting it would reach the user's other files.
    renameActive (*rig.controller, "..");

    EXPECT_EQ (rig.controller->getCurrentGroupFolder(), "");

    const std::vector<juce::String> tree { "Music" };
    rig.controller->duplicateCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 3);
    EXPECT_EQ (dataFolderNames(), tree) << "no copy";
    // The data folder is still the only folder beside the setup, so no copy was placed one level
    // up either.
    EXPECT_TRUE (root.getChildFile ("S").findChildFiles (juce::File::findDirectories, false).size() == 1);

    // The duplicate became active as group 3; this returns to the group named "..".
    rig.controller->activateGroup (2);
    juce::String name ("Free");
    // There is no folder to carry over, so the rename is allowed without a copy or a save.
    EXPECT_EQ (rig.controller->RenameGroup (name), 0);
    EXPECT_EQ (dataFolderNames(), tree);
    EXPECT_FALSE (documentWasWritten());

    // The group itself is deleted although its name leads to no folder of its own; the disk is
    // left alone.
    rig.controller->deleteCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 2) << "the group goes";
    EXPECT_TRUE (root.getChildFile ("S/Room.rux").existsAsFile()) << "the tree stays whole";
    EXPECT_TRUE (groupFolder ("Music").getChildFile ("result.txt").existsAsFile());
}
} // namespace

namespace
{
// ---- notifications ----

TEST (ControllerNotifications, EachOperationFiresItsBroadcasters)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    rig.setup().addGroup();
    rig.controller->activateGroup (1);
    controllertest::CountingListener level, state;
    rig.controller->levelChanged.addChangeListener (&level);
    rig.controller->controllerStateChanged.addChangeListener (&state);
    // Notifications wait until they are dispatched; this delivers them at once, so the counters
    // can be read in the same thread.
    const auto dispatchAll = [&] {
        rig.controller->levelChanged.dispatchPendingMessages();
        rig.controller->controllerStateChanged.dispatchPendingMessages();
        rig.dispatch();
    };

    struct Row
    {
        const char* what;
        std::function<void()> operation;
        int level, state, system;
    };
    MainController& c = *rig.controller;
    // The rows build on each other: activateNextGroup needs group 1 active from the row before it,
    // and the deletion removes the group that the duplication has just added. A row moved
    // elsewhere may find another state.
    const Row rows[] = {
        { "setVolume", [&] { c.setVolume (-30, "tav"); }, 1, 0, 0 },
        { "volumeDown", [&] { c.volumeDown(); }, 1, 0, 0 },
        { "setMute", [&] { c.setMute (true, "tav"); }, 1, 0, 0 },
        { "setDim", [&] { c.setDim (true, "tav"); }, 1, 0, 0 },
        { "setPower", [&] { c.setPower (true, "tav"); }, 0, 1, 0 },
        { "setBassManagementBypass", [&] { c.setBassManagementBypass (false, "tav"); }, 0, 1, 0 },
        { "setCalibrationBypass", [&] { c.setCalibrationBypass (false, "tav"); }, 0, 0, 0 },
        { "activateGroup", [&] { c.activateGroup (1); }, 0, 1, 0 },
        { "activateNextGroup", [&] { c.activateNextGroup(); }, 0, 1, 0 },
        { "duplicateCurrentGroup", [&] { c.duplicateCurrentGroup(); }, 0, 0, 1 },
        { "deleteCurrentGroup", [&] { c.deleteCurrentGroup(); }, 0, 0, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Delivers what is still waiting from the set-up or the previous row before the counters
        // are set to zero, so that it is not counted for this operation.
        dispatchAll();
        level.count = state.count = rig.systemChanged.count = 0;
        row.operation();
        dispatchAll();
        EXPECT_EQ (level.count, row.level);
        EXPECT_EQ (state.count, row.state);
        EXPECT_EQ (rig.systemChanged.count, row.system);
    }
    // The listeners are declared after the rig and so are destroyed first; they have to be
    // detached while they still exist.
    rig.controller->levelChanged.removeChangeListener (&level);
    rig.controller->controllerStateChanged.removeChangeListener (&state);
    // The setDim row switches dimming on in a variable that does not belong to the rig, so it
    // would stay set for the tests that follow.
    dimActive.store (false);
}
} // namespace

// A TE615A found while the first group is active gets members in the second group when that one
// is activated: eight distinct channels with outputs 1 to 8, tied to their nodes, which drive
// their outputs of the subwoofer. Activating the first group again ties the nodes back to it.
TEST (ControllerGroups, ATeSubwoofersChannelsHaveTheirOutputsInEveryGroup)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x700300, "V820A");
    rig.addDevice (0x700301, "TE615A");
    ASSERT_TRUE (rig.start());
    // The subwoofer leaves before the second group is added and comes back while the first is
    // active, so the second group has to get its members for it on activation.
    rig.network().leave (0x700301);
    rig.passes (10);
    rig.setup().addGroup();
    rig.controller->activateGroup (1);
    rig.network().rejoin (0x700301);
    rig.passes (10);

    // Checks every channel node against one group: its model has to be a member there and has to
    // carry the node's own output and serial number. A failed ASSERT leaves only this function,
    // and the test goes on.
    const auto expectChannelsOf = [&rig] (int groupNumber) {
        SCOPED_TRACE ("group " + std::to_string (groupNumber));
        const Lock lock (rig.controller->nodeListMutex);
        const GroupRecord* group = rig.setup().groupRecord (groupNumber);
        ASSERT_NE (group, nullptr);
        // Sets drop repeated values, so eight entries mean eight channels that differ.
        std::set<juce::String> serials;
        std::set<int> outputs;
        for (const auto& node : rig.nodes())
        {
            if (! node->isTeChannel())
                continue;
            DeviceModel* model = node->model();
            ASSERT_NE (model, nullptr);
            const auto& members = group->getMembers();
            EXPECT_TRUE (std::any_of (members.begin(), members.end(), [model] (const auto& m) { return m.get() == model; }))
                << "the node is tied to this group's member";
            EXPECT_EQ (model->getOutputNumber(), node->teOutput());
            EXPECT_EQ (model->getSerialText(), node->serialText());
            serials.insert (model->getSerialText());
            outputs.insert (model->getOutputNumber());
        }
        EXPECT_EQ (serials.size(), 8u);
        EXPECT_EQ (outputs, (std::set<int> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    };
    expectChannelsOf (1);

    rig.controller->activateGroup (2);
    expectChannelsOf (2);

    // Each channel's level frame names its own output of the subwoofer.
    rig.network().clearLog();
    // The eight channels share the subwoofer's one address, so the frames below can be told apart
    // only by the channel byte.
    const int address = rig.node (0x700301)->address();
    ASSERT_NE (address, 0);
    {
        const Lock lock (rig.controller->nodeListMutex);
        for (const auto& node : rig.nodes())
            if (node->isTeChannel())
                node->model()->setLevelSensitivity (-6.0, false);
    }
    const auto frames = rig.frames();
    for (uint8_t channel = 0; channel < 8; ++channel)
    {
        // The channel counts from 0 in the frame, while the outputs count from 1: output 1 is sent
        // as channel 00 and output 8 as 07.
        const std::string start = sim::toHex ({ (uint8_t) address, 0x10, 0x0A, channel });
        EXPECT_TRUE (std::any_of (frames.begin(), frames.end(), [&start] (const std::string& f) { return f.rfind (start, 0) == 0; }))
            << start;
    }

    // The way back matters as well: the nodes have to leave the second group's models and take up
    // those of the first again.
    rig.controller->activateGroup (1);
    expectChannelsOf (1);
}
} // namespace
} // namespace TAV_FILE_ID
