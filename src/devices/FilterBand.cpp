/*
 * Computes one filter band's coefficients from its design fields and evaluates the magnitude
 * response from them. calculateCoefficients stores its results in the object, and getMagnitudeDb
 * reads them together with sampleRate without recomputing, so after a change of type, frequency,
 * gain or q calculateCoefficients has to run first. A flat band is marked by zero a coefficients,
 * which the response reports as 0 dB.
 */
#include "FilterBand.h"

#include "hnet/DeviceWord.h"

#include <cmath>

namespace
{
// 2 pi as the devices' single-precision constant, not the double value of 2 pi.
constexpr double kTwoPiSingleWidened = 6.2831854820251465;
constexpr float kPiSingle = 3.1415927f;
} // namespace

void FilterBand::makeFlat()
{
    b0 = 1.0;
    b1 = b2 = 0.0;
    a0 = a1 = a2 = 0.0;
}

void FilterBand::calculateCoefficients()
{
    const bool isNotch = type == "NOTCH";
    const bool isLowShelf = type == "LOWSHELF";
    const bool isHighShelf = type == "HISHELF";
    const bool isLowPass = type == "LOWPASS";
    const bool isHighPass = type == "HIPASS";
    const bool computes = isNotch || isLowShelf || isHighShelf || isLowPass || isHighPass;

    // This test comes before the type check, so a gain of 0 flattens even a low-pass or an unknown
    // type.
    if (gain == 0.0 || type == "COEFF")
    {
        makeFlat();
        return;
    }
    if (! computes)
        return;

    // A Q or sample rate that is not positive has no filter; a flat band beats NaN coefficients.
    if (! (q > 0.0) || ! (sampleRate > 0.0))
    {
        makeFlat();
        return;
    }

    const double w0 = kTwoPiSingleWidened * frequency / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    // A squared is the linear gain: +6 dB gives A = 1.4125, and 1.9953 at the notch's centre.
    const double A = std::sqrt (std::pow (10.0, gain / 20.0));

    if (isNotch)
    {
        // The devices divide by the single-precision a0, so a0 is only close to 1.
        const double d = (double) hnet::toSingle (1.0 + alpha / A);
        b0 = (1.0 + alpha * A) / d;
        b1 = -2.0 * cosW0 / d;
        b2 = (1.0 - alpha * A) / d;
        a0 = (1.0 + alpha / A) / d;
        a1 = -2.0 * cosW0 / d;
        a2 = (1.0 - alpha / A) / d;
    }
    else if (isLowShelf || isHighShelf)
    {
        const double s = 2.0 * std::sqrt (A) * alpha;
        if (isLowShelf)
        {
            const double d = (A + 1.0) + (A - 1.0) * cosW0 + s;
            b0 = A * ((A + 1.0) - (A - 1.0) * cosW0 + s) / d;
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0) / d;
            b2 = A * ((A + 1.0) - (A - 1.0) * cosW0 - s) / d;
            a0 = 1.0;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW0) / d;
            a2 = ((A + 1.0) + (A - 1.0) * cosW0 - s) / d;
        }
        else
        {
            const double d = (A + 1.0) - (A - 1.0) * cosW0 + s;
            b0 = A * ((A + 1.0) + (A - 1.0) * cosW0 + s) / d;
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0) / d;
            b2 = A * ((A + 1.0) + (A - 1.0) * cosW0 - s) / d;
            a0 = 1.0;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW0) / d;
            a2 = ((A + 1.0) - (A - 1.0) * cosW0 - s) / d;
        }
    }
    else
    {
        // Low- and high-pass: the gain only has to be non-zero.
        const double d = 1.0 + alpha;
        if (isLowPass)
        {
            // The b coefficients sum to the same value as the a coefficients, so 0 Hz passes at 0
            // dB; those of the high-pass below sum to 0.
            b0 = b2 = (1.0 - cosW0) / 2.0 / d;
            b1 = (1.0 - cosW0) / d;
        }
        else
        {
            b0 = b2 = (1.0 + cosW0) / 2.0 / d;
            b1 = -(1.0 + cosW0) / d;
        }
        a0 = 1.0;
        a1 = -2.0 * cosW0 / d;
        a2 = (1.0 - alpha) / d;
    }
}

float FilterBand::getMagnitudeDb (float frequencyHz) const
{
    if (! (sampleRate > 0.0))
        return 0.0f;

    // Half the angle 2 pi f / sampleRate, so phi below is the squared sine of the half angle: 0 at
    // 0 Hz, 1 at half the sample rate.
    const float halfOmegaScaled = frequencyHz * kPiSingle;
    const double x = (double) halfOmegaScaled / sampleRate;
    const double sinX = std::sin (x);
    const double phi = sinX * sinX;

    const double denominatorSum = a0 + a1 + a2;
    if (denominatorSum == 0.0)
        return 0.0f;

    const double numeratorSum = b0 + b1 + b2;
    // The numerator's squared magnitude on the unit circle as a polynomial in phi, without complex
    // numbers; at phi = 1 it is (b0 - b1 + b2)^2. Being squared, it takes 10 * log10, not 20.
    const double n = numeratorSum * numeratorSum - 4.0 * (4.0 * b0 * b2 + b0 * b1 + b1 * b2) * phi
                     + 16.0 * b0 * b2 * phi * phi;
    const double d = denominatorSum * denominatorSum - 4.0 * (4.0 * a0 * a2 + a0 * a1 + a1 * a2) * phi
                     + 16.0 * a0 * a2 * phi * phi;
    return hnet::toSingle (10.0 * std::log10 (n) - 10.0 * std::log10 (d));
}
