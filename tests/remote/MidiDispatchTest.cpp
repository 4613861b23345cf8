/*
 * Feeds MIDI messages to the handler and checks what the controller does with them. Settings are
 * stored with set() and take effect at make() or at loadSettings(); cc() and pc() then send a
 * control change or program change, whose number selects a row and whose value, for a control
 * change, says what to do. Two tests send keys from a second thread while a group switch is in its
 * silent pause, to check that the user's level survives. There the setup is read under
 * nodeListMutex.
 */
#include "MidiRemoteFixture.h"

#include "core/GroupRecord.h"
#include "devices/DeviceModel.h"
#include "sim/SimDevice.h"
#include "sim/SimLegacyAdapter.h"
#include "platform/Pause.h"
#include "support/LevelsOnTheWire.h"
#include "support/SwitchSilenceHold.h"
#include "support/ui/GuiFixture.h"

#include <functional>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using namespace remotetest;

TEST_F (MidiRemote, MuteDimAndPowerRows)
{
    make();
    cc (23, 127);
    EXPECT_TRUE (controller().isMuteActive()) << "Momentary: a press toggles";
    cc (23, 0);
    EXPECT_TRUE (controller().isMuteActive()) << "the release does nothing";
    cc (23, 127);
    EXPECT_FALSE (controller().isMuteActive());

    // Dim is switched on first so that the value 0 has a state to change. A Momentary row would
    // ignore the 0 as a release.
    controller().setDim (true, "tav");
    set ("dimMessageType", "0");
    handler->loadSettings();
    cc (24, 0);
    EXPECT_FALSE (controller().isDimActive()) << "Toggle: the value sets the state";

    ASSERT_EQ (controller().getSystemPowerStatus(), 1);
    cc (28, 127);
    EXPECT_EQ (controller().getSystemPowerStatus(), 0);
}

TEST_F (MidiRemote, OtherChannelsAndSystemMessagesAreOnlyLogged)
{
    make();
    // B1 is a control change on channel 2, and 0x17 is 23, the mute row's number, so only the
    // channel keeps it from acting. F8 is a system message without a channel and is logged as
    // channel 0.
    handler->handleMessage (message ({ 0xB1, 0x17, 0x7F }, now), "Keys A");
    handler->handleMessage (message ({ 0xF8 }, now), "Keys A");
    EXPECT_FALSE (controller().isMuteActive());
    ASSERT_EQ (handler->getLogLines().size(), 2);
    EXPECT_TRUE (handler->getLogLines()[0].endsWith ("Channel: 2, CC: 23, Value: 127"));
    EXPECT_TRUE (handler->getLogLines()[1].endsWith ("Keys A:  Channel: 0 f8"));
}

TEST_F (MidiRemote, VolumeRowsSetAndStepTheLevel)
{
    make();
    struct Row
    {
        int value;
        float dB;
    };
    // The level is the value minus 127, but not below -100 dB: 30 gives -97, while 1 would give
    // -126 and is held at -100.
    for (const Row& row : { Row { 127, 0.0f }, Row { 30, -97.0f }, Row { 1, -100.0f }, Row { 0, -100.0f } })
    {
        cc (20, row.value);
        EXPECT_FLOAT_EQ (controller().getVolume(), row.dB) << "CC 20 " << row.value;
    }

    controller().setVolume (-20.0f, "tav");
    cc (21, 127);
    // The release must not step: -20 dB plus one step of 0.5 dB is -19.5 dB, and a second step
    // would show as -19.
    cc (21, 0);
    EXPECT_FLOAT_EQ (controller().getVolume(), -19.5f) << "a Momentary button rises once";
    cc (22, 127);
    EXPECT_FLOAT_EQ (controller().getVolume(), -20.0f);
}

