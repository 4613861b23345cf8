/*
 * Tests how settings get into a second-generation woofer model and out again, as a text setup
 * record and as a JSON import. The record tests write a model, read the text into a fresh one and
 * write that again, or feed hand-made text with broken blocks. The import tests hand JSON to the
 * model of a WooferRig, then check its fields and the frames sent. A block that is not taken must
 * leave the unit filter in its band.
 */
#include "WooferExtensionGen2TestRig.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace TAV_FILE_ID
{
namespace
{
using namespace woofertest;
using gen2test::importRiVoz;
using gen2test::readRecord;
using gen2test::recordOf;

namespace
{
// Pass-through filter: b0 is 1 and the rest 0, in the order b0, b1, b2, -a1, -a2. A new band holds
// it, so finding it after a read or import shows that the band was left alone.
const std::array<float, 5> kUnit { 1, 0, 0, 0, 0 };
} // namespace

TEST (WooferExtensionGen2Record, WithoutUniqueIdOnlyTheFrame)
{
    // The unique id is still 0, and then the record holds no settings at all. A test that looks
    // for a setting in the text has to call setUniqueId first.
    OpenWooferExtensionGen2 model;
    model.setModelCode ("N920A");
    EXPECT_EQ (recordOf (model), "Class:WooferExtensionGen2\r\n----------------------------------------------\r\n"
                                 "Serial:0\r\nModel:N920A\r\nData_End:\r\n \r\n");
}

TEST (WooferExtensionGen2Record, RoundTripIsByteIdentical)
{
    OpenWooferExtensionGen2 source;
    source.setUniqueId (4242);
    source.setModelCode ("DUZI870D");
    source.setWooferSystemSerial ("1091585");
    source.setPhaseCalibratedWith ("1091585");
    source.setCalibrationGroupId (2);
    source.levelSensitivity = -2.5;
    source.optionalGain = 3;
    source.timeOfFlight = 4.25;
    source.groupDelayCompensation = 1;
    source.crossoverFrequency = 0;
    source.bassExtensionXO = 95;
    source.bassExtensionMode = 3;
    source.rateFlatness = 87.25f;
    source.setAesEbuChannels (2, 0, 0, 0, false, false);
    source.lowShelves[1] = { 80.0f, -2.0f, 1.0f, 0 };
    source.biquadBank.bands[11] = { 11, 44100, 440.0f, -6.5f, 4.0f, kUnit };
    // The record prints fifteen decimals. 1e-7 is the tight case: its first digit is in the
    // seventh place, which leaves nine significant digits, just enough to get the same float back.
    source.biquadBank.bands[17].coefficients = { 0.123456789f, -1.5f, 2.0f, 1e-7f, -0.999999f };
    source.bwBank.bands[0].coefficients = { 7.6551002167f, -15.3448011177f, 7.7022272015f, 1.9922550603f, -0.9938813821f };
    source.fwBank.bands[19].coefficients = { 0.473151258951124f, 0, 0, 0, 0 };

    const std::string first = recordOf (source);
    // Thirty-one lines: "Model:" after "Serial:", the crossovers and mode, the AES/EBU channel before the shelves.
    EXPECT_NE (first.find ("Serial:4242\r\nModel:DUZI870D\r\nGroup_ON:1\r\n"), std::string::npos);
    EXPECT_NE (first.find ("CalibrationGroupID:2\r\nWooferSystemWithSerial:1091585\r\n"), std::string::npos);
    EXPECT_NE (first.find ("BassExtensionXO(Hz):95\r\nBassExtensionMode:3\r\n"), std::string::npos);
    EXPECT_NE (first.find ("Input1_AES_EBUChannel:2\r\nLP_Shelve:1\r\n"), std::string::npos);
    // Blocks count from 1 while the arrays count from 0: ROOM_FILT:13 is biquadBank.bands[12], the
    // first one after the twelve notches, and FW_FILT:20 below is fwBank.bands[19].
    EXPECT_NE (first.find ("ROOM_FILT:13\r\nCOEFF:1.000000000000000; 0.000000000000000; 0.000000000000000; "
                           "0.000000000000000; 0.000000000000000\r\n"),
               std::string::npos);
    EXPECT_NE (first.find ("FW_FILT:20\r\nCOEFF:0.473151266574860; 0.000000000000000"), std::string::npos);
    EXPECT_EQ (first.find ("DELAY"), std::string::npos);

    OpenWooferExtensionGen2 read;
    ASSERT_TRUE (readRecord (read, first));
    // Comparing the second text with the first also covers the fields that have no check of their
    // own below.
    EXPECT_EQ (recordOf (read), first);
    EXPECT_EQ (read.bassExtensionMode, 3);
    EXPECT_EQ (read.biquadBank.bands[11].sampleRate, 44100);
    EXPECT_EQ (read.biquadBank.bands[17].coefficients, source.biquadBank.bands[17].coefficients);
    EXPECT_EQ (read.bwBank.bands[0].coefficients, source.bwBank.bands[0].coefficients);
    EXPECT_EQ (read.lowShelves[1].rate, 0);
}

TEST (WooferExtensionGen2Record, BlocksTakenOnlyWhole)
{
    OpenWooferExtensionGen2 model;
    // Blocks 13 and 14 are not whole, block 0 has no band, FW_FILT:22 lies past the twenty bands
    // and Notch:13 past the twelve notches; these leave the bands as they were. BW_FILT:2 goes to
    // bands[1], its blank and decimal comma accepted, and 48000.9 is cut to 48000. Blocks after a
    // bad one are still read.
    const juce::String text = "ROOM_FILT:13\r\nCOEFF:2; 0; 0; 0\r\n"          // four parts
                              "ROOM_FILT:14\r\nOTHER:2; 0; 0; 0; 0\r\n"      // another key
                              "ROOM_FILT:0\r\nCOEFF:3; 0; 0; 0; 0\r\n"       // no band 0
                              "BW_FILT:2\r\nCOEFF: 0,5; -1; 0.25; 1.5; -0.75\r\n"
                              "FW_FILT:22\r\nCOEFF:4; 0; 0; 0; 0\r\n"
                              "Notch:13\r\nFrequency:1\r\nGain:1\r\nQ_Value:1\r\nSR:1\r\n"
                              "Notch:2\r\nF:250\r\nG:-3\r\nQ:5\r\nS:48000.9\r\n"
                              "BW_FILT_DELAY_A:1,5\r\nFW_FILT_DELAY_B:-2\r\nCrossover_Frequency:60\r\nData_End:\r\n";
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    ASSERT_TRUE (model.readSetupRecord (in));
    EXPECT_EQ (model.biquadBank.bands[12].coefficients, kUnit);
    EXPECT_EQ (model.biquadBank.bands[13].coefficients, kUnit);
    EXPECT_EQ (model.bwBank.bands[1].coefficients, (std::array<float, 5> { 0.5f, -1.0f, 0.25f, 1.5f, -0.75f }));
    EXPECT_EQ (model.fwBank.bands[21].coefficients, kUnit);
    EXPECT_EQ (model.biquadBank.bands[1].frequency, 250.0f);
    EXPECT_EQ (model.biquadBank.bands[1].q, 5.0f);
    EXPECT_EQ (model.biquadBank.bands[1].sampleRate, 48000);
    EXPECT_EQ (model.biquadBank.bands[12].frequency, 100.0f);
    EXPECT_EQ (model.bwBank.delayA, 1.5f);
    EXPECT_EQ (model.fwBank.delayB, -2.0f);
    EXPECT_EQ (model.crossoverFrequency, 60);

    OpenWooferExtensionGen2 cut;
    // The 32 bytes end right after the head of a band block, with no COEFF line and no Data_End.
    // The read fails, but the mode read before that point stays: a failed read is not rolled back.
    juce::MemoryInputStream cutIn ("BassExtensionMode:2\r\nBW_FILT:1\r\n", 32, false);
    EXPECT_FALSE (cut.readSetupRecord (cutIn));
    EXPECT_EQ (cut.bassExtensionMode, 2);
}

TEST (WooferExtensionGen2RiVoz, FilterGroupsIntoTheBanks)
{
    WooferRig r;
    auto& m = r.model;
    m.bassExtensionXO = 150;
    // Group names match in upper or lower case, and filters may be an array or a single object.
    // bs_trim and md_trim use ndx as the band number; room_trim and lowallpass_trim subtract 4, so
    // 16 goes to biquad band 12 and 25 to band 21, while 26 would be 22, past the bank's end.
    const char* json = R"({
        "targetuid": "4242", "cal_mode": "auto", "XO_to_main": 95.7, "RateFlatness": 87.25, "RateCorrelated": 90,
        "filtergroups": [
            { "name": "BS_TRIM", "filters": [ { "ndx": 3, "fx": 40, "db": -2, "q": 3, "coeffs": [0.5, -1, 0.25, 1.5, -0.75] } ] },
            { "name": "room_trim", "filters": { "ndx": 16, "fx": 120, "db": -4, "q": 2, "coeffs": [2, 0, 0, 0, 0] } },
            { "name": "md_trim", "filters": [ { "ndx": 20, "coeffs": [3, 0, 0, 0, 0] },
                                              { "ndx": 19, "coeffs": [4, 0, 0, 0, 0] },
                                              { "ndx": 18, "coeffs": [5, 0, 0, 0] },
                                              { "ndx": 17, "coeffs": [6, 0, 0, 0, 0] },
                                              { "ndx": 17, "coeffs": [7, 0, 0, 0, 0] } ] },
            { "name": "lowallpass_trim", "filters": [ { "ndx": 25, "coeffs": [8, 0, 0, 0, 0] },
                                                      { "ndx": 26, "coeffs": [9, 0, 0, 0, 0] } ] },
            { "name": "other", "filters": [ { "ndx": 5, "coeffs": [10, 0, 0, 0, 0] } ] }
        ] })";
    EXPECT_TRUE (importRiVoz (m, json));

    const auto& bs = m.bwBank.bands[3];
    EXPECT_EQ (bs.index, 3);
    EXPECT_EQ (bs.frequency, 40.0f);
    EXPECT_EQ (bs.coefficients, (std::array<float, 5> { 0.5f, -1.0f, 0.25f, 1.5f, -0.75f }));
    EXPECT_EQ (m.biquadBank.bands[12].index, 12);
    EXPECT_EQ (m.biquadBank.bands[12].gain, -4.0f);
    EXPECT_EQ (m.biquadBank.bands[12].coefficients[0], 2.0f);
    EXPECT_EQ (m.fwBank.bands[19].coefficients[0], 4.0f);
    EXPECT_EQ (m.fwBank.bands[18].coefficients, kUnit);   // four coefficients: skipped
    EXPECT_EQ (m.fwBank.bands[17].coefficients[0], 7.0f); // the later filter wins
    EXPECT_EQ (m.biquadBank.bands[21].coefficients[0], 8.0f);
    // Ndx 5 of the unknown group must be in neither place it could have landed: BW band 5 or, less
    // 4, biquad band 1.
    EXPECT_EQ (m.bwBank.bands[5].coefficients, kUnit);
    EXPECT_EQ (m.biquadBank.bands[1].coefficients, kUnit);

    EXPECT_EQ (m.bassExtensionXO, 95);
    EXPECT_EQ (m.rateFlatness, 87.25f);
    EXPECT_EQ (m.rateCorrelated, 90.0f);
    EXPECT_EQ (m.crossoverFrequency, 0);
    EXPECT_EQ (m.calibrationStatusFlag, 3);
    EXPECT_EQ (r.frames(), Frames { "02 3B 00 00" });   // no band goes out
}

