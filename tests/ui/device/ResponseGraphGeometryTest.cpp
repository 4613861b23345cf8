/*
 * Checks how the response graph turns frequencies and gains into pixels and a list of points into
 * the vertices of a curve. The plot lies 24 pixels inside the component, with a logarithmic axis
 * from 10 Hz to 20 kHz and a linear one from 20 dB at the top to -20 dB at the bottom. Curves go
 * through the same conversions, with extra rules on which points count and where they are held.
 */
#include "ui/device/ResponseGraphGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using responsegraph::Geometry;

TEST (ResponseGraphGeometry, FrequenciesAndGainsToWholePixels)
{
    const Geometry graph (400, 300);
    EXPECT_EQ (graph.plotArea(), juce::Rectangle<int> (24, 24, 352, 252));

    // x is 24 + 352 * log10 (hz / 10) / log10 (2000), cut to a whole pixel and not rounded: 10000
    // Hz gives 343.9 and so 343.
    const struct
    {
        double hz;
        int x;
    } columns[] = { { 10, 24 }, { 100, 130 }, { 1000, 237 }, { 10000, 343 }, { 20000, 376 } };
    for (const auto& column : columns)
        EXPECT_EQ (graph.frequencyToX (column.hz), column.x) << column.hz;

    // 252 pixels for 40 dB make 6.3 a dB around the middle at 150. 6 dB gives 112.2, so 112; 25 dB
    // lies above the plot at -7.5, cut towards zero to -7.
    const struct
    {
        double dB;
        int y;
    } rows[] = { { 20, 24 }, { 10, 87 }, { 6, 112 }, { 0, 150 }, { -10, 213 }, { -20, 276 }, { 25, -7 } };
    for (const auto& row : rows)
        EXPECT_EQ (graph.gainToY (row.dB), row.y) << row.dB;

    const Geometry low (400, 200);
    EXPECT_EQ (low.gainToY (0), 100);
    EXPECT_EQ (low.gainToY (-20), 176);
}

TEST (ResponseGraphGeometry, SmallGraphHasAnEmptyPlotAndNoReadOut)
{
    // Two margins of 24 use up 48 pixels, so 48 leaves a side of zero and 40 would leave a
    // negative one. Both must count as empty.
    for (const auto& size : { juce::Point<int> (48, 300), juce::Point<int> (400, 48), juce::Point<int> (40, 40) })
    {
        const Geometry graph (size.x, size.y);
        EXPECT_TRUE (graph.plotArea().isEmpty()) << size.toString();
        EXPECT_EQ (graph.plotArea().getPosition(), juce::Point<int> (24, 24));
        EXPECT_FALSE (graph.readOut ({ 24, 24 }).has_value()) << size.toString();
        EXPECT_FALSE (graph.readOut ({ 30, 30 }).has_value()) << size.toString();
    }
}

TEST (ResponseGraphGeometry, VerticesStartAnywhereAndThenKeepInsideThePlot)
{
    const Geometry graph (400, 300);
    const std::vector<ResponsePoint> points { { 10, 25 },  { 10, 0 },     { 100, 25 },
                                              { 1000, -25 }, { 20000, 0 }, { 5, 0 } };
    // The first point keeps its -7 outside the plot; later gains are held to 24 and 276. Once the
    // line has begun, the points at 10 Hz, 20 kHz and 5 Hz add no vertex.
    const std::vector<juce::Point<int>> expected { { 24, -7 }, { 130, 24 }, { 237, 276 } };
    EXPECT_EQ (graph.curveVertices (points), expected);

    // Points below 10 Hz never start a line; one at or above 20 kHz may.
    const std::vector<ResponsePoint> late { { 5, 0 }, { 20000, 0 }, { 1000, 0 } };
    const std::vector<juce::Point<int>> lateExpected { { 376, 150 }, { 237, 150 } };
    EXPECT_EQ (graph.curveVertices (late), lateExpected);
}

TEST (ResponseGraphGeometry, PointsThatAreNotFiniteOrFarOutsideStayDefined)
{
    const Geometry graph (400, 300);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first five are skipped: four have a part that is not finite, and 0 Hz lies below the
    // axis.
    const std::vector<ResponsePoint> points { { nan, 0 }, { 100, nan }, { 0, 0 }, { inf, 0 },
                                              { 1000, -inf }, { 3.0e38f, 3.0e38f }, { 100, -3.0e38f } };
    // The first usable point lies far above the plot: it starts at the bound; the next is held
    // within the plot.
    const auto vertices = graph.curveVertices (points);
    ASSERT_EQ (vertices.size(), 2u);
    EXPECT_EQ (vertices[0].y, -(1 << 30));
    EXPECT_EQ (vertices[1], juce::Point<int> (130, 276));

    // The logarithm of 0 is minus infinity, and turning such a value into an int is undefined in
    // C++. The bound of 2 to the power 30 has to be applied before the conversion.
    EXPECT_EQ (graph.frequencyToX (0), -(1 << 30));
    EXPECT_EQ (graph.gainToY (1.0e300), -(1 << 30));
    EXPECT_EQ (graph.gainToY (-1.0e300), 1 << 30);
}
} // namespace
} // namespace TAV_FILE_ID
