/*
 * Drives the three-way monitor model against a simulated device and compares the exact frames and
 * pauses it produces, the state the simulator ends up in and the values the model keeps. These
 * three can differ on purpose: bypass and measurement send neutral values while stored ones stay,
 * and a stored value may be limited or mapped on its way out. Tests therefore set the model up,
 * clear the log, run one operation and check both sides. Backup, group copy and factory lookup are
 * tested without a device.
 */
#include "ThreewayGen2TestRig.h"

#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace TAV_FILE_ID
{
namespace
{
using namespace threewaytest;
using twowaytest::each;
using twowaytest::setEach;

namespace
{
const char* const kDelay0 = "02 10 02 00 00 00 00";
// The delay word counts 48 steps to the millisecond: 0x12C0 is 4800, which is 100 ms.
const char* const kDelay100 = "02 10 02 00 00 12 C0";
const char* const kLevel0 = "02 10 01 00 7F FF FF";
const char* const kOptionalGain0 = "02 10 01 09 00 00 00";
const char* const kMeasurementMode = "02 05 05 80 00 00 00 00 16 00 01 90 00 02 DA";
// 0x0CCCCC is a tenth of the full scale 0x7FFFFF, hence -20 dB. kLevel0 carries the full scale
// itself.
const char* const kMasterLevelMinus20 = "FF 1F 0C CC CC";

// Low shelf 1 at 100 Hz, +6 dB and high shelf 1 at 6000 Hz, +3 dB as this class sends them.
const char* const kLowShelf100Plus6 =
    "02 10 0E 00 30 7B 80 3F 80 AA FD BF 8C 62 7A 3F FD AA FD 3F F2 57 7B BF 00";
// After the band index 02 come five little-endian floats: 9D B0 A7 3F is 0x3FA7B09D, or 1.31008,
// the first value of the high array in the shelf test.
const char* const kHighShelf6000Plus3 =
    "02 10 0E 02 9D B0 A7 3F 6D 83 C5 BF 56 B5 AD 3E 9E D7 89 3F 27 91 3B BE 00";

// The frames and pauses of a measurement preparation, up to its measurement frame (what the
// engine does for the measurement itself follows it).
Frames upToTheMeasurementFrame (const Frames& all)
{
    // If the measurement frame never came, the whole log is returned, so the caller's size check
    // fails; stepping one past end() would be undefined.
    const auto end = std::find (all.begin(), all.end(), kMeasurementMode);
    return Frames (all.begin(), end == all.end() ? end : end + 1);
}

bool anyBroadcast4 (const Frames& frames)
{
    // Matches the two-byte frame exactly; a longer frame that begins with the same bytes is not
    // found.
    return std::find (frames.begin(), frames.end(), "FF 04") != frames.end();
}
} // namespace

TEST (ThreewayGen2, NewModel)
{
    OpenThreewayGen2 m;
    EXPECT_EQ (m.getClassName(), "ThreewayGen2");
    EXPECT_EQ (m.crossoverFrequency, 85);
    EXPECT_EQ (m.bassExtensionXO, 1);
    EXPECT_EQ (m.groupDelayCompensation, 2);
    EXPECT_EQ (m.rateFlatness, 0.0f);
    EXPECT_EQ (m.rateCorrelated, 0.0f);
    EXPECT_EQ (m.getPhaseCalibratedWith(), "0");
    EXPECT_EQ (m.getDelayHeadroom(), 100);
    for (const auto& band : m.lowShelves)
        EXPECT_EQ (band.rate, 96000);
    for (const auto& band : m.notches)
        EXPECT_EQ (band.rate, 96000);
    // The base's twenty user-EQ records and none of its own.
    EXPECT_EQ (m.getUserEqBands().size(), 20u);

    // Mode 0 whatever is stored; the mode cannot be set.
    m.bassExtensionMode = 3;
    m.bassExtensionXO = 150;
    int mode = -1, xo = 0;
    m.getBassExtension (&mode, &xo);
    EXPECT_EQ (mode, 0);
    EXPECT_EQ (xo, 150);
    EXPECT_FALSE (m.setBassExtensionMode (2, false));
    EXPECT_EQ (m.bassExtensionMode, 3);

    m.setPhaseCalibratedWith ("1091585");
    EXPECT_EQ (m.getPhaseCalibratedWith(), "1091585");
}

TEST (ThreewayGen2, ShelvesAt96kHzWithTheSlopeDivisorOnBoth)
{
    ThreewayRig r;
    ASSERT_TRUE (r.connected);
    float f = 100, g = 6;
    r.model.setLowShelf (0, &f, &g, false);
    f = 6000, g = 3;
    r.model.setHighShelf (0, &f, &g, false);
    EXPECT_EQ (r.frames(), (Frames { kLowShelf100Plus6, kHighShelf6000Plus3 }));

    const twowaytest::Floats low { 1.00376f, -1.98177f, 0.97807f, 1.98178f, -0.98181f };
    // The last two values are feedback terms with the sign turned. At 0 Hz the numerator is
    // 1.31008 - 1.54307 + 0.33927 = 0.10628 and the denominator 1 - 1.07689 + 0.18317 = 0.10628,
    // so the high shelf leaves the low end at 0 dB.
    const twowaytest::Floats high { 1.31008f, -1.54307f, 0.33927f, 1.07689f, -0.18317f };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (r.device().bands[0][i], low[i], 1e-5);
        EXPECT_NEAR (r.device().bands[2][i], high[i], 1e-5);
    }

    // The two-way monitor's high shelf (48 kHz, no divisor) is another filter.
    twowaytest::TwowayRig twoway;
    f = 6000, g = 3;
    twoway.model.setHighShelf (0, &f, &g, false);
    // 23 characters are eight bytes: the header, the band index and the first coefficient. That
    // coefficient is about 1.2766 here against 1.31008 for the three-way monitor with the same
    // 6000 Hz and +3 dB.
    EXPECT_EQ (twoway.frames().at (0).substr (0, 23), "02 10 0E 02 2B 67 A3 3F");
}

TEST (ThreewayGen2, NotchIndexesBandsAndRates)
{
    ThreewayRig r;
    auto& m = r.model;
    for (int index : { 16, -1, 100 })
    {
        // The setters take pointers because they may write the clamped values back. Index 16 is
        // the first one past the sixteen notches, and the untouched Q shows that the index is
        // checked first.
        float f = 300, g = -3, q = 50;
        m.setNotch (index, &f, &g, &q, false);
        EXPECT_EQ (q, 50.0f) << "refused before clamping";
    }
    for (int index : { 2, -1 })
    {
        float f = 300, g = -3;
        m.setLowShelf (index, &f, &g, false);
        m.setHighShelf (index, &f, &g, false);
    }
    EXPECT_EQ (r.frames(), Frames {});

    float f = 1000, g = -9, q = 2;
    m.setNotch (15, &f, &g, &q, false);
    const auto frames = r.frames();
    ASSERT_EQ (frames.size(), 1u);
    // Notches follow the four shelves on the wire, so index 15 is band 19, or 0x13.
    EXPECT_EQ (frames[0].substr (0, 11), "02 10 0E 13");
    // The notch does what its gain says at the device's 96 kHz.
    EXPECT_NEAR (twowaytest::magnitudeDb (r.device().bands[19], 1000.0, 96000.0), -9.0, 0.01);
    // Coefficients worked out for 48 kHz would put the dip at 2000 Hz on a device running at 96
    // kHz, so the pair of checks would notice a wrong design rate.
    EXPECT_NEAR (twowaytest::magnitudeDb (r.device().bands[19], 40000.0, 96000.0), 0.0, 0.1);
    EXPECT_EQ (m.notches[15].gain, -9.0f);

    // Every setter sets the band's rate to 96000, storing or not, online or not.
    m.lowShelves[1].rate = 0;
    m.highShelves[0].rate = 44100;
    m.notches[3].rate = 0;
    r.takeOffline();
    f = 200, g = -1, q = 1;
    m.setLowShelf (1, &f, &g, true);
    m.setHighShelf (0, &f, &g, true);
    m.setNotch (3, &f, &g, &q, true);
    EXPECT_EQ (m.lowShelves[1].rate, 96000);
    EXPECT_EQ (m.highShelves[0].rate, 96000);
    EXPECT_EQ (m.notches[3].rate, 96000);
    EXPECT_EQ (m.notches[3].frequency, 1000.0f);   // nothing stored
}

TEST (ThreewayGen2, DelayRangeIs100Milliseconds)
{
    ThreewayRig r;
    // The stored value is limited to 100. With 30 ms of video delay, 80 is stored as it is, but
    // the sum of 110 is limited for the wire, so the frame is the same again. The headroom of 20
    // is 100 - 80 and does not count the video delay.
    EXPECT_TRUE (r.model.setTimeOfFlightCompensation (150, false));
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 100.0);
    r.model.videoDelay = 30;
    EXPECT_TRUE (r.model.setTimeOfFlightCompensation (80, false));
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 80.0);
    EXPECT_EQ (r.frames(), (Frames { kDelay100, kDelay100 }));
    EXPECT_EQ (r.model.getDelayHeadroom(), 20);

    // The video delay re-applies this class's limit.
    r.clearLog();
    r.model.setVideoDelay (40, false);
    EXPECT_EQ (r.frames(), Frames { kDelay100 });
}

