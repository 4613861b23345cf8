/*
 * Checks how a two-way model is written to a text setup record and read back, and what becomes of
 * imported filter text and out-of-range numbers. Records pass through memory streams: recordOf
 * writes one, readBlock and readText feed one to a model. Tests look straight at the fields of an
 * OpenTwowayGen2 or use a TwowayRig, whose simulated network logs the frames the model sends. A
 * band rate of 0 links the two: the record stores it, and the getters then ask the device for the
 * rate. The readback tests therefore set faults or go offline before the first getter call.
 */
#include "TwowayGen2TestRig.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace TAV_FILE_ID
{
namespace
{
using namespace twowaytest;

namespace
{
// Builds the path only and does not look whether the file is there, so a caller has to assert that
// loading or opening it worked.
juce::File fixture (const char* name)
{
    return juce::File (TAV_FIXTURES_DIR).getChildFile (name);
}

// Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which gtest
// allows only in void functions. On failure the caller still gets whatever was written up to then.
juce::MemoryBlock recordOf (TwowayGen2& model)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (model.writeSetupRecord (out));
    return out.getMemoryBlock();
}

// The group reader consumes the "Class:" line; the model reads from the next line on.
bool readBlock (TwowayGen2& model, const juce::MemoryBlock& block)
{
    // With false the stream reads the block in place instead of copying it, so the block has to
    // outlive the stream. Here both last until the function returns.
    juce::MemoryInputStream in (block, false);
    juce::String key, value;
    // Called only to move the stream past the first line; the key and value it yields are dropped.
    model.parseRecordLine (in, key, value);
    return model.readSetupRecord (in);
}

// For text that already starts after the class line: nothing is skipped here, so a leading
// "Class:" line in the text would reach the model.
bool readText (TwowayGen2& model, const juce::String& text)
{
    // With true the stream keeps its own copy of the bytes. The length is counted in UTF-8 bytes
    // without the terminating zero, so no stray character follows the last line.
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
    return model.readSetupRecord (in);
}
} // namespace

TEST (TwowayGen2Record, NewModelBlock)
{
    TwowayGen2 model;
    juce::MemoryBlock expected;
    ASSERT_TRUE (fixture ("twoway_new_block.txt").loadFileAsData (expected));
    // Compares the whole text, so key order, number format and the CR LF line ends all count. A
    // fixture saved with other line ends would fail here.
    EXPECT_EQ (recordOf (model).toString(), expected.toString());
}

TEST (TwowayGen2Record, RoundTripIsByteIdentical)
{
    // The fields are assigned directly where possible, so no setter clamps a value or changes a
    // band's rate before the record is written.
    OpenTwowayGen2 source;
    source.setUniqueId (1091585);
    source.setGroupOn (false);
    source.levelSensitivity = -3.25;
    source.calibrationLevel = 82.5;
    source.optionalGain = -2;
    source.timeOfFlight = 0.0001;
    source.videoDelay = 12;
    source.groupSensitivity = -1.5f;
    source.calibrationStatusFlag = 3;
    source.setInputMode (1, false, true, false, false);
    source.setAesEbuChannels (2, 0, 0, 0, false, false);
    source.crossoverFrequency = 1;
    // Some values carry more digits than the record keeps: 12345.6789 is written as 12345.7. This
    // shows that the rounding happens once and does not go on with each save.
    setEach (source.lowShelves, &BiquadBand::frequency, { 12345.6789f, 33.3f });
    setEach (source.lowShelves, &BiquadBand::gain, { -0.125f, 1e-5f });
    setEach (source.lowShelves, &BiquadBand::rate, { 0, 44100 });
    setEach (source.highShelves, &BiquadBand::frequency, { 7000, 1.23456789e6f });
    setEach (source.highShelves, &BiquadBand::gain, { 2.5f, -7 });
    setEach (source.highShelves, &BiquadBand::rate, { 96000, 0 });
    // Every notch gets its own frequency, gain and Q, so a band read into the wrong slot shows up.
    // Notch index 2 alone has rate 0, in the middle of bands at 48000.
    for (int i = 0; i < 16; ++i)
    {
        source.notches[(size_t) i].frequency = 20.0f + 111.1f * (float) i;
        source.notches[(size_t) i].gain = -0.3f * (float) i;
        source.notches[(size_t) i].q = 0.1f + 1.7f * (float) i;
        source.notches[(size_t) i].rate = i == 2 ? 0 : 48000;
    }

    const auto first = recordOf (source);
    OpenTwowayGen2 read;
    ASSERT_TRUE (readBlock (read, first));
    // The texts match although the values were rounded on the first write: the second write starts
    // from numbers that already fit the six digits.
    EXPECT_EQ (recordOf (read).toString(), first.toString());

    // Equal texts would not reveal a field that the writer leaves out, since it would be absent
    // from both. The values are therefore checked one by one as well.
    EXPECT_EQ (read.getUniqueId(), 1091585);
    EXPECT_FALSE (read.getGroupOn());
    EXPECT_EQ (read.optionalGain, -2);
    EXPECT_EQ (read.getVideoDelay(), 12);
    EXPECT_EQ (read.getInputMode(), 1);
    EXPECT_EQ (read.getAesEbuChannel (1), 2);
    EXPECT_EQ (read.crossoverFrequency, 1);
    EXPECT_EQ (read.calibrationStatusFlag, 3);
    // Narrowed to float and compared within four units in the last place, the tolerance of
    // EXPECT_FLOAT_EQ, as 0.0001 has no exact binary form.
    EXPECT_FLOAT_EQ ((float) read.levelSensitivity, -3.25f);
    EXPECT_FLOAT_EQ ((float) read.timeOfFlight, 0.0001f);
    EXPECT_EQ (read.groupSensitivity, -1.5f);
    // A rate of 0 has to survive the round trip as 0, because it is what makes the getters ask the
    // device for the rate later on.
    EXPECT_EQ (each (read.lowShelves, &BiquadBand::rate), each (source.lowShelves, &BiquadBand::rate));
    EXPECT_EQ (each (read.highShelves, &BiquadBand::rate), each (source.highShelves, &BiquadBand::rate));
    EXPECT_EQ (each (read.notches, &BiquadBand::rate), each (source.notches, &BiquadBand::rate));
    EXPECT_EQ (read.lowShelves[0].frequency, 12345.7f);   // six significant digits
    EXPECT_EQ (read.highShelves[1].frequency, 1.23457e6f);
    EXPECT_EQ (read.notches[5].gain, -1.5f);
}

TEST (TwowayGen2Record, PositionalBlocksAndKeyRules)
{
    OpenTwowayGen2 model;
    juce::MemoryBlock block;
    ASSERT_TRUE (fixture ("twoway_positional_block.txt").loadFileAsData (block));
    // Read from the very first line, without readBlock, which would drop that line.
    juce::MemoryInputStream in (block, false);
    ASSERT_TRUE (model.readSetupRecord (in));

    EXPECT_EQ (model.getUniqueId(), 1091585);
    EXPECT_TRUE (model.getGroupOn());            // "00" is not "0"
    EXPECT_EQ (model.levelSensitivity, -3.5);
    EXPECT_EQ (model.groupSensitivity, -1.0f);   // "." only: the comma ends the number
    EXPECT_EQ (model.videoDelay, 12.0);
    EXPECT_EQ (model.optionalGain, 3);
    EXPECT_EQ (model.crossoverFrequency, 1);

    // The notch block's lines carry other keys: taken in order all the same.
    EXPECT_EQ (model.notches[2].frequency, 250.5f);
    EXPECT_EQ (model.notches[2].gain, -4.25f);
    EXPECT_EQ (model.notches[2].q, 6.0f);
    EXPECT_EQ (model.notches[2].rate, 0);
    EXPECT_EQ (model.highShelves[1].frequency, 9500.0f);
    EXPECT_EQ (model.highShelves[1].gain, -2.0f);
    EXPECT_EQ (model.highShelves[1].rate, 0);   // an empty "SR:" value

    // "Notch:17" and "LP_Shelve:0" are read past: nothing of theirs lands anywhere.
    const TwowayGen2 fresh;
    // A new model copied with everything into the open type, so that its default band values can
    // be read as fields and need not be repeated here.
    OpenTwowayGen2 defaults (fresh, true);
    // Record numbers start at 1 and indexes at 0, so the block for notch 3 fills index 2. The
    // other fifteen notches must still hold their defaults.
    for (int i = 0; i < 16; ++i)
        if (i != 2)
        {
            EXPECT_EQ (model.notches[(size_t) i].frequency, defaults.notches[(size_t) i].frequency);
            EXPECT_EQ (model.notches[(size_t) i].rate, 48000);
        }
    EXPECT_EQ (each (model.lowShelves, &BiquadBand::frequency), each (defaults.lowShelves, &BiquadBand::frequency));
    EXPECT_EQ (each (model.lowShelves, &BiquadBand::gain), each (defaults.lowShelves, &BiquadBand::gain));
}

// The text breaks off inside the notch block, without a line end after the gain. That last line
// still counts, the missing Q and rate keep their defaults of 1 and 48000, and the false result
// does not undo what was read.
TEST (TwowayGen2Record, MissingDataEndReturnsFalseAndKeepsWhatItRead)
{
    OpenTwowayGen2 model;
    EXPECT_FALSE (readText (model, "Level_Sensitivity:-6\r\nNotch:16\r\nFrequency:4000\r\nGain:-2"));
    EXPECT_EQ (model.levelSensitivity, -6.0);
    EXPECT_EQ (model.notches[15].frequency, 4000.0f);
    EXPECT_EQ (model.notches[15].gain, -2.0f);
    EXPECT_EQ (model.notches[15].q, 1.0f);
    EXPECT_EQ (model.notches[15].rate, 48000);
}

// A band whose rate a setup record set to 0 is read back from the device.
TEST (TwowayGen2Readback, NotchIsAskedOnce)
{
    // Runs once with an answering device and once with a refusing one; the notch getter must
    // behave the same in both.
    for (bool refused : { false, true })
    {
        SCOPED_TRACE (refused);
        TwowayRig r;
        ASSERT_TRUE (readText (r.model, "Notch:3\r\nFrequency:700\r\nGain:-3\r\nQ_Value:2\r\nSR:0\r\nData_End:\r\n"));
        // The fault has to be in place before the first getter call, since that call is the one
        // that sends the question.
        if (refused)
            r.net().setFault (kNodeId, 0x10, sim::SimFault::refusal());
        float f = 0, g = 0, q = 0;
        r.model.getNotch (2, &f, &g, &q);
        EXPECT_EQ (f, 700.0f);
        EXPECT_EQ (g, -3.0f);
        EXPECT_EQ (q, 2.0f);
        r.model.getNotch (2, &f, &g, &q);
        // Two getter calls, one frame. The last byte is the band: notches follow the four shelves,
        // so index 2 is band 4 + 2 = 6. The third byte, 8E, is the 0E of the filter-setting frame
        // with its top bit set.
        EXPECT_EQ (r.frames(), Frames { "02 10 8E 06" });
        // After a refusal too the rate becomes 48000 instead of staying 0, and this is why the
        // second call has nothing left to ask.
        EXPECT_EQ (r.model.notches[2].rate, 48000);
    }
}

// Unlike a notch, a shelf keeps its rate of 0 when the device refuses, so the next getter call
// asks again. Asking stops once a reply has brought a rate.
TEST (TwowayGen2Readback, ShelfIsAskedUntilAnAcknowledgedReply)
{
    struct Case { bool high; int index; const char* frame; };
    for (const Case& c : { Case { true, 1, "02 10 8E 03" }, Case { true, 0, "02 10 8E 02" },
                           Case { false, 0, "02 10 8E 00" }, Case { false, 1, "02 10 8E 01" } })
    {
        SCOPED_TRACE (c.frame);
        TwowayRig r;
        const juce::String key = c.high ? "HP_Shelve:" : "LP_Shelve:";
        // The record counts shelves from 1, hence index + 1. "SR:0" marks the rate as still to be
        // asked for.
        ASSERT_TRUE (readText (r.model, key + juce::String (c.index + 1) + "\r\nFrequency:5000\r\nGain:-1\r\nSR:0\r\nData_End:\r\n"));
        // The stored frequency and gain must come back whether the question is refused, answered
        // or not sent at all.
        const auto get = [&] {
            float f = 0, g = 0;
            c.high ? r.model.getHighShelf (c.index, &f, &g) : r.model.getLowShelf (c.index, &f, &g);
            EXPECT_EQ (f, 5000.0f);
            EXPECT_EQ (g, -1.0f);
        };
        const auto rate = [&] {
            return c.high ? r.model.highShelves[(size_t) c.index].rate : r.model.lowShelves[(size_t) c.index].rate;
        };

        // The refusal covers one request only: the second getter call succeeds without the fault
        // being lifted.
        r.net().setFault (kNodeId, 0x10, sim::SimFault::refusal (1));
        get();
        EXPECT_EQ (rate(), 0);
        // Low shelves are bands 0 and 1, high shelves 2 and 3, so high shelf index 1 gives 2 + 1 =
        // 3, the last byte of its frame.
        const int band = (c.high ? 2 : 0) + c.index;
        // A rate other than the usual 48000, so the value found in the model can only have come
        // from the device.
        r.device().bandRates[(size_t) band] = 44100;
        get();
        EXPECT_EQ (rate(), 44100);
        get();
        // Three getter calls but two frames: the first was refused, the second answered, and the
        // third found a rate that is no longer 0.
        EXPECT_EQ (r.frames(), (Frames { c.frame, c.frame }));

        // The rate read back is what the filter list draws with.
        EXPECT_EQ (r.model.getFilterList()[(size_t) band].sampleRate, 44100.0);
    }
}

TEST (TwowayGen2Readback, OfflineAsksNothing)
{
    TwowayRig r;
    // The short keys F, G and Q do as well as the long ones, because lines inside a band block are
    // taken by position.
    ASSERT_TRUE (readText (r.model, "Notch:1\r\nF:1\r\nG:0\r\nQ:1\r\nSR:0\r\nHP_Shelve:1\r\nF:1\r\nG:0\r\nSR:0\r\nData_End:\r\n"));
    r.takeOffline();
    float f, g, q;
    r.model.getNotch (0, &f, &g, &q);
    r.model.getHighShelf (0, &f, &g);
    EXPECT_EQ (r.frames(), Frames {});
    // The notch rate stays 0 here, whereas a refusal from a connected device turns it into 48000.
    // Being offline does not use up the notch's one question.
    EXPECT_EQ (r.model.notches[0].rate, 0);
    EXPECT_EQ (r.model.highShelves[0].rate, 0);
}

// The list runs in device band order: two low shelves, two high shelves, then sixteen notches, 20
// in all. Notch index 4 is therefore entry 4 + 4 = 8.
TEST (TwowayGen2, FilterList)
{
    OpenTwowayGen2 model;
    setEach (model.lowShelves, &BiquadBand::frequency, { 80, 120 });
    setEach (model.lowShelves, &BiquadBand::gain, { 3, -2 });
    setEach (model.highShelves, &BiquadBand::frequency, { 7000, 9000 });
    setEach (model.highShelves, &BiquadBand::gain, { 1, -1 });
    model.highShelves[1].rate = 44100;
    model.notches[4].frequency = 440;
    model.notches[4].gain = -5;
    model.notches[4].q = 7;

    const auto list = model.getFilterList();
    ASSERT_EQ (list.size(), 20u);
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& band = list[i];
        EXPECT_EQ (band.id, (int) i);
        EXPECT_EQ (band.type, i < 2 ? "LOWSHELF" : (i < 4 ? "HISHELF" : "NOTCH"));
        if (i < 4)
        {
            EXPECT_EQ (band.q, 0.5);
        }
        // Recalculated on a copy, so the entry itself stays as delivered. Equal results prove that
        // the list already comes with coefficients that fit its frequency, gain, Q and rate.
        FilterBand computed = band;
        computed.calculateCoefficients();
        EXPECT_EQ (band.b0, computed.b0);
        EXPECT_EQ (band.a1, computed.a1);
    }
    EXPECT_EQ (list[1].frequency, 120.0);
    EXPECT_EQ (list[1].gain, -2.0);
    EXPECT_EQ (list[3].sampleRate, 44100.0);
    EXPECT_EQ (list[8].frequency, 440.0);
    EXPECT_EQ (list[8].gain, -5.0);
    EXPECT_EQ (list[8].q, 7.0);
    EXPECT_EQ (list[8].sampleRate, 48000.0);
    EXPECT_NE (list[8].b0, 1.0);   // a computed peaking band, not the flat one
}

