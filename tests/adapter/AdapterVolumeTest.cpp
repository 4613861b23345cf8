/*
 * Checks that the adapter's volume record and a simulated reference controller stay in step in
 * both directions. Reply texts and simulated key presses go in through queryVolume() or
 * queryUpdates() and come out as calls in the recorder, messages at the controller and a changed
 * record, while setVolume() is driven from the program's side. The onQuery and onMessage hooks
 * place a store in the middle of an exchange to fix an order that threads would otherwise decide.
 * The table tests set the record first and then clear the logs, so what is compared belongs to one
 * row. The last test does the same set on a USB adapter.
 */
#include "ReferenceControllerFixture.h"
#include "support/CapturedLog.h"
#include "support/CommaLocale.h"
#include "support/MalformedJson.h"

#include <limits>
#include <utility>

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Texts = std::vector<std::string>;

namespace
{
// The command that is made to fail for the row with a failed exchange; the fault is set for this
// command alone.
constexpr uint8_t kJsonText = 0x70;

// Starts from default settings and lets the callback change them, so a row names only the fields
// that matter to it. The callers' generic lambdas are instantiated for Z120VolumeSettings& when
// they are converted to the std::function.
Z120VolumeSettings volume (std::function<void (Z120VolumeSettings&)> change)
{
    Z120VolumeSettings v;
    change (v);
    return v;
}

// As the forced message further down shows, the defaults are level -60, max 0, ref 0, start -60,
// with mute and dim off. A reply with level -60 therefore holds no level change against this
// record.
const Z120VolumeSettings kDefaults {};
// Counted in the captured log by its text, so it has to change together with the message the
// adapter writes.
const juce::String kLevelKept = "Z120: a volume reply's level is not a finite number; the level is kept";

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class VolumeSection : public ReferenceControllerFixture
{
};

// Each row stores a record, lets the controller answer with a given text and compares everything
// the query leads to: the calls to the program, the messages that go back to the controller, the
// record and the return value.
TEST_F (VolumeSection, QueryPassesTheControllersChangesOn)
{
    struct Row
    {
        const char* what;
        Z120VolumeSettings stored;
        // A "-" stands for a reply that arrives but has no text, because the empty string is
        // already taken for the refusal.
        std::string reply;      // raw reply text; empty: the reply is refused
        Texts calls;
        // The messages the controller receives while the change is passed on, in order. A level
        // gives three of them and a mute or dim gives two, and a changed value stands in just one
        // of these.
        Texts echoes;
        // The whole record is compared, so a row also proves that the fields it doesn't mention
        // were left alone.
        Z120VolumeSettings storedAfter;
        // True in just the rows that expect a call. Taking over max, start, ref or a preset level
        // without a call still gives false.
        bool result;
        // Needs a reply that parses: 1e308 is valid JSON but too large for single precision, so it
        // is logged, while a bare 1e999 makes the whole text fail as JSON and logs nothing.
        bool levelKept = false;   // logged: the reply's level was no number
    };
    const auto atMinus30 = volume ([] (auto& v) { v.level = -30; });
    // The two messages that follow the first one of a passed-on level. By then the record already
    // holds the level, so only "ref" is left to send, which goes out even when it is unchanged.
    const Texts refTwice { R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 0.0}})" };
    // In the first row the record is at -60 and the reply says -30: one setVolume call, one
    // message with the level, two with "ref" alone, and the record ends at -30. In the preset rows
    // a change of the preset state causes a level call even if the reply's level equals the
    // record. With -30 in both and the preset turned on at -40, the call is for -40; turned off
    // with -40 in both, the call repeats -40.
    const Row rows[] = {
        { "a new level over the defaults", kDefaults, R"({"vol":{"level":-30}})", { "setVolume -30 kvd" },
          { R"({"vol": {"level": -30.0, "ref": 0.0}})", refTwice[0], refTwice[1] },
          volume ([] (auto& v) { v.level = -30; }), true },
        { "no mute while muted unmutes", volume ([] (auto& v) { v.mute = true; }), R"({"vol":{}})", { "setMute false kvd" },
          { R"({"vol": {"ref": 0.0}})", R"({"vol": {"mute": false, "ref": 0.0}})" }, kDefaults, true },
        { "dim on", kDefaults, R"({"vol":{"level":-60,"dim":true}})", { "setDim true kvd" },
          { R"({"vol": {"ref": 0.0}})", R"({"vol": {"dim": true, "ref": 0.0}})" },
          volume ([] (auto& v) { v.dim = true; }), true },
        { "level, then mute, each against the record as it is then", kDefaults, R"({"vol":{"level":-30,"mute":true}})",
          { "setVolume -30 kvd", "setMute true kvd" },
          { R"({"vol": {"level": -30.0, "ref": 0.0}})", refTwice[0], refTwice[1], R"({"vol": {"ref": 0.0}})",
            R"({"vol": {"mute": true, "ref": 0.0}})" },
          volume ([] (auto& v) { v.level = -30; v.mute = true; }), true },
        { "-23.37 echoed back is no change", volume ([] (auto& v) { v.level = -23.37; }), R"({"vol":{"level":-23.37}})", {}, {},
          volume ([] (auto& v) { v.level = -23.37; }), false },
        { "a half-dB level echoed back is no change", volume ([] (auto& v) { v.level = -30.5; }), R"({"vol":{"level":-30.5}})",
          {}, {}, volume ([] (auto& v) { v.level = -30.5; }), false },
        { "other keys are taken without a call", volume ([] (auto& v) { v.ref = 4; }),
          R"({"vol":{"level":-60,"max":-6,"start":-40,"ref":2.5}})", {}, {},
          volume ([] (auto& v) { v.max = -6; v.start = -40; v.ref = 2.5; }), false },
        // The key's level, then the turn after it: the record holds the level that plays.
        { "the preset turns on and the level moves past it", kDefaults,
          R"({"vol":{"level":-20,"preset":{"level":-40,"state":true}}})", { "setVolume -40 kvd", "setVolume -20 kvd" },
          { R"({"vol": {"level": -40.0, "ref": 0.0}})", refTwice[0], refTwice[1], R"({"vol": {"level": -20.0, "ref": 0.0}})",
            refTwice[0], refTwice[1] },
          volume ([] (auto& v) { v.level = -20; v.presetLevel = -40; v.presetState = true; }), true },
        // A level the program sent after the press stands in the reply: the key went to the preset.
        { "the preset turns on at the level the record holds", atMinus30,
          R"({"vol":{"level":-30,"preset":{"level":-40,"state":true}}})", { "setVolume -40 kvd" },
          { R"({"vol": {"level": -40.0, "ref": 0.0}})", refTwice[0], refTwice[1] },
          volume ([] (auto& v) { v.level = -40; v.presetLevel = -40; v.presetState = true; }), true },
        { "the preset turns off at the level the record holds",
          volume ([] (auto& v) { v.level = -40; v.presetLevel = -40; v.presetState = true; }),
          R"({"vol":{"level":-40,"preset":{"level":-40,"state":false}}})", { "setVolume -40 kvd" },
          { R"({"vol": {"ref": 0.0}})", refTwice[0], refTwice[1] }, volume ([] (auto& v) { v.level = -40; v.presetLevel = -40; }),
          true },
        { "the preset turns off: the reply's level is stored",
          volume ([] (auto& v) { v.level = -40; v.presetLevel = -40; v.presetState = true; }),
          R"({"vol":{"level":-25,"preset":{"level":-40,"state":false}}})", { "setVolume -25 kvd" },
          { R"({"vol": {"level": -25.0, "ref": 0.0}})", refTwice[0], refTwice[1] },
          volume ([] (auto& v) { v.level = -25; v.presetLevel = -40; }), true },
        { "the preset alone turns on", kDefaults, R"({"vol":{"level":-60,"preset":{"level":-60,"state":true}}})",
          { "setVolume -60 kvd" }, { R"({"vol": {"ref": 0.0}})", refTwice[0], refTwice[1] },
          volume ([] (auto& v) { v.presetLevel = -60; v.presetState = true; }), true },
        { "a level text of one number", kDefaults, R"({"vol":{"level":" -25 "}})", { "setVolume -25 kvd" },
          { R"({"vol": {"level": -25.0, "ref": 0.0}})", refTwice[0], refTwice[1] }, volume ([] (auto& v) { v.level = -25; }),
          true },
        { "a level text that is no number", atMinus30, R"({"vol":{"level":"abc"}})", {}, {}, atMinus30, false, true },
        { "a level text with more after its number", atMinus30, R"({"vol":{"level":"-25dB"}})", {}, {}, atMinus30, false, true },
        { "a level text beyond every double", atMinus30, R"({"vol":{"level":"1e999999999999"}})", {}, {}, atMinus30, false, true },
        { "a level beyond single precision", atMinus30, R"({"vol":{"level":1e308}})", {}, {}, atMinus30, false, true },
        { "a negative level beyond single precision", atMinus30, R"({"vol":{"level":-1e308}})", {}, {}, atMinus30, false, true },
        { "a level that is no text or number", atMinus30, R"({"vol":{"level":true}})", {}, {}, atMinus30, false, true },
        { "a level beyond every double: no JSON", atMinus30, R"({"vol":{"level":1e999}})", {}, {}, atMinus30, false },
        { "the other members of a reply whose level is no number", atMinus30, R"({"vol":{"level":"abc","mute":true}})",
          { "setMute true kvd" }, { R"({"vol": {"ref": 0.0}})", R"({"vol": {"mute": true, "ref": 0.0}})" },
          volume ([] (auto& v) { v.level = -30; v.mute = true; }), true, true },
        { "texts and booleans under the other keys read as numbers", kDefaults,
          R"({"vol":{"level":-60,"max":"-12","ref":true,"start":"abc","mute":"1"}})", { "setMute true kvd" },
          { R"({"vol": {"ref": 0.0}})", R"({"vol": {"mute": true, "ref": 0.0}})" },
          volume ([] (auto& v) { v.max = -12; v.ref = 1; v.start = 0; v.mute = true; }), true },
        { "other number texts beyond every double read 0", volume ([] (auto& v) { v.max = -6; v.ref = 2; v.start = -40; v.presetLevel = -40; }),
          R"({"vol":{"level":-60,"max":"1e999999999999","ref":"-1e999999999999","start":"1e999999999999","preset":{"level":"1e999999999999"}}})",
          {}, {}, volume ([] (auto& v) { v.max = 0; v.ref = 0; v.start = 0; v.presetLevel = 0; }), false },
        { "no member \"vol\"", volume ([] (auto& v) { v.mute = true; }), R"({"dev":{"level":-30}})", {}, {},
          volume ([] (auto& v) { v.mute = true; }), false },
        { "not JSON", volume ([] (auto& v) { v.mute = true; }), R"({"vol":{"level":)", {}, {},
          volume ([] (auto& v) { v.mute = true; }), false },
        { "an empty reply", volume ([] (auto& v) { v.mute = true; }), "-", {}, {}, volume ([] (auto& v) { v.mute = true; }), false },
        { "a failed exchange", volume ([] (auto& v) { v.mute = true; }), "", {}, {}, volume ([] (auto& v) { v.mute = true; }), false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->vol.set (row.stored);
        // Without this the refusal set for one row would also hit the rows after it.
        network().clearFaults();
        if (row.reply.empty())
            setFault (kJsonText, sim::SimFault::refusal());
        // The refused row also stores an empty text here, but the fault decides its outcome.
        controller->rawReplies["vol"] = row.reply == "-" ? "" : row.reply;
        // Comes after the set-up and right before the query, so the calls and messages compared
        // below come from this query alone.
        clearRecords();
        testsupport::CapturedLog log;

        EXPECT_EQ (adapter->queryVolume(), row.result);
        EXPECT_EQ (recorder->calls, row.calls);
        EXPECT_EQ (controller->messages, row.echoes);
        EXPECT_EQ (describe (adapter->volumeSettings()), describe (row.storedAfter));
        EXPECT_EQ (log.count (kLevelKept), row.levelKept ? 1 : 0);
    }
}

