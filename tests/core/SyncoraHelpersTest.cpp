// The phase-alignment (Syncora) helpers of the setup model over the simulated network: choosing
// the pair, preparing it, one trial phase, the routing of the alignment signal by adapter
// firmware, and the simulated adapter's side of the alignment command.
#include "ControllerTestSupport.h"

#include "devices/DeviceModel.h"
#include "hnet/Encoders.h"
#include "platform/Pause.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimSubwooferGen2.h"
#include "support/WireAndPauses.h"

#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using Frames = std::vector<std::string>;

// The adapter's software decides the route: with this one both alignment frames travel inside one
// 0x15 command, with the older one a single mode frame goes out on command 05.
constexpr const char* kNewAdapterSoftware = "1.2.0.3100";
constexpr const char* kOldAdapterSoftware = "1.2.0.2704";

struct Device
{
    uint32_t id;
    const char* code;
    const char* dspVersion = nullptr;   // DSP build of a second-generation device; the default when null
};

// A 24-bit word as three hex bytes.
std::string hexWord (uint32_t word)
{
    // High byte first, so 0x123456 gives "12 34 56". The casts drop anything above 24 bits.
    return sim::toHex (std::vector<uint8_t> { (uint8_t) (word >> 16), (uint8_t) (word >> 8), (uint8_t) word });
}

// The controller on a USB adapter of the given software, with the devices in one group, each
// seen and placed in ring 1 in the order given (so they take addresses 2, 3, ... in that order).
class Syncora : public ::testing::Test
{
protected:
    void start (const std::vector<Device>& devices, const char* adapterSoftware = kNewAdapterSoftware)
    {
        auto adapter = sim::makeAdapterState (4);
        // Replaces the default version text before the simulated device is made from the state;
        // the part after U- carries the software under test.
        adapter.versionText = std::string ("T-0;M-Z105;U-") + adapterSoftware + ";H-2;D-1";
        ASSERT_TRUE (rig.network().addDevice (sim::makeSimDevice (adapter, {})));
        for (const auto& device : devices)
        {
            auto state = sim::makeNodeState (device.id, device.code);
            if (device.dspVersion != nullptr)
            {
                // A second-generation device's DSP build is the last part of its software version.
                state.versionText = std::string ("T-2;M-") + device.code + ";S-2.1.0." + device.dspVersion + ";H-0003;D-0004";
            }
            ASSERT_TRUE (rig.network().addDevice (sim::makeSimDevice (state, {})));
        }
        ASSERT_TRUE (rig.start());
        rig.passes (10);
        size_t devicesListed = 0;   // a TE615A's channels are nodes of their own
        // Counts each device once, however many channel nodes it brings, so the total can be
        // compared with the list passed in.
        for (const auto& listed : rig.nodes())
            devicesListed += listed->isTeChannel() ? 0u : 1u;
        ASSERT_EQ (devicesListed, devices.size());
        int index = 0;
        for (const auto& device : devices)
        {
            ASSERT_NE (rig.node (device.id), nullptr) << device.code;
            ASSERT_TRUE (rig.joinGroup (*rig.node (device.id), index++)) << device.code;
            ASSERT_TRUE (rig.node (device.id)->seen()) << device.code;
        }
        // Finding and grouping the devices sends frames of its own; tests compare whole frame
        // lists and need to start from an empty log.
        rig.network().clearLog();
    }

    NodeRecord& node (uint32_t id) { return *rig.node (id); }
    // Only valid while a group is active: with group 0 the nodes have no model and this would
    // dereference null.
    DeviceModel& model (uint32_t id) { return *node (id).model(); }
    int address (uint32_t id) { return node (id).address(); }
    // The serial in decimal text, the form in which a subwoofer names its partner: 0x800005
    // becomes "8388613".
    static juce::String serial (uint32_t id) { return juce::String ((juce::int64) id); }

    // Sets the two pointers directly, without the muting and soloing that selectSyncoraPair()
    // does. They point into the node list and own nothing.
    void pair (uint32_t subwoofer, uint32_t monitor)
    {
        rig.setup().syncoraSubwoofer = &node (subwoofer);
        rig.setup().syncoraMonitor = &node (monitor);
    }

