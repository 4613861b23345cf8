/*
 * Feeds calibration results as JSON into the import and checks which model fields change and which
 * keep their old values. The tests come at it from three sides: importCalibrationJson on a whole
 * two-way model, applySpeakerResult on plain arrays with hand-written placement rules, and
 * readSpeakerObjects on raw document bytes. The model and array tests mostly fill their targets
 * with recognisable values first, so an untouched slot can be told from a written one. Two further
 * tests pin how numbers are read, whether they arrive as JSON numbers or as text, under a
 * comma-decimal locale and beyond single precision.
 */
#include "TwowayGen2TestRig.h"

#include "devices/CalibrationImport.h"
#include "support/CommaLocale.h"
#include "support/MalformedJson.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
using namespace twowaytest;

namespace
{
// A text that does not parse is recorded as a failure but does not stop the test, because an
// ASSERT cannot be used in a function that returns a value. The caller then goes on with whatever
// the parser left in the var.
juce::var parse (const juce::String& json)
{
    juce::var value;
    EXPECT_TRUE (juce::JSON::parse (json, value).wasOk()) << json;
    return value;
}

// A model whose shelves and notches all differ from what an import writes.
void presetFilters (OpenTwowayGen2& m)
{
    // The gains of both shelves of each kind start away from 0, so a later 0 shows that the import
    // wrote it.
    setEach (m.lowShelves, &BiquadBand::frequency, { 70, 75 });
    setEach (m.lowShelves, &BiquadBand::gain, { 4, -4 });
    setEach (m.highShelves, &BiquadBand::frequency, { 7000, 7500 });
    setEach (m.highShelves, &BiquadBand::gain, { 2, -2 });
    for (size_t i = 0; i < 16; ++i)
    {
        // Each slot gets its own frequency, so slot 5 holds 3005 and an assertion can tell which
        // slots were left alone or filled.
        m.notches[i].frequency = 3000.0f + (float) i;
        m.notches[i].gain = -7.0f;
        m.notches[i].q = 9.0f;
        m.notches[i].rate = 48000;
    }
    // One slot with another rate than its neighbours shows whether an import resets the rates to a
    // common value.
    m.notches[3].rate = 0;
}
} // namespace

// The result document of the fixture: strings with comma decimals, shelves, a positive notch.
TEST (CalibrationImport, TwowayGen2FromTheFixture)
{
    TwowayRig r;
    auto& m = r.model;
    presetFilters (m);

    juce::var document;
    ASSERT_TRUE (juce::JSON::parse (juce::File (TAV_FIXTURES_DIR).getChildFile ("twoway_calibration.json").loadFileAsString(),
                                    document).wasOk());
    const juce::var speaker = document["speaker"][0];
    ASSERT_TRUE (speaker.isObject());
    // The false result does not mean that nothing was read: the assertions below find the fields
    // filled. The other tests discard the result for that reason and look at the model.
    EXPECT_FALSE (m.importCalibrationJson (speaker));

    EXPECT_EQ (m.calibrationStatusFlag, 3);
    EXPECT_NEAR (m.timeOfFlight, 2.0, 1e-6);   // "0,002" s
    EXPECT_EQ (m.levelSensitivity, -2.5);
    // Shelf 1 of each kind keeps its frequency with gain 0; the first "LPS"/"HPS" sets shelf 2.
    EXPECT_EQ (each (m.lowShelves, &BiquadBand::frequency), (std::array<float, 2> { 70, 80 }));
    EXPECT_EQ (each (m.lowShelves, &BiquadBand::gain), (std::array<float, 2> { 0, 2.5f }));
    EXPECT_EQ (each (m.highShelves, &BiquadBand::frequency), (std::array<float, 2> { 7000, 9000 }));
    EXPECT_EQ (each (m.highShelves, &BiquadBand::gain), (std::array<float, 2> { 0, -1 }));
    // The positive notch moved to slot 0, the first notch to its place.
    EXPECT_EQ (m.notches[0].frequency, 1000.0f);
    EXPECT_EQ (m.notches[0].gain, 1.5f);
    EXPECT_EQ (m.notches[0].q, 3.0f);
    EXPECT_EQ (m.notches[1].frequency, 250.0f);
    EXPECT_EQ (m.notches[1].gain, -2.0f);
    EXPECT_EQ (m.notches[1].q, 2.0f);
    EXPECT_EQ (m.notches[2].frequency, 120.5f);
    EXPECT_EQ (m.notches[2].gain, -3.0f);
    EXPECT_EQ (m.notches[2].q, 4.5f);
    // The fixture fills three slots. In the rest the import clears the gain and leaves the preset
    // frequency and q, so a notch from an earlier calibration loses its gain but keeps its other
    // settings.
    for (size_t i = 3; i < 16; ++i)
    {
        EXPECT_EQ (m.notches[i].gain, 0.0f);
        EXPECT_EQ (m.notches[i].frequency, 3000.0f + (float) i);
        EXPECT_EQ (m.notches[i].q, 9.0f);
    }
    EXPECT_EQ (m.notches[3].rate, 0);   // rates stay as they were
    EXPECT_EQ (r.frames(), Frames {});   // the caller sends
}

