/*
 * Turns a scrambled image into text half its length, using a pattern fetched through the same
 * source as the images.
 */
#include "Gen1Descrambler.h"

#include "FirmwareImages.h"

#include <cstring>
#include <vector>

namespace firmware
{
namespace
{
constexpr uint8_t kDescrambleEvenBits = 0x55;   // bits 0, 2, 4, 6
constexpr uint8_t kDescrambleOddBits = 0xAA;    // bits 1, 3, 5, 7
} // namespace

std::optional<DescramblePattern> installedDescramblePattern()
{
    const auto bytes = findImage (kDescramblePatternName);
    DescramblePattern pattern {};
    if (bytes.data == nullptr || bytes.size != pattern.size())
        return std::nullopt;
    std::memcpy (pattern.data(), bytes.data, pattern.size());
    return pattern;
}

void descrambleFirmwareImage (uint8_t* buffer, size_t n, const DescramblePattern& pattern)
{
    const size_t half = n / 2;
    if (buffer == nullptr || half == 0)
        return;

    std::vector<uint8_t> deinterleaved (2 * half);
    for (size_t i = 0; i < 2 * half; ++i)
    {
        const auto plain = (uint8_t) (buffer[i] ^ pattern[i % pattern.size()]);
        // With n = 6, half is 3: bytes 0, 2, 4 go to slots 0, 1, 2 and bytes 1, 3, 5 to slots 3,
        // 4, 5.
        deinterleaved[(i % 2 == 0 ? 0 : half) + i / 2] = plain;
    }

    for (size_t j = 0; j < half; ++j)
    {
        const uint8_t first = deinterleaved[2 * j];
        const uint8_t second = deinterleaved[2 * j + 1];
        // The masks swap on every other byte: the pair 0x55, 0xAA gives 0xFF for even j and 0x00
        // for odd j.
        buffer[j] = j % 2 == 0 ? (uint8_t) ((first & kDescrambleEvenBits) | (second & kDescrambleOddBits))
                               : (uint8_t) ((first & kDescrambleOddBits) | (second & kDescrambleEvenBits));
    }
}
} // namespace firmware
