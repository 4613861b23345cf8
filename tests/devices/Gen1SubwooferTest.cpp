/*
 * Checks the two first-generation subwoofer models against a simulated device by comparing exact
 * wire frames, results and stored values. SubRig joins an opened model to the simulated subwoofer;
 * a test sets stored fields or injects a refusal, calls the model, then compares the logged frames
 * with constants in which the device address is left out and added by r.to or at. The frame log
 * builds up within a rig, so a test that looks at one call alone clears it first. Where pauses
 * matter, WireAndPauses records them among the frames. Records, group copies and imports are
 * tested on models without a device.
 */
#include "ModelOnSimRig.h"

#include "devices/ModelFactory.h"
#include "devices/SubwooferGen1.h"
#include "devices/TESubwooferGen1.h"
#include "sim/SimGen1Subwoofer.h"
#include "support/WireAndPauses.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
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
// The id under which SubRig sets up its device. refuse and the tests look the simulated device up
// by the same value, so all of them must go on using this constant.
constexpr uint32_t kSubId = 0x20C001;

// A first-generation subwoofer class with its stored fields opened for the tests.
template <class Model>
class Open : public Model
{
public:
    using Model::aesEbuChannel;
    using Model::bypass;
    using Model::groupOn;
    using Model::groupSensitivity;
    using Model::levelSensitivity;
    using Model::lfeChannel;
    using Model::modeLevelOffsetDb;
    using Model::notches;
    using Model::rollOff;
    using Model::timeOfFlight;
};

// Declared without a body on purpose of use: a model class needs its own specialisation below
// before SubRig can be built for it.
template <class Model>
const char* modelCodeOf();
template <>
const char* modelCodeOf<SubwooferGen1>() { return "T610A"; }
template <>
const char* modelCodeOf<TESubwooferGen1>() { return "TE615A"; }

// The base gets Open<Model>, so r.model is the opened class and tests can preset fields such as
// notches or groupOn directly, without the frames a setter might add to the log.
template <class Model>
struct SubRig : modeltest::ModelOnSimRig<Open<Model>>
{
    SubRig() : modeltest::ModelOnSimRig<Open<Model>> (kSubId, modelCodeOf<Model>()) {}
    // Refuses the next `times` requests with this command byte.
    void refuse (uint8_t command, int times = 1) { this->device (kSubId).setFault (command, sim::SimFault::refusal (times)); }
};

// Expected wire forms, worked out from the level and filter-word formulas.
const char* const kDelayZero = "10 02 00 00 00 00";
// Level words are 10^(dB/20) x 0x7FFFFF with the fraction dropped, so 0 dB is full scale, 7F FF
// FF.
const char* const kLevel0dB = "10 01 00 7F FF FF";
// 10^(-17/20) = 0.14125, times 0x7FFFFF gives 1184922 = 0x12149A.
const char* const kLevelMinus17dB = "10 01 00 12 14 9A";
// 10^(-18/20) = 0.12589, times 0x7FFFFF gives 1056063 = 0x101D3F.
const char* const kLevelMinus18dB = "10 01 00 10 1D 3F";
// Notch words C FS G K at 48 kHz for 40 Hz, 0 dB, Q 1 (band byte in front).
const char* const kFlatNotchWords = " 80 00 74 00 BB 80 3F FF FF 7F 54 DE";
// The plain-operation mode frame (tone level word of 10^-1.45, frequency 0).
const char* const kPlainMode = "05 00 40 00 00 04 8A A7 00 00 00";

std::string flatNotch (int band)
{
    // The band number is the wire's, counted from 1, while the model's notches array counts from
    // 0. The fixed "0" in front makes a valid hex byte only for one-digit bands.
    return "10 05 0" + std::to_string (band) + kFlatNotchWords;
}

// The left list is taken by value and extended, so shared lists such as start and modes can be
// used in several sums without changing.
Frames operator+ (Frames a, const Frames& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Puts the device address on expected frames through r.to. Entries starting with "pause" are not
// frames, and those starting with "FF " already carry their first byte, so both stay as written;
// prefixing them would make the comparison with the event list fail.
template <class Model>
Frames at (const SubRig<Model>& r, const Frames& frames)
{
    Frames all;
    for (const auto& frame : frames)
        all.push_back (frame.rfind ("pause", 0) == 0 || frame.rfind ("FF ", 0) == 0 ? frame : r.to (frame));
    return all;
}

const bool kIntoTheGroup = true;
} // namespace