// Each row runs against a fresh preset model. An expected frequency of 3000 plus the slot number
// therefore means that no entry took this slot, while 0 means that an entry without "fc" did.
TEST (CalibrationImport, TwowayGen2Cases)
{
    struct Case
    {
        const char* what;
        const char* json;
        // The delay comes in seconds and is held in milliseconds, so 0.00125 gives 1.25. The level
        // is the correction with its sign turned: "-1,75" gives 1.75.
        double timeOfFlight, level;
        std::array<float, 4> notchGains;   // slots 0..3
        std::array<float, 4> notchFrequencies;
        float lastNotchGain;               // slot 15
    };
    // In "two positive notches" the results fit swapping each positive entry with slot 0 as it
    // arrives: 100 Hz is already there, 200 Hz stays in slot 1, then 300 Hz changes places with
    // 100 Hz, leaving 300, 200, 100. In "seventeen notches" the sixteenth entry fills slot 15 with
    // -5, and the seventeenth is dropped and does not reach slot 0 although its gain is positive.
    const Case cases[] {
        { "empty object", "{}", 0, 0, { 0, 0, 0, 0 }, { 3000, 3001, 3002, 3003 }, 0 },
        { "filter no object", R"({"levelcorrdb": -1, "filter": "x"})", 0, 1, { 0, 0, 0, 0 }, { 3000, 3001, 3002, 3003 }, 0 },
        { "sos no list", R"({"filter": {"sos": {"type": "NOTCH"}}})", 0, 0, { 0, 0, 0, 0 }, { 3000, 3001, 3002, 3003 }, 0 },
        { "numbers and strings", R"({"delayrel": 0.00125, "levelcorrdb": "-1,75"})", 1.25, 1.75, { 0, 0, 0, 0 },
          { 3000, 3001, 3002, 3003 }, 0 },
        { "missing fc, g and q", R"({"filter": {"sos": [{"type": "NOTCH"}, {"type": "NOTCH", "g": -1}]}})", 0, 0,
          { 0, -1, 0, 0 }, { 0, 0, 3002, 3003 }, 0 },
        { "two positive notches", R"({"filter": {"sos": [{"type": "NOTCH", "fc": 100, "g": 1},
              {"type": "NOTCH", "fc": 200, "g": -2}, {"type": "NOTCH", "fc": 300, "g": 3}]}})",
          0, 0, { 3, -2, 1, 0 }, { 300, 200, 100, 3003 }, 0 },
        { "seventeen notches", R"({"filter": {"sos": [
              {"type": "NOTCH", "fc": 1, "g": -1}, {"type": "NOTCH", "fc": 2, "g": -1}, {"type": "NOTCH", "fc": 3, "g": -1},
              {"type": "NOTCH", "fc": 4, "g": -1}, {"type": "NOTCH", "fc": 5, "g": -1}, {"type": "NOTCH", "fc": 6, "g": -1},
              {"type": "NOTCH", "fc": 7, "g": -1}, {"type": "NOTCH", "fc": 8, "g": -1}, {"type": "NOTCH", "fc": 9, "g": -1},
              {"type": "NOTCH", "fc": 10, "g": -1}, {"type": "NOTCH", "fc": 11, "g": -1}, {"type": "NOTCH", "fc": 12, "g": -1},
              {"type": "NOTCH", "fc": 13, "g": -1}, {"type": "NOTCH", "fc": 14, "g": -1}, {"type": "NOTCH", "fc": 15, "g": -1},
              {"type": "NOTCH", "fc": 16, "g": -5}, {"type": "NOTCH", "fc": 17, "g": 6}]}})",
          0, 0, { -1, -1, -1, -1 }, { 1, 2, 3, 4 }, -5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OpenTwowayGen2 m;
        presetFilters (m);
        (void) m.importCalibrationJson (parse (c.json));
        // The status becomes 3 even for the empty object, so it tells that an import ran and not
        // that filters were found.
        EXPECT_EQ (m.calibrationStatusFlag, 3);
        EXPECT_NEAR (m.timeOfFlight, c.timeOfFlight, 1e-6);
        EXPECT_EQ (m.levelSensitivity, c.level);
        // No row has a shelf entry, so both shelves of each kind must end at gain 0 while the
        // frequencies keep their preset values.
        EXPECT_EQ (each (m.lowShelves, &BiquadBand::gain), (std::array<float, 2> { 0, 0 }));
        EXPECT_EQ (each (m.highShelves, &BiquadBand::gain), (std::array<float, 2> { 0, 0 }));
        EXPECT_EQ (each (m.lowShelves, &BiquadBand::frequency), (std::array<float, 2> { 70, 75 }));
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (m.notches[i].gain, c.notchGains[i]) << "slot " << i;
            EXPECT_EQ (m.notches[i].frequency, c.notchFrequencies[i]) << "slot " << i;
        }
        EXPECT_EQ (m.notches[15].gain, c.lastNotchGain);
    }
}

