/*
 * Records the three-way monitor's own frames in its settings: two values that keep the last
 * frame's content and one running count. Other commands change nothing here.
 */
#include "SimThreewayGen2.h"
#include "SimFrameCodes.h"

#include <algorithm>
#include <iterator>

namespace sim
{
namespace
{
using codes::kMemory;
constexpr uint8_t kGroupDelayCompensation = 0x43;
constexpr uint8_t kBassExtensionCrossover = 0x4B;
} // namespace

void SimThreewayGen2::recordOwnFrame (const SimRequest& request)
{
    switch (request.command())
    {
        case kGroupDelayCompensation: settings.groupDelayCompensation = request.byte (3); break;
        // Three bytes from byte 3 on, highest first: 00 01 2C gives 300 Hz.
        case kBassExtensionCrossover: settings.bassExtensionXO = request.bigEndianWord (3, 3); break;
        case kMemory:
            // Both bytes must match; other memory frames are not counted.
            if (request.byte (2) == 0x34 && request.byte (3) == 0x02)
                ++settings.twoBoxBypassCount;
            break;
        default: break;
    }
}

bool isThreewayGen2ModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "V825A", "V835A", "V845B", "V855A", "RIDU870Z" };
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}
} // namespace sim