TEST (Gen1Subwoofer, NewModelsDiffer)
{
    SubwooferGen1 sub;
    TESubwooferGen1 te;
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (DeviceModel* model : { (DeviceModel*) &sub, (DeviceModel*) &te })
    {
        SCOPED_TRACE (model->getClassName());
        EXPECT_FALSE (model->getGroupOn());
        EXPECT_EQ (model->getInputMode(), 3);
        EXPECT_EQ (model->getCrossoverFrequency (nullptr), 85);
        // Starting from -1, a value none of the expected settings has, shows that getLfeSettings
        // really wrote each output.
        int channel = -1, crossover = -1, plus10 = -1, redirect = -1, redirectChannel = -1;
        model->getLfeSettings (&channel, &crossover, &plus10, &redirect, &redirectChannel);
        EXPECT_EQ (std::vector<int> ({ channel, crossover, plus10, redirect, redirectChannel }),
                   std::vector<int> ({ 0, 120, 0, 0, 0 }));
        const auto bands = model->getFilterList();
        ASSERT_EQ (bands.size(), 4u);
        for (const auto& band : bands)
        {
            EXPECT_EQ (band.type, "NOTCH");
            EXPECT_EQ (band.frequency, 40.0);
            EXPECT_EQ (band.sampleRate, 0.0) << "not read from the device yet";
            EXPECT_EQ (band.b0, 1.0);
        }
    }
    bool passThrough = false;
    EXPECT_TRUE (sub.getPassThrough (&passThrough));
    EXPECT_TRUE (passThrough);
    EXPECT_TRUE (te.getPassThrough (&passThrough));
    EXPECT_FALSE (passThrough);
    // One search over neighbouring lines checks the field order as well as the values. The two
    // classes differ in the pass-through default and in what an unset PhaseCalibratedWith looks
    // like: 0 here, nothing after the colon for the TE class.
    EXPECT_TRUE (recordText (sub).contains ("PassThrough:1\r\nCrossover_Frequency:85\r\nPhase(degrees):0\r\n"
                                            "PhaseCalibratedWith:0\r\n"));
    EXPECT_TRUE (recordText (te).contains ("PassThrough:0\r\nCrossover_Frequency:85\r\nPhase(degrees):0\r\n"
                                           "PhaseCalibratedWith:\r\n"));

    // The factory puts a discovered device in its group.
    testsupport::SimRig rig;
    EXPECT_TRUE (ModelFactory::createForModelCode ("T625A", &rig.engine(), 5)->getGroupOn());
}

TEST (Gen1Subwoofer, CrossoverThenDelay)
{
    {
        SubRig<SubwooferGen1> r;
        ASSERT_TRUE (r.connected);
        // A crossover of 1 goes out as 100 Hz (0x64) from this class, while 85 goes out as itself
        // (0x55). The TE class at the end of the test sends the 1 unchanged.
        EXPECT_TRUE (r.model.setCrossoverFrequency (1, false));
        EXPECT_TRUE (r.model.setCrossoverFrequency (85, false));
        EXPECT_EQ (r.frames(), r.to ({ "10 03 00 00 00 64", kDelayZero, "10 03 00 00 00 55", kDelayZero }));

        // The crossover frame's reply is the result, not the delay's after it.
        r.clearLog();
        // The refusal lasts for one request. Crossover and delay share command byte 0x10, so the
        // crossover frame uses it up and the delay frame after it is accepted; a result taken from
        // the delay would be true.
        r.refuse (0x10);
        EXPECT_FALSE (r.model.setCrossoverFrequency (90, false));
        EXPECT_EQ (r.frames(), r.to ({ "10 03 00 00 00 5A", kDelayZero }));
        // The new value is stored although the device refused it.
        EXPECT_EQ (r.model.getCrossoverFrequency (nullptr), 90);
    }
    SubRig<TESubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    EXPECT_TRUE (r.model.setCrossoverFrequency (1, false));
    EXPECT_EQ (r.frames(), r.to ({ "10 03 00 00 00 01", kDelayZero }));
}

TEST (Gen1Subwoofer, PhaseBecomesDelayAtTheCrossover)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    // A negative phase is turned into its positive equivalent, -90 + 360 = 270 degrees, before the
    // delay is worked out. At 48 kHz, 8.82 ms is 423.5 samples, rounded to 424 = 0x1A8.
    r.model.setPhase (-90, false);
    // (270 / 360) / 85 x 1000 ms = 8.82 ms = 424 samples; the sign is only kept.
    EXPECT_EQ (r.frames(), r.to ({ "10 02 00 00 01 A8" }));
    bool negative = false;
    EXPECT_TRUE (r.model.getSubwooferAux (&negative));
    EXPECT_TRUE (negative);

    // Full band is below 50 Hz: no phase delay.
    r.clearLog();
    // The stored phase is still -90 here, so the zero delay comes from the crossover setting and
    // not from a cleared phase.
    EXPECT_TRUE (r.model.setCrossoverFrequency (1, false));
    EXPECT_EQ (r.frames().back(), r.to (kDelayZero));

    r.device (kSubId).setFault (0x10, sim::SimFault::refusal());
    // The 250 passed in is held to an upper limit of 200 before it is stored, as the next check
    // shows.
    EXPECT_TRUE (r.model.setTimeOfFlightCompensation (250.0, false)) << "the reply is not read";
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 200.0);
}