// The placement kinds the other model classes will take their table entries from, applied to
// plain arrays with the rules those classes follow.
TEST (CalibrationImport, PlacementMechanism)
{
    using namespace calibrationimport;
    // Owns the storage that an ImportTarget points into, so an Arrays object has to outlive the
    // target made from it.
    struct Arrays
    {
        std::array<BiquadBand, 2> low {}, high {};
        std::array<BiquadBand, 20> notches {};
        // These start values differ from the results checked below, which makes a missing write
        // visible.
        double tof = 9, level = 9;
        int flag = -1;

        Arrays()
        {
            low = { BiquadBand { 50, 1, 1, 48000 }, BiquadBand { 55, 1, 1, 48000 } };
            high = { BiquadBand { 5000, 1, 1, 48000 }, BiquadBand { 5500, 1, 1, 48000 } };
            notches.fill ({ 77, -9, 5, 48000 });
        }
        // The notch count may be smaller than the 20 bands behind it. The bands past the count are
        // still real memory, so a write beyond the stated slots shows up as a changed value
        // instead of running outside the array.
        ImportTarget target (int notchCount, bool shelves)
        {
            ImportTarget t;
            t.timeOfFlightMs = &tof;
            t.levelSensitivityDb = &level;
            t.calibrationStatusFlag = &flag;
            // Without shelves the two shelf lists of the target stay as constructed, which is how
            // a device that has none is described.
            if (shelves)
            {
                t.lowShelves = { low.data(), 2 };
                t.highShelves = { high.data(), 2 };
            }
            t.notches = { notches.data(), notchCount };
            return t;
        }
    };
    // Gain and q are the same for each notch, so the frequency alone identifies the entry that
    // landed in a slot.
    const auto notch = [] (int fc) { return R"({"type": "NOTCH", "g": -1, "q": 2, "fc": )" + std::to_string (fc) + "}"; };
    const std::string lps = R"({"type": "LPS", "fc": 40, "g": 3})";
    const std::string hps = R"({"type": "HPS", "fc": 9000, "g": -3})";
    // Wraps the entries in a speaker object, keeping their order since the rules depend on list
    // positions. The correction of 2.5 gives a level of -2.5 before the rule's own offset is
    // added.
    const auto speaker = [&] (const std::vector<std::string>& entries) {
        std::string json = R"({"levelcorrdb": 2.5, "filter": {"sos": [)";
        for (size_t i = 0; i < entries.size(); ++i)
            json += (i ? "," : "") + entries[i];
        return parse (json + "]}}");
    };

    {
        SCOPED_TRACE ("four notches by list position 0..3, to slots 1, 3, 0, 2");
        // The shelves occupy list positions 0 and 1, so the notches stand at 2, 3 and 4. With a
        // limit of 4 positions, 101 and 102 are taken and 103 is not. The slot sequence counts
        // notches and not positions: the first goes to slot 1 and the second to slot 3, and slots
        // 0 and 2 keep 77.
        const PlacementRule rule { "TwowayGen1", 0.0, true, NotchPlacement::SlotSequence, { 1, 3, 0, 2 }, 4, false };
        Arrays a;
        applySpeakerResult (speaker ({ lps, hps, notch (101), notch (102), notch (103) }), rule, a.target (4, true));
        EXPECT_EQ (a.notches[1].frequency, 101.0f);
        EXPECT_EQ (a.notches[3].frequency, 102.0f);
        EXPECT_EQ (a.notches[0].frequency, 77.0f);   // the notch at position 4 is not taken
        EXPECT_EQ (a.notches[2].frequency, 77.0f);
        EXPECT_EQ (a.low[1].frequency, 40.0f);
        // Shelf 1 of each kind goes from gain 1 to 0, and the entry's gain goes to shelf 2.
        EXPECT_EQ (each (a.low, &BiquadBand::gain), (std::array<float, 2> { 0, 3 }));
        EXPECT_EQ (each (a.high, &BiquadBand::gain), (std::array<float, 2> { 0, -3 }));
        EXPECT_EQ (a.level, -2.5);
        EXPECT_EQ (a.flag, 3);
    }
    {
        SCOPED_TRACE ("six notches to slots 1, 3, 4, 5, 0, 2");
        // With -1 there is no position limit. The shelf between the first two notches uses up no
        // step of the sequence, so notches 1 to 5 go to slots 1, 3, 4, 5 and 0. Slot 2 would take
        // a sixth notch; as the last flag is false it keeps its old gain of -9.
        const PlacementRule rule { "ThreewayGen1", 0.0, true, NotchPlacement::SlotSequence, { 1, 3, 4, 5, 0, 2 }, -1, false };
        Arrays a;
        applySpeakerResult (speaker ({ notch (1), lps, notch (2), notch (3), notch (4), notch (5) }), rule, a.target (6, true));
        EXPECT_EQ ((std::array<float, 6> { a.notches[0].frequency, a.notches[1].frequency, a.notches[2].frequency, a.notches[3].frequency, a.notches[4].frequency, a.notches[5].frequency }),
                   (std::array<float, 6> { 5, 1, 77, 2, 3, 4 }));
        EXPECT_EQ (a.notches[2].gain, -9.0f);
    }
    {
        SCOPED_TRACE ("list position p to slot p, notches only, left-over gains zeroed, 3 dB lower");
        // Here the position in the list is the slot, so the shelf at position 1 leaves a gap and
        // the notch after it goes to slot 2. The level is -2.5 plus the rule's -3, which gives
        // -5.5.
        const PlacementRule rule { "SubwooferGen2", -3.0, false, NotchPlacement::ListPosition, {}, -1, true };
        Arrays a;
        applySpeakerResult (speaker ({ notch (1), hps, notch (3) }), rule, a.target (20, false));
        EXPECT_EQ (a.notches[0].frequency, 1.0f);
        EXPECT_EQ (a.notches[1].frequency, 77.0f);
        EXPECT_EQ (a.notches[1].gain, -9.0f);
        EXPECT_EQ (a.notches[2].frequency, 3.0f);
        EXPECT_EQ (a.notches[2].q, 2.0f);
        // Clearing starts behind the end of the list, at slot 3. Slot 1 lies within the list and
        // so keeps its -9, although no notch was placed there.
        for (size_t i = 3; i < 20; ++i)
            EXPECT_EQ (a.notches[i].gain, 0.0f);
        EXPECT_EQ (a.level, -5.5);
        EXPECT_EQ (a.high[0].frequency, 5000.0f);   // no shelves: untouched
        EXPECT_EQ (each (a.high, &BiquadBand::gain), (std::array<float, 2> { 1, 1 }));
    }
    {
        SCOPED_TRACE ("entries beyond the slots are ignored");
        const PlacementRule rule { "TEMonitorGen1", 0.0, false, NotchPlacement::ListPosition, {}, -1, false };
        Arrays a;
        // The target offers two slots for three notches, so the third must leave band 2 of the
        // array alone.
        applySpeakerResult (speaker ({ notch (1), notch (2), notch (3) }), rule, a.target (2, false));
        EXPECT_EQ (a.notches[1].frequency, 2.0f);
        EXPECT_EQ (a.notches[2].frequency, 77.0f);
    }

    // The lookup is by exact spelling, including case, and gives null for a name without a rule,
    // so callers have to check before they use the result.
    ASSERT_NE (findPlacementRule ("TwowayGen2"), nullptr);
    EXPECT_EQ (findPlacementRule ("twowaygen2"), nullptr);
    EXPECT_EQ (findPlacementRule ("UnKnowDevice"), nullptr);
}

