/*
 * Drives a TEMonitorGen1 model against a simulated subwoofer and compares the exact bytes it sends
 * with what the model then reports. A rig connects the model and picks one output; the test calls
 * setters, then checks the frame log, the simulated device's stored settings and the model's own
 * values. Model state and wire state are checked separately, because a value may be stored
 * unlimited, or stored even though sending failed. The frame log accumulates, so tests clear it
 * between phases. Other tests need no device and cover naming, copying, the text record and the
 * imports.
 */
#include "ModelOnSimRig.h"

#include "devices/ModelFactory.h"
#include "devices/TEMonitorGen1.h"
#include "sim/SimGen1Subwoofer.h"
#include "support/WireAndPauses.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using modeltest::Frames;
using modeltest::readRecordText;
using modeltest::recordText;

namespace
{
// Shared by the rig's constructor and by refuse(), so a scripted refusal reaches the same
// simulated device the model talks to.
constexpr uint32_t kSubId = 0x20D001;

// Re-exports base members with public access, so tests can preset state such as a notch rate or
// the video delay without a setter, and therefore without adding frames to the log.
class OpenTEMonitor : public TEMonitorGen1
{
public:
    using TEMonitorGen1::bypass;
    using TEMonitorGen1::groupSensitivity;
    using TEMonitorGen1::notches;
    using TEMonitorGen1::timeOfFlight;
    using TEMonitorGen1::videoDelay;
};

// Output 3 of a TE615A: channel byte 02, notch bytes 12 and 22.
struct OutputRig : modeltest::ModelOnSimRig<OpenTEMonitor>
{
    // The output number is set in the body, once the base rig has built the model. Output n
    // appears on the wire as n - 1, so output 3 gives channel byte 02.
    explicit OutputRig (int output = 3) : ModelOnSimRig (kSubId, "TE615A") { model.setOutputNumber (output); }
    // The command is the first byte of the frame body: 0x10 covers delay, level and notch frames
    // as well as their readbacks. By default one refusal is scripted.
    void refuse (uint8_t command, int times = 1) { device (kSubId).setFault (command, sim::SimFault::refusal (times)); }
    // Gives access to what the simulated subwoofer has taken in, as opposed to what the log says
    // was sent.
    sim::SimTeSubwooferSettings& te() { return simulated<sim::SimTeSubwoofer>().te; }
};

// Words C FS G K S U at 48 kHz, worked out from the notch formulas.
const char* const kNotch1000Words = " 81 18 57 00 BB 80 20 13 73 77 E2 93 10 B5 14 2C D9 B9";   // 1000 Hz, -6 dB, Q 2
// Both word strings begin with a space because they are appended directly to a prefix such as "10
// 0D 22". The third word is half the linear gain on a 24-bit full scale: 0 dB gives 0.5 x 8388607,
// cut to 3F FF FF.
const char* const kNotch100FlatWords = " 80 02 D0 00 BB 80 3F FF FF 7E 55 D8 01 AC EB 14 93 7E"; // 100 Hz, 0 dB, Q 1

// Puts CR LF after every entry, the last included, so a final " " entry becomes a line holding one
// space.
juce::String lines (std::initializer_list<const char*> all)
{
    juce::String text;
    for (const char* line : all)
        text << line << "\r\n";
    return text;
}
} // namespace

// Outputs are numbered from 1 and grouped in pairs: the pair is (output + 1) / 2, with A for odd
// and B for even. Output 7 gives 4A and output 8 gives 4B.
TEST (TEMonitorGen1, SerialTextNamesPairAndSide)
{
    const struct
    {
        int output;
        const char* text;
    } rows[] { { 1, "123456_TE_1A" }, { 2, "123456_TE_1B" }, { 4, "123456_TE_2B" }, { 7, "123456_TE_4A" },
               { 8, "123456_TE_4B" } };
    for (const auto& row : rows)
    {
        TEMonitorGen1 model;
        model.setUniqueId (123456);
        model.setOutputNumber (row.output);
        EXPECT_EQ (model.getSerialText(), row.text);
        EXPECT_EQ (model.getOutputNumber(), row.output);
    }
}

