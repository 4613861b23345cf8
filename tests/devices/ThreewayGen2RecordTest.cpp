/*
 * Checks how the three-way monitor model turns its stored settings into text and takes them back
 * from a setup record, a filter text, a calibration result and a RiVoz result. Records go through
 * recordOf and readRecord, or through readText where the input is written by hand, and the
 * assertions then look at stored fields or at the whole text. Where the device matters, a
 * ThreewayRig logs the frames, so a test can also tell that nothing was asked or sent.
 */
#include "ThreewayGen2TestRig.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace TAV_FILE_ID
{
namespace
{
using namespace threewaytest;
using gen2test::importRiVoz;
using gen2test::readRecord;
using gen2test::recordOf;
using twowaytest::each;
using twowaytest::setEach;

namespace
{
juce::File fixture (const char* name)
{
    return juce::File (TAV_FIXTURES_DIR).getChildFile (name);
}

bool readText (DeviceModel& model, const juce::String& text)
{
    // The length counts UTF-8 bytes and leaves out the terminator, so the stream ends right after
    // the last character. The cut block further down depends on that.
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
    return model.readSetupRecord (in);
}
} // namespace

TEST (ThreewayGen2Record, NewModelBlock)
{
    ThreewayGen2 model;
    juce::MemoryBlock expected;
    ASSERT_TRUE (fixture ("threeway_new_block.txt").loadFileAsData (expected));
    EXPECT_EQ (recordOf (model), expected.toString().toStdString());
}

TEST (ThreewayGen2Record, RoundTripLosesOnlyTheVideoDelayFraction)
{
    OpenThreewayGen2 source;
    source.setUniqueId (1091585);
    source.setGroupOn (false);
    source.setCalibrationGroupId (4);
    source.setWooferSystemSerial ("1091590");
    source.setPhaseCalibratedWith ("1091590");
    source.setAesEbuChannels (2, 0, 0, 0, false, false);
    source.setInputMode (3, false, false, false, false);
    source.levelSensitivity = -3.25;
    source.optionalGain = -2;
    source.timeOfFlight = 12.5;
    source.videoDelay = 12.75;
    source.groupDelayCompensation = 3;
    source.calibrationStatusFlag = 3;
    source.crossoverFrequency = 1;
    source.bassExtensionXO = 180;
    source.rateFlatness = 87.25f;
    source.rateCorrelated = 91.5f;
    setEach (source.lowShelves, &BiquadBand::frequency, { 70, 33.3f });
    setEach (source.lowShelves, &BiquadBand::rate, { 0, 44100 });
    setEach (source.highShelves, &BiquadBand::gain, { 2.5f, -7 });
    for (int i = 0; i < 16; ++i)
        source.notches[(size_t) i] = { 20.0f + 111.1f * (float) i, -0.3f * (float) i, 0.1f + 1.7f * (float) i,
                                       i == 2 ? 0 : 96000 };

    const std::string first = recordOf (source);
    // Guards the replace below: without the text, find would return npos and replace would throw
    // std::out_of_range.
    ASSERT_NE (first.find ("\r\nVideo_Delay:12.75\r\n"), std::string::npos);
    OpenThreewayGen2 read;
    ASSERT_TRUE (readRecord (read, first));
    std::string expected = first;
    expected.replace (expected.find ("Video_Delay:12.75"), 17, "Video_Delay:12");
    EXPECT_EQ (recordOf (read), expected);

    // Comparing two texts cannot show a field that is left out of both, so these values are read
    // from the model itself.
    EXPECT_EQ (read.getWooferSystemSerial(), "1091590");
    EXPECT_EQ (read.getPhaseCalibratedWith(), "1091590");
    EXPECT_EQ (read.groupDelayCompensation, 3);
    EXPECT_EQ (read.bassExtensionXO, 180);
    EXPECT_EQ (read.rateFlatness, 87.25f);
    EXPECT_EQ (read.rateCorrelated, 91.5f);
    EXPECT_EQ (each (read.lowShelves, &BiquadBand::rate), (std::array<int32_t, 2> { 0, 44100 }));
    EXPECT_EQ (read.notches[2].rate, 0);
}

TEST (ThreewayGen2Record, PositionalBlocksAndBadNumbers)
{
    OpenThreewayGen2 model;
    // The labels inside a block do not count: A, B, C and D fill frequency, gain, Q and rate by
    // position. Block numbers start at 1, so Notch:3 lands in notches[2], and a comma works as the
    // decimal mark. Notch 0 and 17 and shelf 0 and 3 lie outside the sixteen and two bands;
    // RateFlatness after them shows that reading picks up again at the right line.
    ASSERT_TRUE (readText (model, "Group_ON:00\r\n"
                                  "Notch:3\r\nA:250.5\r\nB:-4,25\r\nC:6\r\nD:0\r\n"
                                  "Notch:17\r\nFrequency:1\r\nGain:1\r\nQ_Value:1\r\nSR:1\r\n"
                                  "Notch:0\r\nFrequency:2\r\nGain:2\r\nQ_Value:2\r\nSR:2\r\n"
                                  "LP_Shelve:3\r\nFrequency:3\r\nGain:3\r\nSR:3\r\n"
                                  "HP_Shelve:0\r\nFrequency:4\r\nGain:4\r\nSR:4\r\n"
                                  "RateFlatness:12,5\r\nData_End:\r\n"));
    EXPECT_TRUE (model.getGroupOn());   // only "0" is false
    EXPECT_EQ (model.notches[2].frequency, 250.5f);
    EXPECT_EQ (model.notches[2].gain, -4.25f);
    EXPECT_EQ (model.notches[2].q, 6.0f);
    EXPECT_EQ (model.notches[2].rate, 0);
    EXPECT_EQ (model.rateFlatness, 12.5f);
    // The blocks outside the bands were read past whole.
    for (size_t i : { 0u, 1u, 15u })
        EXPECT_EQ (model.notches[i].frequency, 1000.0f);
    // Still the defaults. Clamping the shelf numbers to the nearest band instead of dropping them
    // would have left 3 Hz and 4 Hz here.
    EXPECT_EQ (each (model.lowShelves, &BiquadBand::frequency), (std::array<float, 2> { 100, 100 }));
    EXPECT_EQ (each (model.highShelves, &BiquadBand::frequency), (std::array<float, 2> { 6000, 6000 }));

    // A block cut before "Data_End" reads false with what was read kept.
    OpenThreewayGen2 cut;
    // The last line has no line end, and the Q and rate lines are missing, yet the gain is taken
    // over. A caller that gets false must expect a partly changed model.
    EXPECT_FALSE (readText (cut, "BassExtensionXO(Hz):95\r\nNotch:16\r\nFrequency:4000\r\nGain:-2"));
    EXPECT_EQ (cut.bassExtensionXO, 95);
    EXPECT_EQ (cut.notches[15].frequency, 4000.0f);
    EXPECT_EQ (cut.notches[15].gain, -2.0f);
}

// A rate of 0 from a setup record: a shelf is asked on every online get, a notch once.
TEST (ThreewayGen2Readback, ShelvesKeepNothingNotchesAreAskedOnce)
{
    ThreewayRig r;
    ASSERT_TRUE (readText (r.model, "LP_Shelve:1\r\nFrequency:90\r\nGain:2\r\nSR:0\r\n"
                                    "HP_Shelve:2\r\nFrequency:9000\r\nGain:-1\r\nSR:0\r\n"
                                    "Notch:3\r\nFrequency:700\r\nGain:-3\r\nQ_Value:2\r\nSR:0\r\nData_End:\r\n"));
    float f = 0, g = 0, q = 0;
    for (int i = 0; i < 2; ++i)
    {
        // The last byte of a query is the band's index on the wire: low shelves 0 and 1, high
        // shelves 2 and 3, notches from 4 on. High shelf index 1 therefore asks for 03 and notch
        // index 2 for 06.
        r.model.getLowShelf (0, &f, &g);
        r.model.getHighShelf (1, &f, &g);
        r.model.getNotch (2, &f, &g, &q);
    }
    EXPECT_EQ (f, 700.0f);
    EXPECT_EQ (g, -3.0f);
    EXPECT_EQ (q, 2.0f);
    // Five queries for six gets: the first pass asks for all three bands, the second for the two
    // shelves, because the notch's rate has become 96000 by then.
    EXPECT_EQ (r.frames(), (Frames { "02 10 8E 00", "02 10 8E 03", "02 10 8E 06", "02 10 8E 00", "02 10 8E 03" }));
    EXPECT_EQ (r.model.lowShelves[0].rate, 0);
    EXPECT_EQ (r.model.highShelves[1].rate, 0);
    EXPECT_EQ (r.model.notches[2].rate, 96000);

    // Offline: the stored values, nothing asked.
    r.clearLog();
    // The low shelf's rate is still 0, so it is being offline that stops the query, not a known
    // rate.
    r.takeOffline();
    r.model.getLowShelf (0, &f, &g);
    EXPECT_EQ (f, 90.0f);
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (ThreewayGen2, ImportsOfTheTwowayFixturesGiveTheSameBands)
{
    twowaytest::OpenTwowayGen2 twoway;
    OpenThreewayGen2 threeway;
    {
        // One stream for each model, because an import moves its stream forward and a second one
        // would start where the first stopped.
        juce::FileInputStream a (fixture ("twoway_filter_text.txt")), b (fixture ("twoway_filter_text.txt"));
        ASSERT_TRUE (a.openedOk() && b.openedOk());
        (void) twoway.importFilterText (a);
        (void) threeway.importFilterText (b);
    }
    // Captures by reference, so each call compares the models as they stand after the latest
    // import. Band rates are not compared.
    const auto compare = [&] (const char* what) {
        SCOPED_TRACE (what);
        EXPECT_EQ (threeway.timeOfFlight, twoway.timeOfFlight);
        EXPECT_EQ (threeway.levelSensitivity, twoway.levelSensitivity);
        EXPECT_EQ (threeway.calibrationStatusFlag, twoway.calibrationStatusFlag);
        EXPECT_EQ (each (threeway.lowShelves, &BiquadBand::frequency), each (twoway.lowShelves, &BiquadBand::frequency));
        EXPECT_EQ (each (threeway.lowShelves, &BiquadBand::gain), each (twoway.lowShelves, &BiquadBand::gain));
        EXPECT_EQ (each (threeway.highShelves, &BiquadBand::frequency), each (twoway.highShelves, &BiquadBand::frequency));
        EXPECT_EQ (each (threeway.highShelves, &BiquadBand::gain), each (twoway.highShelves, &BiquadBand::gain));
        EXPECT_EQ (each (threeway.notches, &BiquadBand::frequency), each (twoway.notches, &BiquadBand::frequency));
        EXPECT_EQ (each (threeway.notches, &BiquadBand::gain), each (twoway.notches, &BiquadBand::gain));
        EXPECT_EQ (each (threeway.notches, &BiquadBand::q), each (twoway.notches, &BiquadBand::q));
    };
    compare ("filter text");
    EXPECT_EQ (threeway.calibrationStatusFlag, 1);

    juce::var document;
    ASSERT_TRUE (juce::JSON::parse (fixture ("twoway_calibration.json").loadFileAsString(), document).wasOk());
    const juce::var speaker = document["speaker"][0];
    (void) twoway.importCalibrationJson (speaker);
    (void) threeway.importCalibrationJson (speaker);
    compare ("calibration result");
    EXPECT_EQ (threeway.calibrationStatusFlag, 3);

    // The filter list draws the bands at the class's rate.
    const auto list = threeway.getFilterList();
    ASSERT_EQ (list.size(), 20u);
    EXPECT_EQ (list[0].type, "LOWSHELF");
    EXPECT_EQ (list[19].sampleRate, 96000.0);
}

TEST (ThreewayGen2RiVoz, ResultSetsCrossoversAndRatings)
{
    struct Case
    {
        const char* what;
        const char* json;
        int xo;
        float flatness, correlated;
        Frames frames;
    };
    // 180 is sent as 0xB4, 95.7 is cut to 95 or 0x5F, and 24000 goes out as 0x5DC0. An absent
    // XO_to_main stores and sends 0, unlike a refused one, which leaves the initial 1. 1e39 does
    // not fit a float and "91" is a string, so both ratings end as 0. 16777301 is 2^24 + 85: cut
    // to 24 bits it would pass for a plausible 85.
    const Case cases[] {
        { "full result", R"({"targetuid": "1091585", "cal_mode": "auto", "XO_to_main": 180, "RateFlatness": 87.5,
                             "RateCorrelated": 91, "filtergroups": []})",
          180, 87.5f, 91.0f, { "02 3B 00 01", "02 4B 00 00 00 B4" } },
        { "no crossover", R"({"RateFlatness": 87.25})", 0, 87.25f, 0.0f, { "02 3B 00 01", "02 4B 00 00 00 00" } },
        { "fraction and overflow", R"({"XO_to_main": 95.7, "RateFlatness": 1e39, "RateCorrelated": "91"})", 95, 0.0f,
          0.0f, { "02 3B 00 01", "02 4B 00 00 00 5F" } },
        // A crossover no device can be given is refused: the model keeps and sends its own (1).
        { "negative crossover", R"({"XO_to_main": -85, "RateFlatness": 87.5})", 1, 87.5f, 0.0f,
          { "02 3B 00 01", "02 4B 00 00 00 01" } },
        { "crossover past the 24-bit word", R"({"XO_to_main": 16777301})", 1, 0.0f, 0.0f, { "02 3B 00 01", "02 4B 00 00 00 01" } },
        { "crossover above half the filter rate", R"({"XO_to_main": 24001})", 1, 0.0f, 0.0f,
          { "02 3B 00 01", "02 4B 00 00 00 01" } },
        { "highest crossover", R"({"XO_to_main": 24000})", 24000, 0.0f, 0.0f, { "02 3B 00 01", "02 4B 00 00 5D C0" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ThreewayRig r;
        r.model.calibrationStatusFlag = 1;
        r.model.crossoverFrequency = 80;
        EXPECT_TRUE (importRiVoz (r.model, c.json));
        EXPECT_EQ (r.model.bassExtensionXO, c.xo);
        EXPECT_EQ (r.model.rateFlatness, c.flatness);
        EXPECT_EQ (r.model.rateCorrelated, c.correlated);
        EXPECT_EQ (r.model.crossoverFrequency, 1);
        // The calibration result import sets this flag to 3; this import leaves the 1 stored
        // above.
        EXPECT_EQ (r.model.calibrationStatusFlag, 1);
        EXPECT_EQ (r.frames(), c.frames);
    }

    // Broken JSON and a top-level array are refused before anything is changed or sent. The
    // cut-off object is refused too, although its XO_to_main value is complete.
    for (const char* text : { "not json {", "", "[180]", "{\"XO_to_main\": 180" })
    {
        SCOPED_TRACE (text);
        ThreewayRig r;
        r.model.bassExtensionXO = 150;
        EXPECT_FALSE (importRiVoz (r.model, text));
        EXPECT_EQ (r.model.bassExtensionXO, 150);
        EXPECT_EQ (r.model.rateFlatness, 0.0f);
        EXPECT_EQ (r.model.crossoverFrequency, 85);
        EXPECT_EQ (r.frames(), Frames {});
    }
}
} // namespace
} // namespace TAV_FILE_ID