namespace
{
// The same frequency appears once as a number and once as text with a comma, and both must read as
// 1234.5.
const char* const kNumbersDocument = R"({"delayrel": 0.00125, "levelcorrdb": 2000.0, "filter": {"sos": [
    {"type": "NOTCH", "fc": 1234.5, "g": -2.5, "q": 0.7},
    {"type": "NOTCH", "fc": "1234,5", "g": "-1.25", "q": 1e1},
    {"type": "LPS", "fc": 2000.0, "g": 1.5}]}})";

// Shared by both runs of the locale test, so that the two locales are held to the same values.
void expectNumbersDocumentRead (const OpenTwowayGen2& m)
{
    EXPECT_NEAR (m.timeOfFlight, 1.25, 1e-6);
    EXPECT_EQ (m.levelSensitivity, -2000.0);
    EXPECT_EQ (m.notches[0].frequency, 1234.5f);
    EXPECT_EQ (m.notches[0].gain, -2.5f);
    EXPECT_EQ (m.notches[0].q, 0.7f);
    EXPECT_EQ (m.notches[1].frequency, 1234.5f);
    EXPECT_EQ (m.notches[1].gain, -1.25f);
    EXPECT_EQ (m.notches[1].q, 10.0f);
    EXPECT_EQ (m.lowShelves[1].frequency, 2000.0f);
    EXPECT_EQ (m.lowShelves[1].gain, 1.5f);
}
} // namespace

