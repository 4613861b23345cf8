/*
 * Converts between bytes and hex text: toHex writes uppercase pairs separated by spaces, and
 * fromHex reads such text back, accepting lowercase too.
 */
#include "SimHidBackend.h"

#include <cctype>
#include <cstdio>

namespace sim
{
std::string toHex (const uint8_t* bytes, size_t count)
{
    std::string text;
    text.reserve (count * 3);
    // Holds the longest piece, " FF", plus its terminator.
    char digits[4];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf (digits, sizeof (digits), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += digits;
    }
    return text;
}

std::string toHex (const std::vector<uint8_t>& bytes)
{
    return toHex (bytes.data(), bytes.size());
}

std::vector<uint8_t> fromHex (const std::string& text)
{
    std::vector<uint8_t> bytes;
    int high = -1;
    for (const char c : text)
    {
        if (! std::isxdigit ((unsigned char) c))
        {
            // A half-read byte is dropped, so digits never pair across a separator: "4 12" gives
            // just 0x12.
            high = -1;
            continue;
        }
        const int value = std::isdigit ((unsigned char) c) ? c - '0' : std::toupper ((unsigned char) c) - 'A' + 10;
        if (high < 0)
            high = value;
        else
        {
            bytes.push_back ((uint8_t) (high * 16 + value));
            high = -1;
        }
    }
    return bytes;
}
} // namespace sim
