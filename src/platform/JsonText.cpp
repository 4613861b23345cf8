#include "JsonText.h"

#include "TextDecoding.h"

#include <cstring>

namespace platform
{
namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// Index after the string that opens at `i` (the parser takes both quote kinds for values; a
// backslash always takes the character after it).
size_t skipString (const char* text, size_t size, size_t i)
{
    const char quote = text[i++];
    while (i < size && text[i] != quote)
        i += text[i] == '\\' ? 2 : 1;
    return i + 1;
}

size_t countDigits (const char* text, size_t size, size_t i)
{
    size_t n = 0;
    while (i + n < size && isDigit (text[i + n]))
        ++n;
    return n;
}
} // namespace

juce::String findOverlongJsonNumber (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t size = text.getNumBytesAsUTF8();

    for (size_t i = 0; i < size;)
    {
        const char c = bytes[i];
        if (c == '"' || c == '\'')
        {
            i = skipString (bytes, size, i);
            continue;
        }
        if (! isDigit (c))
        {
            ++i;
            continue;
        }

        // A number token: integer digits, then an optional fraction (read safely whatever its
        // length) and an optional exponent.
        const size_t start = i;
        const size_t integerDigits = countDigits (bytes, size, i);
        i += integerDigits;
        if (integerDigits > (size_t) kMaxJsonIntegerDigits)
            return "number at byte " + juce::String ((juce::int64) start) + " has too many digits";
        if (i < size && bytes[i] == '.')
            i += 1 + countDigits (bytes, size, i + 1);
        if (i < size && (bytes[i] == 'e' || bytes[i] == 'E'))
        {
            ++i;
            if (i < size && (bytes[i] == '+' || bytes[i] == '-'))
                ++i;
            const size_t exponentDigits = countDigits (bytes, size, i);
            i += exponentDigits;
            if (exponentDigits > (size_t) kMaxJsonExponentDigits)
                return "number at byte " + juce::String ((juce::int64) start) + " has too long an exponent";
        }
    }
    return {};
}

juce::Result parseExternalJson (const juce::String& text, juce::var& result)
{
    result = juce::var();
    const juce::String overlong = findOverlongJsonNumber (text);
    if (overlong.isNotEmpty())
        return juce::Result::fail (overlong);
    return juce::JSON::parse (text, result);
}

juce::Result parseExternalJson (const char* bytes, size_t size, juce::var& result)
{
    static constexpr unsigned char kByteOrderMark[] { 0xEF, 0xBB, 0xBF };
    if (size >= 3 && std::memcmp (bytes, kByteOrderMark, 3) == 0)
    {
        bytes += 3;
        size -= 3;
    }
    return parseExternalJson (decodeExternalText (bytes, size), result);
}

juce::Result parseExternalJson (const juce::MemoryBlock& bytes, juce::var& result)
{
    return parseExternalJson (static_cast<const char*> (bytes.getData()), bytes.getSize(), result);
}

juce::Result parseExternalJsonFile (const juce::File& file, juce::var& result)
{
    result = juce::var();
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("cannot read " + file.getFullPathName());
    return parseExternalJson (bytes, result);
}
} // namespace platform
