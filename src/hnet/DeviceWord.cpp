/*
 * Turns doubles into int64 words in a fixed order: finite check, rounding, range check, cast. The
 * range check follows the rounding because it judges the value that is cast.
 */
#include "DeviceWord.h"

#include <cmath>
#include <limits>

namespace hnet
{
namespace
{
// 2^63 is exactly representable; every double strictly inside (-2^63, 2^63) after
// truncation fits int64, and -2^63 itself does too.
constexpr double kTwoPow63 = 9223372036854775808.0;

bool fitsInt64 (double integral)
{
    // The upper bound is strict because 2^63 itself is one past the largest int64.
    return integral >= -kTwoPow63 && integral < kTwoPow63;
}
} // namespace

int64_t toDeviceWordTruncated (double value)
{
    if (! std::isfinite (value))
        return kWordForUnrepresentable;
    const double integral = std::trunc (value);
    return fitsInt64 (integral) ? static_cast<int64_t> (integral) : kWordForUnrepresentable;
}

int64_t toDeviceWordRounded (double value)
{
    if (! std::isfinite (value))
        return kWordForUnrepresentable;
    // Halves go upward for negative values too: 2.5 becomes 3, and -2.5 becomes floor(-2.0) = -2.
    const double integral = std::floor (value + 0.5);
    return fitsInt64 (integral) ? static_cast<int64_t> (integral) : kWordForUnrepresentable;
}

float toSingle (double value)
{
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (value > maxFloat)
        return std::numeric_limits<float>::infinity();
    if (value < -maxFloat)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float> (value);   // NaN stays NaN
}
} // namespace hnet
