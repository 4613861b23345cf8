/*
 * Checks the text records in which device models are stored: blocks of "Key:value" lines that end
 * at "Data_End:". The reading tests take a block from a string or a fixture file, let a model read
 * it from a stream and then compare the fields, often together with the number of bytes left.
 * Those bytes matter because records follow each other in one stream, so a reader that takes one
 * line too many damages the next record. ProbeModel covers the common keys, BandProbe adds keys of
 * its own through the block helper, and TwowayGen2 shows the same rules on a device with notches.
 */
#include "ProbeModel.h"
#include "devices/DeviceRecord.h"
#include "devices/TwowayGen2.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The separator under the "Class:" line. It holds no colon, so the reader sees it as a line
// without a key.
const std::string kHyphens (46, '-');

// Returns the fixture's contents as one string. The existence check is not fatal: if the file is
// missing, the caller goes on with an empty text and fails at its own assertions.
std::string fixtureText (const char* name)
{
    const auto file = fixtureFile (name);
    EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}

// An input stream that cannot tell its length.
class LengthlessStream : public juce::InputStream
{
public:
    // The stream keeps its own copy of the bytes (the true argument), because the by-value text is
    // gone once the constructor returns.
    explicit LengthlessStream (std::string text) : inner (text.data(), text.size(), true) {}
    // In JUCE, -1 is the answer of a stream whose length is unknown.
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return inner.isExhausted(); }
    int read (void* dest, int bytes) override { return inner.read (dest, bytes); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition (juce::int64 pos) override { return inner.setPosition (pos); }

private:
    juce::MemoryInputStream inner;
};
} // namespace

TEST (DeviceRecordBlock, BaseBlockLayout)
{
    ProbeModel model ("TwowayGen2");
    model.uniqueId = 52733;
    model.levelSensitivity = -3.25;
    model.timeOfFlight = 0.0001;
    model.videoDelay = 12;
    model.groupSensitivity = -1.5f;
    model.wooferSystemSerial = "12:34";
    model.calibrationGroupId = 2;
    model.subwooferGroupId = 1;
    model.groupOn = false;

    // The order of the lines is part of the format, so the whole text is compared and not single
    // keys. Calibration_Level, GroupDelayCompensation, CalibrationStatusFlag and Input are not set
    // above; their lines pin the model's default values -999, 2, -1 and 4.
    const std::string expected = "Class:TwowayGen2\r\n" + kHyphens + "\r\n"
                                 "Serial:52733\r\n"
                                 "Level_Sensitivity:-3.25\r\n"
                                 "Calibration_Level:-999\r\n"
                                 "Time-of-flight_Compensation:0.0001\r\n"
                                 "Video_Delay:12\r\n"
                                 "Group_Sensitivity:-1.5\r\n"
                                 "GroupDelayCompensation:2\r\n"
                                 "WooferSystemWithSerial:12:34\r\n"
                                 "CalibrationGroupID:2\r\n"
                                 "SubwooferGroupID:1\r\n"
                                 "CalibrationStatusFlag:-1\r\n"
                                 "Input:4\r\n"
                                 "Group_ON:0\r\n"
                                 "Data_End:\r\n"
                                 " \r\n";
    EXPECT_EQ (model.recordText(), expected);
}

TEST (DeviceRecordBlock, RoundTripKeepsValuesAndBytes)
{
    // The values are chosen to differ from the defaults and to strain the number format. 16777215
    // needs its eight digits kept, while -3.14159265 is shortened to -3.14159 on writing.
    ProbeModel model;
    model.uniqueId = 16777215;
    model.levelSensitivity = -3.14159265;
    model.calibrationLevel = 83.123456;
    model.timeOfFlight = 1234567.0;
    model.videoDelay = 40;
    model.groupSensitivity = -0.1f;
    model.groupDelayCompensation = 1;
    model.wooferSystemSerial = "9876:5";
    model.calibrationGroupId = -3;
    model.subwooferGroupId = 7;
    model.calibrationStatusFlag = 3;
    model.inputMode = 1;
    model.groupOn = false;
    const std::string first = model.recordText();

    ProbeModel readBack;
    auto in = textStream (first);
    ASSERT_TRUE (readBack.readSetupRecord (in));
    // The reader stops right behind "Data_End:" and leaves the closing one-space line in the
    // stream.
    EXPECT_EQ (in.getNumBytesRemaining(), 3);   // " \r\n"

    using devicerecord::formatDecimal;
    EXPECT_EQ (readBack.uniqueId, model.uniqueId);
    // Decimals are stored with six significant digits, so the doubles themselves may differ after
    // a round trip. 1234567.0 is written as 1.23457e+06 and comes back as 1234570; both format to
    // the same text.
    EXPECT_EQ (formatDecimal (readBack.levelSensitivity), formatDecimal (model.levelSensitivity));
    EXPECT_EQ (formatDecimal (readBack.calibrationLevel), formatDecimal (model.calibrationLevel));
    EXPECT_EQ (formatDecimal (readBack.timeOfFlight), formatDecimal (model.timeOfFlight));
    EXPECT_EQ (readBack.videoDelay, 40.0);
    EXPECT_EQ (readBack.groupSensitivity, -0.1f);
    EXPECT_EQ (readBack.groupDelayCompensation, 1);
    EXPECT_EQ (readBack.wooferSystemSerial, "9876:5");
    EXPECT_EQ (readBack.calibrationGroupId, -3);
    EXPECT_EQ (readBack.subwooferGroupId, 7);
    EXPECT_EQ (readBack.calibrationStatusFlag, 3);
    EXPECT_EQ (readBack.inputMode, 1);
    EXPECT_FALSE (readBack.groupOn);

    // Writing what was read must give the same bytes again, so the rounding happens once and does
    // not build up over repeated saves.
    EXPECT_EQ (readBack.recordText(), first);
}

