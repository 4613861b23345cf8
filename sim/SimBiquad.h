#pragma once

#include <array>
#include <cmath>
#include <complex>

// Biquads as the simulated room and the optimiser stand-in use them: coefficients b0, b1, b2,
// -a1, -a2 (a0 = 1), the form the devices are sent, evaluated in double.
namespace sim::biquad
{
using Coefficients = std::array<double, 5>;

inline Coefficients identity()
{
    return { 1.0, 0.0, 0.0, 0.0, 0.0 };
}

// The audio-EQ cookbook's peaking filter.
inline Coefficients peaking (double frequencyHz, double gainDb, double q, double sampleRate = 48000.0)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * 3.14159265358979323846 * frequencyHz / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    return { (1.0 + alpha * a) / a0, -2.0 * std::cos (w0) / a0, (1.0 - alpha * a) / a0,
             2.0 * std::cos (w0) / a0, -(1.0 - alpha / a) / a0 };
}

// |H| at the frequency, in dB.
inline double magnitudeDb (const Coefficients& c, double frequencyHz, double sampleRate = 48000.0)
{
    const double w = 2.0 * 3.14159265358979323846 * frequencyHz / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    const auto numerator = c[0] + c[1] * z1 + c[2] * z2;
    const auto denominator = 1.0 - c[3] * z1 - c[4] * z2;
    return 20.0 * std::log10 (std::abs (numerator) / std::abs (denominator));
}

// Direct form I, one sample at a time.
class Filter
{
public:
    explicit Filter (const Coefficients& coefficients) : c (coefficients) {}

    double process (double x)
    {
        const double y = c[0] * x + c[1] * x1 + c[2] * x2 + c[3] * y1 + c[4] * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    Coefficients c;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};
} // namespace sim::biquad
