/*
 * Checks filter coefficients and frames against exact bytes, from single fixed-point words up to
 * finished frames and the parsing of a read reply. First-generation filters go out as 24-bit
 * words, high byte first, and second-generation biquads as five floats, low byte first, so the
 * expected strings read in opposite directions. Some values depend on a step being done in single
 * precision, and changing a type in those formulas shifts the last byte. Non-finite coefficients
 * have to be turned down before a frame can be finished.
 */
#include "EncoderTestSupport.h"

#include "hnet/Encoders.h"
#include "hnet/FilterFrames.h"

#include <gtest/gtest.h>

#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using namespace hnet;
using namespace encodertest;

namespace
{
// 1.0 is 0x3F800000, sent low byte first as 00 00 80 3F, and four zero coefficients follow. A
// default-constructed BiquadFloats has to encode to the same bytes. A negative zero would end in
// 80 and fail the match.
const std::string kIdentityFloats = "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
}

// The 0.5 row tells truncation from rounding: 0.5 * 8388607 is 4194303.5 and is sent as 3F FF FF,
// not 40 00 00. The -0.9999999 row tells it from flooring: -8388606.16 becomes 80 00 02, not 80 00
// 01.
TEST (EncoderFilter, FixedPointWords)
{
    const std::vector<std::pair<double, std::string>> cases {
        { -1.0, "80 00 01" },
        { 1.0, "7F FF FF" },
        { 0.5, "3F FF FF" },
        { 0.0, "00 00 00" },
        { -0.9999999, "80 00 02" },  // truncated toward zero, not rounded
        { 0.9999999, "7F FF FE" },
    };
    for (const auto& [value, hex] : cases)
        EXPECT_EQ (wordHex (fixedPointWord (value)), hex) << value;

    // G is half the linear gain, which leaves room for boosts up to about 6 dB: +6 dB is 1.9953 /
    // 2 = 0.9976, still below one.
    EXPECT_EQ (wordHex (gen1NotchWords (1000.0, 0.0, 2.0, 48000).g), "3F FF FF");   // G at 0 dB is one half
    EXPECT_EQ (wordHex (gen1ShelfWords (1000.0, 0.0, 48000).g), "3F FF FF");
}

// Between the two limits the word is (t - 1) / (t + 1) with t = tan(pi * f / fs). 10 Hz at 48 kHz
// gives t = 0.000654 and a result of -0.99869, which is 80 2A DF. Gain plays no part in it: the +6
// dB shelf frame below carries the same word.
TEST (EncoderFilter, ShelfCornerWord)
{
    const std::vector<std::tuple<double, int32_t, std::string>> cases {
        { 1.0, 96000, "7F FF FE" },       // w below 1e-4: +0.9999999
        { 10.0, 48000, "80 2A DF" },      // w about 0.0013: tangent formula
        { 100.0, 44100, "81 CF 94" },     // single-precision pi / fs (double precision gives 81 CF 93)
        { 20000.0, 48000, "80 00 02" },   // w above 2.03444: -0.9999999
    };
    for (const auto& [f, fs, hex] : cases)
        EXPECT_EQ (wordHex (gen1ShelfWords (f, -6.0, fs).e), hex) << f << " Hz at " << fs;
}

