/*
 * Checks how the fallback device model behaves both as a record in a setup file and as a device on
 * the network. The record tests feed text through the reader and compare the written result byte
 * for byte, including the CRLF line ends. The network test puts the model online in a simulated
 * rig, calls its setters and getters, and expects an empty frame log and neutral answers. The last
 * test covers what a copy carries over.
 */
#include "ProbeModel.h"
#include "devices/ModelFactory.h"
#include "devices/UnKnowDevice.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
const std::string kHyphens (46, '-');

std::string writtenBlock (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE (model.writeSetupRecord (out));
    return out.toString().toStdString();
}
} // namespace

// A record of a class not built (or not known) survives a save: its lines are written back as read.
TEST (UnKnowDevice, ReadsABlockOfAnyClassAndWritesItBackAsRead)
{
    juce::FileInputStream in (fixtureFile ("devices/unknown_device_block.txt"));
    ASSERT_TRUE (in.openedOk());

    // The group reader takes the "Class:" line and picks the class.
    juce::String key, value;
    // This reader consumes just the class line, leaving the stream at the line after it, where
    // readSetupRecord has to start.
    UnKnowDevice reader;
    reader.parseRecordLine (in, key, value);
    ASSERT_EQ (key, "Class");
    auto model = ModelFactory::createForClassName (value, nullptr);
    ASSERT_EQ (model->getClassName(), "UnKnowDevice");
    // The cast relies on the class name asserted just above. The name stored here is the one
    // written back, so the record keeps NoSuchSpeaker instead of becoming UnKnowDevice.
    static_cast<UnKnowDevice&> (*model).setRecordClassName (value);

    ASSERT_TRUE (model->readSetupRecord (in));
    EXPECT_EQ (model->getUniqueId(), 52733);
    EXPECT_TRUE (model->getGroupOn());
    EXPECT_EQ (model->getLevelSensitivity(), 0.0);   // the level line is passed over

    EXPECT_EQ (writtenBlock (*model), "Class:NoSuchSpeaker\r\n" + kHyphens
                                          + "\r\nSerial:52733\r\nGroup_ON:1\r\nLevel_Sensitivity:-3\r\nData_End:\r\n \r\n");

    // One made new writes its six lines.
    UnKnowDevice fresh;
    fresh.setUniqueId (52733);
    EXPECT_EQ (writtenBlock (fresh),
               "Class:UnKnowDevice\r\n" + kHyphens + "\r\nSerial:52733\r\nGroup_ON:1\r\nData_End:\r\n \r\n");
}

TEST (UnKnowDevice, GroupOnIsFalseOnlyForExactlyZero)
{
    // The value is compared as text, not as a number: "00" and an empty value both count as on.
    const std::pair<const char*, bool> cases[] = { { "0", false }, { "00", true }, { "", true }, { "1", true }, { "no", true } };
    for (const auto& [text, expected] : cases)
    {
        const std::string block = std::string ("Group_ON:") + text + "\r\nData_End:\r\n";
        auto in = textStream (block);
        UnKnowDevice model;
        ASSERT_TRUE (model.readSetupRecord (in));
        EXPECT_EQ (model.getGroupOn(), expected) << "\"" << text << "\"";
    }
}

TEST (UnKnowDevice, TruncatedBlockReturnsFalseAndKeepsWhatItRead)
{
    juce::FileInputStream in (fixtureFile ("devices/device_block_truncated.txt"));
    ASSERT_TRUE (in.openedOk());
    UnKnowDevice model;
    EXPECT_FALSE (model.readSetupRecord (in));
    // A false return does not mean an untouched model: fields read before the data ran out stay
    // set.
    EXPECT_EQ (model.getUniqueId(), 4242);
    EXPECT_FALSE (model.getGroupOn());
}

TEST (UnKnowDevice, SendsNothingAndAnswersNeutrally)
{
    constexpr uint32_t id = 0x00CDEF;
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.startWithDevice (id, "ZZ999"));

    auto model = ModelFactory::createForModelCode ("ZZ999", &rig.engine(), id);
    model->setAddress (rig.engine().findAddress (id));
    // Being online matters here: otherwise the empty log below could merely mean that the model
    // was offline.
    ASSERT_TRUE (model->isOnline());
    EXPECT_FALSE (model->getGroupOn());
    // Drops the frames logged during setup, so whatever is in the log later comes from the calls
    // below.
    rig.network().clearLog();

    model->sendAllSettings();
    model->setBypass (true);
    model->setLevelSensitivity (-6.0, false);
    float f = 100.0f, g = 3.0f, q = 2.0f;
    model->setNotch (0, &f, &g, &q, false);
    model->setInputMode (1, false, true, true, false);
    EXPECT_FALSE (model->storeSettings());
    EXPECT_FALSE (model->prepareMeasurement (-20.0f, 0, true, true, false));
    EXPECT_FALSE (model->setOperatingMode (true, false, false, false, false, false, false, false, false, 6, 0));
    EXPECT_FALSE (model->setTimeOfFlightCompensation (5.0, false));
    EXPECT_FALSE (model->activateControl());
    EXPECT_FALSE (model->setLevelCalibrationSignal (true));
    EXPECT_EQ (rig.network().plainLog(), std::vector<std::string> {});

    EXPECT_EQ (model->getInputMode(), 0);
    EXPECT_EQ (model->getCalibrationLevel(), 0.0);
    EXPECT_EQ (model->getLevelSensitivity(), 0.0);
    EXPECT_TRUE (model->getFilterList().empty());
    // Differs from the 3.0 passed to setNotch, so the check shows that getNotch leaves the
    // caller's variable alone rather than returning a stored gain.
    g = 7.0f;
    model->getNotch (0, &f, &g, &q);
    EXPECT_EQ (g, 7.0f);
    int crossover = 85;
    model->getCrossoverFrequency (&crossover);
    EXPECT_EQ (crossover, 85);
    // The serial text is the id in decimal: 0x00CDEF gives "52719".
    EXPECT_EQ (model->getSerialText(), juce::String (id));
}

TEST (UnKnowDevice, NewHoldsTwentyBandsACopyNone)
{
    UnKnowDevice fresh;
    EXPECT_EQ (fresh.getUserEqBands().size(), 20u);
    fresh.setUniqueId (99);
    UnKnowDevice copy (fresh, false);
    EXPECT_TRUE (copy.getUserEqBands().empty());
    EXPECT_EQ (copy.getUniqueId(), 99);
    EXPECT_EQ (copy.getClassName(), "UnKnowDevice");
}
} // namespace
} // namespace TAV_FILE_ID