// JSON numbers are taken by value, texts through parseLocaleFloat, whatever the process locale.
TEST (CalibrationImport, NumbersIgnoreTheProcessLocale)
{
    {
        // The first run uses the locale the process has at this point, so this half is checked
        // even where the second has to be skipped.
        OpenTwowayGen2 m;
        (void) m.importCalibrationJson (parse (kNumbersDocument));
        expectNumbersDocumentRead (m);
    }
    // Kept as a named object so that the locale stays in force until the end of the test, covering
    // both the parsing and the import below.
    const testsupport::CommaLocale locale;
    if (locale.name.empty())
        GTEST_SKIP() << "no comma-decimal locale is installed here (see `locale -a`)";
    OpenTwowayGen2 m;
    (void) m.importCalibrationJson (parse (kNumbersDocument));
    expectNumbersDocumentRead (m);
}

TEST (CalibrationImport, NumbersHaveSinglePrecisionAndNonFiniteReadsZero)
{
    OpenTwowayGen2 m;
    // The presets are not 0, so a 0 found below was written by the import and not left from
    // before.
    presetFilters (m);
    (void) m.importCalibrationJson (parse (R"({"delayrel": 0.1, "levelcorrdb": 1e39, "filter": {"sos": [
        {"type": "NOTCH", "fc": "inf", "g": "nan", "q": 1e999},
        {"type": "NOTCH", "fc": 0.1, "g": "1e39", "q": "0,1"}]}})"));
    EXPECT_DOUBLE_EQ (m.timeOfFlight, 100.00000149011612);   // 0.1 in single precision, x 1000
    // 1e39 exceeds the largest single-precision value, about 3.4e38, and would become infinite.
    // The comparison also accepts a negative zero, which turning the sign can produce.
    EXPECT_EQ (m.levelSensitivity, 0.0);                      // beyond single precision
    // "inf", "nan" and the overflowing 1e999 each read as 0, yet the entry still takes slot 0 and
    // the next one goes to slot 1.
    EXPECT_EQ (m.notches[0].frequency, 0.0f);
    EXPECT_EQ (m.notches[0].gain, 0.0f);
    EXPECT_EQ (m.notches[0].q, 0.0f);
    EXPECT_EQ (m.notches[1].frequency, 0.1f);
    EXPECT_EQ (m.notches[1].gain, 0.0f);
    EXPECT_EQ (m.notches[1].q, 0.1f);
}

