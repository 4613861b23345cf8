#pragma once

#include "TakeAnalysis.h"

#include <vector>

namespace optimiser
{
struct Notch
{
    double frequencyHz = 1000.0;
    double gainDb = 0.0;
    double q = 1.0;
};

constexpr int kMaxNotches = 6;
constexpr double kNotchQ = 4.3;

constexpr double kNotchLowestHz = 20.0;
constexpr double kNotchHighestHz = 500.0;

// Notches against the response's excess over `reference` between 20 Hz and `highestHz`: each
// at the tone with the largest excess left after the notches already placed, cutting it, while
// that excess is above 1 dB; at most six.
std::vector<Notch> fitNotches (const ToneLevels& response, double reference, double highestHz = kNotchHighestHz);

// The summed magnitude of the notches at a frequency, in dB.
double notchSumDb (const std::vector<Notch>& notches, double frequencyHz);

// The mean, tone by tone, of responses in dB.
ToneLevels meanResponse (const std::vector<ToneLevels>& responses);
} // namespace optimiser
