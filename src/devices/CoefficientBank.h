#pragma once

#include "hnet/FilterFrames.h"

#include <array>
#include <cstdint>

// One float biquad band of a woofer unit's banks: b0, b1, b2, -a1, -a2 normalised by a0, the
// order and signs of the band frames. The notches of the biquad bank also keep what they were
// designed from.
struct CoefficientBand
{
    int32_t index = 0;          // the band's own index (its position, or as its writer set it)
    int32_t sampleRate = 0;     // 48000 where set
    float frequency = 0.0f;     // Hz
    float gain = 0.0f;          // dB
    float q = 1.0f;
    std::array<float, 5> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    hnet::BiquadFloats biquad() const
    {
        return { coefficients[0], coefficients[1], coefficients[2], coefficients[3], coefficients[4] };
    }
};

struct CoefficientBank
{
    static constexpr int kBandCount = 40;

    float delayA = 0.0f;   // kept from a setup record, used nowhere else
    float delayB = 0.0f;
    std::array<CoefficientBand, kBandCount> bands {};
};
