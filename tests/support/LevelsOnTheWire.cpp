#include "LevelsOnTheWire.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace testsupport
{
namespace
{
constexpr uint8_t kBroadcast = 0xFF;
constexpr uint8_t kMasterLevel = 0x1F;
constexpr uint8_t kReferenceController = 0x01;
constexpr uint8_t kJsonText = 0x70;
constexpr uint8_t kSetChunk = 0x00;
constexpr size_t kTextStart = 3;   // address, command, sub-command
constexpr double kFullScale = 8388607.0;
} // namespace

std::vector<double> masterLevelsDb (const std::vector<sim::SimLoggedRequest>& log)
{
    std::vector<double> levels;
    for (const auto& request : log)
    {
        const auto& frame = request.plain;
        if (frame.size() != 5 || frame[0] != kBroadcast || frame[1] != kMasterLevel)
            continue;
        const uint32_t word = ((uint32_t) frame[2] << 16) | ((uint32_t) frame[3] << 8) | frame[4];
        levels.push_back (word == 0 ? -std::numeric_limits<double>::infinity() : 20.0 * std::log10 (word / kFullScale));
    }
    return levels;
}

std::vector<double> referenceControllerLevels (const std::vector<sim::SimLoggedRequest>& log)
{
    std::vector<double> levels;
    std::string text;
    for (const auto& request : log)
    {
        const auto& frame = request.plain;
        if (frame.size() < kTextStart || frame[0] != kReferenceController || frame[1] != kJsonText || frame[2] != kSetChunk)
            continue;
        const auto end = std::find (frame.begin() + (std::ptrdiff_t) kTextStart, frame.end(), (uint8_t) 0);
        text.append (frame.begin() + (std::ptrdiff_t) kTextStart, end);
        if (end == frame.end())
            continue;
        const juce::var volume = juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()))["vol"];
        if (volume.hasProperty ("level"))
            levels.push_back ((double) volume["level"]);
        text.clear();
    }
    return levels;
}
} // namespace testsupport
