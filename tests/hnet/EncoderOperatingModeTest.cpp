/*
 * Checks the requests that four operating-mode encoders build from one shared set of inputs. A
 * chain of In calls fills the inputs, a small wrapper binds them to one encoder, and expectFrames
 * runs it on a message that already holds a stray byte, then compares bytes and length. In these
 * tables the length is three more than the number of bytes listed. The cases pin down which input
 * wins when several are set, and how level, frequency and driver bits are coded.
 */
#include "EncoderTestSupport.h"

#include "hnet/OperatingModeFrames.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
using namespace hnet;
using namespace encodertest;

namespace
{
// Inputs in their common order; the builder methods keep the tables readable.
struct In
{
    OperatingModeInputs v;
    // The setters return a reference to the same object so that calls can be chained on a
    // temporary; the wrappers below take In by value and so copy the finished result.
    In& generator() { v.generator = true; return *this; }
    In& pinkNoise() { v.pinkNoise = true; return *this; }
    In& third() { v.ignoredThird = true; return *this; }
    // Sets the frequency as well as the tone flag, so a frequency() call placed after it in the
    // chain would replace the tone's frequency.
    In& sine (int32_t hz) { v.sineTone = true; v.frequency = hz; return *this; }
    In& measurement() { v.measurement = true; return *this; }
    In& allDrivers() { v.allDrivers = true; return *this; }
    In& woofer() { v.woofer = true; return *this; }
    In& middle() { v.middle = true; return *this; }
    In& tweeter() { v.tweeter = true; return *this; }
    In& level (int32_t l) { v.level = l; return *this; }
    In& frequency (int32_t hz) { v.frequency = hz; return *this; }
};

// The lambda captures a copy because the parameter is gone by the time expectFrames calls it. The
// same holds for the three wrappers below.
Encode gen2 (In in) { return [in] (HNetMessage& m) { encodeOperatingMode (m, kAddress, in.v); }; }
Encode gen1Monitor (In in) { return [in] (HNetMessage& m) { encodeGen1MonitorMode (m, kAddress, in.v); }; }
Encode teSub (In in) { return [in] (HNetMessage& m) { encodeTeSubwooferMode (m, kAddress, in.v); }; }
// The output number is an argument of the encoder and not one of the shared inputs, so it is
// captured beside them.
Encode teMonitor (int output, In in) { return [output, in] (HNetMessage& m) { encodeTeMonitorMode (m, kAddress, output, in.v); }; }
} // namespace

// The flags alternate between true and false, so a field added or removed ahead of a checked flag
// shifts a false into its place and fails the test.
TEST (EncoderOperatingMode, InputOrder)
{
    // Positional initialisation, as the models pass their eleven inputs through.
    const OperatingModeInputs in { true, false, true, false, true, false, true, false, true, -7, 440 };
    EXPECT_TRUE (in.generator);
    EXPECT_TRUE (in.ignoredThird);
    EXPECT_TRUE (in.measurement);
    EXPECT_TRUE (in.woofer);
    EXPECT_TRUE (in.tweeter);
    EXPECT_EQ (in.level, -7);
    EXPECT_EQ (in.frequency, 440);
}

TEST (EncoderOperatingMode, ToneFrequencyWord)
{
    // The word grows in proportion to the frequency and loses its fraction: 20000 Hz gives
    // 0x53C69B = 5490331, about 274.5166 per Hz, so 100 Hz is 27451.66 and is sent as 27451 =
    // 0x6B3B. Both scales must give the same words at 85, 100 and 1000 Hz.
    const std::vector<std::tuple<int32_t, double, std::string>> cases {
        { 85, kF24ScaleTe, "00 5B 25" },
        { 100, kF24ScaleTe, "00 6B 3B" },
        { 1000, kF24ScaleTe, "04 30 54" },
        { 85, kF24ScaleGen1, "00 5B 25" },
        { 100, kF24ScaleGen1, "00 6B 3B" },
        { 1000, kF24ScaleGen1, "04 30 54" },
        { 440, kF24ScaleTe, "01 D7 D3" },
        { 0, kF24ScaleTe, "00 00 00" },
        { 20000, kF24ScaleTe, "53 C6 9B" },
    };
    for (const auto& [hz, scale, hex] : cases)
        EXPECT_EQ (wordHex (F24 (hz, scale)), hex) << hz << " Hz, scale " << scale;
}

