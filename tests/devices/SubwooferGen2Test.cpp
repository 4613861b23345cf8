/*
 * Drives the SubwooferGen2 model against a simulated device and compares the exact frames it
 * sends, byte by byte and in order. Most tests build a SubRig, clear the frame log, call one
 * setter, and then look at three places: the log, the model's stored fields and the state the
 * simulated device ended up with. Tests of calibration import, setup records, copying and backup
 * work on models without a rig, since they concern stored values alone. Crossover, phase and time
 * of flight meet in a single delay frame, so a change to one of them shows up in tests of the
 * others.
 */
#include "ModelOnSimRig.h"

#include "devices/ModelFactory.h"
#include "devices/SubwooferGen2.h"
#include "sim/SimSubwooferGen2.h"
#include "support/WireAndPauses.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>

namespace TAV_FILE_ID
{
namespace
{
using modeltest::Frames;
using modeltest::readRecordText;
using modeltest::recordText;

namespace
{
// The id under which the device is put on the network and later looked up again, for example to
// inject a fault.
constexpr uint32_t kSubId = 0x20B001;

// SubwooferGen2 with the stored fields opened for the tests.
class OpenSubwooferGen2 : public SubwooferGen2
{
public:
    using SubwooferGen2::aesEbuChannel;
    using SubwooferGen2::bypass;
    using SubwooferGen2::calibrationStatusFlag;
    using SubwooferGen2::crossoverSetting;
    using SubwooferGen2::inputMode;
    using SubwooferGen2::levelSensitivity;
    using SubwooferGen2::lfeChannel;
    using SubwooferGen2::lfeLevel;
    using SubwooferGen2::multiChannelAesEbu;
    using SubwooferGen2::notches;
    using SubwooferGen2::passThroughFlag;
    using SubwooferGen2::phase;
    using SubwooferGen2::phaseDeg;
    using SubwooferGen2::timeOfFlight;
    using SubwooferGen2::videoDelay;
};

// A fresh rig gives a new model with default settings, so tests that loop over rows build one per
// row when earlier rows must not leak into later ones.
struct SubRig : modeltest::ModelOnSimRig<OpenSubwooferGen2>
{
    SubRig() : ModelOnSimRig (kSubId, "T630A") {}
    // What the device holds after the frames arrived, as opposed to the model's own fields. The
    // cast inside throws if the device on the rig is of another simulated type.
    sim::SimSubwooferGen2Settings& sub() { return simulated<sim::SimSubwooferGen2>().settings; }
};

// The biquad frame of band n holding the identity (b0 = 1.0f, the rest 0).
std::string flatNotch (int band)
{
    // The band goes out as two hex digits, so band 19 becomes "13". Floats are sent low byte
    // first, which is why 1.0f reads 00 00 80 3F.
    static const char* digits = "0123456789ABCDEF";
    return std::string ("10 0E ") + digits[band >> 4] + digits[band & 0xF]
           + " 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
}

// The delay is a count of samples in four bytes, high byte first, at 48 samples per millisecond.
const char* const kDelayZero = "10 02 00 00 00 00";

// Joins lists in order. It lets frames to the device's address stand next to entries that carry no
// such address, such as a pause.
Frames concat (std::initializer_list<Frames> parts)
{
    Frames all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}
} // namespace

TEST (SubwooferGen2, NewModel)
{
    SubwooferGen2 model;
    EXPECT_EQ (model.getClassName(), "SubwooferGen2");
    EXPECT_EQ (model.getInputMode(), 4);
    EXPECT_EQ (model.getCrossoverFrequency (nullptr), 85);
    EXPECT_EQ (model.getPhaseCalibratedWith(), "0");
    // The outputs start at values the model would not report, so the checks fail if a getter
    // leaves them untouched. Null is passed for outputs that are not wanted.
    int channel = -1, crossover = -1, plus10 = -1;
    model.getLfeSettings (&channel, &crossover, &plus10, nullptr, nullptr);
    EXPECT_EQ (channel, 0);
    EXPECT_EQ (crossover, 120);
    EXPECT_EQ (plus10, 0);
    EXPECT_EQ (model.getLfeLevel(), 0.0);
    float gain = -1.0f;
    EXPECT_FALSE (model.getOptionalGain (&gain));
    EXPECT_EQ (gain, 0.0f);

    const auto bands = model.getFilterList();
    ASSERT_EQ (bands.size(), 20u);
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EXPECT_EQ (bands[i].id, (int) i);
        EXPECT_EQ (bands[i].type, "NOTCH");
        EXPECT_EQ (bands[i].frequency, 40.0);
        EXPECT_EQ (bands[i].gain, 0.0);
        EXPECT_EQ (bands[i].q, 1.0);
        EXPECT_EQ (bands[i].sampleRate, 12000.0);
    }
}

// Crossover on a new online model (input 4): routing, [3B], [3C], notch band 0, delay. A phase
// of -90 degrees shows the frequency the phase delay is computed at.
TEST (SubwooferGen2, CrossoverSettings)
{
    // At -90 degrees the delay is three quarters of a period: 0.75 / 80 Hz = 9.375 ms = 450
    // samples = 01 C2. Setting 0 is computed at 85 Hz and raises the [3C] flag. Setting 1 names
    // 120 Hz (78) in [3B], sends one more routing frame first, and gets no phase delay at all.
    const struct
    {
        int value;
        Frames expected;
        int effectiveHz;
    } rows[] {
        { 0, { "40 00 01 02 00", "40 01 01 01 00", "3B 00 55", "3C 00 01", "", "10 02 00 00 01 A8" }, 85 },   // 8.82 ms
        { 1, { "40 00 00 00 00", "40 00 01 02 00", "40 01 01 01 00", "3B 00 78", "3C 00 00", "", kDelayZero }, 1 },
        { 80, { "40 00 01 02 00", "40 01 01 01 00", "3B 00 50", "3C 00 00", "", "10 02 00 00 01 C2" }, 80 },  // 9.375 ms
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value);
        SubRig r;
        ASSERT_TRUE (r.connected);
        // The phase is set before the log is cleared, so its own frames do not mix with those of
        // the crossover.
        r.model.setPhase (-90, false);
        r.clearLog();

        EXPECT_TRUE (r.model.setCrossoverFrequency (row.value, false));

        // An empty string in a row stands for the identity frame of band 0, which is built here
        // because it is the same in each row.
        Frames expected;
        for (const auto& frame : row.expected)
            expected.push_back (r.to (frame.empty() ? flatNotch (0) : frame));
        EXPECT_EQ (r.frames(), expected);
        EXPECT_EQ (r.model.crossoverSetting, row.value);
        EXPECT_EQ (r.model.phase.effectiveCrossoverHz, row.effectiveHz);
        EXPECT_EQ (r.model.passThroughFlag, row.value == 0 ? 1 : 0);
    }
}