// Pins the defaults. User bands are numbered from 1 and notches from 0, so the second entry has id
// 2 in one list and id 1 in the other. The notch rate of 0 means no rate has been read from a
// device yet.
TEST (TEMonitorGen1, NewModel)
{
    TEMonitorGen1 model;
    EXPECT_EQ (model.getClassName(), "TEMonitorGen1");
    const auto userBands = model.getUserEqBands();
    // Asserted rather than expected, since the lines below index element 1.
    ASSERT_EQ (userBands.size(), 2u);
    EXPECT_EQ (userBands[1].id, 2);
    EXPECT_EQ (userBands[1].frequency, 100.0);
    EXPECT_EQ (userBands[1].sampleRate, 48000.0);
    const auto notches = model.getFilterList();
    ASSERT_EQ (notches.size(), 2u);
    EXPECT_EQ (notches[1].id, 1);
    EXPECT_EQ (notches[1].frequency, 100.0);
    EXPECT_EQ (notches[1].sampleRate, 0.0);

    // The second argument of copy decides whether the user EQ bands come along; with false the
    // copy has none.
    const auto copy = ModelFactory::copy (model, false);
    EXPECT_EQ (copy->getClassName(), "TEMonitorGen1");
    EXPECT_TRUE (copy->getUserEqBands().empty());
    EXPECT_EQ (ModelFactory::copy (model, true)->getUserEqBands().size(), 2u);
}

// The 41 ms ceiling applies twice: to the stored value (50 becomes 41) and to the sum with the
// video delay that is sent (10 + 35 also becomes 41), while 35 itself stays stored.
TEST (TEMonitorGen1, DelayHeldTo41Ms)
{
    OutputRig r;
    ASSERT_TRUE (r.connected);
    EXPECT_TRUE (r.model.setTimeOfFlightCompensation (50.0, false));
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 41.0);
    // Video delay plus the argument, held again: 41 x 48 + 0.5 = 1968 samples.
    r.model.videoDelay = 10.0;
    EXPECT_TRUE (r.model.setTimeOfFlightCompensation (35.0, false));
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 35.0);
    r.model.setTimeOfFlightCompensation (12.5, false);
    EXPECT_EQ (r.frames(), r.to ({ "10 0B 02 00 07 B0", "10 0B 02 00 07 B0", "10 0B 02 00 04 38" }));
    EXPECT_EQ (r.te().outputDelaySamples[2], 1080u);   // 12.5 + 10 ms
    // 41 - 12.5 = 28.5, cut to 28. The 10 ms of video delay is not counted, or the result would be
    // 18.
    EXPECT_EQ (r.model.getDelayHeadroom(), 28);

    r.clearLog();
    r.refuse (0x10);
    EXPECT_FALSE (r.model.setTimeOfFlightCompensation (1.0, false));
    r.takeOffline();
    // Offline, the call returns false and sends nothing, yet the new value is stored. The single
    // logged frame is the refused one.
    EXPECT_FALSE (r.model.setTimeOfFlightCompensation (2.0, false));
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 2.0);
    EXPECT_EQ (r.frames().size(), 1u);
}

// Limits apply to the sum that is sent, not to the stored level: -130 is still reported as -130.
// The linear value is scaled by 8388607 and cut, not rounded: -120 dB gives 8.39, sent as 8, and
// -6 dB gives 4204262.7, sent as 40 26 E6.
TEST (TEMonitorGen1, LevelHeldTo120DbBelowFullScale)
{
    const struct
    {
        double dB;
        float group;
        bool bypass;
        const char* frame;
    } rows[] {
        { -130.0, 0.0f, false, "10 0A 02 00 00 08" },   // -120 dB
        { -6.0, -3.0f, false, "10 0A 02 2D 6A 86" },    // -9 dB
        { -6.0, -3.0f, true, "10 0A 02 40 26 E6" },     // -6 dB, no group in bypass
        { 5.0, 0.0f, false, "10 0A 02 7F FF FF" },      // 0 dB
        { -2.0, 6.0f, false, "10 0A 02 7F FF FF" },     // +4 dB held at full scale
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.frame);
        OutputRig r;
        ASSERT_TRUE (r.connected);
        r.model.groupSensitivity = row.group;
        r.model.bypass = row.bypass;
        r.model.setLevelSensitivity (row.dB, false);
        EXPECT_EQ (r.frames(), r.to ({ row.frame }));
        EXPECT_EQ (r.model.getLevelSensitivity(), row.dB);
    }
}