// The fourth byte holds 0x80 for an active source plus driver bits: woofer 0x10, middle 0x08,
// tweeter 0x04, so all drivers with a generator give 0x9C. The level follows as a signed 24-bit
// number, -30 being FF FF E2. A level of 0 is sent as 22 with a source on and as -22 in normal
// mode.
TEST (EncoderOperatingMode, SecondGeneration)
{
    // The generator wins over the sine (mode 04, though the 440 Hz is still sent as 01 B8), and
    // the sine wins over measurement (mode 08). Measurement sends 400 Hz, 00 01 90, whatever
    // frequency was given.
    expectFrames ({
        { "normal", gen2 (In()), "05 05 04 00 00 00 FF FF EA 00 01 90 00 02 DA", 18 },
        { "third input ignored", gen2 (In().third()), "05 05 04 00 00 00 FF FF EA 00 01 90 00 02 DA", 18 },
        { "pink -30 woofer", gen2 (In().pinkNoise().level (-30).woofer()), "05 05 04 90 00 00 FF FF E2 00 01 90 00 02 DA", 18 },
        { "generator level 0", gen2 (In().generator()), "05 05 04 80 00 00 00 00 16 00 01 90 00 02 DA", 18 },
        { "generator level 5", gen2 (In().generator().level (5)), "05 05 04 80 00 00 00 00 05 00 01 90 00 02 DA", 18 },
        { "sine 1000", gen2 (In().sine (1000)), "05 05 08 80 00 00 00 00 16 00 03 E8 00 02 DA", 18 },
        { "generator with sine", gen2 (In().generator().level (-10).sine (440).allDrivers()),
          "05 05 04 9C 00 00 FF FF F6 00 01 B8 00 02 DA", 18 },
        { "measurement", gen2 (In().measurement()), "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA", 18 },
        { "measurement ignores frequency", gen2 (In().measurement().frequency (1000)),
          "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA", 18 },
        { "sine before measurement", gen2 (In().measurement().sine (100)), "05 05 08 80 00 00 00 00 16 00 00 64 00 02 DA", 18 },
        { "normal, middle and tweeter", gen2 (In().middle().tweeter()), "05 05 04 0C 00 00 FF FF EA 00 01 90 00 02 DA", 18 },
    });
}

// Driver bits differ from the second generation: woofer 0x80, middle 0x40, tweeter 0x20. An active
// source adds 0x03, so tweeter and woofer under measurement give A3. With no source the mode is 06
// and the 0x03 appears only for all drivers.
TEST (EncoderOperatingMode, FirstGenerationMonitor)
{
    // Here measurement beats the sine, the reverse of the second generation. Only the sine carries
    // a level and a frequency word, which makes its length 15 instead of 9.
    expectFrames ({
        { "measurement tweeter", gen1Monitor (In().measurement().tweeter()), "05 05 05 80 00 23", 9 },
        { "nothing", gen1Monitor (In()), "05 05 06 80 00 00", 9 },
        { "nothing, all drivers", gen1Monitor (In().allDrivers()), "05 05 06 80 00 03", 9 },
        { "pink woofer", gen1Monitor (In().pinkNoise().woofer()), "05 05 04 80 00 83", 9 },
        { "generator middle", gen1Monitor (In().generator().middle()), "05 05 04 80 00 43", 9 },
        { "tweeter and woofer", gen1Monitor (In().measurement().tweeter().woofer()), "05 05 05 80 00 A3", 9 },
        { "generator before measurement", gen1Monitor (In().measurement().generator()), "05 05 04 80 00 03", 9 },
        { "measurement before sine", gen1Monitor (In().sine (1000).measurement()), "05 05 05 80 00 03", 9 },
        { "sine 1000", gen1Monitor (In().sine (1000)), "05 05 00 80 00 03 04 8A A7 04 30 54", 15 },
        { "sine 85 tweeter", gen1Monitor (In().sine (85).tweeter()), "05 05 00 80 00 23 04 8A A7 00 5B 25", 15 },
    });
}

