/*
 * Checks how volume, mute, dim, power, bypasses, meters, knobs and remote keys act on a controller
 * that runs against a simulated network. A test builds a rig, adds the adapter and any devices,
 * starts it, and where devices must become nodes runs some passes first. It then puts state into
 * the adapter or setup, calls one controller method, and compares the logged frames with the
 * adapter's record and the setup. The log is cleared just before the call under test, so frames
 * from the preparation do not count. Expected frames are whole byte strings, so an extra or
 * repeated frame fails as well.
 */
#include "ControllerTestSupport.h"
#include "SetupTestSupport.h"
#include "sim/SimTwowayGen2.h"

#include <atomic>
#include <cmath>
#include <future>
#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using controllertest::SwitchesOff;
using controllertest::InstalledSimKnob;
using Frames = std::vector<std::string>;

namespace
{
// Command bytes, which stand second in a frame after the address; they pick the frames of one kind
// out of the log.
constexpr int kMasterLevel = 0x1F;
constexpr int kPower = 0x3A;

// Puts a level into the adapter's record without the controller's setVolume, so the setup's level
// stays as it was. The record is read, changed and written back whole to keep its mute, dim and
// other fields.
void setAdapterLevel (Adapter& adapter, double dB)
{
    auto record = adapter.volumeSettings();
    record.level = dB;
    adapter.vol.set (record);
}

// The group is looked up and changed under one hold of the node list lock. A failed ASSERT_NE
// leaves only this helper, not the calling test, which goes on with the calibration texts
// unchanged.
void setActiveGroupCalibrated (MainController& controller, bool calibrated)
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    ASSERT_NE (controller.getActiveGroup(), nullptr);
    if (calibrated)
        controller.getActiveGroup()->setCalibrationTexts ("Group calibrated", "Calibrated");
    else
        controller.getActiveGroup()->setCalibrationTexts (GroupRecord::kNotCalibrated, GroupRecord::kNotCalibrated);
}

// ---- the level that reaches the network ----