TEST (ThreewayGen2, GroupDelayCompensation)
{
    struct Case { int value; const char* frame; };
    // A 2 goes out as 02 and the other values here as 01, yet the getter returns the number that
    // was asked for. c.frame[10] is the last digit of the frame.
    for (const Case& c : { Case { 2, "02 43 00 02" }, Case { 0, "02 43 00 01" }, Case { 1, "02 43 00 01" },
                           Case { 3, "02 43 00 01" } })
    {
        SCOPED_TRACE (c.value);
        ThreewayRig r;
        EXPECT_TRUE (r.model.setGroupDelayCompensation (c.value, false));
        int stored = -1;
        EXPECT_TRUE (r.model.getGroupDelayCompensation (&stored));
        EXPECT_EQ (stored, c.value);
        EXPECT_EQ (r.frames(), Frames { c.frame });
        EXPECT_EQ (r.device().groupDelayCompensation, c.frame[10] - '0');
    }

    ThreewayRig r;
    r.net().setFault (kNodeId, 0x43, sim::SimFault::refusal());
    EXPECT_FALSE (r.model.setGroupDelayCompensation (1, false));
    // False reports that the device did not take the value, not that it was dropped: the model
    // keeps it after a refusal and also when offline.
    EXPECT_EQ (r.model.groupDelayCompensation, 1);
    r.takeOffline();
    EXPECT_FALSE (r.model.setBassExtensionXO (120, false));
    EXPECT_EQ (r.model.bassExtensionXO, 120);
}