TEST (Gen1Subwoofer, PassThroughOutOfTheGroupStaysOn)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    // Outside the group, a request for off still sends on (16 01). The same call after groupOn is
    // set sends 16 00.
    r.model.setPassThrough (false, false);
    r.model.groupOn = kIntoTheGroup;
    r.model.setPassThrough (false, false);
    r.model.setPassThrough (true, true);
    EXPECT_EQ (r.frames(), r.to ({ "16 01", "16 00", "16 01" }));
    bool on = true;
    // The last call sent on, yet the stored value is still false: with the second argument true
    // the value goes to the device without being kept.
    EXPECT_TRUE (r.model.getPassThrough (&on));
    EXPECT_FALSE (on);
}

TEST (Gen1Subwoofer, LfeAndBassManagement)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    // Channel 7 goes out as 02 and channel 8 as 01 in the second byte. The third byte is 07 with
    // the +10 dB flag set and 00 without it; the redirect flag of the second call does not show in
    // the frames. The second frame carries the 120 Hz crossover as 0x78.
    r.model.setLfeSettings (7, 120, 1, 0, 0, false);
    r.model.setLfeSettings (8, 120, 0, 1, 0, false);
    EXPECT_EQ (r.frames(), r.to ({ "11 02 07", "10 03 04 00 00 78", "11 01 00", "10 03 04 00 00 78" }));

    // Codes other than 0, 7 and 8 change and send nothing, from a caller or a file.
    r.clearLog();
    r.model.setLfeSettings (-1, 100, 1, 0, 3, false);
    r.model.setLfeSettings (5, 100, 1, 0, 3, false);
    EXPECT_TRUE (r.frames().empty());
    const juce::String record = recordText (r.model);
    ASSERT_TRUE (record.contains ("LFE_Channel:8\r\n"));
    // An unknown channel code does not make the record fail: reading returns true and the model
    // keeps its channel 8. The other fields hold what the model already had, so nothing else can
    // change.
    EXPECT_TRUE (readRecordText (r.model, record.replace ("LFE_Channel:8", "LFE_Channel:5")));
    int channel = -1, crossover = -1, plus10 = -1, redirect = -1, redirectChannel = -1;
    r.model.getLfeSettings (&channel, &crossover, &plus10, &redirect, &redirectChannel);
    EXPECT_EQ (std::vector<int> ({ channel, crossover, plus10, redirect, redirectChannel }),
               std::vector<int> ({ 8, 120, 0, 1, 0 }));
}

TEST (Gen1Subwoofer, NotchesWaitForTheirRate)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    float f = 100.0f, g = 2.0f, q = 2.0f;
    // Band 0 is band 1 on the wire. Its rate is still 0, and the filter words depend on the rate,
    // so the model first reads the band back (10 85 01) and only then sends the words, with 48000
    // = 0x00BB80 in them.
    r.model.setNotch (0, &f, &g, &q, false);
    // Cut only: sent and stored at 0 dB (G = one half).
    EXPECT_EQ (r.frames(), r.to ({ "10 85 01", "10 05 01 80 02 D0 00 BB 80 3F FF FF 7F 2A 3A" }));
    // The limited gain is written back through the caller's pointer, so the caller sees 0 dB in
    // place of the 2 dB it asked for.
    EXPECT_EQ (g, 0.0f);
    EXPECT_EQ (r.model.notches[0].gain, 0.0f);
    EXPECT_EQ (r.model.notches[0].rate, 48000);
    EXPECT_EQ (r.model.getFilterList()[0].sampleRate, 48000.0);

    // A refused readback: stored, nothing sent, asked again next time.
    r.clearLog();
    // Refuses one request only, which the readback uses up. The rate therefore stays 0 and no
    // filter words can be worked out.
    r.refuse (0x10);
    f = 60.0f, g = -6.0f, q = 0.0f;
    r.model.setNotch (3, &f, &g, &q, false);
    EXPECT_EQ (r.frames(), r.to ({ "10 85 04" }));
    EXPECT_EQ (r.model.notches[3].frequency, 60.0f);
    EXPECT_EQ (r.model.notches[3].gain, -6.0f);
    EXPECT_EQ (r.model.notches[3].q, 1.0f) << "a Q not above 0 is taken as 1";
    EXPECT_EQ (r.model.notches[3].rate, 0);
    float got = 0.0f;
    // Reading a band whose rate is still 0 asks the device again. Null pointers are accepted for
    // the outputs the caller doesn't need.
    r.model.getNotch (3, &got, nullptr, nullptr);
    EXPECT_EQ (r.frames().back(), r.to ("10 85 04"));
    EXPECT_EQ (got, 60.0f);

    r.clearLog();
    // The values just outside the valid band range of 0 to 3.
    for (const int bad : { -1, 4 })
        r.model.setNotch (bad, &f, &g, &q, false);
    EXPECT_TRUE (r.frames().empty());
}