// A mute stored (from MIDI, say) while the controller's reply to a volume query is on its way
// is newer than that reply: the reply, which still says unmuted, must not unmute the system.
TEST_F (VolumeSection, AStoreWhileTheReplyIsOnItsWayIsNotUndone)
{
    adapter->vol.set (kDefaults);
    clearRecords();
    controller->onQuery = [this] (const std::string& section) {
        // The hook is told which section is being queried; the store must land during the volume
        // query, not during another one. It changes the record only, so the simulated controller
        // itself stays unmuted.
        if (section == "vol")
            adapter->vol.update ([] (Z120VolumeSettings& v) { v.mute = true; });
    };

    // False, although the record changed meanwhile: the return value tells of changes passed on
    // from the reply, and here there are none.
    EXPECT_FALSE (adapter->queryVolume());
    controller->onQuery = nullptr;
    EXPECT_EQ (recorder->calls, Texts {}) << "nothing passed on from the older reply";
    EXPECT_TRUE (controller->messages.empty());
    EXPECT_TRUE (adapter->volumeSettings().mute);
}

// A set message stores only what it sent: a mute stored by another thread while a level goes
// out stays, and the level is stored too.
TEST_F (VolumeSection, ASetKeepsWhatAnotherStoreChangedMeanwhile)
{
    adapter->vol.set (kDefaults);
    clearRecords();
    // Runs while the level message is being sent, that is, after setVolume() has worked out what
    // to send and before it has returned.
    controller->onMessage = [this] (const std::string&) {
        adapter->vol.update ([] (Z120VolumeSettings& v) { v.mute = true; });
    };

    // These settings still say unmuted. Writing them back as a whole would lose the mute stored by
    // the hook; only the level, which differs from the stored -60, may be written.
    adapter->setVolume (volume ([] (auto& v) { v.level = -30; }), false);
    controller->onMessage = nullptr;
    EXPECT_EQ (describe (adapter->volumeSettings()), describe (volume ([] (auto& v) { v.level = -30; v.mute = true; })));
}

