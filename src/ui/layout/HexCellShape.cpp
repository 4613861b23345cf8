#include "HexCellShape.h"

#include <vector>

namespace hexlayout
{
namespace
{
using Point = juce::Point<int>;

juce::Path lineThrough (const std::array<Point, 6>& v, const std::vector<int>& corners)
{
    juce::Path line;
    bool first = true;
    for (int corner : corners)
    {
        const auto p = v[(size_t) corner].toFloat();
        if (first)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
        first = false;
    }
    return line;
}

Point midpoint (Point a, Point b)
{
    return { (a.x + b.x) / 2, (a.y + b.y) / 2 };
}

// Halfway from m to the cell's centre.
Point halfwayToCentre (Point m, int w, int h)
{
    return { (int) ((m.x + w / 2) * 0.5), (int) ((m.y + h / 2) * 0.5) };
}

// The open frame line of a border piece and its gradient; a name that is no piece changes nothing.
void makeBorderPiece (HexCellShape& shape, int w, int h, const juce::String& name)
{
    const auto& v = shape.vertices;
    const Point centre { w / 2, h / 2 };

    struct Side
    {
        const char* name;
        std::vector<int> corners;
        int gradientFrom;   // the corner the fade starts at
    };
    static const Side sides[] {
        { "1/6", { 2, 3, 4, 5, 0 }, 4 }, { "2/6", { 3, 4, 5, 0, 1 }, 5 }, { "3/6", { 4, 5, 0, 1, 2 }, 0 },
        { "4/6", { 5, 0, 1, 2, 3 }, 1 }, { "5/6", { 0, 1, 2, 3, 4 }, 2 }, { "6/6", { 1, 2, 3, 4, 5 }, 3 },
    };
    for (const auto& side : sides)
    {
        if (name != side.name)
            continue;
        shape.outline = lineThrough (v, side.corners);
        shape.gradientStart = v[(size_t) side.gradientFrom];
        shape.gradientEnd = centre;
        return;
    }

    struct Corner
    {
        const char* name;
        std::vector<int> corners;
        int midpointOf[2];   // the fade starts halfway along this edge
    };
    static const Corner cornerPieces[] {
        { "topright", { 3, 4, 5, 0 }, { 5, 4 } },
        { "bottomright", { 4, 5, 0, 1 }, { 5, 0 } },
        { "bottomleft", { 0, 1, 2, 3 }, { 1, 2 } },
        { "topleft", { 1, 2, 3, 4 }, { 2, 3 } },
    };
    for (const auto& corner : cornerPieces)
    {
        if (name != corner.name)
            continue;
        shape.outline = lineThrough (v, corner.corners);
        shape.gradientStart = midpoint (v[(size_t) corner.midpointOf[0]], v[(size_t) corner.midpointOf[1]]);
        shape.gradientEnd = halfwayToCentre (shape.gradientStart, w, h);
        return;
    }

    if (name == "top")
    {
        shape.outline = lineThrough (v, { 2, 3, 4, 5 });
        shape.gradientStart = { w / 2, h };
        shape.gradientEnd = { w / 2, (int) ((h + h / 2) * 0.5) };
        return;
    }
    if (name == "bottom")
    {
        shape.outline = lineThrough (v, { 5, 0, 1, 2 });
        shape.gradientStart = { w / 2, 0 };
        shape.gradientEnd = { w / 2, (int) ((h / 2) * 0.5) };
        return;
    }
}
} // namespace

HexCellShape makeCellShape (int w, int h, bool isBorder, const juce::String& borderPiece)
{
    HexCellShape shape;
    const int q = w / 4;
    // Cells are given widths that are multiples of 4; any other width moves the left corners
    // one pixel further left.
    const int x0 = w % 4 == 0 ? q : q - 1;
    shape.vertices = { Point { x0, 0 }, Point { w - q, 0 }, Point { w, h / 2 },
                       Point { w - q, h }, Point { x0, h }, Point { 0, h / 2 } };

    shape.outline = lineThrough (shape.vertices, { 0, 1, 2, 3, 4, 5 });
    shape.outline.closeSubPath();

    const juce::Rectangle<float> inner (3.0f, 3.0f, (float) (w - 6), (float) (h - 6));
    if (! inner.isEmpty())
    {
        shape.innerOutline = shape.outline;
        shape.innerOutline.applyTransform (shape.outline.getTransformToScaleToFit (inner, true, juce::Justification::centred));
    }

    const auto& v = shape.vertices;
    shape.contentArea = { v[4].x, 0, v[1].x - v[4].x, h };

    if (isBorder)
        makeBorderPiece (shape, w, h, borderPiece);

    // Straight lines only: the stroke comes out the same at every scale the paint may use.
    juce::PathStrokeType (HexCellShape::kOutlineWidth).createStrokedPath (shape.outlineStroke, shape.outline);
    juce::PathStrokeType (HexCellShape::kStateRingWidth).createStrokedPath (shape.stateRing, shape.innerOutline);
    return shape;
}
} // namespace hexlayout
