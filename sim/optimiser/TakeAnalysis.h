#pragma once

#include "sim/SimMeasurementSignal.h"

#include <array>
#include <string>
#include <vector>

// What the optimiser stand-ins read from one measurement take.
namespace optimiser
{
using ToneLevels = std::array<double, sim::measurementsignal::kToneCount>;

struct TakeResult
{
    int arrivalSamples = 0;   // from the first sample after the lead-in
    ToneLevels toneLevelDb {}; // each tone against the signal's own tone amplitude at full scale
};

// Reads a take: a 48 kHz, 16-bit, two-channel WAV file that starts with the capture's lead-in
// (5,000 silent frames, 24 frames of 0x6FFF, one silent frame). Channel 0 after the lead-in
// goes to `samples`; false with the reason in `error` otherwise.
bool readTake (const std::string& path, std::vector<int> & samples, std::string& error);

// Arrival: the first of the first 9,600 samples whose magnitude reaches half their largest.
// Tone levels: a DFT at each tone over 4 periods, starting 2 periods after the multitone
// reached the microphone. False when the take is silent or too short.
bool analyseTake (const std::vector<int>& samples, TakeResult& result, std::string& error);

// The mean of the tone levels from 500 Hz to 2 kHz.
double referenceLevel (const ToneLevels& levels);
} // namespace optimiser
