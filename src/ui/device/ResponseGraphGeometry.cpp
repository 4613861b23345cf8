/*
 * Converts between response values and component pixels in both directions: frequency and gain to
 * coordinates for drawing, a mouse position back to values for the read-out. The constructor fixes
 * the plot rectangle, and the conversions work from it and the limits. Forward results pass
 * through toPixel(), so extreme input still gives a usable integer.
 */
#include "ResponseGraphGeometry.h"

#include <cmath>

namespace responsegraph
{
int toPixel (double coordinate)
{
    // NaN would pass through the clamp, and converting it to int is undefined behaviour.
    if (std::isnan (coordinate))
        return 0;
    return (int) juce::jlimit (-kPixelBound, kPixelBound, coordinate);
}

Geometry::Geometry (int width, int height, Limits graphLimits)
    : limits (graphLimits),
      plot (kMargin, kMargin, juce::jmax (0, width - 2 * kMargin), juce::jmax (0, height - 2 * kMargin))
{
}

int Geometry::frequencyToX (double frequency) const
{
    // The share of the axis covered, 0 at the left edge and 1 at the right. A frequency of 0 gives
    // minus infinity, which toPixel() clamps.
    const double decades = std::log (frequency / limits.minFrequency)
                           / std::log ((double) limits.maxFrequency / limits.minFrequency);
    return toPixel (kMargin + plot.getWidth() * decades);
}

int Geometry::gainToY (double gain) const
{
    const double height = plot.getHeight();
    return toPixel (kMargin + height - (gain - limits.minGain) * height / (limits.maxGain - limits.minGain));
}

std::optional<ReadOut> Geometry::readOut (juce::Point<int> position) const
{
    if (plot.isEmpty())
        return std::nullopt;

    const double width = plot.getWidth();
    const double height = plot.getHeight();
    // Inverse of frequencyToX(): halfway across the default range this gives 10 x sqrt(2000),
    // about 447 Hz.
    const double frequency = limits.minFrequency
                             * std::pow ((double) limits.maxFrequency / limits.minFrequency, (position.x - kMargin) / width);
    // Measured from the plot's centre line.
    const double gain = (height / 2.0 - (position.y - kMargin)) / (height / (limits.maxGain - limits.minGain));

    // Written as a negated range test so that NaN is rejected too.
    if (! (frequency >= limits.minFrequency && frequency <= kReadOutMaxFrequency))
        return std::nullopt;
    if (! (gain >= limits.minGain && gain <= limits.maxGain))
        return std::nullopt;
    return ReadOut { frequency, gain };
}

std::vector<juce::Point<int>> Geometry::curveVertices (const std::vector<ResponsePoint>& points) const
{
    std::vector<juce::Point<int>> vertices;
    for (const auto& point : points)
    {
        if (! std::isfinite (point.frequency) || ! std::isfinite (point.level))
            continue;
        if (point.frequency < limits.minFrequency)
            continue;

        const int x = frequencyToX (point.frequency);
        // The starting point's gain is not held within the plot, unlike that of later points.
        if (vertices.empty())
        {
            vertices.push_back ({ x, gainToY (point.level) });
            continue;
        }
        if (point.frequency > limits.minFrequency && point.frequency < limits.maxFrequency)
            vertices.push_back ({ x, juce::jlimit (plotTop(), plotBottom(), gainToY (point.level)) });
    }
    return vertices;
}
} // namespace responsegraph
