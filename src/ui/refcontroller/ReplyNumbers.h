#pragma once

#include <climits>
#include <cmath>

namespace refcontroller
{
// A number from the reference controller's replies as a whole number: truncated toward zero,
// NaN as 0 and anything beyond an int held at its limits, so every double gives a defined value.
inline int truncated (double value)
{
    if (std::isnan (value))
        return 0;
    if (value >= (double) INT_MAX)
        return INT_MAX;
    if (value <= (double) INT_MIN)
        return INT_MIN;
    return (int) value;
}
} // namespace refcontroller