    // The plain request frames to one address since the last clearLog.
    Frames framesTo (uint32_t id)
    {
        // The space after the address keeps the match to the first byte. Broadcasts and frames
        // carried inside an adapter command start with another address and are not returned.
        Frames selected;
        const std::string prefix = sim::toHex (std::vector<uint8_t> { (uint8_t) address (id) }) + " ";
        for (const auto& frame : rig.frames())
            if (frame.rfind (prefix, 0) == 0)
                selected.push_back (frame);
        return selected;
    }

    static bool contains (const Frames& frames, const std::string& frame)
    {
        return std::find (frames.begin(), frames.end(), frame) != frames.end();
    }

    // Reads the delay held by the simulated subwoofer. An unknown id or another device class gives
    // 0xFFFFFFFF, which equals no expected value, so the test fails on a comparison instead of
    // crashing.
    uint32_t delaySamples (uint32_t id)
    {
        auto* subwoofer = dynamic_cast<sim::SimSubwooferGen2*> (rig.network().findDevice (id));
        return subwoofer != nullptr ? subwoofer->settings.delaySamples : 0xFFFFFFFFu;
    }

    ControllerRig rig;
};

// Addresses follow each test's start() list and not these ids: kT650 is at 3 when listed second
// and at 2 when listed first.
constexpr uint32_t kT650 = 0x800001, kT665 = 0x800002, kV830 = 0x800003, kQ540 = 0x800004, kU740 = 0x800005,
                   kT610 = 0x800007, kV810New = 0x800008, kV810Old = 0x800009;

// ---- the frames ----

TEST_F (Syncora, ModeFrameTable)
{
    start ({ { kV830, "V830A" } });
    // The address becomes the first byte and the value 85 appears as 55 hex. The bytes that differ
    // otherwise, A0 against 80 and 03 against 00, follow from b and flag, which change together
    // here.
    const struct
    {
        int address, value, b;
        bool flag;
        const char* frame;
    } rows[] {
        { 9, 85, 1, true, "09 05 08 A0 00 03 00 00 16 00 00 55 00 02 DA" },
        { 0xFF, 85, 0, false, "FF 05 08 80 00 00 00 00 16 00 00 55 00 02 DA" },
    };
    for (const auto& row : rows)
    {
        rig.network().clearLog();
        rig.setup().getActiveGroupRecord()->sendSyncoraModeFrame (row.address, row.value, row.b, row.flag);
        EXPECT_EQ (rig.frames(), Frames ({ row.frame }));
    }
}