TEST (ControllerVolume, ApplyVolumeSendsTheMasterLevelItMay)
{
    // One case: the adapter's generation and output settings, the switches, the level asked for,
    // and the single frame that must result. The last three bytes of the frame are the gain as a
    // fraction of 2^23, truncated: -30 dB is 0.0316228 * 8388608 = 265271 = 04 0C 37.
    struct Row
    {
        const char* what;
        int generation;
        const char* out;
        bool adjA, adjD;
        bool calibrationBypass, calibrated;
        bool dim, measuring;
        float level;
        const char* frame;
    };
    // Dim takes off 20 dB: -30 becomes -50 dB, 26527 = 00 67 9F. The calibration bypass takes off
    // 2 dB more, but only if the group is calibrated: -32 dB is 03 37 18, and with dim -52 dB is
    // 00 52 4F. At -100 and below the fixed 00 00 08 replaces the computed gain, while -99.5 still
    // gives 88 = 00 00 58. With generation 6 the level goes to the network only if the chosen
    // output's own adj flag is off; generation 4 sends it only while measuring.
    const Row rows[] = {
        { "usb adapter, dim", 5, "HEADPHONE", true, true, false, false, true, false, -30, "FF 1F 00 67 9F" },
        { "usb adapter, lowest is off", 5, "HEADPHONE", true, true, false, false, false, false, -100, "FF 1F 00 00 08" },
        { "usb adapter, just above the lowest", 5, "HEADPHONE", true, true, false, false, false, false, -99.5f, "FF 1F 00 00 58" },
        { "usb adapter, below the lowest", 5, "HEADPHONE", true, true, false, false, false, false, -140, "FF 1F 00 00 08" },
        { "calibration bypass, calibrated", 5, "HEADPHONE", true, true, true, true, false, false, -30, "FF 1F 03 37 18" },
        { "calibration bypass, calibrated, dim", 5, "HEADPHONE", true, true, true, true, true, false, -30, "FF 1F 00 52 4F" },
        { "calibration bypass, not calibrated", 5, "HEADPHONE", true, true, true, false, false, false, -30, "FF 1F 04 0C 37" },
        { "reference controller, headphone", 6, "HEADPHONE", false, false, false, false, false, false, -30, "FF 1F 00 00 08" },
        { "reference controller, fixed analog", 6, "ANALOG", false, true, false, false, false, false, -30, "FF 1F 04 0C 37" },
        { "reference controller, adjusted analog", 6, "ANALOG", true, false, false, false, false, false, -30, "FF 1F 00 00 08" },
        { "reference controller, fixed digital", 6, "DIGITAL", true, false, false, false, false, false, -30, "FF 1F 04 0C 37" },
        { "reference controller, adjusted digital", 6, "DIGITAL", false, true, false, false, false, false, -30, "FF 1F 00 00 08" },
        { "other usb adapter", 4, "HEADPHONE", true, true, false, false, false, false, -30, "FF 1F 00 00 08" },
        { "other usb adapter, measuring", 4, "HEADPHONE", true, true, false, false, false, true, -30, "FF 1F 04 0C 37" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Built anew for each row, so that no connector, calibration or switch setting of one row
        // reaches the next.
        SwitchesOff switchesOff;
        ControllerRig rig;
        rig.addAdapter (row.generation);
        ASSERT_TRUE (rig.start());

        auto conn = rig.adapter().connectorSettings();
        conn.out = row.out;
        conn.adjA = row.adjA;
        conn.adjD = row.adjD;
        rig.adapter().conn.set (conn);
        setActiveGroupCalibrated (*rig.controller, row.calibrated);
        // The switches are stored directly, since setDim would also write to the setup and send a
        // level frame of its own.
        calibrationBypassActive.store (row.calibrationBypass);
        dimActive.store (row.dim);
        rig.controller->measurementRunning.store (row.measuring);

        rig.network().clearLog();
        rig.controller->applyVolume (row.level);
        EXPECT_EQ (rig.frames (kMasterLevel), Frames { row.frame });
        // The record keeps the plain level, without the dim or bypass offset that went into the
        // frame; only the lower bound applies, so -140 is held as -100.
        EXPECT_EQ (rig.controller->getVolume(), std::max (row.level, -100.0f)) << "the adapter's record holds the level";
    }
}

TEST (ControllerVolume, SetVolumeClampsToTheLimitThenTheLowest)
{
    // A limit of -10 turns 5 into -10, and a limit of -60 leaves -70 alone because it is already
    // lower. NaN compares false with everything, so it needs its own row: it must end at -100 and
    // not be stored.
    const struct
    {
        float limit, asked, stored;
    } rows[] = { { -10, 5, -10 }, { 0, -150, -100 }, { -60, -70, -70 }, { -20, -30, -30 },
                 { 0, std::numeric_limits<float>::quiet_NaN(), -100 } };
    SwitchesOff switchesOff;
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.limit) + " " + std::to_string (row.asked));
        rig.setup().setMaxLevelLimit (row.limit);
        rig.controller->setVolume (row.asked, "tav");
        EXPECT_EQ (rig.setup().getVolumeLevel(), row.stored);
        // The setup and the adapter's record must hold the same level after a set, unlike after a
        // step, which changes the record alone.
        EXPECT_EQ (rig.adapter().volumeSettings().level, (double) row.stored);
    }
}