TEST (DeviceRecordBlock, ReadsEachKeyByItsOwnRule)
{
    // The reader starts after the "Class:" line, which the group reader reads itself.
    const std::string text = fixtureText ("devices/device_block_mixed.txt");
    auto in = textStream (text);
    juce::String key, value;
    ProbeModel model;
    // Takes the "Class:" line off the stream first, as a caller has to do before it hands the rest
    // to readSetupRecord.
    ASSERT_TRUE (model.parseRecordLine (in, key, value));
    EXPECT_EQ (key, "Class");
    EXPECT_EQ (value, "MysteryBox");

    ASSERT_TRUE (model.readSetupRecord (in));
    EXPECT_EQ (in.getNumBytesRemaining(), 3);   // the one-space line is left to the group reader, which skips it
    EXPECT_EQ (model.uniqueId, 52733);
    EXPECT_EQ (model.levelSensitivity, -3.5);
    EXPECT_EQ (model.calibrationLevel, -12.25);
    // This key passes through single precision, so the field holds the double that 4.2f widens to.
    // A comparison with the double 4.2 would fail.
    EXPECT_EQ (model.timeOfFlight, (double) 4.2f);
    EXPECT_EQ (model.videoDelay, 12.0);
    EXPECT_EQ (model.groupSensitivity, -3.0f);
    EXPECT_EQ (model.groupDelayCompensation, 1);
    EXPECT_EQ (model.wooferSystemSerial, "12:34");
    EXPECT_EQ (model.calibrationGroupId, 7);
    EXPECT_EQ (model.subwooferGroupId, -2);
    EXPECT_EQ (model.calibrationStatusFlag, 3);
    EXPECT_EQ (model.inputMode, 1);
    EXPECT_TRUE (model.groupOn);   // "false" is not "0"
}

TEST (DeviceRecordBlock, StopsAtDataEnd)
{
    const std::string text = "Serial:1\r\nData_End:\r\nSerial:2\r\n";
    auto in = textStream (text);
    ProbeModel model;
    ASSERT_TRUE (model.readSetupRecord (in));
    EXPECT_EQ (model.uniqueId, 1);
    // Ten bytes are exactly the unread "Serial:2\r\n", eight characters and the line end.
    EXPECT_EQ (in.getNumBytesRemaining(), 10);
}

TEST (DeviceRecordBlock, TruncatedBlockKeepsWhatItRead)
{
    const std::string text = fixtureText ("devices/device_block_truncated.txt");
    auto in = textStream (text);
    ProbeModel model;
    // Set to something other than the default 4, so the check below can tell a kept value from a
    // reset one.
    model.inputMode = 3;
    // Without "Data_End:" the result is false, but the fields read up to that point stay changed.
    // A caller that must not see a partial record has to drop the model.
    EXPECT_FALSE (model.readSetupRecord (in));
    EXPECT_EQ (model.uniqueId, 4242);
    EXPECT_FALSE (model.groupOn);
    EXPECT_EQ (model.levelSensitivity, -1.0);
    EXPECT_EQ (model.inputMode, 3);   // missing keys keep their values

    // A stream that cannot report its length gives nothing.
    LengthlessStream lengthless (text);
    ProbeModel untouched;
    EXPECT_FALSE (untouched.readSetupRecord (lengthless));
    EXPECT_EQ (untouched.uniqueId, 0);
}