// The result is the pass-through frame's reply, not the delay's that follows it.
TEST (SubwooferGen2, CrossoverResultIsThePassThroughFlagsReply)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    // The refusal hits [3C], which is followed by the notch and delay frames. The call has to
    // report false although those later frames are accepted.
    r.device (kSubId).setFault (0x3C, sim::SimFault::refusal (1));
    EXPECT_FALSE (r.model.setCrossoverFrequency (80, false));
    EXPECT_EQ (r.sub().delaySamples, 0u);
    EXPECT_EQ (r.frames (0x10).back(), r.to (kDelayZero)) << "the delay is still sent";

    // Offline, the call fails and sends nothing, yet the new setting is stored.
    r.takeOffline();
    r.clearLog();
    EXPECT_FALSE (r.model.setCrossoverFrequency (100, false));
    EXPECT_TRUE (r.frames().empty());
    EXPECT_EQ (r.model.crossoverSetting, 100);
}

// The startup level is stored by a store frame after the level frame's ACK; a refused level stops there.
TEST (SubwooferGen2, StartupLevelIsStored)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    r.clearLog();
    EXPECT_TRUE (r.model.setStartupLevel (-6.0));
    // -6 dB is a factor of 0.50119; times 7FFFFF that is 4204262, or 40 26 E6 in three bytes.
    EXPECT_EQ (r.frames(), (Frames { r.to ("10 01 05 40 26 E6"), r.to ("15 33 00") }));

    r.clearLog();
    r.device (kSubId).setFault (0x10, sim::SimFault::refusal (1));
    EXPECT_FALSE (r.model.setStartupLevel (-6.0));
    EXPECT_EQ (r.frames(), Frames { r.to ("10 01 05 40 26 E6") });
}

