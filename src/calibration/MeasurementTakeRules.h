#pragma once

#include <cstdint>

// When a measurement take is usable, and at which level the next attempt plays when it is not.
namespace calibration
{
// What one attempt gave: whether the device accepted the request, and the capture's sample
// count and levels in dBFS.
struct TakeReading
{
    bool accepted = false;
    int32_t sampleCount = 0;
    double peakDb = 0.0;
    double meanDb = 0.0;
};

// A take is kept when the device accepted it, the capture is long enough and its peak lies
// in (-55, -5] dBFS.
[[nodiscard]] bool isGoodTake (const TakeReading& take);

// The level of the next attempt after a take that was not kept: unchanged when the device
// refused or the capture was short; 5 dB lower when it was too loud; when too quiet, 6 dB
// higher (at most 0 dB) if the mean shows the signal, else back to 0 dB.
[[nodiscard]] double nextSweepLevel (double sweepLevel, const TakeReading& take);
} // namespace calibration