// A notch needs the device's sample rate before its words can be computed. The notch byte has the
// notch number, from 1, in the high digit and the output, from 0, in the low one: notch index 1 on
// output 3 is 22.
TEST (TEMonitorGen1, NotchesAfterTheirRateReadback)
{
    OutputRig r;
    ASSERT_TRUE (r.connected);
    float f = 1000.0f, g = -6.0f, q = 2.0f;
    r.model.setNotch (1, &f, &g, &q, false);
    // The repeat shows that the rate is kept: there are two writes but only one 10 8D readback.
    r.model.setNotch (1, &f, &g, &q, false);
    EXPECT_EQ (r.frames(), r.to ({ "10 8D 22", (std::string ("10 0D 22") + kNotch1000Words).c_str(),
                                   (std::string ("10 0D 22") + kNotch1000Words).c_str() }));
    EXPECT_EQ (r.model.getFilterList()[1].sampleRate, 48000.0);

    // A refused readback stores and sends nothing; gains are not limited, Q 0 counts as 1.
    r.clearLog();
    r.refuse (0x10);
    f = 200.0f, g = 4.0f, q = 0.0f;
    r.model.setNotch (0, &f, &g, &q, false);
    EXPECT_EQ (r.frames(), r.to ({ "10 8D 12" }));
    // Gain and Q are kept in the model even though the readback failed. The rate stays 0 and no
    // notch words go out.
    EXPECT_EQ (r.model.notches[0].gain, 4.0f);
    EXPECT_EQ (r.model.notches[0].q, 1.0f);
    EXPECT_EQ (r.model.notches[0].rate, 0);

    r.clearLog();
    // Indexes on either side of the valid 0 and 1 are ignored, without even a readback.
    for (const int bad : { -1, 2 })
        r.model.setNotch (bad, &f, &g, &q, false);
    EXPECT_TRUE (r.frames().empty());
}

TEST (TEMonitorGen1, BypassAndResend)
{
    OutputRig r (1);
    ASSERT_TRUE (r.connected);
    // Presetting the rates keeps readbacks out of the expected frames.
    for (auto& notch : r.model.notches)
        notch.rate = 48000;
    r.model.timeOfFlight = 12.5;
    r.model.setBypass (true);
    EXPECT_EQ (r.frames(), r.to ({ "10 0B 00 00 00 00", "10 0A 00 7F FF FF",
                                   (std::string ("10 0D 10") + kNotch100FlatWords).c_str(),
                                   (std::string ("10 0D 20") + kNotch100FlatWords).c_str() }));

    r.clearLog();
    // Resending everything also ends bypass, so the stored delay returns: 12.5 x 48 = 600 samples,
    // or 02 58. The notches look the same in both lists because their default gain is already 0
    // dB.
    r.model.sendAllSettings();
    EXPECT_FALSE (r.model.bypass);
    EXPECT_EQ (r.frames(), r.to ({ "10 0B 00 00 02 58", "10 0A 00 7F FF FF",
                                   (std::string ("10 0D 10") + kNotch100FlatWords).c_str(),
                                   (std::string ("10 0D 20") + kNotch100FlatWords).c_str() }));
}

// These frames carry the output as a bit, not as a number: output 3 is 00 04, which is 1 shifted
// left by 2. The level of -10 dB becomes 28 7A 26.
TEST (TEMonitorGen1, OperatingModeOfItsOutput)
{
    OutputRig r;
    ASSERT_TRUE (r.connected);
    EXPECT_TRUE (r.model.setOperatingMode (true, false, false, false, false, false, false, false, false, -10, 0));
    EXPECT_TRUE (r.model.setLevelCalibrationSignal (true));
    EXPECT_TRUE (r.model.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0));
    EXPECT_EQ (r.frames(), r.to ({ "05 02 40 00 04 28 7A 26", "05 02 40 00 04 28 7A 26", "05 02 40 00 04 7F FF FF",
                                   "05 00 40 00 00 0A 2A DA 00 00 00" }));

    r.refuse (0x05, 1);
    EXPECT_FALSE (r.model.setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0));
}

// Order matters here, so pauses are recorded together with the frames. The first block shows that
// a refused delay frame ends the set-up at once.
TEST (TEMonitorGen1, MeasurementSetUp)
{
    {
        OutputRig r;
        ASSERT_TRUE (r.connected);
        r.refuse (0x10);
        EXPECT_FALSE (r.model.prepareMeasurement (-10.0f, 0, false, true, false));
        EXPECT_EQ (r.frames(), r.to ({ "10 0B 02 00 02 DA" }));
    }
    OutputRig r;
    ASSERT_TRUE (r.connected);
    testsupport::WireAndPauses events (r.network());
    EXPECT_TRUE (r.model.prepareMeasurement (-10.0f, 0, false, true, false));
    const Frames expected { r.to ("10 0B 02 00 02 DA"), r.to ("2D 01"), "FF 1F 00 00 02",
                            r.to ("05 00 40 00 04 00 00 06 00 55 C9"), "FF 1F 28 7A 26", "pause 200",
                            r.to ("05 05 40 00 04 7F FF FF") };
    // The engine's capture of the measurement follows.
    const Frames all = events.all();
    // Guards the iterator arithmetic below, which compares only the leading events.
    ASSERT_GE (all.size(), expected.size());
    EXPECT_EQ (Frames (all.begin(), all.begin() + (long) expected.size()), expected);
}