TEST_F (Syncora, NewAdapterFirmwareSendsBothFramesInOneAdapterCommand)
{
    start ({ { kV830, "V830A" }, { kT650, "T650A" }, { kU740, "U740A" } });
    // The expected frames are fixed text with these addresses in them, and the CRCs depend on them
    // too, so another order of devices must stop the test here.
    ASSERT_EQ (address (kV830), 2);
    ASSERT_EQ (address (kT650), 3);
    ASSERT_EQ (address (kU740), 4);
    (void) model (kT650).setCrossoverFrequency (0, false);

    // In the command each embedded frame follows a length byte that counts the frame and its two
    // CRC bytes: 15 + 2 = 17 is 11 hex, and the U740A's 12 + 2 = 14 is 0E. The subwoofer's frame
    // comes first. Its crossover was set to 0, yet the frame carries 55 hex, which is 85.
    const struct
    {
        uint32_t monitor;
        Frames framesToMonitor;   // before the adapter command
        const char* command;
        const char* monitorFrame;
    } rows[] {
        { kV830, {},
          "01 15 05 0B 00 00 0F A0 11 03 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA 7E EC "
          "11 02 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA D0 10",
          "02 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA" },
        { kU740, { "04 0D 01 00" },
          "01 15 05 0B 00 00 0F A0 11 03 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA 7E EC "
          "0E 04 05 00 80 00 63 04 8A A7 00 5B 25 D0 09",
          "04 05 00 80 00 63 04 8A A7 00 5B 25" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.monitorFrame);
        pair (kT650, row.monitor);
        // Also empties the simulator's list of alignment commands, so that each row finds exactly
        // one.
        rig.network().clearLog();
        rig.setup().routeSyncoraPair();

        EXPECT_EQ (rig.frames (0x15), Frames ({ row.command }));
        // The input selection comes before the adapter command.
        const auto all = rig.frames();
        const auto command = std::find (all.begin(), all.end(), row.command);
        // The search ends at the command, so a frame that is missing or sent later returns the
        // command's own position and the comparison fails. The V830A row has no such frame to
        // check.
        for (const auto& frame : row.framesToMonitor)
            EXPECT_LT (std::find (all.begin(), command, frame) - all.begin(), command - all.begin()) << frame;

        const auto commands = rig.network().alignmentCommands();
        ASSERT_EQ (commands.size(), 1u);
        EXPECT_EQ (commands[0].firstHex(), "03 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA");
        EXPECT_EQ (commands[0].secondHex(), row.monitorFrame);
        // What the devices themselves heard last. The adapter must hand on the bare frame, without
        // the length byte and the CRC.
        const auto subwooferHeard = rig.network().stateOfId (kT650).received;
        const auto monitorHeard = rig.network().stateOfId (row.monitor).received;
        ASSERT_FALSE (subwooferHeard.empty());
        ASSERT_FALSE (monitorHeard.empty());
        EXPECT_EQ (sim::toHex (subwooferHeard.back()), commands[0].firstHex());
        EXPECT_EQ (sim::toHex (monitorHeard.back()), row.monitorFrame);
    }

    // The first CRC's 0x7E goes escaped on the wire.
    const auto log = rig.network().log();
    ASSERT_FALSE (log.empty());
    // The byte 7E is sent as 7D 5E on the wire, while the frame texts above show it unescaped. The
    // last log entry belongs to the U740A row, whose first frame has the same CRC.
    EXPECT_NE (log.back().wireHex().find ("DA 7D 5E EC"), std::string::npos) << log.back().wireHex();
}