TEST (TwowayGen2, ImportFilterText)
{
    TwowayRig r;
    auto& m = r.model;
    // Values that differ from a new model's, so that a notch left alone by the import can be told
    // from one reset to its defaults.
    for (size_t i = 0; i < 16; ++i)
    {
        m.notches[i].frequency = 5000.0f + (float) i;
        m.notches[i].gain = -1.0f;
        m.notches[i].q = 3.0f;
    }
    juce::FileInputStream in (fixture ("twoway_filter_text.txt"));
    ASSERT_TRUE (in.openedOk());
    // A false result does not mean that nothing was taken: the values checked below were all
    // imported by this call.
    EXPECT_FALSE (m.importFilterText (in));

    EXPECT_EQ (m.calibrationStatusFlag, 1);
    // The tolerance leaves room for a value that went through a float: 4.2 as a float is off by
    // about 2e-7.
    EXPECT_NEAR (m.timeOfFlight, 4.2, 1e-6);
    EXPECT_EQ (m.levelSensitivity, -2.5);   // not negated; the shelf offset is ignored
    // Text shelves 1 and 2 are the high shelves, 3 and 4 the low ones.
    EXPECT_EQ (each (m.highShelves, &BiquadBand::frequency), (std::array<float, 2> { 7000, 11000 }));
    EXPECT_EQ (each (m.highShelves, &BiquadBand::gain), (std::array<float, 2> { -1, -2.25f }));
    EXPECT_EQ (each (m.lowShelves, &BiquadBand::frequency), (std::array<float, 2> { 90, 150 }));
    EXPECT_EQ (each (m.lowShelves, &BiquadBand::gain), (std::array<float, 2> { 2, -1.5f }));

    EXPECT_EQ (m.notches[0].frequency, 63.0f);
    EXPECT_EQ (m.notches[0].gain, -4.0f);
    EXPECT_EQ (m.notches[0].q, 5.0f);
    EXPECT_EQ (m.notches[1].frequency, 125.5f);
    EXPECT_EQ (m.notches[1].gain, 3.5f);
    EXPECT_EQ (m.notches[1].q, 2.0f);
    EXPECT_EQ (m.notches[5].frequency, 2500.0f);
    EXPECT_EQ (m.notches[5].gain, -6.0f);
    EXPECT_EQ (m.notches[5].q, 8.0f);
    for (size_t i : { 2u, 3u, 4u })
        EXPECT_EQ (m.notches[i].gain, -1.0f);
    // Notches 7 to 16 are switched off; their "[Notch_7_...]" keys change nothing.
    for (size_t i = 6; i < 16; ++i)
    {
        // Switching a notch off sets its gain to 0 and leaves frequency and Q as they were before
        // the import.
        EXPECT_EQ (m.notches[i].gain, 0.0f);
        EXPECT_EQ (m.notches[i].frequency, 5000.0f + (float) i);
        EXPECT_EQ (m.notches[i].q, 3.0f);
    }
    // The import only changes the model. Nothing goes out even though the rig is connected.
    EXPECT_EQ (r.frames(), Frames {});
}