TEST (SubwooferGen2, InputRoutingTable)
{
    // The last byte of the two frames splits the digital channels of the mode, as bits 1 and 2.
    // The channel chosen as LFE goes to the second frame and the rest to the first: mode 3 with
    // LFE 2 gives 01 and 02, with LFE 0 it gives 03 and 00. A mode that lacks the LFE channel
    // leaves the second frame at 00. Modes 5 to 7 repeat 1 to 3 with other source bytes.
    const struct
    {
        int mode, lfe;
        const char *first, *second;
    } rows[] {
        { 0, 1, "40 00 00 00 00", "40 01 00 00 00" }, { 1, 2, "40 00 02 00 01", "40 01 02 00 00" },
        { 1, 1, "40 00 02 00 00", "40 01 02 00 01" }, { 2, 1, "40 00 02 00 02", "40 01 02 00 00" },
        { 2, 2, "40 00 02 00 00", "40 01 02 00 02" }, { 3, 1, "40 00 02 00 02", "40 01 02 00 01" },
        { 3, 2, "40 00 02 00 01", "40 01 02 00 02" }, { 3, 0, "40 00 02 00 03", "40 01 02 00 00" },
        { 4, 2, "40 00 01 02 00", "40 01 01 01 00" }, { 5, 0, "40 00 04 02 01", "40 01 04 01 00" },
        { 5, 1, "40 00 04 02 00", "40 01 04 01 01" }, { 6, 1, "40 00 04 02 02", "40 01 04 01 00" },
        { 6, 2, "40 00 04 02 00", "40 01 04 01 02" }, { 7, 1, "40 00 04 02 02", "40 01 04 01 01" },
        { 7, 2, "40 00 04 02 01", "40 01 04 01 02" }, { 7, 0, "40 00 04 02 03", "40 01 04 01 00" },
    };
    SubRig r;
    ASSERT_TRUE (r.connected);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.mode) + " LFE " + std::to_string (row.lfe));
        // The LFE channel is written straight to the field, so that no frames other than the
        // routing pair are caused. The pair is sent even when the mode equals that of the row
        // before.
        r.model.lfeChannel = row.lfe;
        r.clearLog();
        r.model.setInputMode (row.mode, false, false, true, false);
        EXPECT_EQ (r.frames(), r.to ({ row.first, row.second }));
        EXPECT_EQ (r.model.getInputMode(), row.mode);
    }

    // Mode 9 is outside the table and sends nothing. The fourth argument decides whether a valid
    // mode is sent.
    r.clearLog();
    r.model.setInputMode (9, false, false, true, false);
    EXPECT_TRUE (r.frames().empty());
    r.model.setInputMode (3, false, false, false, false);
    EXPECT_TRUE (r.frames().empty()) << "send false";
}

TEST (SubwooferGen2, PhaseBecomesDelay)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    // A negative phase counts as the rest of the turn, so -90 becomes 270 degrees.
    r.model.setPhase (-90, false);
    // (270 / 360) / 85 x 1000 ms = 8.82 ms = 424 samples.
    EXPECT_EQ (r.frames(), r.to ({ flatNotch (0).c_str(), "10 02 00 00 01 A8" }));
    bool negative = false;
    EXPECT_FALSE (r.model.getSubwooferAux (&negative));
    EXPECT_TRUE (negative);
    // 200 ms less 8.82 ms leaves 191.18, and the fraction is dropped.
    EXPECT_EQ (r.model.getDelayHeadroom(), 191);
    EXPECT_EQ (r.model.getPhase (nullptr), -90);

    // The stored delay is limited, the frame's sum is built from the argument.
    r.clearLog();
    EXPECT_TRUE (r.model.setTimeOfFlightCompensation (250.0, false));
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 200.0);
    // 25 80 is 9600 samples, or 200 ms, so the sum in the frame is capped as well. The 250 kept in
    // the phase state below is what shows that the argument itself was used.
    EXPECT_EQ (r.frames (0x10).back(), r.to ("10 02 00 00 25 80"));
    EXPECT_EQ (r.model.phase.lastTimeOfFlightMs, 250.0);

    // A phase sent with noStore moves the delay but not the stored phase.
    r.model.setTimeOfFlightCompensation (10.0, false);
    r.model.setPhase (90, true);
    EXPECT_EQ (r.model.phaseDeg, -90);
    // 10 ms + 2.94 ms = 12.94 ms, which is 621 samples.
    EXPECT_EQ (r.sub().delaySamples, 621u);   // 10 ms + (90 / 360) / 85 s
    r.model.getSubwooferAux (&negative);
    EXPECT_FALSE (negative);

    // Bypass takes the delay on the device down to zero but leaves the stored 10 ms alone.
    r.model.setBypass (true);
    EXPECT_EQ (r.model.phase.lastTimeOfFlightMs, 0.0);
    EXPECT_EQ (r.sub().delaySamples, 0u);
    EXPECT_EQ (r.model.getTimeOfFlightCompensation(), 10.0);
}

