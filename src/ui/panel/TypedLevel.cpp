/*
 * Checks typed text character by character against a strict number format and converts it only
 * once the whole text has passed.
 */
#include "TypedLevel.h"

#include <cmath>

namespace panel
{
namespace
{
bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Consumes a run of decimal digits; false when there is none.
bool skipDigits (juce::String::CharPointerType& p)
{
    if (! isAsciiDigit (*p))
        return false;
    while (isAsciiDigit (*p))
        ++p;
    return true;
}
} // namespace

std::optional<double> parseTypedLevel (const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '-')
        ++p;
    if (! skipDigits (p))
        return std::nullopt;
    if (*p == '.')
    {
        ++p;
        if (! skipDigits (p))
            return std::nullopt;
    }
    // Anything left over, like the unit in "-12 dB", rejects the text; getDoubleValue alone would
    // ignore it and give -12.
    if (! p.isEmpty())
        return std::nullopt;

    const double value = text.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace panel
