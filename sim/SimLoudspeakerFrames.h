#pragma once

#include "SimDevice.h"

#include <cstdint>

namespace sim
{
// What a simulated loudspeaker of either generation keeps of the frames both generations take.
struct SimLoudspeakerSettings
{
    uint32_t levelWord = 0;                 // Q23 of [10 01 00 w]
    uint32_t startupLevelWord = 0;          // Q23 of [10 01 05 w]
    uint32_t delaySamples = 0;              // [10 02 00 s]
    uint8_t crossover = 0;                  // [3B 00 v]
    uint8_t flag3D = 0;                     // [3D 00 v]
    int activateCount = 0;                  // [17 01]
};

// Keeps an addressed frame that both generations take in `settings`; false for any other frame.
// The caller answers the frame either way.
bool recordLoudspeakerFrame (const SimRequest& request, SimLoudspeakerSettings& settings);
} // namespace sim