// Steps work on the adapter's record and stop at 0 and -100 dB: -0.2 + 0.5 = 0.3 is held at 0, and
// -99.8 - 0.5 = -100.3 at -100. With a wired knob present the step does nothing, unless the
// adapter is busy.
TEST (ControllerVolume, StepsMoveHalfADecibelWithinTheRange)
{
    struct Row
    {
        const char* what;
        double level;
        bool up;
        int knobCount;
        bool busy;
        double expected;
    };
    const Row rows[] = {
        { "up to the top", -0.2, true, 0, false, 0.0 },
        { "up", -30.0, true, 0, false, -29.5 },
        { "down to the bottom", -99.8, false, 0, false, -100.0 },
        { "down", -30.0, false, 0, false, -30.5 },
        { "up with a wired knob", -30.0, true, 4, false, -30.0 },
        { "down with a wired knob", -30.0, false, 4, false, -30.0 },
        { "up with a wired knob while busy", -30.0, true, 4, true, -29.5 },
    };
    SwitchesOff switchesOff;
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A level that no row uses or expects, so a step that wrote to the setup would show.
        rig.setup().storeVolumeLevel (-42.0f);
        setAdapterLevel (rig.adapter(), row.level);
        rig.adapter().wiredPotentiometerCount.store (row.knobCount);
        rig.adapter().busy.store (row.busy);
        if (row.up)
            rig.controller->volumeUp();
        else
            rig.controller->volumeDown();
        // Only the last row sets this flag; clearing it leaves the adapter idle for the reads
        // below and for the rig's teardown.
        rig.adapter().busy.store (false);
        EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, row.expected);
        EXPECT_EQ (rig.setup().getVolumeLevel(), -42.0f) << "the setup's volume stays";
    }
}

TEST (ControllerVolume, MuteAndDimKeepTheLevelAndMirrorIntoTheAdapter)
{
    SwitchesOff switchesOff;
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    rig.controller->setVolume (-30, "tav");

    // A mute key from the remote is left waiting. If setMute did not drop it, the next handling of
    // the remote keys would switch the mute just set back over.
    rig.adapter().keyPending.store (true);
    rig.adapter().muteRequest.store (1);
    rig.controller->setMute (true, "tav");
    EXPECT_TRUE (rig.controller->isMuteActive());
    EXPECT_TRUE (rig.setup().volumeMute);
    EXPECT_FALSE (rig.adapter().keyPending.load()) << "a pending remote mute is dropped";
    EXPECT_EQ (rig.adapter().muteRequest.load(), 0);

    rig.network().clearLog();
    rig.controller->setDim (true, "tav");
    EXPECT_TRUE (rig.controller->isDimActive());
    EXPECT_TRUE (rig.setup().volumeDim);
    // Mute is still on here, yet the frame carries -30 - 20 = -50 dB: mute does not lower the gain
    // in the level frame.
    EXPECT_EQ (rig.frames (kMasterLevel), Frames { "FF 1F 00 67 9F" });
    EXPECT_EQ (rig.controller->getVolume(), -30.0f);

    rig.network().clearLog();
    rig.controller->setDim (false, "tav");
    rig.controller->setMute (false, "tav");
    EXPECT_FALSE (rig.controller->isDimActive());
    EXPECT_FALSE (rig.controller->isMuteActive());
    // Two equal frames: ending dim brings back the undimmed -30 dB, and ending mute sends the
    // level again although it has not changed.
    EXPECT_EQ (rig.frames (kMasterLevel), (Frames { "FF 1F 04 0C 37", "FF 1F 04 0C 37" }));
}

// ---- power ----

