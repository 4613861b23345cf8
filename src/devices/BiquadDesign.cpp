/*
 * Computes normalised shelf and peaking coefficients with a fixed order of rounding. The designs
 * worked out here take their sine, cosine and gain terms from termsOf and form a0 and five
 * numerators in double precision. They then divide either in single precision through
 * dividedInSingle, or in double precision with one final rounding. The two ways can differ in the
 * last bits, so one cannot replace the other without changing the results.
 */
#include "BiquadDesign.h"

#include "hnet/DeviceWord.h"

#include <cmath>

namespace biquad
{
namespace
{
constexpr float kTwoPiSingle = 6.2831855f;

struct Terms
{
    double cosW0;
    double sinW0;
    double a;   // sqrt(10^(g/20))
};

Terms termsOf (float f, float gainDb, float fs)
{
    // Must stay a float through both operations; widening it earlier would change the last digits
    // of all that follows. For the gain term, +6 dB gives sqrt(1.9953) = 1.4125.
    const float w0 = f * kTwoPiSingle / fs;
    return { std::cos ((double) w0), std::sin ((double) w0), std::sqrt (std::pow (10.0, (double) gainDb / 20.0)) };
}

hnet::BiquadFloats dividedInSingle (double a0, double b0, double b1, double b2, double negA1, double negA2)
{
    const float divisor = hnet::toSingle (a0);
    return { hnet::toSingle (b0) / divisor, hnet::toSingle (b1) / divisor, hnet::toSingle (b2) / divisor,
             hnet::toSingle (negA1) / divisor, hnet::toSingle (negA2) / divisor };
}
} // namespace

namespace
{
// The peaking terms in double precision: a0 = 1 + alpha/A, then b0, b1, b2, -a1, -a2 undivided.
struct PeakingTerms
{
    double a0, b0, b1, b2, negA1, negA2;
};

PeakingTerms peakingTerms (float f, float gainDb, float q, float fs)
{
    const auto t = termsOf (f, gainDb, fs);
    const double A = t.a, c = t.cosW0;
    // q must not be 0, since it divides here.
    const double alpha = t.sinW0 / (2.0 * (double) q);
    return { 1 + alpha / A, 1 + alpha * A, -2 * c, 1 - alpha * A, 2 * c, -(1 - alpha / A) };
}
} // namespace

hnet::BiquadFloats peaking (float f, float gainDb, float q, float fs)
{
    // At 0 dB the formulas give zeros and poles that cancel, with b1 = -2c/a0 and not 0, so the
    // plain identity is returned directly.
    if (gainDb == 0.0f)
        return {};
    const auto p = peakingTerms (f, gainDb, q, fs);
    return dividedInSingle (p.a0, p.b0, p.b1, p.b2, p.negA1, p.negA2);
}

namespace
{
// One shelf form for both: the high shelf is the low one with cos(w0), b1 and -a1 negated
// (negation is exact, so each term rounds as the written-out form does).
hnet::BiquadFloats shelf (double side, float f, float gainDb, double slopeDivisor, float fs)
{
    if (gainDb == 0.0f)
        return {};
    // A is 10^(g/40), so a cut gives A below 1 and the same formulas serve boost and cut.
    const auto t = termsOf (f, gainDb, fs);
    const double A = t.a, c = side * t.cosW0;
    const double slope = 2.0 * std::sqrt (A) * t.sinW0 / slopeDivisor;
    return dividedInSingle ((A + 1) + (A - 1) * c + slope,
                            A * ((A + 1) - (A - 1) * c + slope),
                            side * (2 * A * ((A - 1) - (A + 1) * c)),
                            A * ((A + 1) - (A - 1) * c - slope),
                            side * (2 * ((A - 1) + (A + 1) * c)),
                            -((A + 1) + (A - 1) * c - slope));
}
} // namespace

hnet::BiquadFloats lowShelf (float f, float gainDb, double slopeDivisor, float fs)
{
    return shelf (1.0, f, gainDb, slopeDivisor, fs);
}

hnet::BiquadFloats highShelf (float f, float gainDb, double slopeDivisor, float fs)
{
    return shelf (-1.0, f, gainDb, slopeDivisor, fs);
}

hnet::BiquadFloats gen2Shelf (bool low, float f, float gainDb, double highShelfSlopeDivisor, float fs)
{
    constexpr float kIdentityFrequency = 10.0f;
    constexpr double kLowShelfSlopeDivisor = 0.6;
    // A default BiquadBand has frequency 0 and so gets the identity too, whatever its gain.
    if (f <= kIdentityFrequency)
        return {};
    return low ? lowShelf (f, gainDb, kLowShelfSlopeDivisor, fs) : highShelf (f, gainDb, highShelfSlopeDivisor, fs);
}

float gen2ShelfGainLimit (bool low, int index)
{
    constexpr float kLow[2] { 6.0f, 0.0f };
    constexpr float kHigh[2] { 3.0f, 0.0f };
    // An index other than 0 counts as shelf 1.
    return index == 0 ? (low ? kLow[0] : kHigh[0]) : (low ? kLow[1] : kHigh[1]);
}

hnet::BiquadFloats peakingRoundedOnce (double f, double gainDb, double q, double fs)
{
    return hnet::gen2NotchBiquad (f, gainDb, q, fs);
}

hnet::BiquadFloats peakingSingleW0RoundedOnce (float f, float gainDb, float q, float fs)
{
    if (gainDb == 0.0f)
        return {};
    const auto p = peakingTerms (f, gainDb, q, fs);
    // Dividing before rounding leaves one rounding per coefficient, where dividedInSingle rounds
    // the numerator, the divisor and the quotient.
    return { hnet::toSingle (p.b0 / p.a0), hnet::toSingle (p.b1 / p.a0), hnet::toSingle (p.b2 / p.a0),
             hnet::toSingle (p.negA1 / p.a0), hnet::toSingle (p.negA2 / p.a0) };
}
} // namespace biquad