// A crossover no device can be given is refused: the unit keeps the 1 the import starts with.
TEST (WooferExtensionGen2RiVoz, ACrossoverOutOfRangeIsRefused)
{
    // 16777301 is 2 to the 24th plus 85, so keeping just its low 24 bits would turn it into a
    // plausible 85.
    for (const char* xo : { "-85", "16777301", "24001" })
    {
        SCOPED_TRACE (xo);
        WooferRig r;
        r.model.bassExtensionXO = 150;
        EXPECT_TRUE (importRiVoz (r.model, (juce::String (R"({"XO_to_main": )") + xo + R"(, "RateFlatness": 80})").toRawUTF8()));
        EXPECT_EQ (r.model.bassExtensionXO, 1);
        EXPECT_EQ (r.model.rateFlatness, 80.0f);
        EXPECT_EQ (r.model.calibrationStatusFlag, 3);
    }
}

TEST (WooferExtensionGen2RiVoz, UnreadableTextChangesNothing)
{
    // An import of readable text sets bassExtensionXO to 1 and sends 02 3B 00 00. Neither happens
    // here, so the text has to be parsed before the first change.
    WooferRig r;
    r.model.crossoverFrequency = 85;
    r.model.bassExtensionXO = 150;
    EXPECT_FALSE (importRiVoz (r.model, "{ not json"));
    EXPECT_EQ (r.model.crossoverFrequency, 85);
    EXPECT_EQ (r.model.bassExtensionXO, 150);
    EXPECT_EQ (r.model.calibrationStatusFlag, -1);
    EXPECT_EQ (r.frames(), Frames {});
}

// A coefficient too large for a float is kept as read, written as 0 and never sent.
TEST (WooferExtensionGen2RiVoz, CoefficientBeyondFloatIsNeverSent)
{
    WooferRig r;
    EXPECT_TRUE (importRiVoz (r.model, R"({"filtergroups": [{"name": "bs_trim",
                                           "filters": [{"ndx": 0, "coeffs": [1e39, 0, 0, 0, 0]}]}]})"));
    // Drops the frame the import sent, so the empty log below speaks for the band upload alone.
    r.clearLog();
    r.model.uploadCoefficientBand (WooferExtensionGen2::Bank::Bw, 0, r.model.bwBank.bands[0], true);
    EXPECT_EQ (r.frames(), Frames {});
    r.model.setUniqueId (kNodeId);
    EXPECT_NE (recordOf (r.model).find ("BW_FILT:1\r\nCOEFF:0.000000000000000; 0.000000000000000;"), std::string::npos);
}
} // namespace
} // namespace TAV_FILE_ID