TEST_F (Syncora, SubwooferDelayAfterRoutingOnNewAdapterFirmware)
{
    start ({ { kT650, "T650A" }, { kT665, "T665A" }, { kV830, "V830A" }, { kQ540, "Q540A" }, { kU740, "U740A" } });
    // At 48 samples per ms the rows stand for 3, 4, 5 and 6 ms. The delay depends on both
    // partners: with the same Q540A the T650A gets 1 ms more than the T665A.
    const struct
    {
        uint32_t subwoofer, monitor;
        uint32_t samples;   // 48 per ms
    } rows[] {
        { kT665, kV830, 144 },
        { kT665, kQ540, 192 },
        { kT650, kQ540, 240 },
        { kT650, kU740, 288 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (node (row.subwoofer).modelCode() + " with " + node (row.monitor).modelCode());
        (void) model (row.subwoofer).setTimeOfFlightCompensation (1.5, false);
        pair (row.subwoofer, row.monitor);
        rig.setup().routeSyncoraPair();
        // The device must hold the delay for the pair while the model still returns the 1.5 set
        // above: routing changes what is sent, not the user's value.
        EXPECT_EQ (delaySamples (row.subwoofer), row.samples);
        EXPECT_EQ (model (row.subwoofer).getTimeOfFlightCompensation(), 1.5);
        EXPECT_EQ (rig.network().alignmentCommands().size(), 1u);
        // Clears at the end of the row, so the next one counts its single alignment command from
        // zero.
        rig.network().clearLog();
    }
}

TEST_F (Syncora, OldAdapterFirmwareSendsTheModeFrame)
{
    start ({ { kV830, "V830A" }, { kT650, "T650A" }, { kQ540, "Q540A" }, { kT610, "T610A" } },
           kOldAdapterSoftware);
    // The Q540A row's frame is addressed to the subwoofer and starts with 03, so the address has
    // to be right first.
    ASSERT_EQ (address (kT650), 3);
    (void) model (kT650).setCrossoverFrequency (0, false);

    // With the V830A the frame is a broadcast that both partners hear; with the Q540A it goes to
    // the subwoofer alone. The two forms are those of the mode frame table: b 0 without the flag,
    // and b 1 with it.
    const struct
    {
        uint32_t monitor;
        const char* frame;
    } rows[] {
        { kV830, "FF 05 08 80 00 00 00 00 16 00 00 55 00 02 DA" },
        { kQ540, "03 05 08 A0 00 03 00 00 16 00 00 55 00 02 DA" },
    };
    for (const auto& row : rows)
    {
        pair (kT650, row.monitor);
        rig.network().clearLog();
        rig.setup().routeSyncoraPair();
        EXPECT_EQ (rig.frames (0x05), Frames ({ row.frame }));
        EXPECT_TRUE (rig.frames (0x15).empty());
        EXPECT_TRUE (rig.network().alignmentCommands().empty());
    }

    // A first-generation subwoofer plays a sine tone at its crossover, 85 Hz.
    (void) model (kT610).setCrossoverFrequency (85, false);
    // The Q540A stays as the monitor; only the subwoofer changes, and with it the kind of signal.
    pair (kT610, kQ540);
    rig.network().clearLog();
    rig.setup().routeSyncoraPair();
    const std::string tone85 = hexWord (hnet::F24 (85, hnet::kF24ScaleTe));
    bool toneSent = false;
    // Looks for command 05 right after the two address digits and for the tone's word at the end
    // of the frame. The size check comes first because the subtraction is unsigned: a shorter
    // frame would wrap round and make compare() throw.
    for (const auto& frame : framesTo (kT610))
        toneSent = toneSent || (frame.rfind (" 05 ", 2) == 2 && frame.size() >= tone85.size()
                                && frame.compare (frame.size() - tone85.size(), tone85.size(), tone85) == 0);
    EXPECT_TRUE (toneSent) << ::testing::PrintToString (framesTo (kT610));
    EXPECT_TRUE (rig.frames (0x15).empty());
}

TEST_F (Syncora, AClassWithoutAnAlignmentFrameSendsNothingAndIsLogged)
{
    constexpr uint32_t kN920 = 0x80000A, kTe615 = 0x80000B;
    start ({ { kT650, "T650A" }, { kN920, "N920A" }, { kTe615, "TE615A" }, { kV830, "V830A" } });
    // One row has the class without a frame as the monitor, the other as the subwoofer. Its
    // partner, which does have a frame, must not be sent one either.
    const struct
    {
        uint32_t subwoofer, monitor;
        const char* className;
    } rows[] {
        { kT650, kN920, "WooferExtensionGen2" },
        { kTe615, kV830, "TESubwooferGen1" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.className);
        rig.network().clearLog();
        // Other lines may already be in the log, so the test measures from here and expects
        // exactly one more.
        const int logged = rig.capturedLog.lines().size();
        // Calls the group's method directly with the adapter on new software, so the choice of
        // route plays no part in the result.
        rig.setup().getActiveGroupRecord()->sendSyncoraFrames (address (row.subwoofer), address (row.monitor),
                                                                node (row.subwoofer), node (row.monitor), 85);
        EXPECT_EQ (rig.frames(), Frames {});
        const auto lines = rig.capturedLog.lines();
        // An ASSERT because the next line reads the entry at index logged.
        ASSERT_EQ (lines.size(), logged + 1);
        EXPECT_TRUE (lines[logged].contains (row.className)) << lines[logged];
    }
}

// ---- preparation, trial phase, pair choice ----

TEST_F (Syncora, PrepareTurnsThePhaseUnlessAnOldV810PlaysInPhase)
{
    start ({ { kT650, "T650A" }, { kV810New, "V810A", "1700" }, { kV810Old, "V810A", "1600" }, { kV830, "V830A" } });
    rig.setup().setGroupSensitivity (-4.0f);
    // The phase is turned by 180 degrees and kept within -180 to 180: 30 - 180 = -150, -30 + 180 =
    // 150, and both 180 and -180 become 0. A phase of 0 gives 180, not -180. Only the V810A with
    // build 1600 keeps its 30.
    const struct
    {
        uint32_t monitor;
        int phase, expected;
    } rows[] {
        { kV810New, 30, -150 },
        { kV810Old, 30, 30 },
        { kV830, 30, -150 },
        { kV830, -30, 150 },
        { kV830, 0, 180 },
        { kV830, -180, 0 },
        { kV830, 180, 0 },
        { kV830, 15, -165 },
    };
    // Both monitors are V810As and differ only in this text, so the test first makes sure it was
    // read from the devices.
    ASSERT_EQ (node (kV810New).dspVersion(), "1700");
    ASSERT_EQ (node (kV810Old).dspVersion(), "1600");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (node (row.monitor).dspVersion() + " phase " + juce::String (row.phase));
        pair (kT650, row.monitor);
        // Any value other than the group's -4 will do: finding -4 afterwards then proves that the
        // preparation wrote it to both models.
        model (kT650).setGroupSensitivity (7.0f);
        model (row.monitor).setGroupSensitivity (7.0f);
        rig.setup().prepareSyncoraPair (row.phase);
        int phase = 0;
        (void) model (kT650).getPhase (&phase);
        EXPECT_EQ (phase, row.expected);
        EXPECT_EQ (model (kT650).getGroupSensitivity(), -4.0f);
        EXPECT_EQ (model (row.monitor).getGroupSensitivity(), -4.0f);
    }
}