TEST (Gen1Subwoofer, TeNotchGainIsNotLimited)
{
    SubRig<TESubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    float f = 100.0f, g = 3.0f, q = 2.0f;
    r.model.setNotch (0, &f, &g, &q, false);
    // The gain word is half of full scale times 10^(dB/20): 0.5 x 1.41254 x 0x7FFFFF = 5924611 =
    // 0x5A6703 for +3 dB. The other class limits the same kind of boost to 0 dB, 3F FF FF.
    EXPECT_EQ (r.frames(), r.to ({ "10 85 01", "10 05 01 80 02 D0 00 BB 80 5A 67 03 7F 2A 3A" }));
    EXPECT_EQ (r.model.notches[0].gain, 3.0f);
}

TEST (Gen1Subwoofer, TestSignalRoutesAndOffsetsTheLevel)
{
    // Input 4 follows the stored LFE channel: 8 gives 01, 7 gives 02 and 0 gives 03. Pink noise is
    // lowered by 17 dB with an LFE channel and by 18 dB without one; muting all drivers sends a
    // zero level word instead, and the generator keeps 0 dB.
    const struct
    {
        const char* name;
        bool generator, pinkNoise, allDrivers;
        int lfe;
        const char *input4, *level, *mode;
    } rows[] {
        { "pink, LFE B", false, true, false, 8, "0D 41 01", kLevelMinus17dB, "05 01 40 00 FF 7F FF FF" },
        { "pink, LFE A", false, true, false, 7, "0D 41 02", kLevelMinus17dB, "05 01 40 00 FF 7F FF FF" },
        { "pink, no LFE", false, true, false, 0, "0D 41 03", kLevelMinus18dB, "05 01 40 00 FF 7F FF FF" },
        { "pink, all muted", false, true, true, 0, "0D 41 03", "10 01 00 00 00 00", "05 01 40 00 FF 7F FF FF" },
        // The generator's frame names 85 Hz and ends the call.
        { "generator", true, false, false, 8, "0D 41 01", kLevel0dB, "05 00 40 00 03 04 8A A7 00 5B 25" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new rig for each row, because the level offset of a test signal stays in the model and
        // would carry over to the next row.
        SubRig<SubwooferGen1> r;
        ASSERT_TRUE (r.connected);
        // Set directly instead of through setLfeSettings, which would put its own frames in the
        // log.
        r.model.lfeChannel = row.lfe;
        EXPECT_TRUE (r.model.setOperatingMode (row.generator, row.pinkNoise, false, false, false, row.allDrivers, false,
                                               false, false, 0, 0));
        EXPECT_EQ (r.frames(), r.to ({ "2D 00", "0D 11 03", "0D 21 03", "0D 31 03", row.input4, "18 40 00 FF",
                                       row.level, row.mode }));
    }
}

TEST (Gen1Subwoofer, PlainOperationSendsTheStoredSelectors)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    r.model.setAesEbuChannels (1, 2, 3, 4, false, false);
    // Stands for an offset left by an earlier test signal. Plain operation must drop it before
    // sending the level, which is why kLevel0dB is expected and not kLevelMinus18dB.
    r.model.modeLevelOffsetDb = -18.0;
    EXPECT_TRUE (r.model.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0));
    // Selector 4 has a form of its own, 0D 40 01, where the others are 0D n1 with the selector as
    // last byte. The 0x39 in the next frame equals 1 + 2 x 4 + 3 x 16, the first three selectors
    // at two bits each, with nothing added by the fourth.
    EXPECT_EQ (r.frames(), r.to ({ "0D 11 01", "0D 21 02", "0D 31 03", "0D 40 01", "18 40 00 39", kLevel0dB, kPlainMode }));
    EXPECT_EQ (r.model.getAesEbuChannel (4), 4);
    // Inputs count from 1 to 4; a number past the end gives 0.
    EXPECT_EQ (r.model.getAesEbuChannel (5), 0);
}

TEST (Gen1Subwoofer, RefusedMeasurementFallsBackToPlainOperation)
{
    const Frames start { "2D 00", "0D 11 03", "0D 21 03", "0D 31 03", "0D 41 03", "18 40 00 FF", kLevelMinus18dB };
    // The measurement mode that gets refused, then the plain mode sent in its place. This plain
    // frame keeps the frequency word 00 5B 25, unlike kPlainMode, whose word is 0.
    const Frames modes { "05 05 40 00 FF 7F FF FF", "05 00 40 00 00 04 8A A7 00 5B 25" };
    {
        SubRig<SubwooferGen1> r;
        ASSERT_TRUE (r.connected);
        // Only the first mode frame is refused. The fallback after it is accepted, yet the call
        // still returns false, so the result tells that the measurement did not start.
        r.refuse (0x05);
        EXPECT_FALSE (r.model.setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0));
        EXPECT_EQ (r.frames(), at (r, start + modes));
    }
    // The TE subwoofer reports success whatever the device answered.
    SubRig<TESubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    r.refuse (0x05);
    EXPECT_TRUE (r.model.setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0));
    EXPECT_EQ (r.frames(), at (r, start + modes));
    // Being offline is the case in which the TE class does report failure.
    r.takeOffline();
    EXPECT_FALSE (r.model.setOperatingMode (false, true, false, false, false, false, false, false, false, 0, 0));
}

