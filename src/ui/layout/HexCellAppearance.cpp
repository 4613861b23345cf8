/*
 * Works out how a cell of the grid looks: its state row, the shape of its level meter, its caption
 * and its colours. The functions keep no state and work from the readings passed in. Both row
 * functions test their conditions from most to least urgent and return at the first match, so the
 * order of the tests is the priority. The firmware state comes as a callable and is asked for only
 * once nothing more urgent applies.
 */
#include "HexCellAppearance.h"

#include <algorithm>

namespace hexlayout
{
namespace
{
const juce::Colour kOfflineFill = juce::Colours::black.withAlpha ((juce::uint8) 0x66);
const juce::Colour kProtectionFill (0xFFFFA500);
constexpr juce::uint8 kRingAlpha = 0xD9;
constexpr juce::uint8 kMeterAlpha = 0x66;
constexpr float kMeterRangeDb = 80.0f;
constexpr int kSideCornersAboveDb = -40;

StateRow row (StateRow::Mark mark, juce::Colour colour, int icon, const char* tooltip)
{
    return { mark, colour, icon, tooltip };
}

StateRow plainRow (int icon, const char* tooltip)
{
    return row (StateRow::Mark::none, {}, icon, tooltip);
}
} // namespace

std::optional<StateRow> nodeStateRow (const NodeStatusReading& reading, const StateColours& colours,
                                      const std::function<int()>& firmwareState)
{
    using Mark = StateRow::Mark;
    if (reading.offline)
        return row (Mark::fill, kOfflineFill, stateOffline, "Monitor is offline!");
    if (reading.clip)
        return row (Mark::fill, colours.mute, stateClipped, "Monitor has clip ON!");
    if (reading.protection)
        return row (Mark::fill, kProtectionFill, stateProtected, "Monitor has protection ON!");
    // Offline, clip and protection are reported regardless of this flag; the rows below it are
    // not, and the empty result then means there is no row to show.
    if (! reading.quieterRowsApply)
        return std::nullopt;
    if (reading.state == "muted")
        return row (Mark::ring, colours.mute.withAlpha (kRingAlpha), stateMuted, "Monitor is muted");
    if (reading.state == "soloed")
        return row (Mark::ring, colours.solo.withAlpha (kRingAlpha), stateSoloed, "Monitor is soloed");
    if (firmwareState() == 1)
        return plainRow (stateUpdateAvailable, kFirmwareTooltip);
    return plainRow (stateNormal, "Online");
}

// An input clip hides an output clip, and both hide an available update.
StateRow referenceControllerRow (bool linkUp, bool inputClip, bool outputClip, const std::function<int()>& firmwareState)
{
    if (! linkUp)
        return row (StateRow::Mark::fill, kOfflineFill, stateOffline, "Adapter is offline!");
    if (inputClip)
        return plainRow (stateClipped, "Input clipped!");
    if (outputClip)
        return plainRow (stateClipped, "Output clipped!");
    if (firmwareState() == 1)
        return plainRow (stateUpdateAvailable, kFirmwareTooltip);
    return plainRow (stateNormal, "Online");
}

// Returns the part of the cell below the level line, or nothing when the line misses the outline.
// The line drops from the top by the level's share of 80 dB: at a height of 100, a level of -20
// puts it at y 25.
std::vector<juce::Point<float>> levelMeterPolygon (const HexCellShape& shape, int width, int height, int outputLevel)
{
    // Levels of 0 and above count as -1, which keeps the line just below the top edge.
    const int level = std::min (outputLevel, -1);
    const float y = (float) -level / kMeterRangeDb * (float) height;
    const float middle = (float) (width / 2);

    // The line is split at the middle so that each half crosses the outline once: the left half
    // gives its start as the edge point, the right half its end.
    const auto left = shape.outline.getClippedLine ({ 0.0f, y, middle, y }, false);
    if (left.getLength() <= 0.0f)
        return {};
    const auto right = shape.outline.getClippedLine ({ middle, y, (float) width, y }, false);

    const auto corner = [&shape] (int i) { return shape.vertices[(size_t) i].toFloat(); };
    // Above -40 the line is in the upper half, so the side corners 2 and 5 belong to the filled
    // area: -39 gives six points, -40 gives four. The points must follow the outline in order.
    const bool withSideCorners = level > kSideCornersAboveDb;
    std::vector<juce::Point<float>> polygon { left.getStart(), right.getEnd() };
    if (withSideCorners)
        polygon.push_back (corner (2));
    polygon.push_back (corner (3));
    polygon.push_back (corner (4));
    if (withSideCorners)
        polygon.push_back (corner (5));
    return polygon;
}

// No counts give a single space; 2 and 1 give "[2,1]".
juce::String pairCaptionText (const std::vector<int>& counts)
{
    if (counts.empty())
        return " ";
    juce::String text;
    for (const int count : counts)
        text << (text.isEmpty() ? "[" : ",") << count;
    return text + "]";
}

juce::Colour themeColour (const juce::Component& component, int colourId)
{
    auto& lookAndFeel = component.getLookAndFeel();
    // JUCE asserts when asked for a colour the look and feel does not define, hence the check
    // before the lookup.
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : juce::Colours::black;
}

juce::Colour meterColour (juce::Colour cellColour)
{
    return cellColour.withAlpha (kMeterAlpha);
}
} // namespace hexlayout
