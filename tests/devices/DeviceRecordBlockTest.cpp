#include "ProbeModel.h"
#include "devices/DeviceRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kHyphens (46, '-');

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
    explicit LengthlessStream (std::string text) : inner (text.data(), text.size(), true) {}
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
    EXPECT_EQ (in.getNumBytesRemaining(), 3);   // " \r\n"

    using devicerecord::formatDecimal;
    EXPECT_EQ (readBack.uniqueId, model.uniqueId);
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

    EXPECT_EQ (readBack.recordText(), first);
}

TEST (DeviceRecordBlock, ReadsEachKeyByItsOwnRule)
{
    // The reader starts after the "Class:" line, which the group reader reads itself.
    const std::string text = fixtureText ("devices/device_block_mixed.txt");
    auto in = textStream (text);
    juce::String key, value;
    ProbeModel model;
    ASSERT_TRUE (model.parseRecordLine (in, key, value));
    EXPECT_EQ (key, "Class");
    EXPECT_EQ (value, "MysteryBox");

    ASSERT_TRUE (model.readSetupRecord (in));
    EXPECT_EQ (in.getNumBytesRemaining(), 3);   // the one-space line is left to the group reader, which skips it
    EXPECT_EQ (model.uniqueId, 52733);
    EXPECT_EQ (model.levelSensitivity, -3.5);
    EXPECT_EQ (model.calibrationLevel, -12.25);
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
    EXPECT_EQ (in.getNumBytesRemaining(), 10);
}

TEST (DeviceRecordBlock, TruncatedBlockKeepsWhatItRead)
{
    const std::string text = fixtureText ("devices/device_block_truncated.txt");
    auto in = textStream (text);
    ProbeModel model;
    model.inputMode = 3;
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

TEST (DeviceRecordBlock, ReadRecordValuesTakesTheNextLinesWhateverTheirKeys)
{
    const std::string text = "Frequency:100\r\nAnything:-3,5\r\nSR:48000\r\nNotch:2\r\n";
    auto in = textStream (text);
    ProbeModel model;
    EXPECT_EQ (model.readRecordValues (in, 3), juce::StringArray ({ "100", "-3,5", "48000" }));
    EXPECT_EQ (model.readRecordValues (in, 3), juce::StringArray ({ "2" }));   // stops at the end
    EXPECT_TRUE (model.readRecordValues (in, 3).isEmpty());
}
