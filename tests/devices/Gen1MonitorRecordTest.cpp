/*
 * Checks how the first-generation monitor models take settings in and give them out as text: the
 * setup record in both directions, the filter text import and the calibration JSON import. Most
 * tests fill or read the fields of an Open model directly, with no device behind it; the test of
 * the notch rates needs a rig, because it looks at the frame sent afterwards. Records are compared
 * as whole text, line ends included.
 */
#include "Gen1MonitorTestRig.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace TAV_FILE_ID
{
namespace
{
using namespace gen1test;

namespace
{
juce::String recordOf (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (model.writeSetupRecord (out));
    return out.toString();
}

// The group reader consumes the "Class:" line; the model reads from the next line on.
bool readRecord (DeviceModel& model, const juce::String& text)
{
    // The length is counted in UTF-8 bytes, without the terminating zero, because a count of
    // characters would cut a text that holds non-ASCII letters.
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
    return model.readSetupRecord (in);
}

juce::String lines (std::initializer_list<const char*> all)
{
    juce::String text;
    for (const char* line : all)
        text << line << "\r\n";
    return text;
}

bool importText (DeviceModel& model, const juce::String& text)
{
    // The result is passed on as it is: the callers expect false even though the values are
    // stored, so it does not tell whether the import took effect.
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
    return model.importFilterText (in);
}

juce::var speakerWith (std::initializer_list<const char*> types)
{
    // The nth filter gets fc 100n, gain -n and Q n, counted over all types, so a gain found in a
    // model tells which list entry landed there. For { "LPS", "HPS" } the second entry is an HPS
    // at 200 Hz with gain -2.
    juce::String json = R"({"delayrel": 0.002, "levelcorrdb": 1.5, "filter": {"sos": [)";
    int n = 0;
    for (const char* type : types)
    {
        ++n;
        json << (n > 1 ? ", " : "") << R"({"type": ")" << type << R"(", "fc": )" << (100 * n) << R"(, "g": -)" << n
             << R"(, "q": )" << n << "}";
    }
    json << "]}}";
    return juce::JSON::parse (json);
}
} // namespace

TEST (Gen1MonitorRecord, NewThreewayBlock)
{
    ThreewayGen1 model;
    juce::String expected = lines ({ "Class:ThreewayGen1", "----------------------------------------------", "Serial:0",
                                     "Group_ON:1", "Level_Sensitivity:0", "Calibration_Level:-999",
                                     "Time-of-flight_Compensation:0", "Video_Delay:0", "Group_Sensitivity:0",
                                     "CalibrationGroupID:0", "CalibrationStatusFlag:-1", "Input:4",
                                     "Input1_AES_EBUChannel:0", "CrossoverFrequency(Hz):85" });
    for (const char* key : { "LP_Shelve", "HP_Shelve" })
        for (int n = 1; n <= 2; ++n)
            expected << key << ":" << n << "\r\n"
                     << "Frequency:" << (key[0] == 'L' ? "100" : "6000") << "\r\nGain:0\r\nSR:0\r\n";
    for (int n = 1; n <= 6; ++n)
        expected << "Notch:" << n << "\r\nFrequency:1000\r\nGain:0\r\nQ_Value:1\r\nSR:0\r\n";
    // The end mark is followed by a line holding a single space, which is part of the expected
    // record.
    expected << lines ({ "Data_End:", " " });
    EXPECT_EQ (recordOf (model), expected);
}

TEST (Gen1MonitorRecord, ThreewayRoundTripKeepsTheRates)
{
    Open<ThreewayGen1> source;
    source.setUniqueId (1091585);
    source.levelSensitivity = -3.25;
    source.timeOfFlight = 1.5;
    source.videoDelay = 12;
    source.groupSensitivity = -1.5f;
    source.calibrationStatusFlag = 3;
    source.setAesEbuChannels (2, 0, 0, 0, false, true);
    source.crossoverFrequency = 1;
    source.lowShelves[1] = { 33.3f, -4.5f, 1.0f, 44100 };
    source.highShelves[0] = { 7000, 2.5f, 1.0f, 96000 };
    // Each notch gets its own values, so swapped blocks would show; i = 5 gives 575.5 Hz, -1.5 dB
    // and Q 8.6. The third notch keeps rate 0, so an unknown rate has to survive the round trip
    // too.
    for (size_t i = 0; i < 6; ++i)
        source.notches[i] = { 20.0f + 111.1f * (float) i, -0.3f * (float) i, 0.1f + 1.7f * (float) i, i == 2 ? 0 : 48000 };

    const juce::String first = recordOf (source);
    Open<ThreewayGen1> read;
    ASSERT_TRUE (readRecord (read, first.fromFirstOccurrenceOf ("\r\n", false, false)));
    EXPECT_EQ (recordOf (read), first);
    EXPECT_EQ (read.lowShelves[1].rate, 44100);
    EXPECT_EQ (read.highShelves[0].rate, 96000);
    EXPECT_EQ (read.notches[5].rate, 48000);
    EXPECT_EQ (read.getAesEbuChannel (3), 2);
}

TEST (Gen1MonitorRecord, BandBlocksByPositionAndOutOfRangeNumbers)
{
    Open<ThreewayGen1> model;
    // Lines inside a block count by position, so the names A to D do not matter. Notch 7 and shelf
    // 0 do not exist, yet their lines still have to be consumed as a block, or the crossover line
    // after them would not be read as 70.
    EXPECT_TRUE (readRecord (model, lines ({ "Notch:3", "A:250", "B:-2,5", "C:4", "D:44100", "Notch:7", "Frequency:1",
                                             "Gain:-9", "Q_Value:9", "SR:9", "HP_Shelve:0", "Frequency:2", "Gain:-9",
                                             "SR:9", "CrossoverFrequency(Hz):70", "Data_End:" })));
    EXPECT_EQ ((std::array<float, 4> { model.notches[2].frequency, model.notches[2].gain, model.notches[2].q,
                                       (float) model.notches[2].rate }),
               (std::array<float, 4> { 250, -2.5f, 4, 44100 }));
    EXPECT_EQ (model.crossoverFrequency, 70);
    // The -9 of the refused notch block must not have landed in a neighbour; index 2 is left out
    // because the valid block filled it.
    for (size_t i : { 0u, 1u, 3u, 4u, 5u })
        EXPECT_EQ (model.notches[i].gain, 0.0f) << i;
    EXPECT_EQ (model.highShelves[0].gain, 0.0f);

    // A block cut before "Data_End" reads false and keeps what it read.
    EXPECT_FALSE (readRecord (model, lines ({ "CrossoverFrequency(Hz):60", "Notch:1", "Frequency:300" })));
    EXPECT_EQ (model.crossoverFrequency, 60);
    EXPECT_EQ (model.notches[0].frequency, 300.0f);
}

TEST (Gen1MonitorRecord, VariantWritesOptionalGainSeventh)
{
    OpenVariant model;
    model.optionalGain = 12;
    const juce::StringArray written = juce::StringArray::fromLines (recordOf (model));
    EXPECT_EQ (written[0], "Class:ThreewayGen1_1");
    // Counted from 0, this is the seventh line. The time-of-flight line, at index 6 in a
    // ThreewayGen1 record, moves down by one.
    EXPECT_EQ (written[6], "Optional_Gain:12");
    EXPECT_EQ (written[7], "Time-of-flight_Compensation:0");

    OpenVariant read;
    ASSERT_TRUE (readRecord (read, lines ({ "Optional_Gain:6", "Data_End:" })));
    EXPECT_EQ (read.optionalGain, 6);
}

TEST (Gen1MonitorRecord, TwowayNotchRatesAreAskedAgainAfterARecord)
{
    Gen1Rig<TwowayGen1> r;
    Open<TwowayGen1> source;
    source.setUniqueId (kNodeId);   // the record's serial keeps the model online
    source.setAllRates (48000);
    const juce::String record = recordOf (source);
    EXPECT_EQ (record.indexOf ("Optional_Gain"), -1);
    EXPECT_TRUE (record.contains ("Notch:4\r\n"));
    EXPECT_FALSE (record.contains ("Notch:5\r\n"));

    ASSERT_TRUE (readRecord (r.model, record.fromFirstOccurrenceOf ("\r\n", false, false)));
    // The record held 48000 for notches and shelves alike, but only the shelf rate is kept. With
    // the notch rate back at 0, the getter has to ask the device, which is the one frame expected
    // below.
    EXPECT_EQ (r.model.notches[0].rate, 0);
    EXPECT_EQ (r.model.highShelves[0].rate, 48000);
    float f, g, q;
    r.model.getNotch (0, &f, &g, &q);
    EXPECT_EQ (r.frames(), Frames { r.at ("10 87 01") });
}

TEST (Gen1MonitorImport, FilterTextNotchKeysPerClass)
{
    const juce::String text = lines ({ "[Time_of_Flight_s] 0,0025", "[Level_dB] -2", "[Shelf_3_Gain_dB] -4",
                                       "[Shelf_1_Frequency_Hz] 8000", "[Notch_4_Gain_dB] -3,5", "[Notch_5_Gain_dB] -6",
                                       "[Notch_6_Q] 7" });
    Open<ThreewayGen1> three;
    // The text gives only a Q for notch 6, so this gain shows whether the import resets what it
    // was not given.
    three.notches[5].gain = -1;
    EXPECT_FALSE (importText (three, text));
    EXPECT_NEAR (three.timeOfFlight, 2.5, 1e-6);   // parsed in single precision
    EXPECT_EQ (three.levelSensitivity, -2.0);
    // Shelf 3 of the text is low shelf 0 here and shelf 1 is high shelf 0, so the text counts the
    // high shelves first.
    EXPECT_EQ (three.lowShelves[0].gain, -4.0f);
    EXPECT_EQ (three.highShelves[0].frequency, 8000.0f);
    EXPECT_EQ (three.notches[3].gain, -3.5f);
    EXPECT_EQ (three.notches[4].gain, -6.0f);
    EXPECT_EQ (three.notches[5].q, 7.0f);
    EXPECT_EQ (three.notches[5].gain, -1.0f);   // not zeroed
    EXPECT_EQ (three.calibrationStatusFlag, 1);

    Open<TwowayGen1> two;
    EXPECT_FALSE (importText (two, text));
    EXPECT_EQ (two.notches[3].gain, -3.5f);
    // This class has four notches, so the lines for notches 5 and 6 have no place to go and are
    // passed over.
    EXPECT_EQ (two.notches.size(), 4u);
    EXPECT_EQ (two.calibrationStatusFlag, 1);
}

TEST (Gen1MonitorImport, CalibrationJsonPlacement)
{
    Open<ThreewayGen1> three;
    // The list below has no low shelf, so this one must come out flat, with gain 0, while its
    // frequency stays at 90.
    three.lowShelves[0] = { 90, -3, 1, 48000 };
    (void) three.importCalibrationJson (speakerWith ({ "NOTCH", "NOTCH", "NOTCH", "NOTCH", "NOTCH", "NOTCH", "NOTCH" }));
    // Notch n of the list (gain -n) lands in 1-based notches 2, 4, 5, 6, 1, 3; the seventh is ignored.
    const float expectedGains[] { -5, -1, -6, -2, -3, -4 };
    // The fifth entry goes to notch 1, so index 0 holds -5; the first goes to notch 2, so index 1
    // holds -1.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (three.notches[i].gain, expectedGains[i]) << i;
    EXPECT_EQ (three.lowShelves[0].gain, 0.0f);
    EXPECT_EQ (three.lowShelves[0].frequency, 90.0f);
    EXPECT_NEAR (three.timeOfFlight, 2.0, 1e-6);
    EXPECT_EQ (three.levelSensitivity, -1.5);
    EXPECT_EQ (three.calibrationStatusFlag, 3);

    Open<ThreewayGen1_1> variant;
    (void) variant.importCalibrationJson (speakerWith ({ "LPS", "LPS" }));
    // The first LPS entry fills the second low shelf. The second entry, 200 Hz at -2 dB, lands in
    // neither: low shelf 0 still has the 100 Hz and 0 dB of a new model.
    EXPECT_EQ ((std::array<float, 2> { variant.lowShelves[1].frequency, variant.lowShelves[1].gain }),
               (std::array<float, 2> { 100, -1 }));
    EXPECT_EQ ((std::array<float, 2> { variant.lowShelves[0].frequency, variant.lowShelves[0].gain }),
               (std::array<float, 2> { 100, 0 }));

    Open<TwowayGen1> two;
    (void) two.importCalibrationJson (speakerWith ({ "LPS", "HPS", "NOTCH", "NOTCH", "NOTCH" }));
    // The shelves take list places 1 and 2, so the notches carry gains -3, -4 and -5. The first
    // two go to notches 2 and 4, and the third is dropped.
    EXPECT_EQ (two.notches[1].gain, -3.0f);
    EXPECT_EQ (two.notches[3].gain, -4.0f);
    EXPECT_EQ (two.notches[0].gain, 0.0f);
    EXPECT_EQ (two.notches[2].gain, 0.0f);
    EXPECT_EQ (two.highShelves[1].frequency, 200.0f);
}
} // namespace
} // namespace TAV_FILE_ID