TEST (Gen1Subwoofer, BypassFlattensWithoutStoring)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    // With the rates known, no readback frames appear. Frequency 40 Hz and Q 1 match
    // kFlatNotchWords, so only the -5 dB gain has to turn flat.
    for (auto& notch : r.model.notches)
        notch = { 40.0f, -5.0f, 1.0f, 48000 };
    r.model.setRollOff (-4, false);
    r.model.setLevelSensitivity (-6.0, false);
    // Drops the frames of the two setters above, leaving only what setBypass sends.
    r.clearLog();
    r.model.setBypass (true);
    EXPECT_EQ (r.frames(), at (r, { kDelayZero, kLevel0dB, "10 08 00 00 00 00", flatNotch (1), flatNotch (2), flatNotch (3),
                                    flatNotch (4) }));
    EXPECT_EQ (r.model.getRollOff (nullptr), -4);
    EXPECT_EQ (r.model.notches[2].gain, -5.0f);
    EXPECT_EQ (r.model.getLevelSensitivity(), -6.0);
}

TEST (Gen1Subwoofer, SendAllSettingsOrder)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    // Bypass and the offset are set as leftovers that the resend has to clear. The 0 dB level
    // frame near the start shows that the offset is gone before the level is sent, not just at the
    // end.
    r.model.bypass = true;
    r.model.modeLevelOffsetDb = -17.0;
    r.model.sendAllSettings();

    // Of the two delay frames after the crossover, the first is the one that follows each
    // crossover frame. The second is sent on its own.
    Frames expected { "17 01", kDelayZero, kLevel0dB, "0D 11 00", "0D 21 00", "0D 31 00", "0D 41 00",
                      "10 03 00 00 00 55", kDelayZero, kDelayZero, "11 00 00", "10 03 04 00 00 78",
                      "16 01", "10 08 00 00 00 00" };
    // The rates have not been read yet, so each band needs a readback before its words.
    for (int band = 1; band <= 4; ++band)
        expected = expected + Frames { "10 85 0" + std::to_string (band), flatNotch (band) };
    // The whole plain-operation sequence is expected twice in a row.
    for (int i = 0; i < 2; ++i)
        expected = expected + Frames { "0D 11 00", "0D 21 00", "0D 31 00", "0D 41 00", "18 40 00 00", kLevel0dB, kPlainMode };
    expected.push_back ("3D 00 00");
    EXPECT_EQ (r.frames(), at (r, expected));
    EXPECT_FALSE (r.model.bypass);
    EXPECT_EQ (r.model.modeLevelOffsetDb, 0.0);
}

TEST (Gen1Subwoofer, TeResendKeepsTheTestSignalOffset)
{
    SubRig<TESubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    EXPECT_TRUE (r.model.setOperatingMode (false, true, false, false, false, false, false, false, false, 0, 0));
    r.clearLog();
    r.model.sendAllSettings();
    const Frames sent = r.frames();
    // Guards the iterator arithmetic below, which would run past the end of a shorter list.
    ASSERT_GE (sent.size(), 4u);
    EXPECT_EQ (Frames (sent.begin(), sent.begin() + 4),
               r.to ({ "17 01", "10 09 00 00 00 FF", kDelayZero, kLevelMinus18dB }));
    EXPECT_EQ (sent.back(), r.to ("3D 00 00"));
    // No mode frame is sent, so the resend leaves the test signal running. The -18 dB offset has
    // to stay in the level for the same reason.
    EXPECT_TRUE (r.frames (0x05).empty());

    // Without the activation's ACK the parameter frame is not sent.
    r.clearLog();
    r.refuse (0x17);
    EXPECT_FALSE (r.model.sendTeActivation());
    EXPECT_EQ (r.frames(), r.to ({ "17 01" }));
}

