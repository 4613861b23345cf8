/*
 * Drives the second-generation woofer model against a simulated device and checks the exact frames
 * sent, their order, and what the model holds afterwards. A test changes the model through a
 * setter, which sends, or straight in its opened fields, which does not, and then reads
 * r.frames(). Where set-up has already sent something, clearLog comes first. The same built-in
 * filter sets turn up in the mode table, on leaving bypass and with the generator, since a model
 * without a chosen mode falls back on them.
 */
#include "WooferExtensionGen2TestRig.h"

#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace TAV_FILE_ID
{
namespace
{
using namespace woofertest;
using gen2test::append;
using gen2test::identityFrame;
using gen2test::identityFrames;

namespace
{
const char* const kMeasurementWoofer = "02 05 05 90 00 00 00 00 16 00 01 90 00 02 DA";
const char* const kOptionalGain6 = "02 10 01 09 00 00 3C";

const KnownRows& unitSet()
{
    // Both maps are empty, so bankFrames turns all forty rows into the unit filter.
    static const KnownRows rows;
    return rows;
}

void expectRow (const CoefficientBand& band, const Row& row)
{
    // The tables hold doubles, the bands floats. The cast rounds the table value the same way,
    // which makes an exact comparison possible.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (band.coefficients[i], (float) row[i]) << "coefficient " << i;
}
} // namespace

TEST (WooferExtensionGen2, NewModel)
{
    OpenWooferExtensionGen2 m;
    EXPECT_EQ (m.getClassName(), "WooferExtensionGen2");
    EXPECT_EQ (m.bassExtensionMode, -1);
    EXPECT_EQ (m.crossoverFrequency, 1);
    EXPECT_EQ (m.bassExtensionXO, 1);
    float flatness = -1, correlated = -1;
    EXPECT_TRUE (m.getRatings (&flatness, &correlated));
    EXPECT_EQ (flatness, 0.0f);
    EXPECT_EQ (correlated, 0.0f);
    EXPECT_EQ (m.getPhaseCalibratedWith(), "0");
    EXPECT_EQ (m.getUserEqBands().size(), 20u);
    for (int i = 0; i < 22; ++i)
    {
        const auto& band = m.biquadBank.bands[(size_t) i];
        EXPECT_EQ (band.index, i);
        EXPECT_EQ (band.sampleRate, 48000);
        EXPECT_EQ (band.frequency, 100.0f);
        EXPECT_EQ (band.coefficients, (std::array<float, 5> { 1, 0, 0, 0, 0 }));
    }
    EXPECT_EQ (m.bwBank.bands[19].index, 19);
    EXPECT_EQ (m.fwBank.bands[7].coefficients, (std::array<float, 5> { 1, 0, 0, 0, 0 }));
    juce::MemoryInputStream filterText ("[Level_dB] -3", 13, false);
    EXPECT_FALSE (m.importFilterText (filterText));
    EXPECT_EQ (m.levelSensitivity, 0.0);
}

TEST (WooferExtensionGen2, CrossoverDelayAndNotches)
{
    WooferRig r;
    ASSERT_TRUE (r.connected);
    auto& m = r.model;
    // 85 and 0 send just on and off, 01 and 00 in the last byte; the frequency itself stays in the
    // model.
    EXPECT_TRUE (m.setCrossoverFrequency (85, false));
    EXPECT_TRUE (m.setCrossoverFrequency (0, false));
    EXPECT_EQ (m.crossoverFrequency, 0);
    // The delay is capped at 100 and sent at 48 counts per unit: 100 gives 4800, or 12 C0. With a
    // video delay of 10, 95 is stored as given but the sum of 105 is capped, so the same frame
    // goes out again. In bypass 0 + 10 gives 480, or 01 E0.
    EXPECT_TRUE (m.setTimeOfFlightCompensation (150, false));
    EXPECT_EQ (m.timeOfFlight, 100.0);
    m.videoDelay = 10;
    EXPECT_TRUE (m.setTimeOfFlightCompensation (95, false));
    EXPECT_EQ (m.timeOfFlight, 95.0);
    m.bypass = true;
    EXPECT_TRUE (m.setTimeOfFlightCompensation (0, true));   // the video delay goes out in bypass too
    EXPECT_EQ (r.frames(), (Frames { "02 3B 00 01", "02 3B 00 00", "02 10 02 00 00 12 C0", "02 10 02 00 00 12 C0",
                                     "02 10 02 00 00 01 E0" }));
    // This is 100 - 95: the 95 stored before still counts, not the 0 just sent, and the video
    // delay is not deducted.
    EXPECT_EQ (m.getDelayHeadroom(), 5);

    // Neither gain nor Q is held to a range; Q 0 counts as 1.
    r.clearLog();
    float f = 60, g = 9, q = 0;
    m.setNotch (0, &f, &g, &q, false);
    EXPECT_EQ (m.biquadBank.bands[0].gain, 9.0f);
    EXPECT_EQ (m.biquadBank.bands[0].q, 1.0f);
    EXPECT_EQ (q, 0.0f) << "the caller's Q stays as given";
    // A gain of 0 makes the band a unit filter. On the wire the notches start at 4, so notch 11 is
    // frame 15; notch 12 does not exist and sends nothing.
    f = 500, g = 0, q = 2;
    m.setNotch (11, &f, &g, &q, false);
    m.setNotch (12, &f, &g, &q, false);
    EXPECT_EQ (r.frames(), (Frames { "02 10 0E 04 0E 8B 80 3F 0C 65 FF BF 05 B8 7D 3F 0C 65 FF 3F 1F CE 7E BF 00",
                                     identityFrame (15) }));

    // A notch's rate goes back to 48000 on an online get; nothing is asked.
    m.biquadBank.bands[3].sampleRate = 0;
    r.clearLog();
    m.getNotch (3, &f, &g, &q);
    EXPECT_EQ (m.biquadBank.bands[3].sampleRate, 48000);
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (WooferExtensionGen2, InputTablesStartupLevelAndStoredSwitch)
{
    struct Case { int type; bool flagA, flagB; const char* frame; };
    // flagA shows in the fourth byte, 03 with it and 04 without for type 1. Types 5 and 6 are
    // stored like the others, yet send nothing.
    for (const Case& c : { Case { 1, true, true, "02 40 00 03 02 01" }, Case { 4, false, true, "02 40 00 04 02 00" },
                           Case { 1, false, true, "02 40 00 04 02 01" }, Case { 0, false, false, "02 40 00 00 00 00" },
                           Case { 6, true, false, nullptr }, Case { 5, false, true, nullptr } })
    {
        SCOPED_TRACE (c.type);
        WooferRig r;
        r.model.setInputMode (c.type, c.flagA, c.flagB, true, false);
        EXPECT_EQ (r.model.getInputMode(), c.type);
        EXPECT_EQ (r.frames(), c.frame ? Frames { c.frame } : Frames {});
    }

    WooferRig r;
    const std::string startupLevel = "02 10 01 05 " + twowaytest::word24Hex (twowaytest::levelWord (-6));
    EXPECT_TRUE (r.model.setStartupLevel (-6));
    EXPECT_EQ (r.frames(), (Frames { startupLevel, "02 15 33 00" }));
    r.clearLog();
    // The fault sits on address 10, which the level frame uses. Once that frame is refused, the
    // second one, 02 15 33 00, is held back and the call returns false.
    r.net().setFault (kNodeId, 0x10, sim::SimFault::refusal (1));
    EXPECT_FALSE (r.model.setStartupLevel (-6));
    EXPECT_EQ (r.frames(), Frames { startupLevel });

    // Both bytes are nonzero, so the answer has to come from the right bit and not from the byte
    // as a whole.
    for (const auto& [byte3, on] : { std::pair<uint8_t, bool> { 0x04, true }, { 0x01, false } })
    {
        r.device().statusBytes[3] = byte3;
        EXPECT_EQ (r.model.isStoredSwitchOn(), on);
    }
}

// The built-in set of each mode on each variant: what is stored and what goes out.
TEST (WooferExtensionGen2, BassExtensionModeTable)
{
    Frames complementary { "02 15 34 01" };
    append (complementary, setFrames (unitSet()));
    // For a mode without an entry the DUZI870D gets more than its set: the reset comes first, and
    // after the set the input, the crossover and the twelve notches once more. The test compares
    // the whole list, so order counts.
    Frames v870Fallback { "02 15 34 01" };
    append (v870Fallback, setFrames (v870Set()));
    append (v870Fallback, { "02 40 00 01 02 00", "02 3B 00 01" });
    append (v870Fallback, identityFrames (4, 15));

    struct Case
    {
        const char* code;
        int mode;
        Frames frames;
    };
    // N920A sends its own set for mode 1 and for the unlisted 7 and -1, the unit set for 2 to 4.
    // N910A has no set beyond mode 0 and sends nothing, but the mode is stored all the same.
    const std::vector<Case> cases {
        { "N920A", 0, complementary },          { "N920A", 1, setFrames (n920Set1()) },
        { "N920A", 2, setFrames (unitSet()) },  { "N920A", 3, setFrames (unitSet()) },
        { "N920A", 4, setFrames (unitSet()) },  { "N920A", 7, setFrames (n920Set1()) },
        { "N920A", -1, setFrames (n920Set1()) }, { "DUZI870D", 0, complementary },
        { "DUZI870D", 1, setFrames (v870Set()) }, { "DUZI870D", 2, setFrames (v870Set()) },
        { "DUZI870D", 4, setFrames (v870Set()) }, { "DUZI870D", 7, v870Fallback },
        { "DUZI870D", -1, v870Fallback },        { "N910A", 0, complementary },
        { "N910A", 1, {} },                      { "N910A", 3, {} },
        { "N910A", 7, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.code) + " mode " + std::to_string (c.mode));
        WooferRig r (c.code);
        EXPECT_TRUE (r.model.setBassExtensionMode (c.mode, false));
        EXPECT_EQ (r.model.bassExtensionMode, c.mode);
        EXPECT_EQ (r.frames(), c.frames);
    }
}

TEST (WooferExtensionGen2, ASetIsStoredWithFlatNotches)
{
    {
        WooferRig r ("N920A");
        for (auto& band : r.model.biquadBank.bands)
            band.gain = -3.0f;
        r.model.setBassExtensionMode (1, false);
        expectRow (r.model.bwBank.bands[16], n920Set1().bw.at (16));
        expectRow (r.model.fwBank.bands[14], n920Set1().fw.at (14));
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (r.model.biquadBank.bands[(size_t) i].gain, 0.0f) << "notch " << i;
        EXPECT_EQ (r.device().bwBands[16][0], 7.6551002167f);
    }
    {
        WooferRig r ("DUZI870D");
        // A new model already holds 1, so the 80 is needed to show that the fallback overwrites
        // the crossover.
        r.model.setCrossoverFrequency (80, false);
        r.model.setBassExtensionMode (7, false);
        for (int band : { 4, 5, 7 })
            expectRow (r.model.bwBank.bands[(size_t) band], v870Set().bw.at (band));
        for (int band : { 2, 3, 10 })
            expectRow (r.model.fwBank.bands[(size_t) band], v870Set().fw.at (band));
        EXPECT_EQ (r.model.crossoverFrequency, 1);   // the fallback stores what it sends
    }
    {
        // No longer mapped but still addressed: the reset goes out, nothing else, nothing changes.
        WooferRig r ("N920A");
        r.model.bwBank.bands[3].coefficients[0] = 2.0f;
        r.takeOffline();
        EXPECT_TRUE (r.model.setBassExtensionMode (0, true));
        EXPECT_EQ (r.frames(), Frames { "02 15 34 01" });
        EXPECT_EQ (r.model.bassExtensionMode, -1);
        EXPECT_EQ (r.model.bwBank.bands[3].coefficients[0], 2.0f);
    }
}

TEST (WooferExtensionGen2, CoefficientBandFrames)
{
    WooferRig r;
    CoefficientBand band;
    band.index = 19;
    band.coefficients = { 0.5f, -1.0f, 0.25f, 1.5f, -0.75f };
    r.model.uploadCoefficientBand (WooferExtensionGen2::Bank::Fw, 19, band, false);
    band.index = 12;
    r.model.uploadCoefficientBand (WooferExtensionGen2::Bank::Biquad, 12, band, false);
    const auto log = r.net().log();
    ASSERT_EQ (log.size(), 2u);
    // Sub-address 12, band 13 hex, which is 19, then five floats with the low byte first: 0.5 is
    // 3F000000 and goes out as 00 00 00 3F.
    EXPECT_EQ (log[0].plainHex(), "02 10 12 13 00 00 00 3F 00 00 80 BF 00 00 80 3E 00 00 C0 3F 00 00 40 BF");
    EXPECT_EQ (log[0].plain.size() + 3, 27u);   // CRC and end flag follow
    // Biquad band 12 goes out as 10 hex, which is 12 + 4. These frames carry one more byte after
    // the floats than those of the BW and FW banks, hence 28 instead of 27.
    EXPECT_EQ (log[1].plainHex().substr (0, 11), "02 10 0E 10");
    EXPECT_EQ (log[1].plain.size() + 3, 28u);
    EXPECT_EQ (r.model.fwBank.bands[19].coefficients[3], 1.5f);
    EXPECT_EQ (r.device().fwBands[19][3], 1.5f);

    // A band's own index, or the position, beyond the bank: neither stored nor sent.
    r.clearLog();
    // The two numbers are checked apart: index 20 at position 3 fails, and so does index 3 at
    // position 20. The biquad bank is longer, so 22 is its first bad position.
    band.index = 20;
    r.model.uploadCoefficientBand (WooferExtensionGen2::Bank::Bw, 3, band, false);
    band.index = 3;
    r.model.uploadCoefficientBand (WooferExtensionGen2::Bank::Bw, 20, band, false);
    r.model.uploadCoefficientBand (WooferExtensionGen2::Bank::Biquad, 22, band, false);
    r.model.uploadCoefficientBand (WooferExtensionGen2::Bank::Bw, -1, band, false);
    EXPECT_EQ (r.frames(), Frames {});
    EXPECT_EQ (r.model.bwBank.bands[3].coefficients[0], 1.0f);
}

TEST (WooferExtensionGen2, SendAllSettingsStoresNothing)
{
    // With mode -1, where none has been chosen, the forty bank frames are left out; with mode 0
    // they are sent.
    for (int mode : { -1, 0 })
    {
        SCOPED_TRACE (mode);
        WooferRig r;
        auto& m = r.model;
        m.bassExtensionMode = mode;
        m.levelSensitivity = -6.0;
        m.bwBank.bands[5].coefficients = { 0.5f, 0, 0, 0, 0 };
        m.sendAllSettings();

        // The level drops to -120 before the settings go out and comes back in two steps, first 10
        // below the stored -6 and then -6 itself.
        Frames expected { "02 15 34 01", levelFrame (-120), "02 17 01", "02 10 02 00 00 00 00", "02 10 01 09 00 00 00",
                          "02 40 00 01 02 00", "02 3B 00 01" };
        append (expected, identityFrames (0, 3));
        append (expected, identityFrames (4, 21));
        if (mode >= 0)
        {
            // The model's own bands are sent, here 0.5 in band 5, not the built-in set of the
            // mode.
            KnownRows rows;
            rows.bw[5] = { 0.5, 0, 0, 0, 0 };
            append (expected, bankFrames (rows));
        }
        append (expected, { "02 3D 00 01", levelFrame (-16), levelFrame (-6) });
        EXPECT_EQ (r.frames(), expected);
        EXPECT_EQ (m.levelSensitivity, -6.0);
    }
}

TEST (WooferExtensionGen2, BypassAndGenerator)
{
    {
        WooferRig r ("N920A");
        r.model.setLevelSensitivity (-4, false);
        r.clearLog();
        r.model.setBypass (false);
        Frames expected = setFrames (n920Set1());
        append (expected, { "02 10 02 00 00 00 00" });
        append (expected, identityFrames (0, 2));
        append (expected, identityFrames (4, 7));
        EXPECT_EQ (r.frames(), expected);
        EXPECT_EQ (r.model.bassExtensionMode, -1);   // nothing stored
    }
    {
        WooferRig r ("N920A");
        EXPECT_TRUE (r.model.setOperatingMode (true, false, false, false, false, false, false, false, false, -30, 0));
        Frames expected = setFrames (n920Set1());
        // FF FF E2 is the level of -30 as a 24-bit two's complement number. The gain frame is for
        // the generator run alone: optionalGain in the model stays 0.
        append (expected, { kOptionalGain6, "02 05 04 80 00 00 FF FF E2 00 01 90 00 02 DA" });
        EXPECT_EQ (r.frames(), expected);
        EXPECT_EQ (r.model.optionalGain, 0);
    }
}

TEST (WooferExtensionGen2, PrepareWooferMeasurement)
{
    WooferRig r ("N910A");
    auto& m = r.model;
    m.levelSensitivity = -5.0;
    m.biquadBank.bands[2].gain = -4.0f;
    float f = 7000, g = 2;
    m.setHighShelf (0, &f, &g, false);
    r.clearLog();

    EXPECT_TRUE (m.prepareWooferMeasurement (-20.0f, 0, true, true, true, true, false, false));

    Frames bypass { "02 10 02 00 00 00 00", levelFrame (0), "02 10 01 09 00 00 00" };
    append (bypass, identityFrames (0, 2));
    append (bypass, identityFrames (4, 7));
    Frames neutral { levelFrame (-5), "02 10 02 00 00 00 00" };   // in bypass: no group sensitivity
    append (neutral, identityFrames (0, 2));
    append (neutral, identityFrames (4, 7));
    // The model goes through bypass and neutral twice, with the crossover switched off just before
    // the second neutral. Gain and generator follow after the pause.
    Frames expected = bypass;
    append (expected, neutral);
    append (expected, bypass);
    expected.push_back ("02 3B 00 00");
    append (expected, neutral);
    const size_t beforePause = expected.size();
    append (expected, { kOptionalGain6, "FF 1F 0C CC CC", kMeasurementWoofer, identityFrame (2) });
    EXPECT_EQ (r.frames(), expected);
    ASSERT_FALSE (r.pauses.empty());
    // A pause is logged with the number of frames sent before it, so this one falls after the last
    // neutral frame and before the gain.
    EXPECT_EQ (r.pauses[0], (std::pair<size_t, int> { beforePause, 200 }));

    // The flattened bands are stored so; the high shelf keeps its frequency.
    EXPECT_EQ (m.biquadBank.bands[2].gain, 0.0f);
    EXPECT_EQ (m.highShelves[0].gain, 0.0f);
    EXPECT_EQ (m.highShelves[0].frequency, 7000.0f);
    EXPECT_EQ (m.levelSensitivity, -5.0);
}

TEST (WooferExtensionGen2, PrepareMeasurementAndBackup)
{
    WooferRig r;
    r.model.setCrossoverFrequency (85, false);
    r.clearLog();
    EXPECT_TRUE (r.model.prepareMeasurement (-20.0f, 0, false, true, true));
    // The crossover is switched off on the device alone; the model keeps 85, so the setting is not
    // lost.
    EXPECT_EQ (r.frames(), (Frames { "02 3B 00 00", "FF 1F 0C CC CC", "02 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" }));
    EXPECT_EQ (r.model.crossoverFrequency, 85);

    auto& m = r.model;
    m.bwBank.bands[2].coefficients[0] = 0.5f;
    m.bwBank.delayA = 3.0f;
    m.bassExtensionMode = 1;
    m.optionalGain = 4;
    m.backupSettings();
    m.bwBank.bands[2].coefficients[0] = 1.0f;
    m.bwBank.delayA = 0.0f;
    m.bassExtensionMode = 2;
    m.optionalGain = 0;
    m.restoreSettings();
    EXPECT_EQ (m.bwBank.bands[2].coefficients[0], 0.5f);
    EXPECT_EQ (m.bwBank.delayA, 3.0f);
    EXPECT_EQ (m.bassExtensionMode, 1);
    EXPECT_EQ (m.optionalGain, 4);
}

// The group copy, through the factory's class table.
TEST (WooferExtensionGen2, CopyWithoutCalibration)
{
    OpenWooferExtensionGen2 source;
    source.setModelCode ("N920A");
    source.setPhaseCalibratedWith ("777");
    source.bassExtensionMode = 2;
    source.crossoverFrequency = 0;
    source.bassExtensionXO = 120;
    source.rateFlatness = 80.0f;
    source.optionalGain = 3;
    source.groupDelayCompensation = 1;
    source.bwBank.bands[4].coefficients[0] = 0.5f;
    source.biquadBank.bands[14].coefficients[1] = 0.25f;

    // Without calibration the filters, mode, crossovers and rating go back to a new model's
    // values. optionalGain is dropped and groupDelayCompensation kept either way.
    for (bool withCalibration : { false, true })
    {
        SCOPED_TRACE (withCalibration);
        auto copied = ModelFactory::copy (source, withCalibration);
        ASSERT_EQ (copied->getClassName(), "WooferExtensionGen2");
        // The factory's object hides its fields, so it is copied into the opened class; true keeps
        // that second copy from dropping calibration values itself.
        OpenWooferExtensionGen2 open (dynamic_cast<WooferExtensionGen2&> (*copied), true);
        EXPECT_EQ (open.bassExtensionMode, withCalibration ? 2 : -1);
        EXPECT_EQ (open.crossoverFrequency, withCalibration ? 0 : 1);
        EXPECT_EQ (open.bassExtensionXO, withCalibration ? 120 : 1);
        EXPECT_EQ (open.rateFlatness, withCalibration ? 80.0f : 0.0f);
        EXPECT_EQ (open.optionalGain, 0);
        EXPECT_EQ (open.groupDelayCompensation, 1);
        EXPECT_EQ (open.getPhaseCalibratedWith(), "777");
        EXPECT_EQ (open.bwBank.bands[4].coefficients[0], withCalibration ? 0.5f : 1.0f);
        EXPECT_EQ (open.biquadBank.bands[14].coefficients[1], withCalibration ? 0.25f : 0.0f);
        EXPECT_TRUE (copied->getUserEqBands().empty());
    }
}

TEST (WooferExtensionGen2, FactoryAndSimulatorKnowTheCodes)
{
    for (const char* code : { "N920A", "N910A", "DUZI870D" })
    {
        EXPECT_EQ (ModelFactory::createForModelCode (code, nullptr, 42)->getClassName(), "WooferExtensionGen2") << code;
        EXPECT_TRUE (sim::isWooferExtensionGen2ModelCode (code)) << code;
    }
    // The class name is looked up without regard to case.
    EXPECT_EQ (ModelFactory::createForClassName ("wooferextensiongen2", nullptr)->getClassName(),
               "WooferExtensionGen2");
}
} // namespace
} // namespace TAV_FILE_ID