// After the filter index come the corner word, the sample rate (48000 is 00 BB 80) and G. A notch
// starts with -cos(w0): 8000 Hz at 48 kHz is 60 degrees, so -0.5 is truncated to C0 00 01. The
// monitor notch sends two words more than the subwoofer notch. The TE notch repeats the monitor
// payload under its own sub-command, with index 3 + 16 + 15 = 34 (0x22).
TEST (EncoderFilter, FirstGenerationFrames)
{
    expectFrames ({
        { "shelf 1 Hz at 96 kHz", [] (HNetMessage& m) { encodeGen1Shelf (m, kAddress, 0x81, 1.0, 0.0, 96000); },
          "05 10 06 81 7F FF FE 01 77 00 3F FF FF 00 0E A7", 19 },
        { "shelf 10 Hz +6 dB", [] (HNetMessage& m) { encodeGen1Shelf (m, kAddress, 0x01, 10.0, 6.0, 48000); },
          "05 10 06 01 80 2A DF 00 BB 80 7F B2 5F 06 8B 85", 19 },
        { "shelf 100 Hz at 44.1 kHz", [] (HNetMessage& m) { encodeGen1Shelf (m, kAddress, 0x02, 100.0, -6.0, 44100); },
          "05 10 06 02 81 CF 94 00 AC 44 20 13 73 15 74 53", 19 },
        { "monitor notch 1000 Hz", [] (HNetMessage& m) { encodeMonitorNotch (m, kAddress, 1, 1000.0, -6.0, 2.0, 48000); },
          "05 10 07 01 81 18 57 00 BB 80 20 13 73 77 E2 93 10 B5 14 2C D9 B9", 25 },
        { "monitor notch 8000 Hz", [] (HNetMessage& m) { encodeMonitorNotch (m, kAddress, 2, 8000.0, -6.0, 5.0, 48000); },
          "05 10 07 02 C0 00 01 00 BB 80 20 13 73 67 A7 00 6E D9 EA 4B 19 E7", 25 },
        { "TE monitor notch", [] (HNetMessage& m) { encodeTeMonitorNotch (m, kAddress, 3 + 16 * 1 + 15, 8000.0, -6.0, 5.0, 48000); },
          "05 10 0D 22 C0 00 01 00 BB 80 20 13 73 67 A7 00 6E D9 EA 4B 19 E7", 25 },
        { "subwoofer notch 1000 Hz", [] (HNetMessage& m) { encodeSubwooferNotch (m, kAddress, 1, 1000.0, -6.0, 2.0, 48000); },
          "05 10 05 01 81 18 57 00 BB 80 20 13 73 77 E2 93", 19 },
        // Its K starts from a single-precision w0: 67 A6 FF where the monitor notch has 67 A7 00.
        { "subwoofer notch 8000 Hz", [] (HNetMessage& m) { encodeSubwooferNotch (m, kAddress, 2, 8000.0, -6.0, 5.0, 48000); },
          "05 10 05 02 C0 00 01 00 BB 80 20 13 73 67 A6 FF", 19 },
    });
}

TEST (EncoderFilter, SecondGenerationNotchBiquad)
{
    HNetMessage message;
    // One message serves all three encodes, so each call has to replace the previous frame, not
    // append to it.
    ASSERT_TRUE (Gen2BiquadFrame (message, kAddress, 4, gen2NotchBiquad (1000.0, 0.0, 2.0, 48000.0)));
    EXPECT_EQ (builtHex (message.tx), "05 10 0E 04 " + kIdentityFloats);

    // w0 from the single-precision 2 pi; 2 pi in double gives 7F 55 F4 BF for the second float.
    ASSERT_TRUE (Gen2BiquadFrame (message, kAddress, 5, gen2NotchBiquad (1000.0, -3.0, 2.0, 48000.0)));
    EXPECT_EQ (builtHex (message.tx),
               "05 10 0E 05 69 35 7D 3F 7E 55 F4 BF 0D AD 6F 3F 7E 55 F4 3F 76 E2 6C BF");
    ASSERT_TRUE (Gen2BiquadFrame (message, kAddress, 6, gen2NotchBiquad (1000.0, -6.0, 2.0, 48000.0)));
    EXPECT_EQ (builtHex (message.tx),
               "05 10 0E 06 98 5F 7A 3F 5E A0 F2 BF 12 11 6F 3F 5E A0 F2 3F AA 70 69 BF");
}

// The biquad frame carries one zero byte after its floats, the woofer-extension frame none.
TEST (EncoderFilter, BiquadFrameLengths)
{
    const BiquadFloats identity;
    HNetMessage biquad;
    ASSERT_TRUE (Gen2BiquadFrame (biquad, kAddress, 4, identity));
    // position counts the bytes built so far, 4 + 5 * 4 = 24, while length already includes what
    // finishing adds: a zero byte, two CRC bytes and the end flag make 28. Without the zero byte
    // the woofer-extension frame comes to 27.
    EXPECT_EQ (biquad.tx.position, 24);
    EXPECT_EQ (biquad.tx.length, 28);
    ASSERT_TRUE (finishRequestFrame (biquad.tx));
    EXPECT_EQ (sim::toHex (biquad.tx.wire.data(), (size_t) biquad.tx.wireLength),
               "05 10 0E 04 " + kIdentityFloats + " 00 99 DB 7E");

    HNetMessage woofer;
    ASSERT_TRUE (encodeWooferExtensionCoefficients (woofer, kAddress, 0x11, 19, identity));
    EXPECT_EQ (builtHex (woofer.tx), "05 10 11 13 " + kIdentityFloats);
    EXPECT_EQ (woofer.tx.length, 27);
    ASSERT_TRUE (finishRequestFrame (woofer.tx));
    EXPECT_EQ (sim::toHex (woofer.tx.wire.data(), (size_t) woofer.tx.wireLength), "05 10 11 13 " + kIdentityFloats + " 24 4C 7E");
}