TEST (SubwooferGen2, MultiChannelAesEbuPairing)
{
    // Types 1 and 2 have their own pairing byte. Type 5 is sent as 00 like type 0, but is still
    // stored and still moves the input to 3. Type 0 leaves the input at its default of 4.
    const struct
    {
        int type;
        const char* pairing;
        int storedInput;
    } rows[] { { 2, "42 00 18", 3 }, { 1, "42 00 12", 3 }, { 5, "42 00 00", 3 }, { 0, "42 00 00", 4 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.type);
        SubRig r;
        ASSERT_TRUE (r.connected);
        EXPECT_TRUE (r.model.setMultiChannelAesEbu (row.type, false));
        int type = -1;
        EXPECT_TRUE (r.model.getMultiChannelAesEbu (&type));
        EXPECT_EQ (type, row.type);
        EXPECT_EQ (r.model.getInputMode(), row.storedInput);
        // Type 0 sends no routing frames, so the checks of the forced LFE channel and input
        // channels below do not apply to it.
        if (row.type == 0)
        {
            EXPECT_EQ (r.frames(), r.to ({ "3E 00 00", row.pairing }));
            continue;
        }
        EXPECT_EQ (r.model.lfeChannel, 2);
        EXPECT_EQ (r.model.getAesEbuChannel (1), 3);
        EXPECT_EQ (r.frames(), r.to ({ "40 00 02 00 01", "40 01 02 00 02", "3E 00 00", row.pairing }));
    }
}

TEST (SubwooferGen2, LfeSettings)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    // Send is false here, but the mode is stored. The routing in the next call depends on it.
    r.model.setInputMode (3, false, false, false, false);
    r.model.setLfeLevel (-3.5);
    r.model.setLfeSettings (1, 90, 1, 0, 0, false);
    // Routing again with channel A alone in the second frame; -3.5 + 10 dB as whole dB.
    EXPECT_EQ (r.frames(), r.to ({ "40 00 02 00 02", "40 01 02 00 01", "3E 00 06" }));

    // Not digital only: no routing.
    r.model.setInputMode (4, false, false, false, false);
    r.clearLog();
    r.model.setLfeSettings (2, 80, 0, 0, 0, false);
    EXPECT_EQ (r.frames(), r.to ({ "3E 00 FD" }));   // -3.5 dB as whole dB, two's complement

    // Channels run from 0 to 2. One outside rejects the whole call, so the crossover of 100 and
    // the +10 dB flag that came with it are dropped too.
    for (const int bad : { -1, 3 })
    {
        SCOPED_TRACE (bad);
        r.clearLog();
        r.model.setLfeSettings (bad, 100, 1, 0, 0, false);
        EXPECT_TRUE (r.frames().empty());
        int channel = -1, crossover = -1, plus10 = -1;
        r.model.getLfeSettings (&channel, &crossover, &plus10, nullptr, nullptr);
        EXPECT_EQ (channel, 2);
        EXPECT_EQ (crossover, 80);
        EXPECT_EQ (plus10, 0);
    }
}

TEST (SubwooferGen2, NotchCoefficientsAt12kHz)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    float f = 120.0f, g = -3.0f, q = 2.0f;
    r.model.setNotch (0, &f, &g, &q, false);
    // Five floats follow the band: b0 = 0.99465, b1 = -1.9595, b2 = 0.96872, then the two feedback
    // terms with their signs turned, 1.9595 and -0.96337, and a closing zero byte. At 12 kHz, 120
    // Hz is an angle of 0.0628 rad.
    EXPECT_EQ (r.frames(), r.to ({ "10 0E 00 73 A1 7E 3F C2 D0 FA BF F8 FD 77 3F C2 D0 FA 3F 6B 9F 76 BF 00" }));

    // The gain limit reaches the caller; Q not above 0 is kept and used as 1.
    f = 300.0f, g = 9.0f, q = 0.0f;
    r.model.setNotch (19, &f, &g, &q, false);
    EXPECT_EQ (g, 6.0f);
    EXPECT_EQ (r.model.notches[19].gain, 6.0f);
    EXPECT_EQ (r.model.notches[19].q, 1.0f);
    float withQ1f = 300.0f, withQ1g = 6.0f, withQ1q = 1.0f;
    // What the device received for Q 0 is kept and compared with a band set to Q 1 outright; equal
    // coefficients show that the substitute reaches the wire and not just the stored value.
    const auto sentWithZeroQ = r.sub().bands[19];
    r.model.setNotch (18, &withQ1f, &withQ1g, &withQ1q, true);
    EXPECT_EQ (r.sub().bands[18], sentWithZeroQ);

    r.clearLog();
    // With a gain of 0 dB the filter collapses to the identity, whatever the frequency and Q.
    f = 500.0f, g = 0.0f, q = 4.0f;
    r.model.setNotch (5, &f, &g, &q, false);
    EXPECT_EQ (r.frames(), r.to ({ flatNotch (5).c_str() }));

    r.clearLog();
    for (const int bad : { -1, 20 })
        r.model.setNotch (bad, &f, &g, &q, false);
    EXPECT_TRUE (r.frames().empty());
}