TEST (Gen1Subwoofer, FactoryResetAndStore)
{
    {
        SubRig<SubwooferGen1> r;
        ASSERT_TRUE (r.connected);
        testsupport::WireAndPauses events (r.network());
        EXPECT_TRUE (r.model.factoryReset());
        Frames expected { kDelayZero, "10 08 00 00 00 00" };
        for (int band = 1; band <= 4; ++band)
            expected = expected + Frames { "10 85 0" + std::to_string (band), flatNotch (band) };
        // The order matters: startup level first, then the crossover, then the store command 15 17
        // 02 with a pause on both sides. The crossover and its delay are sent once more after the
        // store.
        expected = expected + Frames { "15 23 7F FF FF 01", "pause 100", "10 03 00 00 00 55", kDelayZero, "pause 50",
                                       "15 17 02", "pause 200", "10 03 00 00 00 55", kDelayZero };
        EXPECT_EQ (events.all(), at (r, expected));
    }
    {
        SubRig<SubwooferGen1> r;
        ASSERT_TRUE (r.connected);
        // The first 0x15 frame is the startup level. When it is refused the reset stops there,
        // with neither the pause nor the store after it.
        r.refuse (0x15);
        testsupport::WireAndPauses events (r.network());
        EXPECT_FALSE (r.model.factoryReset());
        EXPECT_EQ (events.all().back(), r.to ("15 23 7F FF FF 01"));
    }
    {
        SubRig<SubwooferGen1> r;
        ASSERT_TRUE (r.connected);
        testsupport::WireAndPauses events (r.network());
        EXPECT_TRUE (r.model.storeSettings());
        EXPECT_TRUE (r.model.activateControl());
        // 3 dB is above full scale and goes out as 7F FF FF, the word for 0 dB.
        EXPECT_TRUE (r.model.setStartupLevel (3.0));
        EXPECT_EQ (events.all(), at (r, { "pause 50", "FF 04", "15 17 02", "pause 200", "17 01", "15 31 01",
                                          "15 23 7F FF FF 01", "pause 100" }));
        EXPECT_FALSE (r.model.setLevelCalibrationSignal (true));
    }
    SubRig<TESubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    testsupport::WireAndPauses events (r.network());
    EXPECT_TRUE (r.model.factoryReset());
    EXPECT_TRUE (r.model.storeSettings());
    EXPECT_TRUE (r.model.activateControl());
    EXPECT_TRUE (r.model.setLevelCalibrationSignal (true));
    EXPECT_TRUE (r.model.setStartupLevel (2.0));
    // 10^(-6.0206/20) is one half, so the word is half of 0x7FFFFF with the fraction dropped, 3F
    // FF FF. The +2 dB before it is held to full scale.
    EXPECT_TRUE (r.model.setStartupLevel (-6.0206));
    EXPECT_EQ (events.all(), at (r, { "10 01 05 7F FF FF", "10 03 00 00 00 55", kDelayZero, "pause 50", "15 17 02",
                                      "pause 200", "10 03 00 00 00 55", kDelayZero, "pause 50", "15 17 02",
                                      "23 7F FF FF", "23 3F FF FF" }));
}

TEST (Gen1Subwoofer, MeasurementSetUp)
{
    const Frames sine { "2D 00", "0D 11 03", "0D 21 03", "0D 31 03", "0D 41 03", "18 40 00 FF", kLevelMinus18dB,
                        "05 00 40 00 FF 00 00 06 00 5B 25" };
    const Frames measurement { "2D 00", "0D 11 03", "0D 21 03", "0D 31 03", "0D 41 03", "18 40 00 FF", kLevelMinus18dB,
                               "05 05 40 00 FF 7F FF FF" };
    {
        SubRig<SubwooferGen1> r;
        ASSERT_TRUE (r.connected);
        testsupport::WireAndPauses events (r.network());
        // The crossover frame in the expected list is 0x64, the 100 Hz that this class sends for a
        // setting of 1. It comes after the sine is set up and before the measurement mode starts.
        EXPECT_TRUE (r.model.prepareMeasurement (-20.0f, 0, false, true, false));
        const Frames expected =
            at (r, sine + Frames { "10 03 00 00 00 64", kDelayZero, "FF 1F 7F FF FF", "pause 200" } + measurement);
        // The engine's capture of the measurement follows.
        const Frames all = events.all();
        // Only the beginning is compared, since more frames follow; the size check keeps begin() +
        // size inside the list.
        ASSERT_GE (all.size(), expected.size());
        EXPECT_EQ (Frames (all.begin(), all.begin() + (long) expected.size()), expected);
    }
    // The TE subwoofer sends no crossover and levels at the master level in bypass, then
    // stores its own level again.
    SubRig<TESubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    // Known rates keep readback frames out of the sequence.
    for (auto& notch : r.model.notches)
        notch.rate = 48000;
    r.model.setLevelSensitivity (-4.0, false);
    testsupport::WireAndPauses events (r.network());
    EXPECT_TRUE (r.model.prepareMeasurement (-6.0f, 0, true, true, false));
    // The levels carry the sine's -18 dB offset: -6 dB stored while bypassing, sent with the
    // group sensitivity (0) as -24 dB; -4 dB stored again at the end, sent in bypass as -22 dB.
    const Frames levels = r.frames (0x10);
    const auto sent = [&levels, &r] (const char* frame) {
        return std::find (levels.begin(), levels.end(), r.to (frame)) != levels.end();
    };
    // -6 - 18 = -24 dB: 10^(-24/20) x 0x7FFFFF = 529285 = 0x081385. The final level, -4 - 18 = -22
    // dB, gives 666330 = 0x0A2ADA in the same way.
    EXPECT_TRUE (sent ("10 01 00 08 13 85"));
    EXPECT_EQ (levels.back(), r.to ("10 01 00 0A 2A DA"));
    // The space in front of 10 makes the search match the command after the address byte.
    for (const auto& frame : events.all())
        EXPECT_EQ (frame.find (" 10 03 00"), std::string::npos) << frame;
    EXPECT_EQ (r.model.getLevelSensitivity(), -4.0);
    EXPECT_TRUE (r.model.bypass);
}