TEST_F (Syncora, ReleaseRestoresThePairAndKeepsThePhase)
{
    start ({ { kT650, "T650A" }, { kV830, "V830A" } });
    rig.setup().setGroupSensitivity (-4.0f);
    pair (kT650, kV830);
    // Preparation and trial run first, so the release is tested on a pair in the state a
    // calibration leaves it in.
    rig.setup().prepareSyncoraPair (30);
    rig.setup().measureSyncoraPhase (90);
    // Moves both models away from the group's -4, so the release has something to restore.
    model (kT650).setGroupSensitivity (0.0f);
    model (kV830).setGroupSensitivity (0.0f);

    // The phase is read just before and just after the release and only compared, so the test does
    // not depend on what the preparation made of the 30.
    int before = 0, after = 0;
    (void) model (kT650).getPhase (&before);
    rig.setup().releaseSyncoraPair();
    (void) model (kT650).getPhase (&after);
    EXPECT_EQ (after, before);
    EXPECT_EQ (model (kT650).getGroupSensitivity(), -4.0f);
    EXPECT_EQ (model (kV830).getGroupSensitivity(), -4.0f);
}

TEST_F (Syncora, TrialPhaseSilencesRoutesAndRestoresWithPauses)
{
    start ({ { kV830, "V830A" }, { kT650, "T650A" } });
    // Different levels for the two devices, so the restoring frames show whether each got its own
    // level back.
    model (kT650).setLevelSensitivity (-6.0, false);
    model (kV830).setLevelSensitivity (-3.0, false);
    (void) model (kT650).setCrossoverFrequency (0, false);
    model (kT650).setPhase (0, false);
    pair (kT650, kV830);
    rig.network().clearLog();

    testsupport::WireAndPauses wire (rig.network());
    rig.setup().measureSyncoraPhase (90);

    const std::string silent = hexWord (hnet::Q23 (-120.0));
    // The subwoofer at address 03 falls silent first and the loudspeaker at 02 comes back first.
    // Routing happens between the two pauses, while both are silent, so the change of signal is
    // not heard.
    const Frames expected {
        "FF 04",
        "03 10 01 00 " + silent,
        "02 10 01 00 " + silent,
        "pause 150",
        "01 15",
        "pause 150",
        "02 10 01 00 " + hexWord (hnet::Q23 (-3.0)),
        "03 10 01 00 " + hexWord (hnet::Q23 (-6.0)),
    };
    // The landmarks in their order: the broadcast, level frames, pauses and the adapter command.
    Frames landmarks;
    // Position 2 is just after the address, so level frames to either device match. The adapter
    // command is cut to its first two bytes because other tests check its content; everything
    // else, the phase's delay frame included, is dropped.
    for (const auto& event : wire.all())
        if (event == "FF 04" || event.rfind ("pause", 0) == 0 || event.find (" 10 01 00 ") == 2)
            landmarks.push_back (event);
        else if (event.rfind ("01 15", 0) == 0)
            landmarks.push_back ("01 15");
    EXPECT_EQ (landmarks, expected) << ::testing::PrintToString (wire.all());

    // The phase reached the subwoofer as a delay before the silence; nothing of it is stored.
    const auto all = wire.all();
    // The delay frame is searched for only in front of the first silence. If it is missing, or
    // comes later, the search returns silence itself and the check fails.
    const auto silence = std::find (all.begin(), all.end(), "03 10 01 00 " + silent);
    EXPECT_NE (std::find_if (all.begin(), silence, [] (const std::string& e) { return e.rfind ("03 10 02 00", 0) == 0; }),
               silence);
    // Starts at a value the test does not expect, so a getPhase() that writes nothing would be
    // noticed. The 0 set before the trial must still be there, not the trial's 90.
    int phase = -1;
    (void) model (kT650).getPhase (&phase);
    EXPECT_EQ (phase, 0);
    EXPECT_EQ (model (kT650).getLevelSensitivity(), -6.0);
    EXPECT_EQ (model (kV830).getLevelSensitivity(), -3.0);
}