TEST (DeviceRecordBlock, BandValuesAreTheNextLinesWhateverTheirKeys)
{
    const std::string text = "Frequency:100\r\nAnything:-3,5\r\nSR:48000\r\nNotch:2\r\n";
    auto in = textStream (text);
    devicerecord::BlockReader block (in);
    // The helper returns the raw texts: "-3,5" keeps its comma, and turning it into a number is
    // left to the caller.
    EXPECT_EQ (block.values (3), juce::StringArray ({ "100", "-3,5", "48000" }));
    EXPECT_EQ (block.values (3), juce::StringArray ({ "2" }));   // stops at the end
    EXPECT_TRUE (block.values (3).isEmpty());
    // Running out of stream is not the same as ending: ended() reports a "Data_End:" line, and
    // this text has none.
    EXPECT_FALSE (block.ended());

    // A cut band ends the block at its "Data_End:" line and reads nothing after it.
    const std::string cut = "Frequency:100\r\nData_End:\r\n \r\n";
    auto cutIn = textStream (cut);
    devicerecord::BlockReader cutBlock (cutIn);
    EXPECT_EQ (cutBlock.values (3), juce::StringArray ({ "100" }));
    EXPECT_TRUE (cutBlock.ended());
    // 15 bytes for "Frequency:100\r\n" and 11 for "Data_End:\r\n" make 26; the one-space line
    // stays unread.
    EXPECT_EQ (cutIn.getPosition(), 26);
    EXPECT_TRUE (cutBlock.values (3).isEmpty());
}

namespace
{
// A model with two bands of three values each under "Band:" n, read with the block helper.
struct BandProbe : ProbeModel
{
    // Zero-based, while the file counts from 1: "Band:1" fills bands[0].
    std::array<juce::StringArray, 2> bands;
    // Collects the keys that reach the callback, which shows which ones the helper did not take as
    // common keys.
    juce::StringArray ownKeys;

    // Passes the common keys to the model's fields and other keys to the callback. The callback
    // gets the same BlockReader that drives the block, so lines it takes for a band are not
    // offered again as keys.
    bool read (juce::InputStream& in, CommonKeySet commonKeys = CommonKeySet::all())
    {
        return readRecordBlock (in, commonKeys,
                                [this] (const juce::String& key, const juce::String& value, devicerecord::BlockReader& block) {
                                    ownKeys.add (key);
                                    if (key != "Band")
                                        return;
                                    const int n = devicerecord::parseInteger (value);
                                    // Read before n is checked, so that a band with a number out
                                    // of range still uses up its lines. With "Band:5" they would
                                    // otherwise come back as keys of the block.
                                    const juce::StringArray values = block.values (3);
                                    if (n >= 1 && n <= 2)
                                        bands[(size_t) n - 1] = values;
                                });
    }
};

// A stream that counts how often its length is asked.
class CountingStream : public juce::MemoryInputStream
{
public:
    explicit CountingStream (const std::string& text) : juce::MemoryInputStream (text.data(), text.size(), true) {}
    // Counts and then answers as the base class does, so reading is not changed by the
    // measurement.
    juce::int64 getTotalLength() override
    {
        ++lengthQueries;
        return juce::MemoryInputStream::getTotalLength();
    }
    int lengthQueries = 0;
};
} // namespace

TEST (DeviceRecordBlock, ACutBandEndsItsBlockAtDataEnd)
{
    // The first band has one value instead of three before its "Data_End:". A helper that insisted
    // on three lines would run on past the end of the first record.
    const std::string twoBlocks = "Serial:1\r\nBand:1\r\nFrequency:100\r\nData_End:\r\n \r\n"
                                  "Class:ProbeModel\r\n" + kHyphens + "\r\nSerial:2\r\nBand:2\r\nFrequency:200\r\n"
                                  "Gain:-3\r\nSR:48000\r\nData_End:\r\n \r\n";
    auto in = textStream (twoBlocks);
    BandProbe first;
    ASSERT_TRUE (first.read (in)) << "Data_End inside a band ends the block as anywhere else";
    EXPECT_EQ (first.uniqueId, 1);
    EXPECT_EQ (first.bands[0], juce::StringArray ({ "100" }));
    EXPECT_TRUE (first.bands[1].isEmpty()) << "the next block's band stays with it";

    juce::String key, value;
    // Two single reads bring the stream to the second block: one for the blank line, one for
    // "Class:". The hyphen line is left for the block reader.
    first.parseRecordLine (in, key, value);   // the one-space line
    first.parseRecordLine (in, key, value);
    ASSERT_EQ (key, "Class");
    BandProbe second;
    ASSERT_TRUE (second.read (in));
    EXPECT_EQ (second.uniqueId, 2);
    EXPECT_EQ (second.bands[1], juce::StringArray ({ "200", "-3", "48000" }));
    EXPECT_EQ (in.getNumBytesRemaining(), 3);

    // A band cut by the end of the stream keeps what it read; the block is refused.
    const std::string truncated = "Serial:3\r\nBand:2\r\nFrequency:300\r\n";
    auto truncatedIn = textStream (truncated);
    BandProbe third;
    // The refusal comes from the missing "Data_End:", not from the short band: the first block
    // above had a short band too and was accepted.
    EXPECT_FALSE (third.read (truncatedIn));
    EXPECT_EQ (third.bands[1], juce::StringArray ({ "300" }));
}