TEST (Gen1Subwoofer, RecordRoundTrip)
{
    Open<SubwooferGen1> source;
    source.setUniqueId (2140161);
    source.levelSensitivity = -3.5;
    source.setAesEbuChannels (1, 2, 3, 4, false, false);
    source.setPassThrough (false, false);
    (void) source.setCrossoverFrequency (70, false);
    source.setPhase (-45, false);
    source.setPhaseCalibratedWith ("123_TE_1A");
    // The LFE crossover is passed as 0, but the record below shows 120.
    source.setLfeSettings (8, 0, 1, 1, 2, false);
    source.setRollOff (-6, false);
    source.notches[2] = { 55.5f, -4.0f, 2.5f, 48000 };

    const juce::String text = recordText (source);
    EXPECT_TRUE (text.startsWith ("Class:SubwooferGen1\r\n----------------------------------------------\r\n"
                                  "Serial:2140161\r\nGroup_ON:0\r\nLevel_Sensitivity:-3.5\r\nCalibration_Level:-999\r\n"
                                  "Time-of-flight_Compensation:0\r\nVideo_Delay:0\r\nGroup_Sensitivity:0\r\n"
                                  "SubwooferGroupID:0\r\nCalibrationStatusFlag:-1\r\nInput:3\r\n"
                                  "Input1_AES_EBUChannel:1\r\nInput2_AES_EBUChannel:2\r\nInput3_AES_EBUChannel:3\r\n"
                                  "Input4_AES_EBUChannel:4\r\nPassThrough:0\r\nCrossover_Frequency:70\r\n"
                                  "Phase(degrees):-45\r\nPhaseCalibratedWith:123_TE_1A\r\nLFE_+10dB:1\r\n"
                                  "LFE_Redirect:1\r\nLFE_Channel:8\r\nLFE_RedirectChannel:2\r\n"
                                  "LFE_CrossoverFrequency(Hz):120\r\nRoll-off:-6\r\nNotch:1\r\nFrequency:40\r\n"))
        << text;
    EXPECT_TRUE (text.contains ("Notch:3\r\nFrequency:55.5\r\nGain:-4\r\nQ_Value:2.5\r\nSR:48000\r\n"));
    // Band 4 was never read from a device, so its rate is written as 0. The lone space after
    // Data_End belongs to the format.
    EXPECT_TRUE (text.endsWith ("SR:0\r\nData_End:\r\n \r\n"));

    SubwooferGen1 copy;
    // The class line is cut off here, while the reads further down keep it; both forms are
    // accepted.
    EXPECT_TRUE (readRecordText (copy, text.fromFirstOccurrenceOf ("\r\n", false, false)));
    // Comparing the full texts covers each recorded field, including those not set above.
    EXPECT_EQ (recordText (copy), text);

    // A fifth band is read past; a cut block reads as incomplete.
    const juce::String withFifth = text.replace ("Notch:3\r\n", "Notch:5\r\nFrequency:1\r\nGain:1\r\nQ_Value:1\r\nSR:1\r\n"
                                                                "Notch:3\r\n");
    SubwooferGen1 fifth;
    EXPECT_TRUE (readRecordText (fifth, withFifth));
    EXPECT_EQ (recordText (fifth), text);
    SubwooferGen1 cut;
    // Without the Data_End line the read returns false, even though the fields before it are
    // present.
    EXPECT_FALSE (readRecordText (cut, text.upToFirstOccurrenceOf ("Data_End", false, false)));

    TESubwooferGen1 te;
    te.setPassThrough (true, false);
    const juce::String teText = recordText (te);
    ASSERT_TRUE (teText.startsWith ("Class:TESubwooferGen1\r\n"));
    TESubwooferGen1 teCopy;
    EXPECT_TRUE (readRecordText (teCopy, teText));
    EXPECT_EQ (recordText (teCopy), teText);
}

