#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace hexlayout
{
// Where the cells of an n-ring grid lie in a w x h area, on integers. The cell height is
// about h / 2n, so the outer half of the border ring falls outside the area and the border
// shows as half cells along its edge.
struct GridGeometry
{
    int cellHeight = 0;    // P, a multiple of 4
    int cellWidth = 0;     // W, a multiple of 4
    int columnStep = 0;    // horizontal distance of neighbouring columns, 3W/4
    juce::Point<int> centre;

    // The bounds of the cell centred on the point.
    juce::Rectangle<int> cellBounds (juce::Point<int> cellCentre) const;
};

GridGeometry gridGeometry (int ringCount, int width, int height);

// The centres of ring r's cells in index order: index 0 straight above the centre, then
// clockwise along the ring's six sides. Rings above 6 are not walked: all their cells stay at
// index 0's place.
std::vector<juce::Point<int>> ringCentres (const GridGeometry& geometry, int ring);
} // namespace hexlayout
