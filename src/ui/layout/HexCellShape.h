#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace hexlayout
{
// The outline of one flat-topped cell of w x h pixels, on integers: the six corners from the
// top left clockwise, the hexagon and its copy 3 pixels inside, and the band between the
// slanted sides where picture and caption go. A border cell draws only the edges of its piece
// of the map's frame that face the inside, fading from gradientStart to gradientEnd.
// The lines a paint draws are stroked here once, not on every paint.
struct HexCellShape
{
    static constexpr float kOutlineWidth = 1.0f;
    static constexpr float kStateRingWidth = 5.0f;

    std::array<juce::Point<int>, 6> vertices;   // V0 top left, V1 top right, V2 right, V3, V4, V5 left
    juce::Path outline;
    juce::Path innerOutline;
    juce::Path outlineStroke;   // the outline's line, kOutlineWidth wide
    juce::Path stateRing;       // the inner outline's line, kStateRingWidth wide
    juce::Rectangle<int> contentArea;
    juce::Point<int> gradientStart;
    juce::Point<int> gradientEnd;
};

// `borderPiece` is the cell's name on the border ring ("top", "1/6", ...); a border cell with
// any other name, and every other cell, keeps the closed hexagon.
HexCellShape makeCellShape (int width, int height, bool isBorder, const juce::String& borderPiece);
} // namespace hexlayout