// The worker of the calibration page may hold the lock around the helper; the pauses still let
// other threads in, and a group change meanwhile ends the trial there.
TEST_F (Syncora, TrialPhaseLetsTheLockGoForItsPauses)
{
    start ({ { kV830, "V830A" }, { kT650, "T650A" } });
    pair (kT650, kV830);
    std::vector<bool> freeInPause;
    std::function<void()> inPause;
    // Takes the observer off on every way out, a failed ASSERT included. It is declared after the
    // two locals the observer uses, so it is destroyed before them.
    struct ObserverRemoved
    {
        ~ObserverRemoved() { platform::setPauseObserver (nullptr); }
    } observerRemoved;
    platform::setPauseObserver ([&] (int ms) {
        // The trial's own two pauses last 150; any other pause is not counted.
        if (ms != 150)
            return;
        bool taken = false;
        // The lock is tried from a separate thread because the pausing thread may be its holder,
        // and only another thread can tell whether it has really been let go.
        std::thread other ([&] {
            taken = rig.controller->nodeListMutex.try_lock();
            if (taken)
                rig.controller->nodeListMutex.unlock();
        });
        other.join();
        freeInPause.push_back (taken);
        // The exchange empties inPause before running it, so the action happens in the first pause
        // only.
        if (inPause != nullptr)
            std::exchange (inPause, nullptr)();
    });
    // Holds the lock around the whole trial, as a caller may. The trial has to release it for each
    // pause and take it back afterwards.
    const auto measureOnAWorker = [this] {
        std::thread worker ([this] {
            const std::lock_guard<NodeListLock> held (rig.controller->nodeListMutex);
            rig.setup().measureSyncoraPhase (90);
        });
        worker.join();
    };

    measureOnAWorker();
    EXPECT_EQ (freeInPause, (std::vector<bool> { true, true }));
    EXPECT_EQ (rig.frames (0x15).size(), 1u);

    // Another group becomes active during the first pause: no routing, no levels afterwards.
    rig.setup().addGroupCopy();
    ASSERT_EQ (rig.setup().getActiveGroupIndex(), 2);
    pair (kT650, kV830);
    // The group changes on a thread of its own, as a user's action would, and is finished before
    // the pause ends. The log is cleared after that, so the silencing frames and those of the
    // group change are gone and whatever follows comes from the trial.
    inPause = [this] {
        std::thread user ([this] { rig.setup().activateGroup (1); });
        user.join();
        rig.network().clearLog();
    };
    measureOnAWorker();
    EXPECT_EQ (rig.frames (0x15), Frames {});
    // Not even the old levels are sent again: the trial ends at the first pause instead of going
    // on with a pair from another group.
    EXPECT_EQ (rig.frames (0x10), Frames {});
}

