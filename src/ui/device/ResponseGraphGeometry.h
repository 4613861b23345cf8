#pragma once

#include "ResponseCurve.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// Where the response graph puts frequencies and gains: a logarithmic frequency axis and a
// linear gain axis over a plot area that leaves a 24 px margin on every side.
namespace responsegraph
{
struct Limits
{
    float minFrequency = 10.0f;      // Hz, the plot's left edge
    float maxFrequency = 20000.0f;   // Hz, its right edge
    float minGain = -20.0f;          // dB, its bottom edge
    float maxGain = 20.0f;           // dB, its top edge
};

constexpr int kMargin = 24;
// Right of the plot the read-out still follows the mouse up to this frequency.
constexpr double kReadOutMaxFrequency = 23500.0;
// Every coordinate is held within this before it becomes a whole pixel.
constexpr double kPixelBound = 1073741824.0;   // 2^30

struct ReadOut
{
    double frequency;   // Hz
    double gain;        // dB
};

class Geometry
{
public:
    Geometry (int width, int height, Limits limits = {});

    // (24, 24, W', H') with W' = max(0, width - 48) and H' = max(0, height - 48).
    juce::Rectangle<int> plotArea() const { return plot; }
    int plotTop() const { return plot.getY(); }
    int plotBottom() const { return plot.getBottom(); }

    // Whole pixels, truncated toward zero.
    int frequencyToX (double frequency) const;
    int gainToY (double gain) const;

    // The frequency and gain under a mouse position, or none when the position lies outside
    // 10 Hz .. 23500 Hz or -20 dB .. +20 dB, or the plot area is empty.
    std::optional<ReadOut> readOut (juce::Point<int> position) const;

    // The vertices a curve's line runs through. The first point at or above the lowest
    // frequency starts the line where it falls; later points join it only strictly inside the
    // frequency range, with their gain held within the plot. Points that are not finite are
    // skipped.
    std::vector<juce::Point<int>> curveVertices (const std::vector<ResponsePoint>& points) const;

private:
    Limits limits;
    juce::Rectangle<int> plot;
};

// Truncated toward zero after being held within +-2^30; NaN gives 0.
int toPixel (double coordinate);
} // namespace responsegraph