// The document is parsed as all outside JSON: an overlong number refuses the whole text.
TEST (CalibrationImport, ResultDocument)
{
    // Loaded as raw bytes because the reader takes a pointer and a length.
    const juce::MemoryBlock fixture = [] {
        juce::MemoryBlock bytes;
        juce::File (TAV_FIXTURES_DIR).getChildFile ("twoway_calibration.json").loadFileAsData (bytes);
        return bytes;
    }();
    juce::Array<juce::var> speakers;
    ASSERT_TRUE (calibrationimport::readSpeakerObjects (static_cast<const char*> (fixture.getData()), fixture.getSize(),
                                                        speakers).wasOk());
    // Stops here if the count is wrong, as the next line looks into the first element.
    ASSERT_EQ (speakers.size(), 1);
    EXPECT_EQ (speakers[0]["uid"].toString(), "1091585");

    // The count is what the array holds after the call, which is 0 for a refused document.
    struct Case { const char* what; std::string text; bool ok; int count; };
    // A lone object counts as a list of one, and a document without "speaker" is accepted as an
    // empty list. The digit limits concern numbers: an exponent of 10 digits refuses the text,
    // whereas 23 digits inside quotes are plain characters.
    const Case cases[] = {
        { "single object in place of the list", R"({"speaker": {"uid": "7", "delayrel": 0.001}})", true, 1 },
        { "two speakers", R"({"speaker": [{"uid": "7"}, {"uid": "8"}]})", true, 2 },
        { "no speaker", R"({"result": []})", true, 0 },
        { "exponent of 10 digits", R"({"speaker": [{"uid": "7", "delayrel": 1e3191301301}]})", false, 0 },
        { "integer of 19 digits", R"({"speaker": [{"uid": "7", "levelcorrdb": 1000000000000000000}]})", true, 1 },
        { "cut short", R"({"speaker": [{"uid": "7")", false, 0 },
        { "long digits in a text", R"({"speaker": [{"uid": "10000000000000000000000"}]})", true, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // An extra element before each call proves that the reader replaces the array's contents
        // and does not append. "no speaker", for example, starts with three elements and must end
        // with none.
        speakers.add (juce::var ("left over"));
        EXPECT_EQ (calibrationimport::readSpeakerObjects (c.text.data(), c.text.size(), speakers).wasOk(), c.ok);
        EXPECT_EQ (speakers.size(), c.count);
    }
    // Each malformed number must fail the whole document and also empty the array, so a caller
    // cannot pick up speakers from an earlier read.
    for (const std::string text : testsupport::kMalformedNumberTexts)
    {
        speakers.add (juce::var ("left over"));
        EXPECT_TRUE (calibrationimport::readSpeakerObjects (text.data(), text.size(), speakers).failed()) << text;
        EXPECT_TRUE (speakers.isEmpty());
    }
}
} // namespace
} // namespace TAV_FILE_ID
