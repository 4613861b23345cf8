#pragma once

#include "hnet/FilterFrames.h"

#include <cstdint>

// One shelf or notch as a second-generation model stores it.
struct BiquadBand
{
    float frequency = 0.0f;   // Hz
    float gain = 0.0f;        // dB
    float q = 1.0f;           // notches only
    int32_t rate = 0;         // Hz; 0 makes the next get read the band back from the device
};

// The biquads the second-generation models send (RBJ audio-EQ cookbook forms), as the devices
// take them: b0, b1, b2, -a1, -a2, normalised by a0. A gain of exactly 0 gives the identity.
//
// Rounding of peaking, lowShelf and highShelf (the models' own rounding):
//   w0 = f * 6.2831855f / fs, both operations in single precision (6.2831855 is 2 pi as a float);
//   sin and cos of w0 and A = sqrt(10^(g/20)) in double precision;
//   a0 and the five numerators each in double precision, rounded to single precision, and the
//   five divided by that a0 in single precision.
namespace biquad
{
// Peaking filter: alpha = sin(w0) / (2Q); a0 = 1 + alpha/A; b0 = 1 + alpha A, b1 = -2 cos(w0),
// b2 = 1 - alpha A, -a1 = 2 cos(w0), -a2 = -(1 - alpha/A).
hnet::BiquadFloats peaking (float f, float gainDb, float q, float fs);

// Shelves with the slope term T = 2 sqrt(A) sin(w0) / slopeDivisor.
// Low:  a0 = (A+1) + (A-1)cos + T; b0 = A((A+1) - (A-1)cos + T); b1 = 2A((A-1) - (A+1)cos);
//       b2 = A((A+1) - (A-1)cos - T); -a1 = 2((A-1) + (A+1)cos); -a2 = -((A+1) + (A-1)cos - T).
hnet::BiquadFloats lowShelf (float f, float gainDb, double slopeDivisor, float fs);
// High: a0 = (A+1) - (A-1)cos + T; b0 = A((A+1) + (A-1)cos + T); b1 = -2A((A-1) + (A+1)cos);
//       b2 = A((A+1) + (A-1)cos - T); -a1 = -2((A-1) - (A+1)cos); -a2 = -((A+1) - (A-1)cos - T).
hnet::BiquadFloats highShelf (float f, float gainDb, double slopeDivisor, float fs);

// A second-generation shelf as the devices get it: the identity at or below 10 Hz, else the low
// shelf with the slope divisor 0.6 or the high shelf with the class's divisor.
hnet::BiquadFloats gen2Shelf (bool low, float f, float gainDb, double highShelfSlopeDivisor, float fs);
// The highest gain of second-generation shelf 0 or 1 (low: +6 and 0 dB; high: +3 and 0 dB).
float gen2ShelfGainLimit (bool low, int index);

// The frame layer's notch biquad (hnet::gen2NotchBiquad), rounded differently: w0 = f x the
// float 2 pi / fs and every term in double precision; only the five quotients are rounded.
hnet::BiquadFloats peakingRoundedOnce (double f, double gainDb, double q, double fs);

// The subwoofers' notch biquad: w0 = f * 6.2831855f / fs in single precision as in peaking;
// A, alpha and a0 = 1 + alpha/A in double precision; each of the five quotients in double
// precision, rounded to single precision once.
hnet::BiquadFloats peakingSingleW0RoundedOnce (float f, float gainDb, float q, float fs);
} // namespace biquad