// Outputs 1 to 8 exist, so 0 and 9 are the nearest invalid numbers. Calls with a result report
// failure, while the level is still stored in the model.
TEST (TEMonitorGen1, AnOutputOutsideTheSubwooferSendsNothing)
{
    for (const int output : { 0, 9 })
    {
        SCOPED_TRACE (output);
        OutputRig r (output);
        ASSERT_TRUE (r.connected);
        float f = 100.0f, g = -3.0f, q = 1.0f;
        r.model.setLevelSensitivity (-3.0, false);
        r.model.setNotch (0, &f, &g, &q, false);
        EXPECT_FALSE (r.model.setTimeOfFlightCompensation (3.0, false));
        EXPECT_FALSE (r.model.setOperatingMode (true, false, false, false, false, false, false, false, false, 0, 0));
        EXPECT_FALSE (r.model.prepareMeasurement (0.0f, 0, true, false, false));
        EXPECT_FALSE (r.model.storeSettings());
        EXPECT_FALSE (r.model.storeWithLevelOffset (1.0f));
        EXPECT_TRUE (r.frames().empty());
        EXPECT_EQ (r.model.getLevelSensitivity(), -3.0);
    }
    OutputRig r;
    ASSERT_TRUE (r.connected);
    // On a valid output, storing and factory reset succeed without a frame, so the level frame
    // below is the only one logged.
    EXPECT_TRUE (r.model.storeSettings());
    EXPECT_TRUE (r.model.factoryReset());
    EXPECT_TRUE (r.model.storeWithLevelOffset (-2.0f));
    EXPECT_EQ (r.frames(), r.to ({ "10 0A 02 65 AC 8B" }));   // -2 dB, not stored
    EXPECT_EQ (r.model.getLevelSensitivity(), 0.0);
}

// Pins the record text line by line, then reads it back. Notches are labelled from 1 in the text,
// so notches[1] is written as Notch:2.
TEST (TEMonitorGen1, RecordByPosition)
{
    OpenTEMonitor source;
    source.setUniqueId (654321);
    source.setOutputNumber (5);
    source.setAesEbuChannels (1, 0, 0, 0, false, true);
    source.setLevelSensitivity (-2.5, false);
    source.notches[1] = { 250.0f, -3.5f, 4.0f, 48000 };
    const juce::String text = recordText (source);
    juce::String expected = lines ({ "Class:TEMonitorGen1", "----------------------------------------------",
                                     "Serial:654321", "TE_Output:5", "Group_ON:1", "Level_Sensitivity:-2.5",
                                     "Calibration_Level:-999", "Time-of-flight_Compensation:0", "Video_Delay:0",
                                     "Group_Sensitivity:0", "CalibrationGroupID:0", "CalibrationStatusFlag:-1",
                                     "Input:4", "Input1_AES_EBUChannel:1", "Notch:1", "Frequency:100", "Gain:0",
                                     "Q_Value:1", "SR:0", "Notch:2", "Frequency:250", "Gain:-3.5", "Q_Value:4",
                                     "SR:48000", "Data_End:", " " });
    EXPECT_EQ (text, expected);

    // Value lines are taken by position, whatever their keys; the rates are read again.
    OpenTEMonitor copy;
    EXPECT_TRUE (readRecordText (copy, text.replace ("Frequency:250\r\nGain:-3.5\r\nQ_Value:4\r\nSR:48000",
                                                     "F:250\r\nG:-3.5\r\nQ:4\r\nS:48000")));
    EXPECT_EQ (copy.getOutputNumber(), 5);
    EXPECT_EQ (copy.getSerialText(), "654321_TE_3A");
    EXPECT_EQ (copy.notches[1].frequency, 250.0f);
    EXPECT_EQ (copy.notches[1].gain, -3.5f);
    EXPECT_EQ (copy.notches[1].q, 4.0f);
    EXPECT_EQ (copy.notches[1].rate, 0);
    EXPECT_EQ (recordText (copy), text.replace ("SR:48000", "SR:0"));

    OpenTEMonitor cut;
    // Without the Data_End line the record is rejected.
    EXPECT_FALSE (readRecordText (cut, text.upToFirstOccurrenceOf ("Data_End", false, false)));
    OpenTEMonitor third;
    // There is no third notch: its values are skipped, the read still succeeds and the second
    // notch keeps its default 100 Hz.
    EXPECT_TRUE (readRecordText (third, text.replace ("Notch:2", "Notch:3")));
    EXPECT_EQ (third.notches[1].frequency, 100.0f);
}