// Four orders in which a store from elsewhere (MIDI, the panel, the settings page) meets a change
// made on the controller itself, as the poll reads it ("upd", then "vol") and passes it on. Whatever
// the order, the last action on each field wins and the controller's own change is not lost: the
// record, the controller and the controller's volume path end in agreement, and stay so over the
// next poll passes.
TEST_F (VolumeSection, TheLastActionOnEachFieldWinsWhateverTheOrder)
{
    // Another thread's store (a MIDI mute, say) as it lands at that moment: in the record, and on
    // the controller through its own message. Run from the simulated controller's hooks.
    const auto storedElsewhere = [this] (std::function<void (Z120VolumeSettings&)> change) {
        adapter->vol.update (change);
        // Applies the same change to the controller's present values, so fields the change doesn't
        // touch keep what the controller has. Only level, mute and dim are mirrored; a change to
        // another field would reach the record alone.
        Z120VolumeSettings onController;
        onController.level = controller->volume.level;
        onController.mute = controller->volume.mute;
        onController.dim = controller->volume.dim;
        change (onController);
        controller->volume.level = onController.level;
        controller->volume.mute = onController.mute;
        controller->volume.dim = onController.dim;
    };
    // The hook fires once, at the first message after it was set (the pass-on's first).
    const auto onceAtTheNextMessage = [this] (std::function<void()> action) {
        // Passing on one level sends several messages, so the flag limits the action to the first.
        // It is set before the action runs, so a message caused by the action can't start it
        // again. The action is captured by copy because the parameter is gone once this lambda has
        // returned.
        controller->onMessage = [action, fired = false] (const std::string&) mutable {
            if (! std::exchange (fired, true))
                action();
        };
    };
    struct Row
    {
        const char* what;
        std::function<void()> sequence;
        double level;   // what the record and the controller hold at the end
        bool mute;
        bool dim;
        // Holds only the controller's own change. A call for the value stored elsewhere, or a
        // second call for the same change, fails the row.
        Texts calls;    // the controller's volume path
    };
    const Row rows[] = {
        { "the controller's mute key against a MIDI level stored while the reply is on its way",
          [&] {
              // Both start at -40. The key mutes the controller, then the hook stores -20 in both
              // places while the reply still carries the older level. The mute must be passed on
              // and the -20 must survive.
              controller->pressMute();
              controller->onQuery = [&] (const std::string& section) {
                  if (section == "vol")
                      storedElsewhere ([] (auto& v) { v.level = -20; });
              };
              adapter->queryUpdates();
          },
          -20, true, false, { "setMute true kvd" } },
        { "the controller's knob against a MIDI mute stored while the reply is on its way",
          [&] {
              // The mirror case: the level comes from the controller and the mute from elsewhere.
              // The reply's older "unmuted" must not clear the mute.
              controller->turnLevel (-30);
              controller->onQuery = [&] (const std::string& section) {
                  if (section == "vol")
                      storedElsewhere ([] (auto& v) { v.mute = true; });
              };
              adapter->queryUpdates();
          },
          -30, true, false, { "setVolume -30 kvd" } },
        { "dim on the controller against a MIDI level set while the dim is passed on",
          [&] {
              controller->pressDim();
              // Here the reply has already been read, and the level changes during the pass-on.
              // The remaining messages of the dim must not bring back -40 from an older copy of
              // the record.
              onceAtTheNextMessage ([&] { storedElsewhere ([] (auto& v) { v.level = -20; }); });
              adapter->queryUpdates();
          },
          -20, false, true, { "setDim true kvd" } },
        { "the settings page's forced copy, taken before the controller's mute key was passed on",
          [&] {
              // Taken before the key press, so the copy still says unmuted at -40 when it is sent
              // by force after the mute has been stored.
              const auto copy = adapter->volumeSettings();
              controller->pressMute();
              adapter->queryUpdates();
              adapter->setVolume (copy, true);
              // Forcing sends the unchanged fields too, but the mute goes out as true, as the
              // record has it, not as the older copy says.
              EXPECT_EQ (controller->messages.back(),
                         R"({"vol": {"level": -40.0, "mute": true, "dim": false, "max": 0.0, "ref": 0.0, "start": -60.0}})");
          },
          -40, true, false, { "setMute true kvd" } },
        { "a MIDI mute set while the controller's level is passed on",
          [&] {
              // The level's own pass-on is interrupted by the mute, and the messages after the
              // first must leave that mute in place.
              controller->turnLevel (-30);
              onceAtTheNextMessage ([&] { storedElsewhere ([] (auto& v) { v.mute = true; }); });
              adapter->queryUpdates();
          },
          -30, true, false, { "setVolume -30 kvd" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // -40 is neither the default level nor one that a row moves to, so a level that was reset
        // or lost shows up in the comparison.
        adapter->vol.set (volume ([] (auto& v) { v.level = -40; }));
        // The controller has to start from the same state as the record, with no change left over
        // from the previous row; otherwise the first poll would pass on a difference the row did
        // not make.
        controller->volume = {};
        controller->volume.level = -40;
        controller->changes = {};
        clearRecords();

        row.sequence();
        // The hooks must go before the extra polls. A hook left in place would store its change
        // again at each volume query, and it refers to locals of this test.
        controller->onQuery = nullptr;
        controller->onMessage = nullptr;
        // An echo or a disagreement left behind would appear in these passes as a further call or
        // a changed value.
        for (int pass = 0; pass < 3; ++pass)
            adapter->queryUpdates();

        EXPECT_EQ (recorder->calls, row.calls);
        const auto record = adapter->volumeSettings();
        EXPECT_EQ (record.level, row.level);
        EXPECT_EQ (record.mute, row.mute);
        EXPECT_EQ (record.dim, row.dim);
        EXPECT_EQ (controller->volume.level, row.level);
        EXPECT_EQ (controller->volume.mute, row.mute);
        EXPECT_EQ (controller->volume.dim, row.dim);
    }
}

// Reply frames longer than the 512-byte reply buffer: a chunk of 480 bytes whose braces are
// escaped on the wire, and one of 600 bytes cut where the old reading made -25 into -2.
TEST_F (VolumeSection, ReplyFramesBeyondTheReplyBufferFailTheQuery)
{
    const std::string head = R"({"vol":{"pad":")";
    // The 15 is the length of the closing part, from the quote after the padding to the last
    // brace: 15 bytes of head, 866 braces and 15 bytes of tail make 896. The first 480-byte chunk
    // thus holds 465 padding braces.
    const std::string braces = head + std::string (896 - head.size() - 15, '}') + R"(","level":-25})" + "}";
    // The first 507 bytes of text end in "level":-2 and the second chunk closes the object.
    const std::string levelAt507 = R"(","level":-2)";
    // 15 bytes of head, 480 of padding and the 12 of levelAt507 make 507, so the 5 of -25 is the
    // first byte beyond them.
    std::string cutLevel = head + std::string (507 - head.size() - levelAt507.size(), 'x') + levelAt507 + R"(5,"more":")";
    // Fills up to 599 bytes, so the closing quote is byte 600 and ends the first chunk. The second
    // chunk is just "}}", which would turn the 507 bytes into a valid object with level -2.
    cutLevel += std::string (599 - cutLevel.size(), 'y') + "\"}}";
    struct Row
    {
        const char* what;
        size_t chunkSize;
        std::string reply;
    };
    const Row rows[] = {
        { "480-byte chunks of braces", 480, braces },
        { "a 600-byte chunk cut inside the level", 600, cutLevel },
    };
    // Guards the length arithmetic above: a changed head or tail would move the cut away from the
    // level and leave the test without its point.
    ASSERT_EQ (braces.size(), 896u);
    ASSERT_EQ (cutLevel.size(), 602u);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The whole text is valid JSON, so the failure expected below comes from the frame's
        // length and not from the text.
        ASSERT_TRUE (juce::JSON::parse (juce::String (row.reply)).isObject());
        adapter->vol.set (kDefaults);
        controller->chunkSize = row.chunkSize;
        controller->rawReplies["vol"] = row.reply;
        clearRecords();
        EXPECT_FALSE (adapter->queryVolume());
        EXPECT_TRUE (recorder->calls.empty());
        EXPECT_EQ (describe (adapter->volumeSettings()), describe (kDefaults));

        // Goes back to short chunks and to replies made from the controller's own state, to show
        // that the failed query doesn't spoil the one after it.
        controller->chunkSize = 200;
        controller->rawReplies.clear();
        controller->turnLevel (-25);
        EXPECT_TRUE (adapter->queryVolume()) << "the next query is answered";
        EXPECT_EQ (recorder->calls, Texts { "setVolume -25 kvd" });
        // Returns the controller to the default level, so the next row turns it to -25 from the
        // same start.
        controller->turnLevel (-60);
    }
}

