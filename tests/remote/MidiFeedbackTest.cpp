/*
 * Checks the messages the handler sends back to a control surface so that its lights and fader
 * show the controller's state. The fixture brings the controller to a known state, make() starts
 * the handler, and the tests compare the bytes that reach the simulated output. Messages pass
 * through a queue that sends one per tick, and input that arrives while it is sending is
 * discarded.
 */
#include "MidiRemoteFixture.h"

#include "support/ui/GuiFixture.h"

namespace TAV_FILE_ID
{
namespace
{
using namespace remotetest;

class MidiFeedback : public MidiRemote
{
protected:
    // Group, preset, mute, dim and bypass rows Toggle; group 2 active at -20 dB, presets -40
    // and -20 dB, mute and bypass off.
    void SetUp() override
    {
        // The base class starts the rig, which the controller calls below need.
        MidiRemote::SetUp();
        groupRowsToggle();
        rowsToggle ({ "activatePresetLevel1", "activatePresetLevel2", "mute", "dim", "bmBypass" });
        controller().activateGroup (2);
        setPresetLevels (-40.0f, -20.0f);
        controller().setVolume (-20.0f, "tav");
    }
};

TEST_F (MidiFeedback, AllFeedbackGroupsPresetsMuteBypassAndVolume)
{
    make();
    handler->sendAllFeedback();
    // Rows that are off come first among the groups, then the active group 2 (CC 32, 20 hex) with
    // 7F. Preset 2 is lit because its -20 dB is the current level. The volume is 127 - 20 = 107,
    // which is 6B.
    EXPECT_EQ (feedbackSent(), (Bytes { "B0 1F 00", "B0 21 00", "B0 22 00", "B0 23 00", "B0 24 00", "B0 25 00", "B0 26 00",
                                        "B0 27 00", "B0 28 00", "B0 20 7F", "B0 19 00", "B0 1A 7F", "B0 17 00", "B0 1B 00",
                                        "B0 14 6B" }));
}

TEST_F (MidiFeedback, TheChannelSetsTheStatusByte)
{
    set ("midiChannel", "3");
    make();
    handler->sendVolumeFeedback();
    // The low half of the status byte is the channel minus one, so channel 3 gives B2.
    EXPECT_EQ (feedbackSent(), (Bytes { "B2 14 6B" }));
}

TEST_F (MidiFeedback, ALevelChangeSendsDimMuteAndVolume)
{
    make();
    // The synchronous form has called its listeners by the time it returns, so no message loop has
    // to run.
    controller().levelChanged.sendSynchronousChangeMessage();
    EXPECT_EQ (feedbackSent(), (Bytes { "B0 18 00", "B0 17 00", "B0 14 6B" }));
}

TEST_F (MidiFeedback, OneMessagePerTickAndDiscardedInputMeanwhile)
{
    make();
    handler->sendMuteFeedback();
    handler->sendDimFeedback();
    handler->sendVolumeFeedback();
    auto& queue = handler->feedbackQueue();
    EXPECT_EQ (ports.sentTo ("28:0").size(), 1u) << "the first at once";
    EXPECT_TRUE (queue.isSending());
    // Ticked by hand, so the test decides when the next message leaves.
    queue.tick();
    EXPECT_EQ (ports.sentTo ("28:0").size(), 2u);
    queue.tick();
    EXPECT_EQ (ports.sentTo ("28:0").size(), 3u);
    EXPECT_TRUE (queue.isSending()) << "until the tick after the last";

    // Arrives while the queue is still sending. It must stay discarded although the message loop
    // runs only after the sending has ended.
    ASSERT_TRUE (ports.send ("20:0", { 0xB0, 23, 127 }, now));
    queue.tick();
    EXPECT_FALSE (queue.isSending());
    uitest::pump (50);
    EXPECT_TRUE (handler->getLogLines().isEmpty()) << "input during feedback is discarded";
    EXPECT_FALSE (controller().isMuteActive());
}

// A plain calculation: no network needed.
TEST (MidiFeedbackValue, Volume)
{
    struct Row
    {
        double dB;
        int value;
    };
    // The value is 127 plus the level, held within 0 to 127: -100 gives 27, and -0.5 gives 126.5,
    // sent as 126. A level that is not a number gives 0.
    for (const Row& row : { Row { -100.0, 27 }, Row { -0.5, 126 }, Row { 0.0, 127 }, Row { -127.0, 0 }, Row { -130.0, 0 },
                            Row { 12.0, 127 }, Row { std::nan (""), 0 } })
        EXPECT_EQ (MidiHandler::volumeFeedbackValue (row.dB), row.value) << row.dB;
}

TEST_F (MidiFeedback, ALevelEqualToBothPresetsLightsTheFirst)
{
    setPresetLevels (-20.0f, -20.0f);
    make();
    handler->sendPresetLevelFeedback();
    EXPECT_EQ (feedbackSent(), (Bytes { "B0 19 7F", "B0 1A 00" }));
}

TEST_F (MidiFeedback, AVolumeStepOntoAPresetLightsItsRow)
{
    make();
    cc (22, 127);   // -20.5 dB
    // Stepping off the preset sends nothing; only the step back onto it does.
    EXPECT_TRUE (feedbackSent().empty());
    cc (21, 127);   // back to -20 dB, preset 2
    EXPECT_EQ (feedbackSent(), (Bytes { "B0 1A 7F" }));
}

TEST_F (MidiFeedback, NothingWhileDisabledOrWithoutOutput)
{
    set ("midiOutputDevice", "");
    make();
    handler->sendAllFeedback();
    EXPECT_FALSE (handler->hasOutput());
    EXPECT_TRUE (feedbackSent().empty());

    set ("midiOutputDevice", "28:0");
    handler->loadSettings();
    ASSERT_TRUE (handler->hasOutput());
    handler->setEnabledFromSettings (true);
    handler->sendAllFeedback();
    EXPECT_TRUE (feedbackSent().empty()) << "suspended while a setup is read";
    // Passing false lifts the suspension. What was asked for meanwhile is not sent later: only the
    // new volume message appears.
    handler->setEnabledFromSettings (false);
    handler->sendVolumeFeedback();
    EXPECT_EQ (feedbackSent(), (Bytes { "B0 14 6B" }));
}

// A motorised fader plays each feedback message back; none of it is logged or acted on.
TEST_F (MidiFeedback, TheSurfacesEchoIsNeitherLoggedNorActedOn)
{
    ports.echoOutputOn ("28:0", "20:0");
    make();
    controller().setMute (true, "tav");
    handler->sendAllFeedback();
    // Called for its effect: sendAllFeedback() sends just the first message at once, and this sees
    // the rest of the queue through, so that there is an echo of each.
    feedbackSent();
    uitest::pump (50);
    EXPECT_TRUE (handler->getLogLines().isEmpty());
    EXPECT_TRUE (controller().isMuteActive());
}
} // namespace
} // namespace TAV_FILE_ID
