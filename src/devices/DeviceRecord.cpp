#include "DeviceRecord.h"

#include "hnet/DeviceWord.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace devicerecord
{
namespace
{
bool isSpaceByte (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigitByte (char c)
{
    return c >= '0' && c <= '9';
}

size_t skipSpaces (const std::string& text, size_t i)
{
    while (i < text.size() && isSpaceByte (text[i]))
        ++i;
    return i;
}

// Reads [sign] digits [. digits] [e [sign] digits] at the start of the text (after white
// space) and converts it without looking at the locale.
double parseLeadingDecimal (const std::string& text)
{
    size_t i = skipSpaces (text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    const size_t numberStart = i;
    int mantissaDigits = 0;
    int significantIntegerDigits = 0;   // integer digits after leading zeros
    int fractionLeadingZeros = 0;       // zeros after the point before the first non-zero digit
    bool seenNonZero = false;

    while (i < text.size() && isDigitByte (text[i]))
    {
        seenNonZero = seenNonZero || text[i] != '0';
        if (seenNonZero)
            ++significantIntegerDigits;
        ++mantissaDigits;
        ++i;
    }
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        while (i < text.size() && isDigitByte (text[i]))
        {
            if (! seenNonZero && text[i] == '0')
                ++fractionLeadingZeros;
            seenNonZero = seenNonZero || text[i] != '0';
            ++mantissaDigits;
            ++i;
        }
    }
    if (mantissaDigits == 0)
        return 0.0;

    size_t numberEnd = i;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        if (j < text.size() && isDigitByte (text[j]))
        {
            while (j < text.size() && isDigitByte (text[j]))
            {
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            exponent = negativeExponent ? -exponent : exponent;
            numberEnd = j;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars (text.data() + numberStart, text.data() + numberEnd, value,
                                         std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: infinity or zero, as the magnitude says.
        if (! seenNonZero)
            value = 0.0;
        else
        {
            const long long decimalMagnitude = significantIntegerDigits > 0
                                                   ? significantIntegerDigits - 1 + exponent
                                                   : -(fractionLeadingZeros + 1) + exponent;
            value = decimalMagnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    else if (result.ec != std::errc())
    {
        value = 0.0;
    }
    return negative ? -value : value;
}
} // namespace

juce::String formatDecimal (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;   // default stream output: %g with six significant digits
    return juce::String (stream.str());
}

juce::String formatInteger (int64_t value)
{
    return juce::String ((juce::int64) value);
}

juce::String formatFlag (bool value)
{
    return value ? "1" : "0";
}

bool writeLine (juce::OutputStream& out, const juce::String& key, const juce::String& value)
{
    return out.writeText (key + value + "\r\n", false, false, nullptr);
}

bool hasBytesLeft (juce::InputStream& in)
{
    const auto total = in.getTotalLength();
    if (total < 0)
        return false;
    return total - in.getPosition() > 0;
}

void readLine (juce::InputStream& in, juce::String& key, juce::String& value)
{
    splitLine (in.readNextLine(), key, value);
}

void splitLine (const juce::String& line, juce::String& key, juce::String& value)
{
    key = " ";
    value = " ";

    juce::StringArray tokens;
    tokens.addTokens (line.trimStart(), ":", "");
    if (tokens.size() >= 2)
    {
        key = tokens[0].removeCharacters ("\t");
        tokens.remove (0);
        value = " " + tokens.joinIntoString (":");
    }
    value = value.trimStart();
}

double parseLocaleFloat (const juce::String& text)
{
    return parseDotDecimal (text.replaceCharacter (',', '.'));
}

double parseDotDecimal (const juce::String& text)
{
    return (double) hnet::toSingle (parseLeadingDecimal (text.toStdString()));
}

int32_t parseInteger (const juce::String& text)
{
    const std::string bytes = text.toStdString();
    size_t i = skipSpaces (bytes, 0);
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';

    constexpr int64_t limit = (int64_t) std::numeric_limits<int32_t>::max() + 1;
    int64_t magnitude = 0;
    while (i < bytes.size() && isDigitByte (bytes[i]))
    {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (bytes[i] - '0');
        ++i;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return (int32_t) value;
}

bool parseFlag (const juce::String& value)
{
    return value != "0";
}
} // namespace devicerecord