TEST (ThreewayGen2, InputTableAWinsOverTableB)
{
    ThreewayRig r;
    r.model.setInputMode (1, true, true, true, false);
    EXPECT_EQ (r.frames(), Frames { "02 40 00 03 02 01" });
    r.clearLog();
    // A combination without a frame still stores the mode, so getInputMode alone does not tell
    // what the device was given.
    r.model.setInputMode (5, true, false, true, false);
    EXPECT_EQ (r.model.getInputMode(), 5);
    EXPECT_EQ (r.frames(), Frames {});

    // The two-way monitor gives table B the precedence.
    twowaytest::TwowayRig twoway;
    twoway.model.setInputMode (1, true, true, true, false);
    EXPECT_EQ (twoway.frames(), Frames { "02 40 00 04 00 01" });
}

TEST (ThreewayGen2, BypassOfTheTwoBoxUpperHalfAndOfAnOtherModel)
{
    {
        ThreewayRig r ("RIDU870Z");
        r.model.setLevelSensitivity (-4, false);
        r.model.setOptionalGain (2, false);
        r.clearLog();
        r.model.setBypass (true);
        // The box gets its own bypass frame first, then the input, neutral crossovers, delay,
        // level and gain, and finally twenty flat bands. The level of -4 and the gain of 2 set
        // above must not show up in these frames.
        Frames expected { "02 15 34 02", "02 40 00 01 02 00", "02 3B 00 01", "02 4B 00 00 00 01",
                          kDelay0,       "02 43 00 02",       "pause 50",    kLevel0,
                          kOptionalGain0 };
        append (expected, identityFrames (0, 19));
        EXPECT_EQ (r.framesAndPauses(), expected);
        EXPECT_EQ (r.device().twoBoxBypassCount, 1);
        // Stored values stay; the input was stored again as it was.
        EXPECT_EQ (r.model.crossoverFrequency, 85);
        EXPECT_EQ (r.model.bassExtensionXO, 1);
        EXPECT_EQ (r.model.levelSensitivity, -4.0);
        EXPECT_EQ (r.model.optionalGain, 2);
        EXPECT_EQ (r.model.getInputMode(), 4);
        EXPECT_TRUE (r.model.bypass);
    }
    {
        ThreewayRig r ("V845B");
        r.model.videoDelay = 10;
        r.model.setBypass (false);
        // The video delay goes out during bypass too: 10 ms x 48 is 480, or 0x01E0.
        Frames expected { "02 10 02 00 00 01 E0", "02 43 00 02", "pause 50" };
        append (expected, identityFrames (0, 19));
        EXPECT_EQ (r.framesAndPauses(), expected);
        EXPECT_EQ (r.device().twoBoxBypassCount, 0);
    }
}

