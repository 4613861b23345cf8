/*
 * Records the subwoofer's own settings out of the frames passed to recordOwnFrame. Later frames
 * overwrite earlier ones, so the settings hold the last value sent, not a history. Commands
 * outside the switch leave them unchanged.
 */
#include "SimSubwooferGen2.h"
#include "SimFrameCodes.h"

#include <algorithm>
#include <utility>

namespace sim
{
namespace
{
constexpr uint8_t kPassThroughFlag = 0x3C;
constexpr uint8_t kLfeLevel = 0x3E;
using codes::kInputRouting;
constexpr uint8_t kMultiChannelAes = 0x42;

constexpr uint8_t kMeasurementSub = 0x05;
} // namespace

SimSubwooferGen2::SimSubwooferGen2 (SimDeviceState initial) : SimGen2Device (std::move (initial))
{
}

void SimSubwooferGen2::recordOwnFrame (const SimRequest& request)
{
    auto& s = settings;
    switch (request.command())
    {
        // The copy starts at plain's third byte, so the mode byte stays in front of the stored
        // payload; plain must hold at least two bytes.
        case kOperatingMode:
            (request.byte (2) == kMeasurementSub ? s.measurementMode : s.generatorMode)
                .assign (request.plain.begin() + 2, request.plain.end());
            break;
        case kPassThroughFlag: s.passThroughFlag = request.byte (3); break;
        case kLfeLevel: s.lfeLevel = request.byte (3); break;
        case kMultiChannelAes: s.multiChannelAes = request.byte (3); break;
        case kInputRouting:
            // Byte 2 picks the routing row, 0 or 1; a higher one is dropped, as it would index
            // past the array.
            if (request.byte (2) < s.routing.size())
                s.routing[request.byte (2)] = { request.byte (3), request.byte (4), request.byte (5) };
            break;
        default:
            break;
    }
}

bool isSubwooferGen2ModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "T630A", "T640A", "T650A", "T655A", "T660A", "T665A" };
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}
} // namespace sim