// The bad value sits in first, last and second place, so checking the leading coefficient alone is
// not enough. A refusal leaves length at 0 and finishRequestFrame turns that down as well, so a
// caller that overlooks the first false still gets no frame.
TEST (EncoderFilter, NonFiniteBiquadIsNotSent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const BiquadFloats& bad : { BiquadFloats { nan, 0, 0, 0, 0 }, BiquadFloats { 1, 0, 0, 0, inf },
                                     BiquadFloats { 1, -inf, 0, 0, 0 } })
    {
        HNetMessage message;
        EXPECT_FALSE (Gen2BiquadFrame (message, kAddress, 4, bad));
        EXPECT_EQ (message.tx.length, 0);
        EXPECT_FALSE (finishRequestFrame (message.tx));
        EXPECT_FALSE (encodeWooferExtensionCoefficients (message, kAddress, 0x12, 0, bad));
        EXPECT_EQ (message.tx.length, 0);
        EXPECT_FALSE (finishRequestFrame (message.tx));
    }
}

// A read request is the write sub-command with its top bit set, so 05 becomes 85 and 0E becomes
// 8E, followed by just the index. Leaving out the FilterReadback argument selects the subwoofer
// notch.
TEST (EncoderFilter, Readback)
{
    expectFrames ({
        { "subwoofer notch", [] (HNetMessage& m) { encodeFilterRead (m, kAddress, 3); }, "05 10 85 03", 7 },
        { "monitor shelf", [] (HNetMessage& m) { encodeFilterRead (m, kAddress, 0x81, FilterReadback::MonitorShelf); }, "05 10 86 81", 7 },
        { "monitor notch", [] (HNetMessage& m) { encodeFilterRead (m, kAddress, 1, FilterReadback::MonitorNotch); }, "05 10 87 01", 7 },
        { "TE monitor notch", [] (HNetMessage& m) { encodeFilterRead (m, kAddress, 0x22, FilterReadback::TeMonitorNotch); }, "05 10 8D 22", 7 },
        { "second generation", [] (HNetMessage& m) { encodeFilterRead (m, kAddress, 4, FilterReadback::Gen2Band); }, "05 10 8E 04", 7 },
    });

    struct ReplyCase
    {
        std::string reply;
        bool parsed;
        int32_t rate;
    };
    // Counting from 0, bytes 5 to 7 of a reply hold the rate, high byte first: 01 77 00 is 96000.
    // Byte 1 must be 09 for the reply to count as acknowledged. The short row has ten bytes where
    // a complete reply has eleven.
    const std::vector<ReplyCase> replies {
        { "05 09 11 22 33 00 BB 80 12 34 7E", true, 48000 },
        { "05 09 00 00 00 01 77 00 AB CD 7E", true, 96000 },
        { "05 0A 00 00 00 00 BB 80 12 34 7E", false, 7 },   // not acknowledged: the rate is kept
        { "05 09 00 00 00 00 BB 80 12 7E", false, 7 },      // too short to hold the rate and the CRC
        { "", false, 7 },                                   // no reply
    };
    for (const auto& r : replies)
    {
        SCOPED_TRACE (r.reply);
        HNetMessage message;
        for (uint8_t b : sim::fromHex (r.reply))
            message.rx.append (b);
        message.rx.length = message.rx.position;
        // 7 is not a plausible sample rate, so finding it afterwards proves that a failed parse
        // left the output alone.
        int32_t rate = 7;
        EXPECT_EQ (parseFilterReadSampleRate (message.rx, rate), r.parsed);
        EXPECT_EQ (rate, r.rate);
    }
}
} // namespace
} // namespace TAV_FILE_ID