// A file may hold any integer: values beyond 32 bits are held at the int32 limits, band numbers
// outside the bands are read past, and nothing computed from them wraps around or overflows
// (the sanitizer build ends the test on a signed overflow).
TEST (TwowayGen2Record, ExtremeIntegersAreHeldAndUsedWithoutOverflow)
{
    // "Notch:-2147483648" is the hardest block number: taking 1 from it to get an index would
    // overflow an int. The out-of-range blocks carry plausible values, so any that landed in a
    // band would be seen.
    const juce::String text = "Serial:99999999999\r\nOptional_Gain:99999999999\r\nVideo_Delay:-99999999999\r\n"
                              "Time-of-flight_Compensation:1e12\r\nCalibrationGroupID:-2147483649\r\n"
                              "CalibrationStatusFlag:2147483648\r\nInput:-2147483648\r\n"
                              "Input1_AES_EBUChannel:99999999999\r\nCrossoverFrequency(Hz):-2147483648\r\n"
                              "Notch:-2147483648\r\nFrequency:1\r\nGain:1\r\nQ_Value:1\r\nSR:1\r\n"
                              "LP_Shelve:99999999999\r\nFrequency:2\r\nGain:2\r\nSR:2\r\n"
                              "HP_Shelve:2147483648\r\nFrequency:3\r\nGain:3\r\nSR:3\r\n"
                              "Notch:16\r\nFrequency:400\r\nGain:-2\r\nQ_Value:3\r\nSR:-99999999999\r\n"
                              "Data_End:\r\n";
    OpenTwowayGen2 model;
    ASSERT_TRUE (readText (model, text));
    EXPECT_EQ (model.getUniqueId(), 2147483647);
    EXPECT_EQ (model.optionalGain, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so a minus sign in front of
    // it would not give an int constant.
    EXPECT_EQ (model.getVideoDelay(), -2147483647 - 1);
    EXPECT_EQ (model.getCalibrationGroupId(), -2147483647 - 1);
    EXPECT_EQ (model.calibrationStatusFlag, 2147483647);
    EXPECT_EQ (model.getInputMode(), -2147483647 - 1);
    EXPECT_EQ (model.getAesEbuChannel (1), 2147483647);
    EXPECT_EQ (model.crossoverFrequency, -2147483647 - 1);
    // 200 ms minus 1e12 ms does not fit an int: the headroom is held at the limit.
    EXPECT_EQ (model.getDelayHeadroom(), -2147483647 - 1);

    // Only notch 16 takes values; the out-of-range blocks were read past whole.
    const TwowayGen2 fresh;
    const OpenTwowayGen2 defaults (fresh, true);
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ (model.notches[i].frequency, defaults.notches[i].frequency);
    EXPECT_EQ (each (model.lowShelves, &BiquadBand::frequency), each (defaults.lowShelves, &BiquadBand::frequency));
    EXPECT_EQ (each (model.highShelves, &BiquadBand::frequency), each (defaults.highShelves, &BiquadBand::frequency));
    EXPECT_EQ (model.notches[15].frequency, 400.0f);
    EXPECT_EQ (model.notches[15].rate, -2147483647 - 1);
    EXPECT_EQ (model.getFilterList()[19].sampleRate, -2147483648.0);

    // Resent (offline, so the setters only store): the optional gain stays at the limit
    // instead of wrapping to the other end, and is saved so.
    model.sendAllSettings();
    EXPECT_EQ (model.optionalGain, 2147483647);
    const std::string saved = recordOf (model).toString().toStdString();
    // The line ends on both sides make the match cover the whole line, so a longer number or key
    // cannot pass.
    EXPECT_NE (saved.find ("\r\nOptional_Gain:2147483647\r\n"), std::string::npos);
    EXPECT_NE (saved.find ("\r\nInput1_AES_EBUChannel:2147483647\r\nCrossoverFrequency(Hz):-2147483648\r\n"),
               std::string::npos);
}

TEST (TwowayGen2Record, ExtremeCrossoverIsSentAsItsLowByte)
{
    // The record value is first held at the int32 limits and then cut to its low byte: 99999999999
    // becomes 7FFFFFFF and sends FF, while both negative values become 80000000 and send 00.
    const std::pair<const char*, const char*> cases[] {
        { "CrossoverFrequency(Hz):99999999999\r\nData_End:\r\n", "02 3B 00 FF" },
        { "CrossoverFrequency(Hz):-2147483648\r\nData_End:\r\n", "02 3B 00 00" },
        { "CrossoverFrequency(Hz):-99999999999\r\nData_End:\r\n", "02 3B 00 00" },
    };
    for (const auto& [record, frame] : cases)
    {
        SCOPED_TRACE (record);
        TwowayRig r;
        ASSERT_TRUE (readText (r.model, record));
        int value = 0;
        // The value read from the record is passed straight from the getter to the setter, with no
        // range check between them.
        EXPECT_TRUE (r.model.setCrossoverFrequency (r.model.getCrossoverFrequency (&value), false));
        EXPECT_EQ (r.frames(), Frames { frame });
    }
}
} // namespace
} // namespace TAV_FILE_ID
