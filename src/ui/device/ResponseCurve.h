#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// One point of a drawn response.
struct ResponsePoint
{
    float frequency = 0.0f;   // Hz
    float level = 0.0f;       // dB
};

// A named, coloured response of the graph: its points in the order they were appended.
class ResponseCurve
{
public:
    ResponseCurve (const juce::String& curveName, juce::Colour curveColour) : name_ (curveName), colour_ (curveColour) {}

    const juce::String& name() const { return name_; }
    juce::Colour colour() const { return colour_; }
    const std::vector<ResponsePoint>& points() const { return points_; }

    void append (float frequency, float level) { points_.push_back ({ frequency, level }); }
    void clear() { points_.clear(); }

private:
    juce::String name_;
    juce::Colour colour_;
    std::vector<ResponsePoint> points_;
};
