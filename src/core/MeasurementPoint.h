#pragma once

#include <array>
#include <cstddef>

// One frequency of a measured response as the calibration hands it to the response graph:
// the measured level, the sum of the device's filters there and their corrected result.
struct MeasurementPoint
{
    float frequency = 0.0f;   // Hz
    float measured = 0.0f;    // dB
    float filterSum = 0.0f;   // dB
    float corrected = 0.0f;   // dB
};

// The frequencies at which filter sums are drawn, ascending, stored to six significant digits:
// 1/48-octave steps from 9.1552734375 Hz (entries 0 to 275) and from 500.9765625 Hz (276 to
// 542), then 23999.6 Hz.
constexpr std::size_t kGraphFrequencyCount = 544;
extern const std::array<double, kGraphFrequencyCount> graphFrequencyTable;