TEST_F (VolumeSection, RepliesThatAreNoJsonChangeNothing)
{
    // Both fields differ from the defaults. A malformed text taken for an empty object would then
    // show as an unmute, since a reply without "mute" counts as unmuted.
    const auto stored = volume ([] (auto& v) { v.level = -30; v.mute = true; });
    for (const char* text : testsupport::kMalformedNumberTexts)
    {
        SCOPED_TRACE (text);
        adapter->vol.set (stored);
        controller->rawReplies["vol"] = text;
        clearRecords();
        EXPECT_FALSE (adapter->queryVolume());
        EXPECT_TRUE (recorder->calls.empty());
        EXPECT_EQ (describe (adapter->volumeSettings()), describe (stored));
    }
}

// Queries after each action, so each one is compared with the record the previous one left and
// gives one call. The preset moves the level from -25 to -50 and leaves the mute on.
TEST_F (VolumeSection, TheControllersOwnActionsReachTheProgram)
{
    controller->turnLevel (-25);
    EXPECT_TRUE (adapter->queryVolume());
    controller->pressMute();
    EXPECT_TRUE (adapter->queryVolume());
    controller->pressPreset();
    EXPECT_TRUE (adapter->queryVolume());
    EXPECT_EQ (recorder->calls, (Texts { "setVolume -25 kvd", "setMute true kvd", "setVolume -50 kvd" }));
    EXPECT_EQ (adapter->volumeSettings().level, -50.0);
    EXPECT_TRUE (adapter->volumeSettings().mute);
    EXPECT_TRUE (adapter->volumeSettings().presetState);
    EXPECT_FALSE (adapter->queryVolume()) << "nothing changed since";
}

