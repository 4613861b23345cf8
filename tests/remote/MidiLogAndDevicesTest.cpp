/*
 * Checks how MIDI input becomes log text and how the handler opens, watches and closes its
 * devices. The first two tests call the text functions directly; the others build a handler on the
 * fixture's simulated ports. Settings are stored first, make() then reads them, and messages or
 * watch passes are fed in by hand. Change notices are asynchronous, so a test dispatches them
 * before it reads a listener's count.
 */
#include "MidiRemoteFixture.h"

#include "remote/MidiMessageText.h"
#include "support/core/ControllerRig.h"

namespace TAV_FILE_ID
{
namespace
{
using namespace remotetest;

// A note-on with velocity 0 reads as a note-off, and controllers 0x7B and 0x78 get their own words
// instead of the general controller text. 0x3C is note 60, shown as C3, which makes note 0 C-2.
// The wheel's bytes 0x00, 0x40 give 0x40 * 128 = 8192, and status 0xBF has channel nibble 15,
// shown as 16.
TEST (MidiMessageText, Describe)
{
    struct Row
    {
        std::initializer_list<int> bytes;
        const char* text;
    };
    for (const Row& row : { Row { { 0x90, 0x3C, 0x40 }, "Note on C3" }, Row { { 0x90, 0x3C, 0x00 }, "Note off C3" },
                            Row { { 0x80, 0x3C, 0x40 }, "Note off C3" }, Row { { 0x90, 0x00, 0x01 }, "Note on C-2" },
                            Row { { 0x91, 0x3D, 0x01 }, "Note on C#3" }, Row { { 0xC0, 0x05 }, "Program change 5" },
                            Row { { 0xE0, 0x00, 0x40 }, "Pitch wheel 8192" }, Row { { 0xA0, 0x3C, 0x09 }, "After touch C3: 9" },
                            Row { { 0xD0, 0x07 }, "Channel pressure 7" }, Row { { 0xB0, 0x7B, 0x00 }, "All notes off" },
                            Row { { 0xB0, 0x78, 0x00 }, "All sound off" }, Row { { 0xB0, 0x07, 0x64 }, "Channel: 1, CC: 7, Value: 100" },
                            Row { { 0xBF, 0x07, 0x64 }, "Channel: 16, CC: 7, Value: 100" }, Row { { 0xFF }, "Meta event" },
                            Row { { 0xF8 }, "Channel: 0 f8" }, Row { { 0xF0, 0x7E, 0x0A, 0xF7 }, "Channel: 0 f0 7e 0a f7" } })
        EXPECT_EQ (midimessagetext::describe (message (row.bytes)), row.text);
}

TEST (MidiMessageText, ElapsedTime)
{
    // 3723.25 is 1 * 3600 + 2 * 60 + 3.25 seconds; 90000.5 is 25 hours and half a second.
    EXPECT_EQ (midimessagetext::elapsedTime (3723.25), "01:02:03.250");
    EXPECT_EQ (midimessagetext::elapsedTime (90000.5), "01:00:00.500") << "hours modulo 24";
    // Negative, not-a-number and huge times fall back to zero; in C++ converting the last two to
    // an integer would be undefined.
    for (double notATime : { -1.0, std::nan (""), 1.0e300 })
        EXPECT_EQ (midimessagetext::elapsedTime (notATime), "00:00:00.000");
}

// The key names are pinned because stored settings are found by them. An enable key cannot be
// derived from its stem: activatePresetLevel1 goes with PresetLevel1Enabled.
TEST_F (MidiRemote, DefaultsAndKeysOfEveryRow)
{
    struct Row
    {
        const char* stem;
        const char* enableKey;
        int number;
        int type;
    };
    const Row rows[] = {
        { "volume", "volumeEnabled", 20, 4 },
        { "volumeUp", "volumeUpEnabled", 21, 1 },
        { "volumeDown", "volumeDownEnabled", 22, 1 },
        { "mute", "muteEnabled", 23, 1 },
        { "dim", "dimEnabled", 24, 1 },
        { "activatePresetLevel1", "PresetLevel1Enabled", 25, 1 },
        { "activatePresetLevel2", "PresetLevel2Enabled", 26, 1 },
        { "bmBypass", "bmBypassEnabled", 27, 1 },
        { "power", "powerEnabled", 28, 1 },
        { "groupChange", "groupChangeEnabled", 30, 1 },
        { "activateGroup1", "Group1Enabled", 31, 1 },
        { "activateGroup2", "Group2Enabled", 32, 1 },
        { "activateGroup3", "Group3Enabled", 33, 1 },
        { "activateGroup4", "Group4Enabled", 34, 1 },
        { "activateGroup5", "Group5Enabled", 35, 1 },
        { "activateGroup6", "Group6Enabled", 36, 1 },
        { "activateGroup7", "Group7Enabled", 37, 1 },
        { "activateGroup8", "Group8Enabled", 38, 1 },
        { "activateGroup9", "Group9Enabled", 39, 1 },
        { "activateGroup10", "Group10Enabled", 40, 1 },
        { "groupUp", "groupUpEnabled", 41, 1 },
        { "groupDown", "groupDownEnabled", 42, 1 },
        { "soloDev", "soloDevEnabled", 43, 4 },
        { "muteDev", "muteDevEnabled", 44, 4 },
    };
    // The loop below uses the MidiFunction value as an index into rows, so the table must follow
    // the enum's order and have its full length.
    ASSERT_EQ (std::size (rows), (size_t) kMidiFunctionCount);

    // SetUp() stored both keys, so they have to go before make() for the defaults to show.
    rig.properties.removeValue ("midiEnabled");
    rig.properties.removeValue ("midiChannel");
    make();
    const MidiSettings& settings = handler->settings();
    EXPECT_FALSE (settings.enabled);
    EXPECT_EQ (settings.channel, 1);
    EXPECT_EQ (settings.volumeStep, 0.5);
    for (int f = 0; f < kMidiFunctionCount; ++f)
    {
        const Row& row = rows[f];
        const auto& keys = midiFunctionKeys ((MidiFunction) f);
        EXPECT_STREQ (keys.stem, row.stem);
        EXPECT_STREQ (keys.enableKey, row.enableKey);
        const MidiFunctionRow& read = settings.rows[(size_t) f];
        EXPECT_EQ (read.number, row.number) << row.stem;
        EXPECT_EQ ((int) read.type, row.type) << row.stem;
        EXPECT_EQ (read.command, MidiMessageCommand::ControlChange) << row.stem;
        EXPECT_TRUE (read.enabled) << row.stem;
    }

    // The settings dialog stores its sliders with a decimal, so "20.0" must load as the integer
    // 20.
    set ("muteMessageId", "20.0");
    set ("volumeStepsize", "1.5");
    set ("dimEnabled", "0");
    handler->loadSettings();
    EXPECT_EQ (handler->settings().row (MidiFunction::mute).number, 20);
    EXPECT_EQ (handler->settings().volumeStep, 1.5);
    EXPECT_FALSE (handler->settings().row (MidiFunction::dim).enabled);
}

TEST_F (MidiRemote, TheLogKeepsTheTenNewestLines)
{
    make();
    controllertest::CountingListener changes;
    handler->logChanged.addChangeListener (&changes);
    // Log times count from the handler's creation: the clock stood at 100.0 in make(), so stamp
    // 3823.25 becomes 3723.25 seconds.
    handler->handleMessage (message ({ 0xB0, 7, 100 }, 3823.25), "Keys A");
    handler->logChanged.dispatchPendingMessages();
    ASSERT_EQ (handler->getLogLines(), juce::StringArray ("01:02:03.250:  Keys A:  Channel: 1, CC: 7, Value: 100"));
    EXPECT_EQ (changes.count, 1);

    // With the message above these make eleven, one more than the log keeps. Each is dispatched on
    // its own, as a broadcaster folds pending notices into one.
    for (int i = 1; i <= 10; ++i)
    {
        handler->handleMessage (message ({ 0xB0, 7, i }, 100.0 + i), "Keys A");
        handler->logChanged.dispatchPendingMessages();
    }
    EXPECT_EQ (changes.count, 11) << "one per message";
    ASSERT_EQ (handler->getLogLines().size(), 10);
    EXPECT_EQ (handler->getLogLines()[0], "00:00:01.000:  Keys A:  Channel: 1, CC: 7, Value: 1") << "the first line dropped";
    EXPECT_EQ (handler->getLogLines()[9], "00:00:10.000:  Keys A:  Channel: 1, CC: 7, Value: 10");
    handler->logChanged.removeChangeListener (&changes);
}

TEST_F (MidiRemote, DevicesOpenOnlyByTheirExactIdentifier)
{
    // A prefix, the device's name and the identifier with a trailing space must all fail to match
    // "20:0".
    for (const char* notTheIdentifier : { "20", "Keys A", "20:0 " })
    {
        set ("midiInputDevice", notTheIdentifier);
        set ("midiOutputDevice", "Lights");
        make();
        EXPECT_FALSE (handler->hasInput()) << notTheIdentifier;
        EXPECT_FALSE (handler->hasOutput());
        EXPECT_TRUE (handler->isEnabled());
    }
    EXPECT_TRUE (warnings.empty()) << "a device not present is not reported";

    set ("midiInputDevice", "20:0");
    set ("midiOutputDevice", "28:0");
    make();
    EXPECT_TRUE (handler->hasInput());
    EXPECT_TRUE (handler->hasOutput());
}

TEST_F (MidiRemote, ARefusedOpenWarnsOnceAndSwitchesMidiOffUntilTheNextReload)
{
    // The port is listed but will not open, which is reported, unlike an absent device.
    ports.refuseOpen ("20:0");
    make();
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Error");
    EXPECT_EQ (warnings[0].second, "Failed to open midi input device: Keys A");
    EXPECT_FALSE (handler->isEnabled());
    EXPECT_EQ (rig.properties.getValue ("midiEnabled", {}), "1") << "the stored key stays";

    handler->timerCallback();
    EXPECT_EQ (warnings.size(), 1u) << "the watch rests while MIDI is off";

    // Now the input opens and the output refuses. No value has changed, so announceChange() is
    // what makes the handler load again.
    ports.refuseOpen ("20:0", false);
    ports.refuseOpen ("28:0");
    rig.properties.announceChange();
    rig.properties.changes().dispatchPendingMessages();
    EXPECT_TRUE (handler->hasInput());
    ASSERT_EQ (warnings.size(), 2u);
    EXPECT_EQ (warnings[1].second, "Failed to open midi output device: Lights");
}

TEST_F (MidiRemote, TheWatchFollowsDevicesThatComeAndGo)
{
    make();
    controllertest::CountingListener listChanges;
    handler->deviceListChanged.addChangeListener (&listChanges);
    // A first pass whose notice is delivered and then discarded, so the counts below start from a
    // list the watch knows.
    handler->timerCallback();
    handler->deviceListChanged.dispatchPendingMessages();
    listChanges.count = 0;

    ports.removeInput ("20:0");
    handler->timerCallback();
    handler->deviceListChanged.dispatchPendingMessages();
    EXPECT_FALSE (handler->hasInput()) << "unplugged: closed";
    EXPECT_TRUE (handler->hasOutput());
    EXPECT_EQ (listChanges.count, 1);

    ports.addInput ("Keys A", "20:0");
    handler->timerCallback();
    EXPECT_TRUE (handler->hasInput()) << "back: reopened";

    ports.removeOutput ("28:0");
    ports.removeInput ("20:0");
    handler->timerCallback();
    EXPECT_FALSE (handler->hasInput()) << "closed with the list empty too";
    EXPECT_FALSE (handler->hasOutput());
    handler->deviceListChanged.removeChangeListener (&listChanges);
}

TEST_F (MidiRemote, WhileDisabledTheWatchDoesNothing)
{
    // The input is absent at make() and appears later, so a working watch would have a change to
    // announce and a port to open.
    ports.removeInput ("20:0");
    set ("midiEnabled", "0");
    make();
    controllertest::CountingListener listChanges;
    handler->deviceListChanged.addChangeListener (&listChanges);
    ports.addInput ("Keys A", "20:0");
    const int opens = ports.opensTried();
    handler->timerCallback();
    handler->deviceListChanged.dispatchPendingMessages();
    EXPECT_EQ (ports.opensTried(), opens);
    EXPECT_EQ (listChanges.count, 0);
    handler->deviceListChanged.removeChangeListener (&listChanges);
}

TEST_F (MidiRemote, SwitchingMidiOffClosesTheOutputOnceAnnounced)
{
    make();
    ASSERT_TRUE (handler->hasOutput());
    // Not set(), which would dispatch at once and hide the state before the announcement.
    rig.properties.setValue ("midiEnabled", "0");
    EXPECT_TRUE (handler->hasOutput()) << "the announcement is asynchronous";
    rig.properties.changes().dispatchPendingMessages();
    EXPECT_FALSE (handler->hasOutput());
    EXPECT_FALSE (handler->isEnabled());
}

TEST_F (MidiRemote, APostedMessageOutlivingTheHandlerIsDropped)
{
    make();
    // The message waits for the message loop, and the handler is gone before pump() runs it.
    // Number 23 is mute's default, so a delivery would show as an active mute.
    ASSERT_TRUE (ports.send ("20:0", { 0xB0, 23, 127 }, now));
    handler.reset();
    uitest::pump (50);
    EXPECT_FALSE (controller().isMuteActive());
}
} // namespace
} // namespace TAV_FILE_ID