TEST (ControllerPower, SwitchingSendsThePowerSequence)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x300001, "U730A");
    rig.addDevice (0x300002, "U730A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    // The adapter is not among the nodes, so only the two added devices count.
    ASSERT_EQ (rig.nodes().size(), 2u);
    std::shared_ptr<NodeRecord> atTwo, atThree;
    // The nodes are told apart by address, because the expected frames name addresses 2 and 3 and
    // the order of the list is not relied on.
    for (const auto& node : rig.nodes())
    {
        (node->address() == 2 ? atTwo : atThree) = node;
    }
    ASSERT_NE (atTwo, nullptr);
    ASSERT_NE (atThree, nullptr);
    ASSERT_EQ (atThree->address(), 3);
    // One node in the group and one out of it, so that power-up has to treat them differently.
    ASSERT_TRUE (rig.joinGroup (*atTwo, 0));
    atThree->setInGroup (false);

    {
        setuptest::WireAndPauses wire (rig.network());
        rig.controller->setPower (true, "tav");
        // Power-up first addresses every device with FF, then each node by its own address: node
        // 2, in the group, gets state 01, and node 3, outside it, gets 02. The broadcast has to
        // come first, as it would otherwise overwrite the state meant for node 3.
        EXPECT_EQ (wire.withCommand (kPower),
                   (Frames { "pause 20", "FF 3A 03 7F", "pause 20", "FF 3A 03 7F", "pause 40", "FF 3A 03 01", "pause 20",
                             "02 3A 03 01", "03 3A 03 02", "pause 20" }));
        EXPECT_EQ (rig.controller->getSystemPowerStatus(), 1);
    }

    // Armed beforehand, so that finding it off below shows that powering off disarms the signal
    // detection.
    rig.controller->signalDetectionArmed.store (true);
    {
        setuptest::WireAndPauses wire (rig.network());
        rig.controller->setPower (false, "tav");
        // Powering off uses broadcasts alone, state 02 twice and then 00 twice, so group
        // membership plays no part.
        EXPECT_EQ (wire.withCommand (kPower), (Frames { "FF 3A 03 02", "pause 20", "FF 3A 03 02", "pause 20", "FF 3A 03 00",
                                                        "pause 20", "FF 3A 03 00", "pause 20" }));
        EXPECT_EQ (rig.controller->getSystemPowerStatus(), 0);
        EXPECT_FALSE (rig.controller->signalDetectionArmed.load());
    }
}

// A TE615A's eight channel nodes share its address: the subwoofer's own frame is the only one
// that address gets, on power-up and when a group activation shuts group-off devices down.
TEST (ControllerPower, ATeSubwooferGetsOnePowerFrameForItsChannels)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x700301, "TE615A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    ASSERT_EQ (rig.nodes().size(), 9u) << "the subwoofer and its eight channels";
    auto subwoofer = rig.node (0x700301);
    ASSERT_NE (subwoofer, nullptr);
    const int address = subwoofer->address();
    ASSERT_NE (address, 0);
    const auto toSubwoofer = [address] (uint8_t state) { return sim::toHex ({ (uint8_t) address, 0x3A, 0x03, state }); };
    // Keeps the power frames whose first byte is the subwoofer's address. Broadcasts start with FF
    // and are left out, so the result counts only what was sent to that address.
    const auto framesToSubwoofer = [&rig, address] {
        Frames kept;
        for (const auto& frame : rig.frames (kPower))
            if (sim::fromHex (frame)[0] == address)
                kept.push_back (frame);
        return kept;
    };

    // The expected list has exactly one frame: a second one fails the row even if it carries the
    // same state.
    struct Row
    {
        const char* what;
        bool inGroup;
        Frames expected;
    };
    const Row rows[] = {
        { "in the group: on", true, { toSubwoofer (0x01) } },
        { "out of the group: standby", false, { toSubwoofer (0x02) } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        if (row.inGroup)
            ASSERT_TRUE (rig.joinGroup (*subwoofer, 0));
        else
            subwoofer->setInGroup (false);
        rig.network().clearLog();
        rig.controller->setPower (true, "tav");
        EXPECT_EQ (framesToSubwoofer(), row.expected) << "the subwoofer ends in its own state";
    }

    // Shutting group-off devices down: the subwoofer out of the group gets one standby frame.
    subwoofer->placeInLayout (-1, -1, -1, false);
    // With this on, activating a group also sends power frames to devices outside it; the
    // subwoofer was just taken out of the layout.
    rig.setup().shutDownGroupOffDevices = true;
    rig.network().clearLog();
    rig.controller->activateGroup (1);
    EXPECT_EQ (framesToSubwoofer(), Frames { toSubwoofer (0x02) });

    rig.network().clearLog();
    // Active groups are numbered from 1, and 0 means that no group is active.
    rig.setup().activateGroup (0);
    EXPECT_EQ (framesToSubwoofer(), Frames { toSubwoofer (0x02) }) << "no group: standby once";
}