TEST (SubwooferGen2, NotchReadBackOnceWhileTheRateIsUnknown)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    // A rate of 0 marks a band whose values have yet to be read. The first getNotch asks the
    // device and sets the rate to 12000, so the second call is answered without a frame.
    r.model.notches[7].rate = 0;
    float f, g, q;
    r.model.getNotch (7, &f, &g, &q);
    r.model.getNotch (7, &f, &g, &q);
    EXPECT_EQ (r.frames(), r.to ({ "10 8E 07" }));
    EXPECT_EQ (r.model.notches[7].rate, 12000);
}

TEST (SubwooferGen2, GeneratorAndMeasurementFrames)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    // The level -30 is sent as FF FF E2, a 24-bit two's complement number, and 00 55 is the 85 Hz
    // crossover.
    EXPECT_TRUE (r.model.setOperatingMode (true, true, false, false, false, false, false, false, false, -30, 0));
    EXPECT_EQ (r.frames(), r.to ({ "10 01 09 00 00 00", "05 04 80 00 00 FF FF E2 00 00 55 00 02 DA" }));

    r.clearLog();
    // The 5 passed as level does not show up in this frame, which carries 00 00 16 instead, as
    // does the one of the next call.
    EXPECT_TRUE (r.model.setOperatingMode (true, false, false, false, false, false, true, false, false, 5, 0));
    EXPECT_EQ (r.frames (0x05), r.to ({ "05 08 90 00 00 00 00 16 00 00 55 00 02 DA" }));

    r.clearLog();
    // This mode sends 120 Hz in [3B] first, and its own frame carries 01 90 (400) where the two
    // before had the crossover.
    EXPECT_TRUE (r.model.setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0));
    EXPECT_EQ (r.frames(), r.to ({ "3B 00 78", "05 05 80 00 00 00 00 16 00 01 90 00 02 DA" }));

    // Normal operation names the effective crossover first.
    r.clearLog();
    EXPECT_TRUE (r.model.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0));
    EXPECT_EQ (r.frames().front(), r.to ("3B 00 55"));
}

TEST (SubwooferGen2, SendAllSettingsOrder)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    // Starts from bypass so that the test also shows sendAllSettings() ending it.
    r.model.bypass = true;
    // Records frames and pauses in one sequence; the frame log alone could not show where the 40
    // falls.
    testsupport::WireAndPauses events (r.network());

    r.model.sendAllSettings();

    EXPECT_FALSE (r.model.bypass);
    // Delay, crossover and phase each end by sending the same two frames, so this pair turns up
    // three times below. Phase and time of flight are 0 on a new model, hence the zero delay.
    const auto notch0AndDelay = r.to ({ flatNotch (0).c_str(), kDelayZero });
    Frames notches;
    for (int band = 0; band < 20; ++band)
        notches.push_back (r.to (flatNotch (band)));
    const Frames expected = concat ({
        r.to ({ "17 01" }),                                     // no [FF 04]
        notch0AndDelay,                                          // delay
        { "pause 40" },
        r.to ({ "10 01 00 7F FF FF", "10 01 09 00 00 00" }),     // level, optional gain
        r.to ({ "3E 00 00", "42 00 00" }),                       // pairing 0: LFE level, [42]
        r.to ({ "40 00 01 02 00", "40 01 01 01 00", "3B 00 55", "3C 00 00" }), notch0AndDelay,   // crossover
        r.to ({ "3C 00 00" }),                                   // pass-through flag
        notch0AndDelay,                                          // phase
        r.to ({ "3E 00 00" }),                                   // LFE
        notches,
        r.to ({ "3D 00 00" }),
    });
    EXPECT_EQ (events.all(), expected);
}