// Pink noise and measurement send one level word and always FF as the driver byte here, even with
// the woofer chosen. The generator, sine and normal cases send a level word and a frequency word.
// In normal mode all drivers give 83, but adding the middle or tweeter flag turns that into 00.
TEST (EncoderOperatingMode, TeSubwoofer)
{
    // The single level word is a linear gain: -20 dB is 0.1 of 8388608, cut to 838860 = 0C CC CC,
    // and levels above 0 dB stop at 7F FF FF. Tone frames use only two level words in this table,
    // 04 8A A7 for level 0 and 00 00 06 for -1.
    expectFrames ({
        { "pink +3 clamps", teSub (In().pinkNoise().level (3)), "05 05 01 40 00 FF 7F FF FF", 12 },
        { "measurement -20", teSub (In().measurement().level (-20)), "05 05 05 40 00 FF 0C CC CC", 12 },
        { "measurement woofer", teSub (In().measurement().woofer()), "05 05 05 40 00 FF 7F FF FF", 12 },
        { "generator 85 Hz", teSub (In().generator().frequency (85)), "05 05 00 40 00 03 04 8A A7 00 5B 25", 15 },
        { "generator negative level", teSub (In().generator().level (-1).frequency (100)),
          "05 05 00 40 00 03 00 00 06 00 6B 3B", 15 },
        { "generator woofer", teSub (In().generator().woofer().frequency (100)), "05 05 00 40 00 83 04 8A A7 00 6B 3B", 15 },
        { "sine 1000", teSub (In().sine (1000)), "05 05 00 40 00 FF 04 8A A7 04 30 54", 15 },
        { "generator before pink", teSub (In().pinkNoise().generator().frequency (85)),
          "05 05 00 40 00 03 04 8A A7 00 5B 25", 15 },
        { "sine before pink", teSub (In().pinkNoise().sine (100)), "05 05 00 40 00 FF 04 8A A7 00 6B 3B", 15 },
        { "normal 1000", teSub (In().frequency (1000)), "05 05 00 40 00 00 04 8A A7 04 30 54", 15 },
        { "normal, all drivers alone", teSub (In().allDrivers().frequency (85)), "05 05 00 40 00 83 04 8A A7 00 5B 25", 15 },
        { "all drivers with middle", teSub (In().allDrivers().middle().frequency (85)),
          "05 05 00 40 00 00 04 8A A7 00 5B 25", 15 },
        { "all drivers with tweeter", teSub (In().allDrivers().tweeter().frequency (85)),
          "05 05 00 40 00 00 04 8A A7 00 5B 25", 15 },
    });
}

// The output is sent as one bit, output n as bit n - 1: output 3 gives 04 and output 8 gives 80.
// Numbers outside 1 to 8 give 00, as does normal mode for a valid output.
TEST (EncoderOperatingMode, TeMonitorOutput)
{
    // The order is generator, then sine, then pink noise. Only sine and normal frames have the
    // frequency word; the sine's level word for level 0 is 0A 2A DA, not the subwoofer's 04 8A A7.
    expectFrames ({
        { "output 3 measurement", teMonitor (3, In().measurement()), "05 05 05 40 00 04 7F FF FF", 12 },
        { "output 3 measurement, driver bits not sent", teMonitor (3, In().measurement().woofer().tweeter().level (-20)),
          "05 05 05 40 00 04 0C CC CC", 12 },
        { "output 1 generator", teMonitor (1, In().generator().level (-20)), "05 05 02 40 00 01 0C CC CC", 12 },
        { "output 8 pink +5 clamps", teMonitor (8, In().pinkNoise().level (5)), "05 05 02 40 00 80 7F FF FF", 12 },
        { "output 2 sine 1000", teMonitor (2, In().sine (1000)), "05 05 00 40 00 02 0A 2A DA 04 30 54", 15 },
        { "output 2 sine, negative level", teMonitor (2, In().sine (100).level (-3)), "05 05 00 40 00 02 00 00 06 00 6B 3B", 15 },
        { "generator before sine", teMonitor (2, In().sine (100).generator()), "05 05 02 40 00 02 7F FF FF", 12 },
        { "sine before pink", teMonitor (2, In().pinkNoise().sine (100)), "05 05 00 40 00 02 0A 2A DA 00 6B 3B", 15 },
        { "normal output 4", teMonitor (4, In().level (-1).frequency (100)), "05 05 00 40 00 00 00 00 06 00 6B 3B", 15 },
        { "output 0 has no channel", teMonitor (0, In().measurement()), "05 05 05 40 00 00 7F FF FF", 12 },
        { "output 9 has no channel", teMonitor (9, In().measurement()), "05 05 05 40 00 00 7F FF FF", 12 },
    });
}
} // namespace
} // namespace TAV_FILE_ID