TEST (Gen1Subwoofer, GroupCopyKeepsBandsOnlyWithCalibration)
{
    Open<SubwooferGen1> source;
    source.notches[1] = { 63.0f, -3.0f, 4.0f, 48000 };
    source.setRollOff (-2, false);
    source.setPhase (90, false);
    source.setLfeSettings (7, 0, 1, 0, 0, false);

    // The second argument decides whether notches, roll-off and phase are copied. Without it they
    // stay at the defaults of a new model, while the LFE channel is copied either way.
    const auto with = ModelFactory::copy (source, true);
    const auto without = ModelFactory::copy (source, false);
    ASSERT_EQ (with->getClassName(), "SubwooferGen1");
    EXPECT_EQ (with->getFilterList()[1].frequency, 63.0);
    EXPECT_EQ (with->getFilterList()[1].sampleRate, 48000.0);
    EXPECT_EQ (with->getRollOff (nullptr), -2);
    EXPECT_EQ (with->getPhase (nullptr), 90);
    EXPECT_EQ (without->getFilterList()[1].frequency, 40.0);
    EXPECT_EQ (without->getFilterList()[1].sampleRate, 0.0);
    EXPECT_EQ (without->getRollOff (nullptr), 0);
    EXPECT_EQ (without->getPhase (nullptr), 0);
    int channel = -1;
    without->getLfeSettings (&channel, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ (channel, 7);
    EXPECT_EQ (ModelFactory::copy (TESubwooferGen1(), false)->getClassName(), "TESubwooferGen1");
}

TEST (Gen1Subwoofer, Imports)
{
    const char* text = "[Level_dB] -4\n[Shelf_Offset_dB] 1\n[Time_of_Flight_s] 0.004\n[Bass_Roll_Off] -4.7\n"
                       "[Notch_4_Frequency_Hz] 45\n[Notch_4_Gain_dB] -2\n[Notch_5_Frequency_Hz] 99\n";
    const struct
    {
        double level;
        const char* className;
    } rows[] { { -5.0, "SubwooferGen1" }, { -8.0, "TESubwooferGen1" } };
    // The same text leads to different levels: -4 - 1 = -5 dB for SubwooferGen1 and -8 dB for the
    // TE class.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.className);
        auto model = ModelFactory::createForClassName (row.className, nullptr);
        // The stream reads the text in place without copying it, so text must outlive it.
        juce::MemoryInputStream in (text, std::strlen (text), false);
        // The result is false although the values checked below were taken over, so it cannot be
        // read as "nothing changed".
        EXPECT_FALSE (model->importFilterText (in));
        EXPECT_EQ (model->getLevelSensitivity(), row.level);
        // The time of flight in the text is not taken over, while delayrel in the JSON is: 0.003 s
        // becomes 3 ms.
        EXPECT_EQ (model->getTimeOfFlightCompensation(), 0.0);
        // -4.7 loses its fraction and becomes -4.
        EXPECT_EQ (model->getRollOff (nullptr), -4);
        const auto bands = model->getFilterList();
        EXPECT_EQ (bands[3].frequency, 45.0);
        EXPECT_EQ (bands[3].gain, -2.0);
        EXPECT_EQ (bands[0].frequency, 40.0);

        // Four list positions; no band is zeroed after the list.
        auto json = juce::JSON::parse (R"({"delayrel": 0.003, "levelcorrdb": 2.5, "filter": {"sos": [
            {"type": "NOTCH", "fc": 50, "g": -3, "q": 2}, {"type": "HPS", "fc": 1, "g": 1},
            {"type": "NOTCH", "fc": 70, "g": -1, "q": 3}, {"type": "NOTCH", "fc": 80, "g": -1, "q": 3},
            {"type": "NOTCH", "fc": 90, "g": -9, "q": 3}]}})");
        EXPECT_FALSE (model->importCalibrationJson (json));
        // Both classes end at -5.5 dB although they start from -5 and -8, so the import replaces
        // the level and does not add to it.
        EXPECT_EQ (model->getLevelSensitivity(), -5.5);
        EXPECT_FLOAT_EQ ((float) model->getTimeOfFlightCompensation(), 3.0f);
        // Bands go by their position in the list, not by counting notches. The HPS entry takes up
        // position 1 and leaves that band at 40 Hz, 80 Hz replaces the 45 Hz imported earlier, and
        // the fifth entry is dropped.
        const auto placed = model->getFilterList();
        EXPECT_EQ (placed[0].frequency, 50.0);
        EXPECT_EQ (placed[1].frequency, 40.0);
        EXPECT_EQ (placed[2].frequency, 70.0);
        EXPECT_EQ (placed[3].frequency, 80.0);
    }
}

TEST (Gen1Subwoofer, StatusAndStoredSwitch)
{
    SubRig<SubwooferGen1> r;
    ASSERT_TRUE (r.connected);
    auto& sim = r.simulated<sim::SimGen1Subwoofer>();
    sim.gen1.statusBytes = { 0x04, 0x11, 0x22, 0x33 };
    int status[4] {};
    // An arbitrary start value; finding it unchanged afterwards shows that readStatus does not
    // write this output.
    double value = 7.5;
    EXPECT_TRUE (r.model.readStatus (status, &value));
    EXPECT_EQ (std::vector<int> (status, status + 4), std::vector<int> ({ 0x04, 0x11, 0x22, 0x33 }));
    EXPECT_EQ (value, 7.5);
    EXPECT_TRUE (r.model.isStoredSwitchOn());
    // 0x04 reads as on and 0x03 as off, so the lower two bits alone do not switch it on.
    sim.gen1.statusBytes[0] = 0x03;
    EXPECT_FALSE (r.model.isStoredSwitchOn());
    // One request for each of the three calls: the status is asked for again each time and not
    // kept from the call before.
    EXPECT_EQ (r.frames(), r.to ({ "17 04", "17 04", "17 04" }));
}
} // namespace
} // namespace TAV_FILE_ID