TEST (SubwooferGen2, PrepareMeasurement)
{
    SubRig r;
    ASSERT_TRUE (r.connected);
    EXPECT_TRUE (r.model.prepareMeasurement (0.0f, 0, false, true, false));
    // The [1F] frame goes to address FF and not to the device, so it is written without r.to(). It
    // sits between two [3B] frames that both name 120 Hz.
    EXPECT_EQ (r.frames(), concat ({ r.to ({ "3B 00 78" }), { "FF 1F 7F FF FF" },
                                     r.to ({ "3B 00 78", "05 05 80 00 00 00 00 16 00 01 90 00 02 DA" }) }));

    r.clearLog();
    EXPECT_TRUE (r.model.prepareMeasurement (0.0f, 0, true, false, false));
    const auto frames = r.frames();
    // 27 frames in all. Just the delay and the level are checked one by one, so inserting a frame
    // ahead of them breaks the indices below.
    ASSERT_EQ (frames.size(), 2u + 2u + 20u + 3u);
    EXPECT_EQ (frames[1], r.to (kDelayZero));
    EXPECT_EQ (frames[2], r.to ("10 01 00 7F FF FF"));
    EXPECT_TRUE (r.model.bypass);

    // An offline device makes the preparation fail before anything is sent.
    r.takeOffline();
    r.clearLog();
    EXPECT_FALSE (r.model.prepareMeasurement (0.0f, 0, true, true, false));
    EXPECT_TRUE (r.frames().empty());
}

TEST (SubwooferGen2, CalibrationJson)
{
    const auto parse = [] (const juce::String& json) {
        juce::var value;
        EXPECT_TRUE (juce::JSON::parse (json, value).wasOk());
        return value;
    };
    // Builds count notches with frequencies rising from 30 Hz, so a value found in a band tells
    // which list entry it came from.
    const auto notchList = [] (int count) {
        juce::String list;
        for (int i = 0; i < count; ++i)
            list << (i > 0 ? "," : "") << R"({"type":"NOTCH","fc":)" << (30 + i) << R"(,"g":-2,"q":3})";
        return list;
    };

    // 25 notches are offered for 20 bands, and the last five are ignored. delayrel is in seconds:
    // 0.004 is stored as 4 ms.
    OpenSubwooferGen2 m;
    (void) m.importCalibrationJson (parse (R"({"delayrel":0.004,"levelcorrdb":2.5,"filter":{"sos":[)" + notchList (25) + "]}}"));
    EXPECT_NEAR (m.timeOfFlight, 4.0, 1e-5);
    EXPECT_EQ (m.levelSensitivity, -5.5);
    EXPECT_EQ (m.calibrationStatusFlag, 3);
    for (size_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ (m.notches[i].frequency, 30.0f + (float) i);
        EXPECT_EQ (m.notches[i].gain, -2.0f);
        EXPECT_EQ (m.notches[i].q, 3.0f);
    }

    (void) m.importCalibrationJson (parse (R"({"filter":{"sos":[)" + notchList (12) + "]}}"));
    // A shorter list clears the gain of the bands it does not reach, so nothing from the earlier
    // import stays active there.
    for (size_t i = 12; i < 20; ++i)
        EXPECT_EQ (m.notches[i].gain, 0.0f) << i;

    // An entry's place in the list decides its band. The HPS at place 1 is skipped but still uses
    // up that place, so band 1 keeps its default 40 Hz and the third entry lands in band 2.
    OpenSubwooferGen2 positional;
    (void) positional.importCalibrationJson (parse (R"({"filter":{"sos":[{"type":"NOTCH","fc":50,"g":-1,"q":2},
        {"type":"HPS","fc":60,"g":-4},{"type":"NOTCH","fc":70,"g":-3,"q":5}]}})"));
    EXPECT_EQ (positional.notches[0].frequency, 50.0f);
    EXPECT_EQ (positional.notches[1].frequency, 40.0f);
    EXPECT_EQ (positional.notches[2].frequency, 70.0f);
    EXPECT_EQ (positional.notches[2].q, 5.0f);
}