TEST (DeviceRecordBlock, TheBlockHelperReadsOnlyTheCommonKeysAClassNames)
{
    // Input and Level_Sensitivity are common keys that the set below leaves out, so they must go
    // to the callback and leave the fields at their defaults.
    const std::string text = "Serial:7\r\nInput:1\r\nLevel_Sensitivity:-2\r\nOwn_Key:x\r\n"
                             "Group_ON:0\r\nData_End:\r\nSerial:8\r\n";
    CountingStream in (text);
    BandProbe model;
    ASSERT_TRUE (model.read (in, { ProbeModel::CommonKey::Serial, ProbeModel::CommonKey::GroupOn }));
    EXPECT_EQ (model.uniqueId, 7);
    EXPECT_FALSE (model.groupOn);
    EXPECT_EQ (model.inputMode, 4) << "a common key the class does not name is its own to read";
    EXPECT_EQ (model.levelSensitivity, 0.0);
    EXPECT_EQ (model.ownKeys, juce::StringArray ({ "Input", "Level_Sensitivity", "Own_Key" }));
    // Has to be checked before the next line but one, since getNumBytesRemaining asks for the
    // length itself and would raise the count.
    EXPECT_EQ (in.lengthQueries, 1) << "the stream's length is asked once per block";
    EXPECT_EQ (in.getNumBytesRemaining(), 10) << "nothing past Data_End is read";
}

TEST (DeviceRecordBlock, CommonKeysAreWrittenInTheOrderGiven)
{
    ProbeModel model;
    model.uniqueId = 52733;
    model.levelSensitivity = -3.25;
    model.wooferSystemSerial = "12:34";
    juce::MemoryOutputStream out;
    // The order differs on purpose from that of a full record, where Serial comes first and
    // Group_ON last. Keys outside the list are not written, nor is a "Data_End:" line.
    model.writeCommonRecordKeys (out, { ProbeModel::CommonKey::GroupOn, ProbeModel::CommonKey::Serial,
                                        ProbeModel::CommonKey::WooferSystemSerial,
                                        ProbeModel::CommonKey::LevelSensitivity });
    EXPECT_EQ (out.toString().toStdString(),
               "Group_ON:1\r\nSerial:52733\r\nWooferSystemWithSerial:12:34\r\nLevel_Sensitivity:-3.25\r\n");
}

// The two-way record reads its bands from a block; cut short by "Data_End:", a band must not
// take the next record's lines (which would give this model the next one's serial and notch
// and lose the next model).
TEST (DeviceRecordBlock, ATwowayRecordCutInsideANotchLeavesTheNextRecordWhole)
{
    // The first notch has a frequency but no gain, Q or sample rate; the second is complete.
    const std::string file = "Class:TwowayGen2\r\n" + kHyphens + "\r\nSerial:1\r\nNotch:1\r\nFrequency:500\r\n"
                             "Data_End:\r\n \r\n"
                             "Class:TwowayGen2\r\n" + kHyphens + "\r\nSerial:2\r\nNotch:1\r\nFrequency:700\r\n"
                             "Gain:-3\r\nQ_Value:2\r\nSR:48000\r\nData_End:\r\n \r\n";
    auto in = textStream (file);
    std::vector<std::unique_ptr<TwowayGen2>> models;
    juce::String key, value;
    while (! in.isExhausted())
    {
        // A throwaway model, used just for its line reader. Lines between records, such as the
        // one-space line, are skipped until a "Class:" line appears.
        ProbeModel lineReader;
        lineReader.parseRecordLine (in, key, value);
        if (key != "Class")
            continue;
        auto model = std::make_unique<TwowayGen2>();
        // A record that ends without "Data_End:" is dropped here; a short notch alone does not
        // cause that.
        if (model->readSetupRecord (in))
            models.push_back (std::move (model));
    }
    // Fatal, because the lines below index both models.
    ASSERT_EQ (models.size(), 2u);

    float freq = 0, gain = 0, q = 0;
    EXPECT_EQ (models[0]->getUniqueId(), 1);
    // The index is zero-based: 0 asks for the notch that the file calls "Notch:1". Its frequency
    // was read before the cut and is kept.
    models[0]->getNotch (0, &freq, &gain, &q);
    EXPECT_EQ (freq, 500.0f);
    EXPECT_EQ (models[1]->getUniqueId(), 2);
    models[1]->getNotch (0, &freq, &gain, &q);
    EXPECT_EQ (freq, 700.0f);
    EXPECT_EQ (gain, -3.0f);
    EXPECT_EQ (q, 2.0f);
}
} // namespace
} // namespace TAV_FILE_ID