// Both imports return false although their values are taken in. Time is converted from seconds to
// milliseconds, so 0.0042 becomes 4.2, and the shelf offset leaves the level at -2.
TEST (TEMonitorGen1, Imports)
{
    TEMonitorGen1 model;
    const char* text = "[Time_of_Flight_s] 0.0042\n[Level_dB] -2\n[Shelf_Offset_dB] 1\n[Notch_1_Frequency_Hz] 150\n"
                       "[Notch_2_Frequency_Hz] 250\n[Notch_3_Frequency_Hz] 350\n[Notch_3_Gain_dB] -5\n[Notch_3_Q] 3\n";
    juce::MemoryInputStream in (text, std::strlen (text), false);
    EXPECT_FALSE (model.importFilterText (in));
    EXPECT_NEAR (model.getTimeOfFlightCompensation(), 4.2, 1e-5);
    EXPECT_EQ (model.getLevelSensitivity(), -2.0);
    auto bands = model.getFilterList();
    EXPECT_EQ (bands[0].frequency, 150.0);
    // With two slots available, the third notch of the text ends up in the second slot, replacing
    // the 250 Hz one.
    EXPECT_EQ (bands[1].frequency, 350.0);
    EXPECT_EQ (bands[1].gain, -5.0);
    EXPECT_EQ (bands[1].q, 3.0);

    // The level correction changes sign on import, 2.5 becoming -2.5. The HPS entry leaves the
    // first notch at 150 Hz, the 70 Hz entry fills the second, and the 90 Hz one is dropped.
    auto json = juce::JSON::parse (R"({"delayrel": 0.001, "levelcorrdb": 2.5, "filter": {"sos": [
        {"type": "HPS", "fc": 1, "g": 1}, {"type": "NOTCH", "fc": 70, "g": -1, "q": 3},
        {"type": "NOTCH", "fc": 90, "g": -9, "q": 3}]}})");
    EXPECT_FALSE (model.importCalibrationJson (json));
    EXPECT_EQ (model.getLevelSensitivity(), -2.5);
    bands = model.getFilterList();
    EXPECT_EQ (bands[0].frequency, 150.0);
    EXPECT_EQ (bands[1].frequency, 70.0);
    EXPECT_EQ (bands.size(), 2u);
}

// A notch gain the notch word cannot carry is stored as the largest it can: the drawn list and
// the wire then agree, whatever the text said.
TEST (TEMonitorGen1, AnImportedNotchGainIsHeldToWhatTheWordCarries)
{
    OutputRig r;
    ASSERT_TRUE (r.connected);
    const char* text = "[Notch_1_Frequency_Hz] 1000\n[Notch_1_Gain_dB] 999\n[Notch_1_Q] 0\n";
    juce::MemoryInputStream in (text, std::strlen (text), false);
    (void) r.model.importFilterText (in);
    r.model.sendAllSettings();

    const auto band = r.model.getFilterList()[0];
    EXPECT_TRUE (std::isfinite (band.getMagnitudeDb (1000.0f)));
    EXPECT_EQ (band.q, 1.0) << "Q 0 is taken as 1, as the setter does";
    // Key 0x12 is the first notch of output 3, and index 2 is its gain word.
    const uint32_t gainWord = r.te().outputNotchWords.at (0x12)[2];
    EXPECT_GE (gainWord, 0x7FFF00u) << "the halved gain fills the word";
    EXPECT_LE (gainWord, 0x7FFFFFu) << "without wrapping";
    // Inverts the encoding: the word holds half the gain, so it is doubled before conversion. A
    // full word of 0x7FFFFF means a gain of 2, about 6.02 dB, which is where 999 dB ends up.
    EXPECT_NEAR (band.gain, 20.0 * std::log10 (2.0 * gainWord / 8388607.0), 1e-4);
    EXPECT_NEAR (band.getMagnitudeDb (1000.0f), band.gain, 0.01);
}
} // namespace
} // namespace TAV_FILE_ID