// The keys act from the MIDI thread while a switch from the panel waits in its silence, at
// -30 dB: a step goes from -30 dB and a group row's switch keeps -30 dB, never the silence.
TEST_F (MidiRemote, KeysDuringAGroupSwitchsSilenceActOnTheUsersLevel)
{
    struct Row
    {
        const char* what;
        int number;   // CC, value 127
        float expected;
    };
    make();
    for (const Row& row : { Row { "Volume+", 21, -29.5f }, Row { "group row 3", 33, -30.0f }, Row { "Volume-", 22, -30.5f } })
    {
        SCOPED_TRACE (row.what);
        controller().activateGroup (1);
        controller().setVolume (-30.0f, "tav");
        bool acted = false;
        // The observer is called from inside the switch with the length of its pause; the one of
        // 150 ms is the silence.
        platform::setPauseObserver ([&] (int ms) {
            if (ms != 150 || acted)
                return;
            // Set before the thread starts, because the group row's key makes a switch of its own,
            // and a pause in it must not start another key.
            acted = true;
            std::thread midi ([&] { cc (row.number, 127); });
            // Joining here means the key is handled completely while the panel's switch is still
            // silent. It also shows that the switch holds no lock in its pause that the key needs,
            // or the test would hang.
            midi.join();
        });
        controller().activateGroup (2);
        // The observer refers to variables of this loop pass, so it is removed before they go out
        // of scope and before an assertion can leave the test.
        platform::setPauseObserver (nullptr);
        ASSERT_TRUE (acted);
        cc (row.number, 0);

        EXPECT_FLOAT_EQ (controller().getVolume(), row.expected) << "the record";
        const Lock lock (controller().nodeListMutex);
        EXPECT_FLOAT_EQ (setup().getVolumeLevel(), row.expected) << "the setup";
    }
}

// A group key's switch from the MIDI thread, held in its silence while the user acts on another
// thread from -30 dB: it ends at the user's level as it stands at its end, on every side.
TEST_F (MidiRemote, AGroupKeysSwitchEndsAtTheLevelTheUserHasAtItsEnd)
{
    struct Row
    {
        const char* what;
        // Run on the test's thread while the MIDI thread's switch is held; empty in the row where
        // the user does nothing.
        std::function<void (MainController&)> meanwhile;
        float expected;
    };
    const Row rows[] = {
        { "a level set in the silence", [] (MainController& c) { c.setVolume (-45.0f, "tav"); }, -45.0f },
        { "a volume step in the silence", [] (MainController& c) { c.volumeUp(); }, -29.5f },
        { "nothing done meanwhile", nullptr, -30.0f },
    };
    make();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        controller().activateGroup (1);
        controller().setVolume (-30.0f, "tav");
        ASSERT_EQ (rig.controllerRig.network().masterGain(), testsupport::masterGainOf (-30.0))
            << "the controller's output plays the network's level";

        // Has to exist before the MIDI thread starts, or the switch could pass its silence without
        // being held.
        testsupport::SwitchSilenceHold held;
        std::thread midi ([&] { cc (32, 127); });   // group row 2
        ASSERT_TRUE (held.reached()) << "the switch never reached its silence";
        if (row.meanwhile)
            row.meanwhile (controller());
        // Checked after the user's action: a new level or a step is remembered for the end of the
        // switch and must not make the network audible before it.
        EXPECT_LE (rig.controllerRig.network().masterGain(), testsupport::masterGainOf (-100.0)) << "the network in the silence";
        // The MIDI thread is stuck in the silence until the release, so joining first would wait
        // for ever.
        held.release();
        midi.join();

        EXPECT_EQ (activeGroup(), 2);
        EXPECT_EQ (rig.controllerRig.network().masterGain(), testsupport::masterGainOf (row.expected)) << "the network";
        EXPECT_FLOAT_EQ (controller().getVolume(), row.expected) << "the record";
        EXPECT_FLOAT_EQ (controller().getUserLevel(), row.expected) << "the user's level";
        const Lock lock (controller().nodeListMutex);
        EXPECT_FLOAT_EQ (setup().getVolumeLevel(), row.expected) << "the setup";
    }
}