TEST (SubwooferGen2, FilterText)
{
    OpenSubwooferGen2 m;
    m.timeOfFlight = 7.0;
    // A gain that differs from the default shows which bands the import clears and which it
    // leaves.
    for (auto& notch : m.notches)
        notch.gain = -4.0f;
    const juce::String text = "[Model] T630A\r\n[Time_of_Flight_s] 0.5\r\n[Level_dB] -2\r\n[Shelf_Offset_dB] 1.5\r\n"
                              "[Shelf_1_Gain_dB] 3\r\n[Notch_1_Frequency_Hz] 45\r\n[Notch_1_Gain_dB] -6\r\n"
                              "[Notch_1_Q] 4\r\n[Notch_12_Frequency_Hz] 95,5\r\n";
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
    // The result is false, yet the values checked below have been taken over.
    EXPECT_FALSE (m.importFilterText (in));

    EXPECT_EQ (m.timeOfFlight, 0.0);
    // The shelf offset is taken off the level: -2 - 1.5 = -3.5.
    EXPECT_EQ (m.levelSensitivity, -3.5);
    EXPECT_EQ (m.calibrationStatusFlag, 1);
    EXPECT_EQ (m.notches[0].frequency, 45.0f);
    EXPECT_EQ (m.notches[0].gain, -6.0f);
    EXPECT_EQ (m.notches[0].q, 4.0f);
    // Names count notches from 1, so Notch_12 is index 11, and a decimal comma is read like a
    // point. Its gain is not named in the text and stays at -4, while the bands after it are set
    // to 0.
    EXPECT_EQ (m.notches[11].frequency, 95.5f);
    EXPECT_EQ (m.notches[11].gain, -4.0f);
    for (size_t i = 12; i < 20; ++i)
        EXPECT_EQ (m.notches[i].gain, 0.0f) << i;
}

// ---- setup record ----


TEST (SubwooferGen2Record, WithoutDeviceOnlyTheClassLines)
{
    // With serial 0 the record ends right after the serial line, and no settings are written.
    SubwooferGen2 model;
    EXPECT_EQ (recordText (model), "Class:SubwooferGen2\r\n----------------------------------------------\r\nSerial:0\r\n"
                                 "Data_End:\r\n \r\n");
}

TEST (SubwooferGen2Record, RoundTripIsByteIdentical)
{
    OpenSubwooferGen2 source;
    source.setUniqueId (2142209);
    source.levelSensitivity = -4.5;
    source.timeOfFlight = 12.25;
    source.videoDelay = 20;
    source.crossoverSetting = 0;
    source.phaseDeg = -45;
    source.setPhaseCalibratedWith ("V830A-A01");
    source.lfeChannel = 2;
    source.setLfeLevel (-1.5);
    source.multiChannelAesEbu = 1;
    source.setAesEbuChannels (3, 0, 0, 0, false, false);
    source.inputMode = 3;
    // Each band gets different values, so swapped bands would show. Quarters and halves are exact
    // in binary and survive the trip through text. Band 4 has rate 0 to check that an unknown rate
    // is kept.
    for (size_t i = 0; i < 20; ++i)
        source.notches[i] = { 31.5f + 10.0f * (float) i, -0.5f * (float) (i + 1), 1.25f + (float) i, i == 4 ? 0 : 12000 };
    const juce::String written = recordText (source);
    EXPECT_TRUE (written.contains ("\r\nLFE_Level:-1.5\r\nInput1_AES_EBUChannel:3\r\nMultiChannel_AES_EBU:1\r\nNotch:1\r\n"
                                   "Frequency:31.5\r\nGain:-0.5\r\nQ_Value:1.25\r\nSR:12000\r\n")) << written;

    OpenSubwooferGen2 copy;
    ASSERT_TRUE (readRecordText (copy, written));
    EXPECT_EQ (recordText (copy), written);
    // Reading takes over the stored 0 as it is, whereas setCrossoverFrequency (0) puts 85 here.
    EXPECT_EQ (copy.phase.effectiveCrossoverHz, 0);
    EXPECT_EQ (copy.phase.effectivePhaseDeg, -45);
}

TEST (SubwooferGen2Record, ReadingRules)
{
    OpenSubwooferGen2 m;
    m.lfeChannel = 1;
    // The record counts notches from 1 to 20. Number 21 is dropped together with the four lines
    // that belong to it, and number 2 fills index 1.
    const bool ended = readRecordText (m, "Class:SubwooferGen2\r\nSerial:5\r\nCrossover_Frequency:80\r\nPhase(degrees):-90\r\n"
                                      "LFE_Channel:3\r\nNotch:21\r\nFrequency:99\r\nGain:-9\r\nQ_Value:9\r\nSR:1\r\n"
                                      "Notch:2\r\nFrequency:77\r\nGain:-2\r\nQ_Value:3\r\nSR:0\r\nData_End:\r\n \r\n");
    EXPECT_TRUE (ended);
    EXPECT_EQ (m.crossoverSetting, 80);
    EXPECT_EQ (m.lfeChannel, 1) << "a channel outside 0..2 is kept out";
    // Phase -90 at 80 Hz is 9.375 ms of the 200.
    EXPECT_EQ (m.getDelayHeadroom(), 190);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ (m.notches[i].frequency, i == 1 ? 77.0f : 40.0f) << i;
    EXPECT_EQ (m.notches[1].rate, 0);

    OpenSubwooferGen2 cut;
    // Without the end line the result is false, but what was read up to then stays in the model.
    EXPECT_FALSE (readRecordText (cut, "Class:SubwooferGen2\r\nSerial:5\r\nLFE_Channel:-1\r\nPhase(degrees):30\r\n"));
    EXPECT_EQ (cut.phaseDeg, 30);
    EXPECT_EQ (cut.lfeChannel, 0);
}

