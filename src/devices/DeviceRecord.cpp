/*
 * Turns numbers and flags into the text of key-value lines and such lines back into typed values,
 * with byte scans and charconv instead of locale-aware calls. A line is read as bytes, decoded to
 * UTF-8 and split at its first colon; the caller then passes the value string to the parser it
 * needs. The numeric parsers report no errors: text without a number becomes 0. BlockReader alone
 * keeps state between calls, and it borrows the caller's stream, which has to outlive it.
 */
#include "DeviceRecord.h"

#include "hnet/DeviceWord.h"
#include "platform/TextDecoding.h"

#include <charconv>
#include <cmath>
#include <limits>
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
// space) and converts it without looking at the locale. A number beyond the range of a double
// gives 0: file readers take no value that is not finite.
double parseLeadingDecimal (const std::string& text)
{
    size_t i = skipSpaces (text, 0);
    bool negative = false;
    // from_chars takes a minus but no plus, so the sign is consumed here and applied at the end.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    const size_t numberStart = i;
    int mantissaDigits = 0;
    while (i < text.size() && isDigitByte (text[i]))
    {
        ++mantissaDigits;
        ++i;
    }
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        while (i < text.size() && isDigitByte (text[i]))
        {
            ++mantissaDigits;
            ++i;
        }
    }
    // One digit on either side of the point is enough ("5." and ".5"); "-", "." and "nan" stop
    // here.
    if (mantissaDigits == 0)
        return 0.0;

    size_t numberEnd = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        // j runs ahead so that an exponent without digits is left out: "3e+" gives 3, "3e2" gives
        // 300.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigitByte (text[j]))
        {
            while (j < text.size() && isDigitByte (text[j]))
                ++j;
            numberEnd = j;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars (text.data() + numberStart, text.data() + numberEnd, value,
                                         std::chars_format::general);
    if (result.ec != std::errc() || ! std::isfinite (value))
        return 0.0;
    return negative ? -value : value;
}
} // namespace

juce::String formatDecimal (double value)
{
    if (! std::isfinite (value))
        return "0";
    // General format with six digits is %g's byte for byte, and to_chars knows no locale.
    char buffer[32];
    // The longest results, such as "-1.23457e-308", have 13 characters, so the buffer suffices and
    // no error check follows. to_chars writes no terminator, hence the explicit length.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String formatFixed (double value, int decimals)
{
    // 309 integer digits, a sign and the point leave room for 89 decimals at that size; a result
    // that does not fit gives "0" below.
    char buffer[400];   // the largest double in fixed notation with its decimals
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), std::isfinite (value) ? value : 0.0,
                                       std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return juce::String (buffer, (size_t) (result.ptr - buffer));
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
    std::string bytes (key.toRawUTF8(), key.getNumBytesAsUTF8());
    const size_t valueStart = bytes.size();
    bytes.append (value.toRawUTF8(), value.getNumBytesAsUTF8());
    // Only the value is altered, so key must hold no line break itself. Testing single bytes is
    // enough: in UTF-8 the bytes of multi-byte characters are 0x80 or above.
    for (size_t i = valueStart; i < bytes.size(); ++i)
        if (bytes[i] == '\r' || bytes[i] == '\n')
            bytes[i] = ' ';
    bytes += "\r\n";
    return out.write (bytes.data(), bytes.size());
}

namespace
{
const juce::String kBlank (" ");

// The text from `begin` on without its leading white space.
juce::String textWithoutLeadingSpace (const char* begin, const char* end)
{
    while (begin < end && isSpaceByte (*begin))
        ++begin;
    const juce::String text = juce::String::fromUTF8 (begin, (int) (end - begin));
    // Beyond ASCII the string class decides what white space is.
    return begin < end && (unsigned char) *begin >= 0x80 ? text.trimStart() : text;
}

// splitLine on a line's UTF-8 bytes, making strings of the key and value only.
void splitUtf8Line (const std::string& line, juce::String& key, juce::String& value)
{
    const size_t start = skipSpaces (line, 0);
    if (start < line.size() && (unsigned char) line[start] >= 0x80)
    {
        splitLine (juce::String::fromUTF8 (line.data(), (int) line.size()), key, value);
        return;
    }

    // The first colon is enough, because splitTokens would join later tokens with ":" again: "A:
    // 1:2" gives "A" and "1:2" on both paths.
    const size_t colon = line.find (':', start);
    if (colon == std::string::npos)
    {
        key = kBlank;
        value = {};
        return;
    }
    key = juce::String::fromUTF8 (line.data() + start, (int) (colon - start));
    if (key.containsChar ('\t'))
        key = key.removeCharacters ("\t");
    value = textWithoutLeadingSpace (line.data() + colon + 1, line.data() + line.size());
}
} // namespace