// Automatic power-up turns a stored 0 into 1; without it startup keeps the stored status. Shutdown
// goes to 0 only if automaticShutDown is set, so the first row stays at 1. The rows share one rig,
// which works because each one stores all three inputs before the calls.
TEST (ControllerPower, StartupAndShutDownFollowTheSetup)
{
    const struct
    {
        bool automaticPowerUp;
        int powerStatus;
        bool automaticShutDown;
        int afterStartup;
        int afterShutDown;
    } rows[] = { { true, 0, false, 1, 1 }, { false, 1, true, 1, 0 }, { false, 0, true, 0, 0 } };
    ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    for (const auto& row : rows)
    {
        rig.setup().automaticPowerUp = row.automaticPowerUp;
        rig.setup().systemPowerStatus = row.powerStatus;
        rig.setup().automaticShutDown = row.automaticShutDown;
        EXPECT_TRUE (rig.controller->applyStartupPower());
        EXPECT_EQ (rig.controller->getSystemPowerStatus(), row.afterStartup);
        EXPECT_TRUE (rig.controller->autoShutDown());
        EXPECT_EQ (rig.controller->getSystemPowerStatus(), row.afterShutDown);
    }
}

// ---- bypasses ----

TEST (ControllerBypass, BassManagementSilencesSwitchesAndRestores)
{
    // Without a subwoofer in the group the bypass still becomes active and sends its frames, but
    // the adapter's bmEnabled and bmState stay false. With one, bmEnabled is true and bmState
    // follows the switch.
    const struct
    {
        bool withSubwoofer;
        bool on;
        bool enabled, state;
    } rows[] = { { false, true, false, false }, { true, true, true, true }, { true, false, true, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.withSubwoofer) + " " + std::to_string (row.on));
        SwitchesOff switchesOff;
        ControllerRig rig;
        rig.addAdapter (5);
        rig.addDevice (0x300010, "T630A");
        ASSERT_TRUE (rig.start());
        rig.passes (5);
        ASSERT_EQ (rig.nodes().size(), 1u);
        if (row.withSubwoofer)
        {
            ASSERT_TRUE (rig.joinGroup (*rig.node (0x300010), 0));
        }
        rig.controller->setVolume (-30, "tav");

        // Recording begins after setVolume, so the first frame seen is the one that silences the
        // network.
        setuptest::WireAndPauses wire (rig.network());
        rig.controller->setBassManagementBypass (row.on, "tav");
        const std::string b = row.on ? "01" : "00";
        // The order matters: the level drops first, both switch frames go out between the two
        // pauses, and only then does -30 dB (04 0C 37) return. A switch sent outside that span
        // would fall while the network is still playing.
        EXPECT_EQ (wire.all(), (Frames { "FF 1F 00 00 02", "pause 150", "FF 2D " + b, "FF 3D 00 " + b, "pause 400",
                                         "FF 1F 04 0C 37" }));
        EXPECT_EQ (rig.controller->isBassManagementBypassActive(), row.on);
        EXPECT_EQ (rig.setup().subwooferBypass, row.on);
        EXPECT_EQ (rig.adapter().audioSettings().bmEnabled, row.enabled);
        EXPECT_EQ (rig.adapter().audioSettings().bmState, row.state);
    }
}

