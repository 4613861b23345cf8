#pragma once

#include <cstdint>

// The one place where a double becomes an integer device word.
//
// A plain cast of a NaN, an infinity or a value beyond int64 into an integer is undefined
// behaviour, so every encoder goes through these helpers instead. Finite values inside the
// int64 range convert exactly as the encoding asks; the caller then cuts the result to the
// field's low bytes.
//
// Chosen word for anything else (NaN, +inf, -inf, a value at or beyond +/-2^63): 0.
// A zero word means silence for levels and an empty field elsewhere, so a broken value never
// turns into full scale on a loudspeaker.
namespace hnet
{
constexpr int64_t kWordForUnrepresentable = 0;

// Truncation toward zero (fixed-point words, Q23 levels, F24, whole dB).
int64_t toDeviceWordTruncated (double value);

// floor(value + 0.5): nearest integer, halves upward (delays in samples, Hz words).
int64_t toDeviceWordRounded (double value);

// Narrowing to single precision without undefined behaviour: NaN stays NaN, a finite value
// beyond the float range becomes the infinity of its sign.
float toSingle (double value);
} // namespace hnet