TEST_F (MidiRemote, RowsByCommandEnableKeyAndOrder)
{
    // With the command at "1" a row answers program changes instead of control changes.
    set ("muteMessageCommand", "1");
    set ("volumeMessageCommand", "1");
    make();
    controller().setVolume (-20.0f, "tav");
    pc (23);
    EXPECT_TRUE (controller().isMuteActive()) << "a PC row acts on every message";
    pc (23);
    EXPECT_FALSE (controller().isMuteActive());
    cc (23, 127);
    EXPECT_FALSE (controller().isMuteActive()) << "the mute row answers PC only";
    pc (20);
    EXPECT_FLOAT_EQ (controller().getVolume(), -20.0f) << "a PC on the volume row does nothing";

    set ("muteMessageCommand", "0");
    set ("muteEnabled", "0");
    handler->loadSettings();
    cc (23, 127);
    EXPECT_FALSE (controller().isMuteActive()) << "disabled";

    // Dim is moved to number 23, which mute already has, so one message matches two rows.
    set ("muteEnabled", "1");
    set ("dimMessageId", "23");
    handler->loadSettings();
    cc (23, 127);
    EXPECT_TRUE (controller().isMuteActive());
    EXPECT_FALSE (controller().isDimActive()) << "mute is tried before dim; only the first match acts";
}

TEST_F (MidiRemote, BassManagementBypassOnlyWithABassManagedSubwoofer)
{
    // Sets the subwoofer's crossover and returns whether the setup now counts it as bass managed:
    // 1 means full band and gives false, 85 gives true. The lock ends with the lambda, before a
    // key is sent.
    const auto crossover = [this] (int value) {
        const Lock lock (controller().nodeListMutex);
        (void) rig.controllerRig.node (kSub)->model()->setCrossoverFrequency (value, false);
        return setup().hasBassManagedSubwoofer();
    };
    controller().setBassManagementBypass (false, "tav");
    make();
    ASSERT_FALSE (crossover (1)) << "full band";
    cc (27, 127);
    EXPECT_FALSE (controller().isBassManagementBypassActive());

    ASSERT_TRUE (crossover (85));
    cc (27, 127);
    EXPECT_TRUE (controller().isBassManagementBypassActive());
    // No release is sent in between; a value of 127 toggles each time.
    cc (27, 127);
    EXPECT_FALSE (controller().isBassManagementBypassActive());
}

TEST_F (MidiRemote, GroupRows)
{
    make();
    // On CC 30 the value itself is the group number. The rig has groups 1 to 3, so 0 and 4 fall
    // just outside and change nothing.
    cc (30, 2);
    EXPECT_EQ (activeGroup(), 2) << "group change";
    cc (30, 0);
    cc (30, 4);
    EXPECT_EQ (activeGroup(), 2) << "no group 0 or 4";

    controller().setVolume (-30.0f, "tav");
    cc (33, 127);
    EXPECT_EQ (activeGroup(), 3) << "group row 3";
    EXPECT_FLOAT_EQ (controller().getVolume(), -30.0f) << "the level is kept";
    cc (41, 127);
    EXPECT_EQ (activeGroup(), 3) << "group up at the last group stays";
    // Activated directly to reach the other end of the range, where group down has nowhere to go.
    controller().activateGroup (1);
    cc (42, 127);
    EXPECT_EQ (activeGroup(), 1) << "group down at the first group stays";

    cc (41, 127);
    cc (41, 0);
    EXPECT_EQ (activeGroup(), 2) << "a Momentary group-up button moves one group per press";
}

TEST_F (MidiRemote, ToggleGroupRowsGoDarkAfterAGroupSwitch)
{
    groupRowsToggle();
    make();
    controller().activateGroup (3);
    cc (41, 127);
    EXPECT_EQ (activeGroup(), 3) << "group up at the last group";
    // The rows of the group keys run from CC 31 (1F) to 40 (28). The one left out is 33 (21),
    // which belongs to the active group 3; the other nine are sent 0.
    EXPECT_EQ (feedbackSent(), (Bytes { "B0 1F 00", "B0 20 00", "B0 22 00", "B0 23 00", "B0 24 00", "B0 25 00", "B0 26 00",
                                        "B0 27 00", "B0 28 00" }));

    // Without this the nine messages of the first switch would be counted again below.
    ports.clearSent();
    cc (31, 0);
    EXPECT_EQ (activeGroup(), 1) << "a Toggle row acts on every value";
    EXPECT_EQ (feedbackSent().size(), 9u);
}