TEST_F (Syncora, SelectMutesEveryNodeAndSolosThePair)
{
    start ({ { kU740, "U740A" }, { kV830, "V830A" }, { kT665, "T665A" }, { kT610, "T610A" }, { kT650, "T650A" } });
    // These serials form the pairs. selectSyncoraPair() counts from 1 through the subwoofers that
    // name a partner, here in ring order: T665A, T610A, T650A. Two of them share the U740A.
    model (kT665).setPhaseCalibratedWith (serial (kU740));
    model (kT610).setPhaseCalibratedWith (serial (kU740));
    model (kT650).setPhaseCalibratedWith (serial (kV830));
    (void) model (kT665).setOptionalGain (6.0f, false);
    // The gain is read back rather than taken as 6, so the later comparison holds whatever the
    // model made of the value.
    float storedGain = 0.0f;
    (void) model (kT665).getOptionalGain (&storedGain);
    rig.network().clearLog();

    const auto states = [this] {
        std::map<uint32_t, std::string> all;
        for (const uint32_t id : { kU740, kV830, kT665, kT610, kT650 })
            all[id] = node (id).state().toStdString();
        return all;
    };
    // Builds the expected picture of all five devices: everything muted except the ids given.
    // Comparing whole maps also catches a device left soloed by the selection before.
    const auto soloed = [] (std::initializer_list<uint32_t> ids) {
        std::map<uint32_t, std::string> all;
        for (const uint32_t id : { kU740, kV830, kT665, kT610, kT650 })
            all[id] = "muted";
        for (const uint32_t id : ids)
            all[id] = "soloed";
        return all;
    };

    // The T665A with the U740A: input 4, the subwoofer's optional gain at 0 for now.
    rig.setup().selectSyncoraPair (1);
    EXPECT_EQ (states(), soloed ({ kT665, kU740 }));
    EXPECT_EQ (rig.setup().syncoraSubwoofer, &node (kT665));
    EXPECT_EQ (rig.setup().syncoraMonitor, &node (kU740));
    EXPECT_TRUE (contains (framesTo (kU740), "02 0D 00 01")) << ::testing::PrintToString (framesTo (kU740));
    EXPECT_TRUE (contains (framesTo (kT665), "04 10 01 09 00 00 00"));
    float gain = -1.0f;
    (void) model (kT665).getOptionalGain (&gain);
    // The device was sent a gain of 0, but the model must still return the stored one, or the
    // user's setting would be lost.
    EXPECT_EQ (gain, storedGain);

    // The T610A with the same loudspeaker: input 1.
    rig.network().clearLog();
    rig.setup().selectSyncoraPair (2);
    EXPECT_EQ (states(), soloed ({ kT610, kU740 }));
    EXPECT_TRUE (contains (framesTo (kU740), "02 0D 01 01")) << ::testing::PrintToString (framesTo (kU740));

    // The T650A with the V830A: neither has an optional gain.
    rig.network().clearLog();
    rig.setup().selectSyncoraPair (3);
    EXPECT_EQ (states(), soloed ({ kT650, kV830 }));
    EXPECT_EQ (rig.setup().syncoraMonitor, &node (kV830));
    // Only frames with this command and these two bytes right after the address are ruled out;
    // other 0x10 frames may be sent.
    for (const auto& frame : rig.frames (0x10))
        EXPECT_NE (frame.find (" 10 01 09 "), 2u) << frame;

    // A partner serial no node has: the subwoofer alone, the loudspeaker pointer kept.
    model (kT650).setPhaseCalibratedWith ("12345");
    // Points to the U740A although the last selection left the V830A there, so a kept pointer can
    // be told from one that was written again.
    rig.setup().syncoraMonitor = &node (kU740);
    rig.setup().selectSyncoraPair (3);
    EXPECT_EQ (states(), soloed ({ kT650 }));
    EXPECT_EQ (rig.setup().syncoraSubwoofer, &node (kT650));
    EXPECT_EQ (rig.setup().syncoraMonitor, &node (kU740));

    // Beyond the count: every device muted, no pointer changed.
    rig.setup().selectSyncoraPair (4);
    EXPECT_EQ (states(), soloed ({}));
    EXPECT_EQ (rig.setup().syncoraSubwoofer, &node (kT650));
}

