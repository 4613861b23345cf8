#include "devices/BiquadDesign.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Floats = std::array<float, 5>;

Floats floatsOf (const hnet::BiquadFloats& b)
{
    return { b.b0, b.b1, b.b2, b.negA1, b.negA2 };
}

uint32_t bitsOf (float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// Magnitude in dB of (b0 + b1 z^-1 + b2 z^-2) / (1 - c3 z^-1 - c4 z^-2) at f for the rate fs.
double magnitudeDb (const Floats& c, double f, double fs)
{
    const double w = 2.0 * M_PI * f / fs;
    const double nr = c[0] + c[1] * std::cos (w) + c[2] * std::cos (2 * w);
    const double ni = -(c[1] * std::sin (w) + c[2] * std::sin (2 * w));
    const double dr = 1.0 - c[3] * std::cos (w) - c[4] * std::cos (2 * w);
    const double di = c[3] * std::sin (w) + c[4] * std::sin (2 * w);
    return 10.0 * std::log10 ((nr * nr + ni * ni) / (dr * dr + di * di));
}
} // namespace

// Coefficients worked out once outside this program, step by step with the stated rounding;
// compared bit for bit, and the response checked where the filter acts and where it does not.
TEST (BiquadDesign, CoefficientsAndResponse)
{
    struct Case
    {
        const char* what;
        std::function<hnet::BiquadFloats()> design;
        Floats expected;
        double fs, atHz, gainThere, flatHz;
    };
    const Case cases[] {
        { "peaking 1000 Hz -3 dB Q 2 at 48 kHz", [] { return biquad::peaking (1000, -3, 2, 48000); },
          { 0.989096224f, -1.90885901f, 0.936234236f, 1.90885901f, -0.92533052f }, 48000, 1000, -3, 50 },
        { "peaking 12 kHz +4 dB Q 0.7 at 96 kHz", [] { return biquad::peaking (12000, 4, 0.7f, 96000); },
          { 1.16746902f, -1.0092901f, 0.259882659f, 1.0092901f, -0.427351683f }, 96000, 12000, 4, 100 },
        { "low shelf 250 Hz -5 dB slope 1/0.6 at 96 kHz", [] { return biquad::lowShelf (250, -5, 0.6, 96000); },
          { 0.992326796f, -1.9386729f, 0.946540773f, 1.93859708f, -0.938943267f }, 96000, 1, -5, 20000 },
        { "low shelf 100 Hz +6 dB slope 1 at 48 kHz", [] { return biquad::lowShelf (100, 6, 1.0, 48000); },
          { 1.00452399f, -1.97803295f, 0.973748505f, 1.97809267f, -0.978212655f }, 48000, 1, 6, 10000 },
        { "high shelf 9 kHz +2.5 dB slope 1 at 96 kHz", [] { return biquad::highShelf (9000, 2.5f, 1.0, 96000); },
          { 1.24708676f, -1.39602506f, 0.390687764f, 1.01663971f, -0.258389056f }, 96000, 47999, 2.5, 50 },
        // The frame layer's rounding: only the quotients rounded (one bit apart from peaking in b2).
        { "rounded once 1000 Hz -3 dB Q 2 at 48 kHz", [] { return biquad::peakingRoundedOnce (1000, -3, 2, 48000); },
          { 0.989096224f, -1.90885901f, 0.936234295f, 1.90885901f, -0.92533052f }, 48000, 1000, -3, 50 },
        { "rounded once 100 Hz +5 dB Q 3 at 12 kHz", [] { return biquad::peakingRoundedOnce (100, 5, 3, 12000); },
          { 1.00505769f, -1.98427975f, 0.981945157f, 1.98427975f, -0.98700285f }, 12000, 100, 5, 2000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Floats actual = floatsOf (c.design());
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (bitsOf (actual[i]), bitsOf (c.expected[i])) << "coefficient " << i << ": " << actual[i];
        EXPECT_NEAR (magnitudeDb (actual, c.atHz, c.fs), c.gainThere, 0.05);
        EXPECT_NEAR (magnitudeDb (actual, c.flatHz, c.fs), 0.0, 0.1);
    }
}

TEST (BiquadDesign, GainZeroIsTheIdentity)
{
    const Floats identity { 1, 0, 0, 0, 0 };
    EXPECT_EQ (floatsOf (biquad::peaking (5000, 0, 3, 48000)), identity);
    EXPECT_EQ (floatsOf (biquad::lowShelf (5000, 0, 0.6, 48000)), identity);
    EXPECT_EQ (floatsOf (biquad::highShelf (5000, 0, 1.0, 96000)), identity);
    EXPECT_EQ (floatsOf (biquad::peakingRoundedOnce (5000, 0, 3, 12000)), identity);
}

// Designs from values that are not finite give coefficients the frame layer refuses to send.
TEST (BiquadDesign, NonFiniteInputsGiveNonFiniteCoefficients)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto anyNonFinite = [] (const hnet::BiquadFloats& b) {
        for (float v : floatsOf (b))
            if (! std::isfinite (v))
                return true;
        return false;
    };
    for (float bad : { nan, inf, -inf })
    {
        SCOPED_TRACE (bad);
        EXPECT_TRUE (anyNonFinite (biquad::peaking (bad, -3, 2, 48000)));
        EXPECT_TRUE (anyNonFinite (biquad::peaking (1000, bad, 2, 48000)));
        EXPECT_TRUE (anyNonFinite (biquad::lowShelf (bad, -3, 0.6, 48000)));
        EXPECT_TRUE (anyNonFinite (biquad::highShelf (bad, -3, 1.0, 48000)));
    }
    EXPECT_TRUE (anyNonFinite (biquad::highShelf (6000, nan, 1.0, 48000)));
    EXPECT_TRUE (anyNonFinite (biquad::highShelf (6000, inf, 1.0, 48000)));
    // A shelf of -inf dB is the finite filter that mutes its side: b0 = b1 = b2 = 0.
    const Floats mute = floatsOf (biquad::highShelf (6000, -inf, 1.0, 48000));
    EXPECT_EQ (mute[0], 0.0f);
    EXPECT_EQ (mute[1], 0.0f);
    EXPECT_EQ (mute[2], 0.0f);
}
} // namespace
} // namespace TAV_FILE_ID