TEST_F (MidiRemote, SoloAndMuteOfOneDevice)
{
    make();
    struct Row
    {
        int number;
        const char* state;
    };
    // For CC 43 and 44 the value is a device's position: 3 is kLeft and 4 is kRight. The same
    // position again, or 0, returns every device to normal, and a position without a device leaves
    // all as they are.
    for (const Row& row : { Row { 43, "soloed" }, Row { 44, "muted" } })
    {
        SCOPED_TRACE (row.state);
        cc (row.number, 3);
        EXPECT_EQ (stateOf (kLeft), row.state) << "the device at position 3";
        cc (row.number, 3);
        EXPECT_EQ (stateOf (kLeft), "normal") << "again: every device normal";
        EXPECT_EQ (stateOf (kRight), "normal");

        cc (row.number, 4);
        EXPECT_EQ (stateOf (kRight), row.state);
        cc (row.number, 0);
        EXPECT_EQ (stateOf (kRight), "normal");
        EXPECT_EQ (stateOf (kLeft), "normal");

        const juce::String before = stateOf (kLeft) + stateOf (kRight) + stateOf (kSub);
        cc (row.number, 9);
        EXPECT_EQ (stateOf (kLeft) + stateOf (kRight) + stateOf (kSub), before) << "no device at position 9";
    }
}

TEST_F (MidiRemote, NothingHappensWhileDisabled)
{
    // Set before make(), so the handler starts disabled. It then neither logs nor acts, and asking
    // it for feedback sends nothing.
    set ("midiEnabled", "0");
    make();
    cc (23, 127);
    EXPECT_FALSE (controller().isMuteActive());
    EXPECT_TRUE (handler->getLogLines().isEmpty());
    handler->sendAllFeedback();
    EXPECT_TRUE (feedbackSent().empty());
}

// A message sent on the simulated input travels as a real one does: the input's thread, the
// posted message, the message thread.
TEST_F (MidiRemote, AMessageFromTheInputReachesTheController)
{
    make();
    ASSERT_TRUE (ports.send ("20:0", { 0xB0, 23, 127 }, now));
    // The mute is not there when send() returns, as the message still has to pass through the
    // message loop.
    EXPECT_TRUE (uitest::pumpUntil ([this] { return controller().isMuteActive(); }));
    EXPECT_EQ (handler->getLogLines().size(), 1);
}

// With a legacy USB adapter's wired potentiometer in control, only its level counts.
class MidiRemoteOnUsbAdapter : public MidiRemote
{
protected:
    void SetUp() override { start (AddressOne::adapter); }
};

TEST_F (MidiRemoteOnUsbAdapter, AWiredPotentiometerHoldsBackTheVolumeControlChanges)
{
    auto* usb = dynamic_cast<sim::SimLegacyAdapter*> (rig.controllerRig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    ASSERT_NE (usb, nullptr);
    // One event is queued for each pass of the controller; after the four the adapter reports a
    // wired potentiometer, which the assertion below makes sure of.
    for (int i = 0; i < 4; ++i)
    {
        usb->queueEvent (0x30);
        rig.controllerRig.passes (1);
    }
    ASSERT_TRUE (controller().getAdapter()->hasWiredPotentiometer());
    // Moves the volume-up row to program changes, so that it can be compared with the control
    // change rows under the same potentiometer.
    set ("volumeUpMessageCommand", "1");
    make();
    const float before = controller().getVolume();
    cc (20, 127);
    cc (21, 127);
    EXPECT_FLOAT_EQ (controller().getVolume(), before);
    // The program change raises the level by the usual step of 0.5 dB, although the potentiometer
    // is in control.
    pc (21);
    EXPECT_FLOAT_EQ (controller().getVolume(), before + 0.5f) << "a PC row is not held back";
}
} // namespace
} // namespace TAV_FILE_ID
