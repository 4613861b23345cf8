// Every encoder that turns a double into a device word, fed values no word can hold.
// The test build traps float-cast-overflow, so an unguarded conversion ends this process.
#include "EncoderTestSupport.h"

#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/FilterFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using namespace hnet;
using namespace encodertest;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN, +inf, -inf, 1e300, -1e300, in that order.
const std::array<double, 5> kSpecials { kNaN, kInf, -kInf, 1e300, -1e300 };
using PerSpecial = std::array<std::string, 5>;

std::string built (const std::function<void (HNetMessage&, double)>& encode, double value)
{
    HNetMessage message;
    encode (message, value);
    return builtHex (message.tx);
}

// The three-byte word at index `word` after [address 10 sub band].
std::string filterWord (const std::string& frameHex, int word)
{
    return frameHex.substr ((size_t) (4 + 3 * word) * 3, 8);
}

} // namespace

TEST (EncoderNonFinite, DeviceWordHelper)
{
    for (double v : kSpecials)
    {
        EXPECT_EQ (toDeviceWordTruncated (v), kWordForUnrepresentable) << v;
        EXPECT_EQ (toDeviceWordRounded (v), kWordForUnrepresentable) << v;
    }
    EXPECT_EQ (kWordForUnrepresentable, 0);

    // The edges of int64: -2^63 converts, 2^63 does not.
    EXPECT_EQ (toDeviceWordTruncated (-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ (toDeviceWordTruncated (9223372036854775808.0), 0);
    EXPECT_EQ (toDeviceWordTruncated (9223372036854774784.0), 9223372036854774784LL);
    EXPECT_EQ (toDeviceWordTruncated (-2.9), -2);
    EXPECT_EQ (toDeviceWordRounded (-2.5), -2);
    EXPECT_EQ (toDeviceWordRounded (2.5), 3);

    EXPECT_TRUE (std::isnan (toSingle (kNaN)));
    EXPECT_EQ (toSingle (1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ (toSingle (-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (toSingle (0.5), 0.5f);
}

TEST (EncoderNonFinite, CommandWords)
{
    struct Row
    {
        std::string name;
        std::function<void (HNetMessage&, double)> encode;
        PerSpecial expected;
    };
    const std::vector<Row> rows {
        // The loudspeaker level is clamped to 0 dB before it becomes a word.
        { "level", [] (HNetMessage& m, double v) { encodeLevel (m, kAddress, v); },
          { "05 10 01 00 00 00 00", "05 10 01 00 7F FF FF", "05 10 01 00 00 00 00", "05 10 01 00 7F FF FF", "05 10 01 00 00 00 00" } },
        // The optional gain is limited to 0..180 before truncation.
        { "optional gain", [] (HNetMessage& m, double v) { encodeOptionalGain (m, kAddress, v); },
          { "05 10 01 09 00 00 00", "05 10 01 09 00 00 B4", "05 10 01 09 00 00 00", "05 10 01 09 00 00 B4", "05 10 01 09 00 00 00" } },
        { "optional gain steps", [] (HNetMessage& m, double v) { encodeOptionalGainSteps (m, kAddress, v); },
          { "05 10 01 FF 00 00 00", "05 10 01 FF 00 00 00", "05 10 01 FF 00 00 00", "05 10 01 FF 00 00 00", "05 10 01 FF 00 00 00" } },
        { "delay", [] (HNetMessage& m, double v) { encodeDelay (m, kAddress, v); },
          { "05 10 02 00 00 00 00", "05 10 02 00 00 00 00", "05 10 02 00 00 00 00", "05 10 02 00 00 00 00", "05 10 02 00 00 00 00" } },
        { "crossover24", [] (HNetMessage& m, double v) { encodeCrossover24 (m, kAddress, v); },
          { "05 10 03 00 00 00 00", "05 10 03 00 00 00 00", "05 10 03 00 00 00 00", "05 10 03 00 00 00 00", "05 10 03 00 00 00 00" } },
        { "crossover", [] (HNetMessage& m, double v) { encodeCrossoverHz (m, kAddress, v); },
          { "05 3B 00 00", "05 3B 00 00", "05 3B 00 00", "05 3B 00 00", "05 3B 00 00" } },
        { "crossover2", [] (HNetMessage& m, double v) { encodeCrossoverHz2 (m, kAddress, v); },
          { "05 3B 00 00", "05 3B 00 00", "05 3B 00 00", "05 3B 00 00", "05 3B 00 00" } },
        { "crossover3", [] (HNetMessage& m, double v) { encodeCrossoverHz3 (m, kAddress, v); },
          { "05 3B 00 00", "05 3B 00 00", "05 3B 00 00", "05 3B 00 00", "05 3B 00 00" } },
        { "lfe level", [] (HNetMessage& m, double v) { encodeLfeLevel (m, kAddress, v); },
          { "05 3E 00 00", "05 3E 00 00", "05 3E 00 00", "05 3E 00 00", "05 3E 00 00" } },
        { "bass-extension XO", [] (HNetMessage& m, double v) { encodeBassExtensionXO (m, kAddress, v); },
          { "05 4B 00 00 00 00", "05 4B 00 00 00 00", "05 4B 00 00 00 00", "05 4B 00 00 00 00", "05 4B 00 00 00 00" } },
    };
    for (const auto& row : rows)
        for (size_t i = 0; i < kSpecials.size(); ++i)
            EXPECT_EQ (built (row.encode, kSpecials[i]), row.expected[i]) << row.name << " of " << kSpecials[i];

    for (double v : kSpecials)
    {
        EXPECT_EQ (wordHex (Q23 (v)), "00 00 00") << v;
        EXPECT_EQ (wordHex (fixedPointWord (v)), "00 00 00") << v;
    }
}

// Notch words C FS G K S U; the shelf's E FS G S. Frequency 1000 Hz, gain -6 dB, Q 2, 48 kHz
// unless the row replaces one of them.
TEST (EncoderNonFinite, FirstGenerationFilterWords)
{
    using Encode = std::function<void (HNetMessage&, double f, double g, double q)>;
    const std::vector<std::pair<std::string, Encode>> notches {
        { "monitor notch", [] (HNetMessage& m, double f, double g, double q) { encodeMonitorNotch (m, kAddress, 1, f, g, q, 48000); } },
        { "TE monitor notch", [] (HNetMessage& m, double f, double g, double q) { encodeTeMonitorNotch (m, kAddress, 1, f, g, q, 48000); } },
        { "subwoofer notch", [] (HNetMessage& m, double f, double g, double q) { encodeSubwooferNotch (m, kAddress, 1, f, g, q, 48000); } },
    };
    for (const auto& [name, encoder] : notches)
    {
        // A lambda may not capture a structured binding before C++20.
        const auto& encode = encoder;
        const int wordCount = name == "subwoofer notch" ? 4 : 6;
        for (size_t i = 0; i < kSpecials.size(); ++i)
        {
            const double v = kSpecials[i];
            SCOPED_TRACE (name + " with " + std::to_string (v));
            const auto frame = [&] (double f, double g, double q) { HNetMessage m; encode (m, f, g, q); return builtHex (m.tx); };

            // Gain: every special gives a G of 0, the other words stay those of 1000 Hz, Q 2.
            const std::string byGain = frame (1000.0, v, 2.0);
            EXPECT_EQ (filterWord (byGain, 0), "81 18 57");
            EXPECT_EQ (filterWord (byGain, 1), "00 BB 80");
            EXPECT_EQ (filterWord (byGain, 2), "00 00 00");
            EXPECT_EQ (filterWord (byGain, 3), "77 E2 93");

            // Q: NaN gives K = 0; any infinite or huge Q is a zero-width notch, K = 1 (U = 0).
            const std::string byQ = frame (1000.0, -6.0, v);
            EXPECT_EQ (filterWord (byQ, 3), i == 0 ? "00 00 00" : "7F FF FF");
            if (wordCount == 6)
            {
                EXPECT_EQ (filterWord (byQ, 5), "00 00 00");
            }

            // Frequency: NaN and infinities give 0 words; a huge finite frequency gives some
            // finite angle, whose words are not fixed here beyond FS and G.
            const std::string byF = frame (v, -6.0, 2.0);
            EXPECT_EQ (byF.size(), (size_t) (4 + 3 * wordCount) * 3 - 1);
            EXPECT_EQ (filterWord (byF, 1), "00 BB 80");
            EXPECT_EQ (filterWord (byF, 2), "20 13 73");
            if (i < 3)
            {
                EXPECT_EQ (filterWord (byF, 0), "00 00 00");
                EXPECT_EQ (filterWord (byF, 3), "00 00 00");
            }
            if (name == "subwoofer notch" && i >= 3)
            {
                EXPECT_EQ (filterWord (byF, 3), "00 00 00");   // its single-precision w0 is infinite
            }
        }
    }

    // Shelf: NaN gives 0 words; +inf and 1e300 take the upper clamp, -inf and -1e300 the lower.
    const PerSpecial shelfE { "00 00 00", "80 00 02", "7F FF FE", "80 00 02", "7F FF FE" };
    const PerSpecial shelfS { "00 00 00", "00 0E A7", "00 0E A7", "00 0E A7", "00 0E A7" };
    for (size_t i = 0; i < kSpecials.size(); ++i)
    {
        const double v = kSpecials[i];
        HNetMessage m;
        encodeGen1Shelf (m, kAddress, 1, v, -6.0, 48000);
        EXPECT_EQ (builtHex (m.tx), "05 10 06 01 " + shelfE[i] + " 00 BB 80 20 13 73 " + shelfS[i]) << v;
        encodeGen1Shelf (m, kAddress, 1, 1000.0, v, 48000);
        EXPECT_EQ (builtHex (m.tx), "05 10 06 01 8F BF 3E 00 BB 80 00 00 00 3D 82 1D") << v;
    }
}

TEST (EncoderNonFinite, SecondGenerationNotchIsNotSent)
{
    // Gain: every special leaves a non-finite coefficient. Frequency: NaN and infinities do;
    // a huge finite frequency is still a finite angle. Q: only NaN; an infinite Q is a notch of no width.
    const std::array<bool, 5> sentByGain { false, false, false, false, false };
    const std::array<bool, 5> sentByFrequency { false, false, false, true, true };
    const std::array<bool, 5> sentByQ { false, true, true, true, true };
    for (size_t i = 0; i < kSpecials.size(); ++i)
    {
        const double v = kSpecials[i];
        SCOPED_TRACE (v);
        HNetMessage m;
        EXPECT_EQ (Gen2BiquadFrame (m, kAddress, 4, gen2NotchBiquad (1000.0, v, 2.0, 48000.0)), sentByGain[i]);
        EXPECT_EQ (m.tx.length, sentByGain[i] ? 28 : 0);
        EXPECT_EQ (Gen2BiquadFrame (m, kAddress, 4, gen2NotchBiquad (v, -6.0, 2.0, 48000.0)), sentByFrequency[i]);
        EXPECT_EQ (m.tx.length, sentByFrequency[i] ? 28 : 0);
        EXPECT_EQ (Gen2BiquadFrame (m, kAddress, 4, gen2NotchBiquad (1000.0, -6.0, v, 48000.0)), sentByQ[i]);
        EXPECT_EQ (m.tx.length, sentByQ[i] ? 28 : 0);
    }
    // A zero-width notch passes everything: 1, -2cos, 1, 2cos, -1.
    HNetMessage m;
    ASSERT_TRUE (Gen2BiquadFrame (m, kAddress, 4, gen2NotchBiquad (12000.0, -6.0, kInf, 48000.0)));
    const BiquadFloats passAll = gen2NotchBiquad (12000.0, -6.0, kInf, 48000.0);
    EXPECT_EQ (passAll.b0, 1.0f);
    EXPECT_EQ (passAll.b2, 1.0f);
    EXPECT_EQ (passAll.negA2, -1.0f);
}
} // namespace
} // namespace TAV_FILE_ID