TEST (ControllerBypass, CalibrationBypassFlattensAndRestoresAGroupDevice)
{
    SwitchesOff switchesOff;
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x300020, "V810A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    auto node = rig.node (0x300020);
    ASSERT_NE (node, nullptr);
    ASSERT_TRUE (rig.joinGroup (*node, 0));
    ASSERT_TRUE (node->online());
    // A reference to the simulated device, so the checks below read the settings it has received
    // and not the controller's model. The cast throws if the device is of another type.
    auto& device = dynamic_cast<sim::SimTwowayGen2&> (rig.device (0x300020));

    {
        // The model is changed under the node list lock, which is released before
        // setCalibrationBypass is called.
        const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
        float f = 250, g = -6, q = 3;
        node->model()->setNotch (2, &f, &g, &q, false);
        node->model()->setLevelSensitivity (-4, false);
        node->model()->sendAllSettings();   // every band written once, as the restore writes them
    }
    // Taken after sendAllSettings, since the restored coefficients are compared exactly, float by
    // float, and must come from the same way of writing.
    const auto calibratedBands = device.settings.bands;
    const auto levelWord = device.settings.levelWord;
    // Filter coefficients that pass the signal unchanged: the first is 1 and the rest are 0.
    const std::array<float, 5> identity { 1, 0, 0, 0, 0 };
    // Without a band that really filters, the flattening below would pass without having changed
    // anything.
    ASSERT_NE (calibratedBands[6], identity) << "notch 2 is band 6";

    rig.controller->setCalibrationBypass (true, "tav");
    EXPECT_TRUE (rig.controller->isCalibrationBypassActive());
    for (size_t band = 0; band < device.settings.bands.size(); ++band)
        EXPECT_EQ (device.settings.bands[band], identity) << "band " << band;
    EXPECT_EQ (device.settings.levelWord, levelWord) << "levels stay";

    rig.controller->setCalibrationBypass (false, "tav");
    EXPECT_EQ (device.settings.bands, calibratedBands);
    // The level word must be the same before, during and after the bypass: only the filter bands
    // are flattened.
    EXPECT_EQ (device.settings.levelWord, levelWord);
}

// ---- meters ----

TEST (ControllerMeters, UsbAdapterLevelsAreCorrectedAndTruncated)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    // Raw full scale and a quarter of it: 0 dB and -12.04 dB.
    rig.adapter().microphoneRmsRaw.store (0x20000000);
    rig.adapter().microphonePeakRaw.store (0x7FFFFFFF);
    rig.adapter().setMicrophoneSensitivity (-40.7);
    rig.adapter().setMicrophoneSensitivityCorrection (0.2);
    // Both start at a value that neither result can have, so a call that writes nothing is
    // noticed.
    int rms = 1, peak = 1;
    EXPECT_TRUE (rig.controller->getMeterLevels (rms, peak));
    EXPECT_EQ (peak, 73) << "0 + 114 - 40.7 + 0.2 = 73.5";
    // -12.04 + 73.5 = 61.46 is cut to 61, which is the same as -12 + 73.
    EXPECT_EQ (rms, rig.adapter().microphoneRmsDb() + 73) << "truncated toward zero";
}

// ---- knob, remote keys and wired knob ----

void turnKnob (sim::SimPowerMate& knob, int steps)
{
    // Sends one turn per step, with the sign giving the direction; 0 steps send nothing.
    for (int i = 0; i < std::abs (steps); ++i)
        knob.turn (steps > 0 ? 1 : -1);
}