bool readLineIfAny (juce::InputStream& in, juce::String& key, juce::String& value)
{
    // A line without a colon also gives the key " ", so the return value is what tells the end of
    // the stream from such a line.
    if (in.isExhausted())
    {
        key = " ";
        value = {};
        return false;
    }
    readLine (in, key, value);
    return true;
}

void readLine (juce::InputStream& in, juce::String& key, juce::String& value)
{
    splitUtf8Line (platform::externalTextAsUtf8 (platform::readLineBytes (in)), key, value);
}

BlockReader::BlockReader (juce::InputStream& stream) : in (stream), totalLength (stream.getTotalLength())
{
}

bool BlockReader::hasBytesLeft()
{
    return totalLength >= 0 && totalLength - in.getPosition() > 0;
}

bool BlockReader::next (juce::String& key, juce::String& value)
{
    if (endSeen || ! hasBytesLeft())
        return false;
    readLine (in, key, value);
    // The key arrives without its colon, as kDataEndKey is written. On this false return key and
    // value hold the end line's text; the early return above leaves them untouched.
    endSeen = key == kDataEndKey;
    return ! endSeen;
}

juce::StringArray BlockReader::values (int count)
{
    juce::StringArray values;
    juce::String key, value;
    // count is tested before next, so the line after the last wanted one stays in the stream.
    for (int i = 0; i < count && next (key, value); ++i)
        values.add (value);
    return values;
}

void splitLine (const juce::String& line, juce::String& key, juce::String& value)
{
    splitTokens (line, ":", "", "", key, value);
}

void splitTokens (const juce::String& line, const char* separator, const char* quotes, const char* keySuffix,
                  juce::String& key, juce::String& value)
{
    key = " ";
    value = " ";

    juce::StringArray tokens;
    tokens.addTokens (line.trimStart(), separator, quotes);
    if (tokens.size() >= 2)
    {
        key = tokens[0].removeCharacters ("\t") + keySuffix;
        tokens.remove (0);
        // The tokens no longer hold their separators, so with "]" as separator a later split in
        // the value comes back as ":".
        value = " " + tokens.joinIntoString (":");
    }
    value = value.trimStart();
}

double parseLocaleFloat (const juce::String& text)
{
    // Each comma is replaced, so "1,234.5" becomes "1.234.5" and the scan ends at the second
    // point: about 1.234.
    return parseDotDecimal (text.replaceCharacter (',', '.'));
}

double parseDotDecimal (const juce::String& text)
{
    const float single = hnet::toSingle (parseLeadingDecimal (text.toStdString()));
    return std::isfinite (single) ? (double) single : 0.0;
}

double parseDotDouble (const juce::String& text)
{
    return parseLeadingDecimal (text.toStdString());
}

int32_t parseInteger (const juce::String& text)
{
    const std::string bytes = text.toStdString();
    size_t i = skipSpaces (bytes, 0);
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';

    // 2147483648, the magnitude of the smallest int32, so "-2147483648" is still read exactly.
    constexpr int64_t limit = (int64_t) std::numeric_limits<int32_t>::max() + 1;
    int64_t magnitude = 0;
    while (i < bytes.size() && isDigitByte (bytes[i]))
    {
        // Growth stops once magnitude passes the limit: it can reach at most 2147483648 * 10 + 9,
        // well within 64 bits, however many digits follow.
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
    // An empty value, "00" and "false" therefore count as set.
    return value != "0";
}
} // namespace devicerecord
