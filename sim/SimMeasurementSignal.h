#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

// The signal a loudspeaker plays in measurement mode, shared by the simulated room (which
// plays it) and the optimiser stand-in (which analyses it). 48 kHz: one impulse at sample 0,
// silence up to sample 9,599, then a periodic multitone to the end of the stream.
namespace sim::measurementsignal
{
constexpr int kSampleRate = 48000;
constexpr int kMultitoneStart = 9600;
constexpr int kPeriod = 12288;
constexpr int kToneCount = 31;
constexpr int kStreamSamples = 128000;
constexpr double kBinHz = double (kSampleRate) / kPeriod;   // 3.90625 Hz: every tone is periodic in kPeriod
constexpr double kPi = 3.14159265358979323846;

// Tone k: 1000 x 2^((k - 17) / 3) Hz on the period's frequency grid (19.53 Hz to 20.16 kHz).
inline int toneBin (int k)
{
    return (int) std::lround (1000.0 * std::pow (2.0, (k - 17) / 3.0) / kBinHz);
}

inline double toneFrequency (int k)
{
    return toneBin (k) * kBinHz;
}

inline std::array<double, kToneCount> toneFrequencies()
{
    std::array<double, kToneCount> f {};
    for (int k = 0; k < kToneCount; ++k)
        f[(size_t) k] = toneFrequency (k);
    return f;
}

// One period of the multitone, and each tone's amplitude in it: equal amplitudes with
// Schroeder phases (a low crest factor), scaled so that the largest sample is 1, the impulse's
// height.
struct Multitone
{
    std::vector<double> period;
    double toneAmplitude = 0.0;
};

inline const Multitone& multitone()
{
    static const Multitone tone = [] {
        Multitone m;
        m.period.assign ((size_t) kPeriod, 0.0);
        for (int k = 0; k < kToneCount; ++k)
        {
            const double phase = -kPi * k * (k + 1) / kToneCount;
            const double w = 2.0 * kPi * toneBin (k) / kPeriod;
            for (int n = 0; n < kPeriod; ++n)
                m.period[(size_t) n] += std::cos (w * n + phase);
        }
        double largest = 0.0;
        for (double v : m.period)
            largest = std::max (largest, std::abs (v));
        for (double& v : m.period)
            v /= largest;
        m.toneAmplitude = 1.0 / largest;
        return m;
    }();
    return tone;
}

// Sample n of the signal (full scale 1).
inline double sample (long n)
{
    if (n == 0)
        return 1.0;
    if (n < kMultitoneStart)
        return 0.0;
    return multitone().period[(size_t) ((n - kMultitoneStart) % kPeriod)];
}
} // namespace sim::measurementsignal