TEST (ControllerKnob, TurnsAndPressesReachVolumeAndMute)
{
    // One pass of the knob. A turn wins over a press made in the same pass: -30 with two steps and
    // a press gives -29 and no mute. A turn against the end of the range still sends the level, so
    // -1 + 3 dB stops at 0 and levelSent is true.
    struct Row
    {
        const char* what;
        double level;
        int steps;   // half-decibel turns
        bool press;
        double expectedLevel;
        bool expectedMute;
        bool levelSent;
    };
    const Row rows[] = {
        { "two turns up", -20, 2, false, -19, false, true },
        { "down at the bottom", -100, -1, false, -100, false, true },
        { "up past the top", -1, 6, false, 0, false, true },
        { "turn and press in one pass", -30, 2, true, -29, false, true },
        { "press", -30, 0, true, -30, true, true },
        { "nothing", -30, 0, false, -30, false, false },
    };
    SwitchesOff switchesOff;
    // Declared before the rig and therefore destroyed after it, so the simulated knob outlasts the
    // reader that the setup owns.
    InstalledSimKnob sim;
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    // The call hands back the reader that was in place before; there was none yet.
    EXPECT_EQ (rig.setup().setPowerMateEnabled (true), nullptr);
    hovPowerMateUSB* knob = nullptr;
    {
        const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
        knob = rig.setup().getPowerMate();
    }
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getThreadName(), "PowermateUSB");
    EXPECT_TRUE (knob->isThreadRunning());
    knob->pollReports();   // opens it (its own thread would, after 2 s)
    ASSERT_TRUE (knob->isConnected());

    controllertest::CountingListener changes;
    rig.controller->controllerStateChanged.addChangeListener (&changes);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        rig.controller->setMute (false, "tav");
        setAdapterLevel (rig.adapter(), row.level);
        // Change messages caused by the preparation are delivered now, before the count is reset,
        // or they would be counted for the knob.
        rig.controller->controllerStateChanged.dispatchPendingMessages();
        changes.count = 0;
        turnKnob (sim.knob, row.steps);
        if (row.press)
            sim.knob.press();
        knob->pollReports();
        // The reports are already read at this point, so the frames logged from here on come from
        // handlePowerMateEvents.
        rig.network().clearLog();
        rig.controller->handlePowerMateEvents();
        rig.controller->controllerStateChanged.dispatchPendingMessages();
        EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, row.expectedLevel);
        EXPECT_EQ (rig.controller->isMuteActive(), row.expectedMute);
        EXPECT_EQ (! rig.frames (kMasterLevel).empty(), row.levelSent);
        // A pass that acts gives one notification, however many half-decibel steps it holds; an
        // idle pass gives none.
        EXPECT_EQ (changes.count, row.levelSent ? 1 : 0);
    }
    // The listener is a local declared after the rig and is destroyed before it, so it must be
    // taken off while both exist.
    rig.controller->controllerStateChanged.removeChangeListener (&changes);

    // Read, these four steps would raise the level from the last row's -30 to -28 dB.
    sim.knob.turn (4);
    sim.knob.unplug();
    knob->pollReports();
    EXPECT_FALSE (knob->isConnected());
    rig.controller->handlePowerMateEvents();
    EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, -30) << "a knob that is not connected is not read";
}

TEST (ControllerKnob, SwitchingItOffDeletesTheReaderWithTheNodeListLockFree)
{
    InstalledSimKnob sim;
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    EXPECT_EQ (rig.setup().setPowerMateEnabled (true), nullptr);

    // From another thread, as the controller thread would: the lock must be free while the
    // reader's thread is joined.
    std::atomic<int> lockFreeAtDeletion { -1 };
    std::future<void> taken;   // outlives the observer: a lock still held would be waited for there
    // Runs while the reader is being deleted. It records 1 if another thread gets the lock within
    // two seconds and 0 if not; -1 remains if the observer never ran, so all three outcomes can be
    // told apart.
    hovPowerMateUSB::setDestructionObserver ([&] {
        taken = std::async (std::launch::async, [&] {
            const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
        });
        lockFreeAtDeletion = taken.wait_for (std::chrono::seconds (2)) == std::future_status::ready ? 1 : 0;
    });
    {
        // As the menu's change does it: switched off under the lock, deleted after.
        std::unique_ptr<hovPowerMateUSB> switchedOff;
        {
            const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
            // Only ownership moves here: the setup has no reader any more, but the object lives on
            // until the lock is released.
            switchedOff = rig.setup().setPowerMateEnabled (false);
            EXPECT_EQ (rig.setup().getPowerMate(), nullptr);
        }
        switchedOff.reset();
    }
    // The observer refers to locals of this test and must be removed before they go out of scope.
    hovPowerMateUSB::setDestructionObserver (nullptr);
    EXPECT_EQ (lockFreeAtDeletion.load(), 1);
    EXPECT_FALSE (rig.setup().isPowerMateEnabled());
}