TEST (SubwooferGen2, GroupCopy)
{
    OpenSubwooferGen2 source;
    source.setUniqueId (77);
    source.crossoverSetting = 90;
    source.phaseDeg = 45;
    source.lfeChannel = 2;
    source.multiChannelAesEbu = 2;
    source.notches[3].gain = -5.0f;
    (void) source.setOptionalGain (4.0f, false);

    // Crossover and pairing are copied in both cases. Phase, notch gains and notch rates come
    // along just with calibration, and the optional gain of 4 in neither.
    for (const bool withCalibration : { true, false })
    {
        SCOPED_TRACE (withCalibration);
        const auto copy = ModelFactory::copy (source, withCalibration);
        auto& m = dynamic_cast<SubwooferGen2&> (*copy);
        EXPECT_EQ (m.getCrossoverFrequency (nullptr), 90);
        EXPECT_EQ (m.getPhase (nullptr), withCalibration ? 45 : 0);
        int type = 0;
        m.getMultiChannelAesEbu (&type);
        EXPECT_EQ (type, 2);
        // Starts at 1 so that the expected 0 has to be written by the getter.
        float gain = 1.0f;
        m.getOptionalGain (&gain);
        EXPECT_EQ (gain, 0.0f);
        const auto bands = m.getFilterList();
        EXPECT_EQ (bands[3].gain, withCalibration ? -5.0 : 0.0);
        EXPECT_EQ (bands[3].sampleRate, withCalibration ? 12000.0 : 0.0);
        EXPECT_EQ (m.getDelayHeadroom(), withCalibration ? 198 : 200);   // 45 degrees at 90 Hz: 1.39 ms
    }
}

TEST (SubwooferGen2, StoredSwitchBits)
{
    // Bit 80 of byte 0 or bit 04 of byte 3 is enough to count as on. The last row sets all the
    // other bits of both bytes and still has to read as off.
    const struct
    {
        uint8_t byte0, byte3;
        bool on;
    } rows[] { { 0x00, 0x04, true }, { 0x80, 0x00, true }, { 0x00, 0x01, false }, { 0x7F, 0xFB, false } };
    SubRig r;
    ASSERT_TRUE (r.connected);
    for (const auto& row : rows)
    {
        r.sub().statusBytes = { row.byte0, 0, 0, row.byte3, 0, 0, 0, 0 };
        EXPECT_EQ (r.model.isStoredSwitchOn(), row.on) << (int) row.byte0 << " " << (int) row.byte3;
    }
}

TEST (SubwooferGen2, RestoreKeepsPhaseAndRates)
{
    OpenSubwooferGen2 m;
    m.crossoverSetting = 90;
    m.notches[2] = { 60.0f, -4.0f, 3.0f, 12000 };
    m.levelSensitivity = -2.0;
    m.backupSettings();

    // Everything saved is changed before restoring. The rate of 0 and the phase of 30 have to
    // survive, since restoreSettings() brings back frequency, gain and Q but leaves those two as
    // they are now.
    m.crossoverSetting = 1;
    m.notches[2] = { 70.0f, -1.0f, 2.0f, 0 };
    m.levelSensitivity = -9.0;
    m.phaseDeg = 30;
    m.restoreSettings();

    EXPECT_EQ (m.crossoverSetting, 90);
    EXPECT_EQ (m.notches[2].frequency, 60.0f);
    EXPECT_EQ (m.notches[2].gain, -4.0f);
    EXPECT_EQ (m.notches[2].q, 3.0f);
    EXPECT_EQ (m.notches[2].rate, 0);
    EXPECT_EQ (m.levelSensitivity, -2.0);
    EXPECT_EQ (m.phaseDeg, 30);
}
} // namespace
} // namespace TAV_FILE_ID
