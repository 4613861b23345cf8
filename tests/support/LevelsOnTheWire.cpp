/*
 * Turns logged request frames back into listening levels, so that a test can check what was sent.
 * Each reader walks the log once, passes over frames of other kinds and appends to its result in
 * log order; the gain helper goes the opposite way, from decibels to a share of full scale.
 */
#include "LevelsOnTheWire.h"

#include "hnet/Encoders.h"
#include "hnet/HNetCommand.h"
#include "sim/SimDevice.h"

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
// The reference controller answers at the USB adapter's address; its set chunks carry the text
// after the address, the command and this sub-command.
constexpr uint8_t kReferenceController = sim::kAdapterAddress;
constexpr uint8_t kSetChunk = 0x00;
constexpr size_t kTextStart = 3;
constexpr double kFullScale = 0x7FFFFF;
} // namespace

double masterGainOf (double dB)
{
    return hnet::masterLevelWord ((float) dB) / kFullScale;
}

std::vector<double> masterLevelsDb (const std::vector<sim::SimLoggedRequest>& log)
{
    std::vector<double> levels;
    for (const auto& request : log)
    {
        const sim::SimRequest frame { request.plain };
        if (frame.plain.size() != 5 || ! frame.isBroadcast() || frame.command() != sim::kMasterLevel)
            continue;
        const uint32_t word = frame.bigEndianWord (2, 3);
        // A zero word means silence and is given as minus infinity. For the bytes 28 7A 26 the
        // word is 2652710 and the result -10 dB.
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
        const sim::SimRequest frame { request.plain };
        // The length is tested first because the checks after it read the first three bytes.
        if (frame.plain.size() < kTextStart || frame.address() != kReferenceController
            || frame.command() != toByte (HNetCommand::JsonText) || frame.byte (2) != kSetChunk)
            continue;
        const auto end = std::find (frame.plain.begin() + (std::ptrdiff_t) kTextStart, frame.plain.end(), (uint8_t) 0);
        text.append (frame.plain.begin() + (std::ptrdiff_t) kTextStart, end);
        // No zero byte yet: the text is kept and the next chunk continues it. A message still open
        // when the log ends gives no level.
        if (end == frame.plain.end())
            continue;
        const juce::var volume = juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()))["vol"];
        if (volume.hasProperty ("level"))
            levels.push_back ((double) volume["level"]);
        text.clear();
    }
    return levels;
}
} // namespace testsupport
