#include "HexGridGeometry.h"

#include <cmath>

namespace hexlayout
{
namespace
{
constexpr int kLargestWalkedRing = 6;
// cos (pi / 6) and cos (pi / 3), in single precision as the layout has always used them.
const float kCos30 = std::cos (0.5235988f);
const float kCos60 = std::cos (1.0471976f);
} // namespace

juce::Rectangle<int> GridGeometry::cellBounds (juce::Point<int> cellCentre) const
{
    return { cellCentre.x - cellWidth / 2, cellCentre.y - cellHeight / 2, cellWidth, cellHeight };
}

GridGeometry gridGeometry (int ringCount, int width, int height)
{
    GridGeometry geometry;
    geometry.cellHeight = ((height / (2 * ringCount)) / 4) * 4;
    geometry.cellWidth = ((int) ((float) geometry.cellHeight / kCos30) / 4) * 4;
    geometry.columnStep = (int) ((float) geometry.cellWidth - (float) (geometry.cellWidth / 2) * kCos60);
    geometry.centre = { width / 2, (height / 8) * 4 };
    return geometry;
}

std::vector<juce::Point<int>> ringCentres (const GridGeometry& geometry, int ring)
{
    const int p = geometry.cellHeight;
    const int dx = geometry.columnStep;
    if (ring == 0)
        return { geometry.centre };

    // The step of each side of the ring, top right first.
    const juce::Point<int> sideSteps[] { { dx, p / 2 }, { 0, p }, { -dx, p / 2 }, { -dx, -p / 2 }, { 0, -p }, { dx, -p / 2 } };

    std::vector<juce::Point<int>> centres;
    centres.reserve ((size_t) (6 * ring));
    juce::Point<int> at { geometry.centre.x, geometry.centre.y - ring * p };
    centres.push_back (at);
    for (int j = 1; j < 6 * ring; ++j)
    {
        if (ring <= kLargestWalkedRing)
        {
            const int side = (j + ring - 1) / ring;   // 1..6: indices (s - 1) r + 1 .. s r
            at += sideSteps[side - 1];
        }
        centres.push_back (at);
    }
    return centres;
}
} // namespace hexlayout
