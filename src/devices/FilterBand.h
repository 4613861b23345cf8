#pragma once

#include <juce_core/juce_core.h>

// One second-order filter section (biquad): its design parameters, its coefficients and its
// magnitude response. A plain value; copying copies every field.
//
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2). A band whose a0, a1 and a2 are
// all 0 is the flat band (H = 1): that is how construction and a gain of 0 leave it.
class FilterBand
{
public:
    FilterBand() = default;

    // Recomputes a0..b2 from type, frequency, gain, q and sampleRate. Known types: "NOTCH"
    // (peaking), "LOWSHELF", "HISHELF", "LOWPASS", "HIPASS" and "COEFF" (flat); any other type
    // text keeps the coefficients it has.
    void calculateCoefficients();

    // Magnitude response in dB at one frequency in Hz.
    float getMagnitudeDb (float frequencyHz) const;

    int id = 1;
    juce::String owner { "DEVICE" };
    juce::String type { "NOTCH" };
    double frequency = 10.0;   // Hz
    double gain = 0.0;         // dB
    double q = 1.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double sampleRate = 96000.0;
    bool enabled = true;

private:
    void makeFlat();
};