// Compares the message built from the stored record and the new settings. "ref" is sent in each
// row, force adds the other plain fields, and the preset's members appear only if they differ,
// even when forced.
TEST_F (VolumeSection, SetSendsWhatDiffers)
{
    struct Row
    {
        const char* what;
        Z120VolumeSettings stored;
        Z120VolumeSettings settings;
        bool force;
        std::string sent;
    };
    // The "every field" row fills the struct by position, with level, max, ref and start first, so
    // it depends on the order in which the members are declared. The last row shows that there is
    // no tolerance: -30.000001 against -30 is sent.
    const Row rows[] = {
        { "equal", kDefaults, kDefaults, false, R"({"vol": {"ref": 0.0}})" },
        { "forced defaults", kDefaults, kDefaults, true,
          R"({"vol": {"level": -60.0, "mute": false, "dim": false, "max": 0.0, "ref": 0.0, "start": -60.0}})" },
        { "preset level alone", kDefaults, volume ([] (auto& v) { v.presetLevel = -40; }), false,
          R"({"vol": {"ref": 0.0, "preset": {"level": -40.0}}})" },
        { "forced: the preset only with what changed", kDefaults, volume ([] (auto& v) { v.presetState = true; }), true,
          R"({"vol": {"level": -60.0, "mute": false, "dim": false, "max": 0.0, "ref": 0.0, "start": -60.0, "preset": {"state": true}}})" },
        { "every field", kDefaults,
          volume ([] (auto& v) { v = { -23.37, -6, 1.25, -40, true, true, -30, true }; }), false,
          R"({"vol": {"level": -23.37, "mute": true, "dim": true, "max": -6.0, "ref": 1.25, "start": -40.0, "preset": {"level": -30.0, "state": true}}})" },
        { "doubles compare exactly", volume ([] (auto& v) { v.level = -30; }), volume ([] (auto& v) { v.level = -30.000001; }),
          false, R"({"vol": {"level": -30.000001, "ref": 0.0}})" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->vol.set (row.stored);
        clearRecords();
        adapter->setVolume (row.settings, row.force);
        EXPECT_EQ (controller->messages, Texts { row.sent });
        EXPECT_EQ (describe (adapter->volumeSettings()), describe (row.settings));
    }
}

// Numbers go out locale-free with at most 15 decimal places, whatever the process locale.
TEST_F (VolumeSection, SetMessagesHoldAtMost15DecimalsInAnyLocale)
{
    // Has to outlive the setVolume() call, as the number texts are made there.
    const testsupport::CommaLocale locale;
    if (locale.name.empty())
        GTEST_SKIP() << "no comma-decimal locale installed";
    adapter->vol.set (kDefaults);
    clearRecords();
    // Rounding at the 15th decimal turns 0.12345678901234567... into 0.123456789012346 and
    // 1.0000000000000002 into 1.0. The preset level is already exactly -6 as a double. The level
    // equals the stored one and is left out.
    adapter->setVolume (volume ([] (auto& v) { v.max = -6.5; v.ref = 0.1234567890123456789; v.start = 1.0000000000000002;
                                               v.presetLevel = -6.00000000000000000001; }),
                        false);
    EXPECT_EQ (controller->messages,
               Texts { R"({"vol": {"max": -6.5, "ref": 0.123456789012346, "start": 1.0, "preset": {"level": -6.0}}})" });
}

// One bad number holds back the whole set: the valid level -20 next to it is neither sent nor
// stored, so the record can't end up with half of the settings.
TEST_F (VolumeSection, ANumberThatIsNotFiniteIsNeitherSentNorStored)
{
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        adapter->vol.set (kDefaults);
        clearRecords();
        testsupport::CapturedLog log;
        adapter->setVolume (volume ([bad] (auto& v) { v.level = -20; v.ref = bad; }), false);
        EXPECT_TRUE (frames().empty()) << bad;
        EXPECT_EQ (describe (adapter->volumeSettings()), describe (kDefaults)) << bad;
        EXPECT_EQ (log.count (R"(Z120: "vol" settings holding a number that is not finite were not sent)"), 1) << bad;
    }
}

// The record keeps what the program asked for even though the controller refused it, while the
// failure takes the adapter offline.
TEST_F (VolumeSection, ARefusedMessageStillStoresTheRecord)
{
    controller->refusedSetChunk = 0;
    adapter->setVolume (volume ([] (auto& v) { v.level = -12; }), false);
    EXPECT_EQ (adapter->volumeSettings().level, -12.0);
    EXPECT_FALSE (adapter->online.load());
}

TEST_F (AdapterFixture, AUsbAdapterKeepsTheVolumeRecordWithoutSending)
{
    // The device must be on the network before onlineAdapter() connects. That call also clears the
    // frame log, so any frame found below would come from setVolume().
    addUsbAdapter (5);
    auto adapter = onlineAdapter();
    // Forced, which on the reference controller sends even unchanged fields; here there must be no
    // frame at all, and the record still takes the values.
    adapter->setVolume (volume ([] (auto& v) { v.level = -12; v.ref = 3; }), true);
    EXPECT_TRUE (frames().empty());
    EXPECT_EQ (adapter->volumeSettings().level, -12.0);
    EXPECT_EQ (adapter->volumeSettings().ref, 3.0);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
