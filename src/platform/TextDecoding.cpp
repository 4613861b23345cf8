/*
 * Turns bytes of unknown encoding into text: the bytes are checked whole against the UTF-8 rules
 * and, if one sequence is bad, converted whole from Latin-1, so a single text is never a mix of
 * the two. The line reader splits the stream on raw bytes first and decodes afterwards, so the
 * choice is made line by line. The stream helpers read ahead and put the position back when the
 * bytes are not the ones sought, so they need a stream that can seek.
 */
#include "TextDecoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace platform
{
namespace
{
bool isContinuation (unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at `i`, or 0 when it is not one.
size_t sequenceLength (const unsigned char* bytes, size_t size, size_t i)
{
    const unsigned char lead = bytes[i];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0) low = 0xA0;        // overlong
        if (lead == 0xED) high = 0x9F;       // surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0) low = 0x90;        // overlong
        if (lead == 0xF4) high = 0x8F;       // beyond U+10FFFF
    }
    else
        return 0;

    // The length test must come first, as it keeps the read of the second byte inside the buffer.
    // E0 80 80 fails here because 80 is below A0, and ED A0 80 because A0 is above 9F.
    if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (! isContinuation (bytes[i + k]))
            return 0;
    return length;
}

void appendLatin1AsUtf8 (std::string& out, unsigned char byte)
{
    if (byte < 0x80)
    {
        out.push_back ((char) byte);
        return;
    }
    // The top two bits go into the lead byte and the low six into the continuation: E9 becomes C3
    // A9.
    out.push_back ((char) (0xC0 | (byte >> 6)));
    out.push_back ((char) (0x80 | (byte & 0x3F)));
}
} // namespace

bool isValidUtf8 (const char* bytes, size_t size)
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes);
    for (size_t i = 0; i < size;)
    {
        const size_t length = sequenceLength (data, size, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string externalTextAsUtf8 (std::string bytes)
{
    if (isValidUtf8 (bytes.data(), bytes.size()))
        return bytes;

    std::string utf8;
    utf8.reserve (bytes.size() * 2);
    for (const char byte : bytes)
        appendLatin1AsUtf8 (utf8, (unsigned char) byte);
    return utf8;
}

juce::String decodeExternalText (const char* bytes, size_t size)
{
    if (size == 0)
        return {};
    if (isValidUtf8 (bytes, size))
        return juce::String::fromUTF8 (bytes, (int) size);
    const std::string utf8 = externalTextAsUtf8 (std::string (bytes, size));
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String decodeExternalText (const std::string& bytes)
{
    return decodeExternalText (bytes.data(), bytes.size());
}

std::string readLineBytes (juce::InputStream& in)
{
    std::string bytes;
    for (;;)
    {
        const char c = in.readByte();
        // readByte gives 0 at the end of the stream as well as for a stored NUL, so this one test
        // ends the loop in both cases.
        if (c == 0 || c == '\n')
            break;
        if (c == '\r')
        {
            const auto lastPos = in.getPosition();
            if (in.readByte() != '\n')
                in.setPosition (lastPos);
            break;
        }
        bytes.push_back (c);
    }
    return bytes;
}

juce::String readExternalLine (juce::InputStream& in)
{
    return decodeExternalText (readLineBytes (in));
}

void skipByteOrderMark (juce::InputStream& in)
{
    const auto start = in.getPosition();
    const bool isMark = (unsigned char) in.readByte() == 0xEF && (unsigned char) in.readByte() == 0xBB
                        && (unsigned char) in.readByte() == 0xBF;
    if (! isMark)
        in.setPosition (start);
}

int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    int64_t value = 0;
    while (p.isDigit())
    {
        // Capping at INT_MAX + 1 on each digit keeps the next multiplication far inside 64 bits,
        // and still lets -2147483648 come out exact; without a minus sign the clamp below brings
        // the same value down to 2147483647.
        value = std::min<int64_t> (value * 10 + (p.getAndAdvance() - '0'), (int64_t) INT_MAX + 1);
    }
    value = negative ? -value : value;
    return (int) std::clamp<int64_t> (value, INT_MIN, INT_MAX);
}
} // namespace platform