TEST_F (Syncora, NothingIsSentWithoutAWholePair)
{
    start ({ { kV830, "V830A" }, { kT650, "T650A" } });
    // The three helpers that send to a pair; each must notice by itself that half of it, or a
    // model, is missing.
    const auto everyHelper = [this] {
        rig.setup().prepareSyncoraPair (30);
        rig.setup().measureSyncoraPhase (30);
        rig.setup().routeSyncoraPair();
    };

    rig.setup().syncoraSubwoofer = &node (kT650);
    rig.setup().syncoraMonitor = nullptr;
    everyHelper();
    EXPECT_EQ (rig.frames(), Frames {});

    rig.setup().syncoraSubwoofer = nullptr;
    rig.setup().syncoraMonitor = &node (kV830);
    everyHelper();
    EXPECT_EQ (rig.frames(), Frames {});

    // Nodes without models (no group active).
    pair (kT650, kV830);
    // Group 0 means no active group. The pair's pointers stay set while the nodes lose their
    // models, so checking the pointers alone would not be enough.
    rig.setup().activateGroup (0);
    ASSERT_EQ (node (kT650).model(), nullptr);
    // Leaving the group may send frames of its own; only those of the helpers count.
    rig.network().clearLog();
    everyHelper();
    EXPECT_EQ (rig.frames(), Frames {});
}

// ---- the simulated adapter's alignment command ----

TEST_F (Syncora, SimulatedAdapterRefusesABadAlignmentCommandAndDeliversNothing)
{
    start ({ { kV830, "V830A" }, { kT650, "T650A" } });
    // Two embedded frames as the routing test expects them: length, frame, CRC. They address the
    // subwoofer at 3 and the loudspeaker at 2.
    const std::string first = "11 03 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA 7E EC";
    const std::string second = "11 02 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA D0 10";
    // Each bad row breaks one rule. In the length row, 12 hex promises 18 bytes where only 17
    // follow. Where just the second frame is bad, the first is still correct, so the adapter has
    // to check the whole command before it delivers anything.
    const struct
    {
        const char* name;
        std::string embedded;   // after the header
        hnet::ExchangeOutcome outcome;
    } rows[] {
        { "good", first + " " + second, hnet::ExchangeOutcome::Acknowledged },
        { "first CRC wrong", "11 03 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA 7E ED " + second,
          hnet::ExchangeOutcome::Refused },
        { "second CRC wrong", first + " 11 02 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA D0 11",
          hnet::ExchangeOutcome::Refused },
        { "second length past the end", first + " 12 02 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA D0 10",
          hnet::ExchangeOutcome::Refused },
        { "no second frame", first, hnet::ExchangeOutcome::Refused },
        { "a stray byte after the frames", first + " " + second + " 00", hnet::ExchangeOutcome::Refused },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        rig.network().clearLog();
        HNetMessage message;
        hnet::beginRequest (message, 0x01, HNetCommand::Memory);
        // The header bytes are the same in every row, so only the embedded part decides the
        // outcome.
        for (const auto byte : sim::fromHex ("05 0B 00 00 0F A0 " + row.embedded))
            message.tx.append (byte);
        hnet::endRequest (message);
        // Sent through the engine directly, because the setup model would only ever build a
        // correct command.
        EXPECT_EQ (rig.engine().exchange (message), row.outcome);

        const bool delivered = row.outcome == hnet::ExchangeOutcome::Acknowledged;
        EXPECT_EQ (rig.network().alignmentCommands().size(), delivered ? 1u : 0u);
        // Clearing the log also emptied the devices' received lists, so this counts the current
        // row alone: one frame for each device or none for either.
        EXPECT_EQ (rig.network().stateOfId (kT650).received.size(), delivered ? 1u : 0u);
        EXPECT_EQ (rig.network().stateOfId (kV830).received.size(), delivered ? 1u : 0u);
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