TEST (ThreewayGen2, SendAllSettingsWithoutTheBroadcast)
{
    ThreewayRig r ("V855A");
    auto& m = r.model;
    float f = 100, g = 6;
    m.setLowShelf (0, &f, &g, false);
    f = 6000, g = 3;
    m.setHighShelf (0, &f, &g, false);
    m.setCrossoverFrequency (80, false);
    m.setBassExtensionXO (150, false);
    m.setGroupDelayCompensation (0, false);
    m.setTimeOfFlightCompensation (80, false);
    m.setBypass (true);
    r.clearLog();

    m.sendAllSettings();
    // Shelves and notches go out in wire order, so the untouched low shelf 2, band 1, sits between
    // the two shaped shelves. The delay of 80 ms is 3840 or 0x0F00, group delay 0 is sent as 01,
    // and the crossovers 80 and 150 follow the bands as 0x50 and 0x96. The whole list is compared,
    // so an extra broadcast would fail the test.
    Frames expected { "02 17 01", "02 10 02 00 00 0F 00", kLevel0, kOptionalGain0, "02 43 00 01", kLowShelf100Plus6,
                      identityFrame (1), kHighShelf6000Plus3 };
    append (expected, identityFrames (3, 19));
    append (expected, { "02 3B 00 50", "02 4B 00 00 00 96", "02 3D 00 00" });
    EXPECT_EQ (r.framesAndPauses(), expected);
    EXPECT_FALSE (m.bypass);
    EXPECT_EQ (r.device().activateCount, 1);
    EXPECT_EQ (r.device().bassExtensionXO, 150u);

    // Offline: nothing at all.
    r.clearLog();
    r.takeOffline();
    m.sendAllSettings();
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (ThreewayGen2, PrepareMeasurementWithoutBypassFlattensAndStoresIt)
{
    for (bool wooferSystem : { false, true })
    {
        SCOPED_TRACE (wooferSystem);
        ThreewayRig r;
        auto& m = r.model;
        float f = 100, g = 6;
        m.setLowShelf (0, &f, &g, false);
        f = 6000, g = 3;
        m.setHighShelf (0, &f, &g, false);
        f = 700, g = -4;
        float q = 3;
        // Notch index 13 is band 17 on the wire, which is inside the range that the measurement
        // flattens.
        m.setNotch (13, &f, &g, &q, false);
        r.clearLog();

        EXPECT_TRUE (m.prepareMeasurement (-20.0f, 0, false, true, wooferSystem));
        const Frames frames = upToTheMeasurementFrame (r.framesAndPauses());

        // The resend, then the flattening, then the crossovers of the measurement.
        Frames expected { "02 17 01", kDelay0, kLevel0, kOptionalGain0, "02 43 00 02", kLowShelf100Plus6,
                          identityFrame (1), kHighShelf6000Plus3 };
        append (expected, identityFrames (3, 16));
        // A placeholder, not a frame: the loop below checks only the command and band index 0x11
        // for this entry, not the coefficients.
        expected.push_back ("notch 14");
        append (expected, identityFrames (18, 19));
        append (expected, { "02 3B 00 55", "02 4B 00 00 00 01", "02 3D 00 00", kOptionalGain0 });
        append (expected, identityFrames (0, 2));
        append (expected, identityFrames (16, 19));
        append (expected, { wooferSystem ? "02 3B 00 00" : "02 3B 00 01", "02 4B 00 00 00 01", "pause 200",
                            kMasterLevelMinus20, kMeasurementMode });
        // Has to be fatal, because the loop indexes expected by the positions of frames.
        ASSERT_EQ (frames.size(), expected.size());
        for (size_t i = 0; i < frames.size(); ++i)
            if (expected[i] == "notch 14")
                EXPECT_EQ (frames[i].substr (0, 11), "02 10 0E 11");
            else
                EXPECT_EQ (frames[i], expected[i]) << "frame " << i;
        EXPECT_FALSE (anyBroadcast4 (frames));

        // The flattened bands are stored so; the crossovers are not.
        EXPECT_EQ (each (m.lowShelves, &BiquadBand::gain), (std::array<float, 2> { 0, 0 }));
        EXPECT_EQ (m.highShelves[0].gain, 0.0f);
        EXPECT_EQ (m.notches[13].gain, 0.0f);
        EXPECT_EQ (m.crossoverFrequency, 85);
        EXPECT_EQ (m.bassExtensionXO, 1);
    }
}

TEST (ThreewayGen2, PrepareMeasurementWithBypass)
{
    ThreewayRig r ("RIDU870Z");
    r.model.setCrossoverFrequency (80, false);
    r.clearLog();
    EXPECT_TRUE (r.model.prepareMeasurement (-20.0f, 0, true, true, true));
    const Frames frames = upToTheMeasurementFrame (r.framesAndPauses());
    Frames tail { "02 3B 00 00", "02 4B 00 00 00 01", "pause 200", kMasterLevelMinus20, kMeasurementMode };
    // Nine entries of the bypass sequence, twenty flat bands and the tail, with no resend of
    // stored settings before them. The check also keeps the subtraction from end() below inside
    // the log.
    ASSERT_EQ (frames.size(), 9u + 20u + tail.size());
    EXPECT_EQ (frames[0], "02 15 34 02");
    EXPECT_EQ (Frames (frames.end() - (std::ptrdiff_t) tail.size(), frames.end()), tail);
    EXPECT_FALSE (anyBroadcast4 (frames));
    EXPECT_EQ (r.model.crossoverFrequency, 80);

    r.takeOffline();
    r.clearLog();
    EXPECT_FALSE (r.model.prepareMeasurement (-20.0f, 0, true, true, true));
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (ThreewayGen2, BackupKeepsCrossoversAndGroupDelay)
{
    OpenThreewayGen2 m;
    m.bassExtensionXO = 140;
    m.bassExtensionMode = 2;
    m.groupDelayCompensation = 3;
    m.notches[4].gain = -2;
    m.backupSettings();
    m.bassExtensionXO = 1;
    m.bassExtensionMode = 0;
    m.groupDelayCompensation = 1;
    m.notches[4].gain = 0;
    m.restoreSettings();
    EXPECT_EQ (m.bassExtensionXO, 140);
    EXPECT_EQ (m.bassExtensionMode, 2);
    EXPECT_EQ (m.groupDelayCompensation, 3);
    EXPECT_EQ (m.notches[4].gain, -2.0f);
}

// The group copy, through the factory's class table.
TEST (ThreewayGen2, CopyTable)
{
    struct Case
    {
        const char* modelCode;
        bool withCalibration;
        int groupDelay, crossover, xo;
        float flatness;
    };
    // Without calibration the crossovers become 1 and the ratings -1, which are not the 85 and 0
    // of a new model. Group delay depends on the code as well: RIDU870Z falls back to 1, while
    // V825A keeps the source's 3. With calibration even the rates of 0 are carried over.
    const Case cases[] {
        { "RIDU870Z", false, 1, 1, 1, -1.0f },
        { "V825A", false, 3, 1, 1, -1.0f },
        { "RIDU870Z", true, 3, 60, 130, 87.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.modelCode) + (c.withCalibration ? " with calibration" : ""));
        OpenThreewayGen2 source;
        source.setModelCode (c.modelCode);
        source.setPhaseCalibratedWith ("4242");
        source.groupDelayCompensation = 3;
        source.optionalGain = 4;
        source.crossoverFrequency = 60;
        source.bassExtensionXO = 130;
        source.bassExtensionMode = 2;
        source.rateFlatness = 87.5f;
        source.rateCorrelated = 91.0f;
        setEach (source.lowShelves, &BiquadBand::gain, { 2, -1 });
        setEach (source.highShelves, &BiquadBand::rate, { 0, 96000 });
        source.notches[7] = { 440.0f, -5.0f, 7.0f, 0 };

        auto copied = ModelFactory::copy (source, c.withCalibration);
        ASSERT_EQ (copied->getClassName(), "ThreewayGen2");
        // Copied once more to reach the protected fields. This copy must be made with calibration,
        // since one without would reset the very values under test. The class name is asserted
        // first because a failed reference cast throws.
        OpenThreewayGen2 open (dynamic_cast<ThreewayGen2&> (*copied), true);
        EXPECT_EQ (open.groupDelayCompensation, c.groupDelay);
        EXPECT_EQ (open.crossoverFrequency, c.crossover);
        EXPECT_EQ (open.bassExtensionXO, c.xo);
        EXPECT_EQ (open.bassExtensionMode, c.withCalibration ? 2 : 0);
        EXPECT_EQ (open.rateFlatness, c.flatness);
        EXPECT_EQ (open.rateCorrelated, c.withCalibration ? 91.0f : -1.0f);
        EXPECT_EQ (open.optionalGain, 0);
        EXPECT_EQ (open.getPhaseCalibratedWith(), "4242");
        EXPECT_TRUE (copied->getUserEqBands().empty());
        EXPECT_EQ (each (open.lowShelves, &BiquadBand::gain),
                   (c.withCalibration ? std::array<float, 2> { 2, -1 } : std::array<float, 2> { 0, 0 }));
        EXPECT_EQ (each (open.highShelves, &BiquadBand::rate),
                   (c.withCalibration ? std::array<int32_t, 2> { 0, 96000 } : std::array<int32_t, 2> { 96000, 96000 }));
        EXPECT_EQ (open.notches[7].frequency, c.withCalibration ? 440.0f : 1000.0f);
        EXPECT_EQ (open.notches[7].q, c.withCalibration ? 7.0f : 1.0f);
        EXPECT_EQ (open.notches[7].rate, c.withCalibration ? 0 : 96000);

        // The copy keeps the model code: its own copy without calibration still knows the box.
        auto again = ModelFactory::copy (*copied, false);
        int groupDelay = 0;
        EXPECT_TRUE (again->getGroupDelayCompensation (&groupDelay));
        EXPECT_EQ (groupDelay, std::string (c.modelCode) == "RIDU870Z" ? 1 : 3);
    }
}

TEST (ThreewayGen2, FactoryAndSimulatorKnowTheCodes)
{
    for (const char* code : { "V825A", "V835A", "V845B", "V855A", "RIDU870Z" })
    {
        SCOPED_TRACE (code);
        auto model = ModelFactory::createForModelCode (code, nullptr, 42);
        EXPECT_EQ (model->getClassName(), "ThreewayGen2");
        EXPECT_TRUE (sim::isThreewayGen2ModelCode (code));
    }
    EXPECT_FALSE (sim::isThreewayGen2ModelCode ("DUZI870D"));
    // The class name is looked up here in lower case and must still give the same class.
    EXPECT_EQ (ModelFactory::createForClassName ("threewaygen2", nullptr)->getClassName(), "ThreewayGen2");
}
} // namespace
} // namespace TAV_FILE_ID