TEST (ControllerRemoteKeys, KeysStepVolumeMuteAndGroups)
{
    SwitchesOff switchesOff;
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    rig.setup().addGroup();
    ASSERT_EQ (rig.setup().groupCount(), 2);
    rig.controller->activateGroup (1);
    rig.controller->setVolume (-30, "tav");

    // One pass of remote keys: the requests are stored first and keyPending last, as the flag says
    // that they are ready. Handling them must clear the flag.
    const auto press = [&] (int volumeStep, int muteRequest, int groupStep) {
        rig.adapter().volumeStep.store (volumeStep);
        rig.adapter().muteRequest.store (muteRequest);
        rig.adapter().groupStep.store (groupStep);
        rig.adapter().keyPending.store (true);
        rig.controller->handleRemoteControlEvents();
        EXPECT_FALSE (rig.adapter().keyPending.load());
    };

    // Two steps of half a decibel: -30 becomes -29.
    press (2, 0, 0);
    EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, -29.0);
    press (0, 1, 0);
    EXPECT_TRUE (rig.controller->isMuteActive());
    // Mute is on from the press before, so had this request been carried out it would have
    // switched mute off.
    press (-1, 1, 0);
    EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, -29.5);
    EXPECT_TRUE (rig.controller->isMuteActive()) << "a volume step drops the mute request of the same pass";

    // At either end of the group list a step is dropped altogether: the index stays and no frame
    // at all is sent.
    rig.network().clearLog();
    press (0, 0, -1);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 1) << "no group before the first";
    EXPECT_TRUE (rig.frames().empty());
    press (0, 0, 1);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    rig.network().clearLog();
    press (0, 0, 1);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2) << "no group after the last";
    EXPECT_TRUE (rig.frames().empty());

    // With the remote disabled the request is neither carried out nor cleared: the level does not
    // rise to -28.5 and keyPending stays set.
    rig.setup().rfRemoteEnabled = false;
    rig.adapter().volumeStep.store (2);
    rig.adapter().keyPending.store (true);
    rig.controller->handleRemoteControlEvents();
    EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, -29.5) << "remote disabled";
    EXPECT_TRUE (rig.adapter().keyPending.load());
}

// The first notification only reports where the knob stands, so it must not move the volume there;
// from the second on the knob sets the level. -200 tenths is -20 dB, far enough from the -40 set
// before to tell the two apart.
TEST (ControllerWiredKnob, TheFirstNotificationKeepsTheVolume)
{
    SwitchesOff switchesOff;
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    rig.controller->setVolume (-40, "tav");
    rig.adapter().potentiometerLevel.store (-200);   // tenths of a dB
    // Mute and dim go into the adapter's record alone, so finding them in the setup and in
    // dimActive afterwards shows that the callback applied them.
    auto record = rig.adapter().volumeSettings();
    record.mute = true;
    record.dim = true;
    rig.adapter().vol.set (record);

    rig.controller->changeListenerCallback (&rig.adapter().potentiometerChanged);
    EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, -40.0);
    EXPECT_TRUE (rig.setup().volumeMute) << "mute and dim are re-applied";
    EXPECT_TRUE (dimActive.load());

    // The knob already stands at -20 dB, so a callback that did not check who sent the
    // notification would move the level here.
    rig.controller->changeListenerCallback (&rig.controller->levelChanged);
    EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, -40.0) << "other broadcasters are ignored";

    rig.controller->changeListenerCallback (&rig.adapter().potentiometerChanged);
    EXPECT_DOUBLE_EQ (rig.adapter().volumeSettings().level, -20.0);
    EXPECT_EQ (rig.setup().getVolumeLevel(), -20.0f);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
