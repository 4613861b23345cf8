#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// First-generation images are stored scrambled; these undo it. The 24-byte pattern is build
// data, not code: it comes from the image source under kDescramblePatternName, like the images.
namespace firmware
{
using DescramblePattern = std::array<uint8_t, 24>;

constexpr const char* kDescramblePatternName = "Gen1DescramblePattern";

// The pattern the installed image source holds; none when it is missing or not 24 bytes long,
// and then no first-generation image can be read.
std::optional<DescramblePattern> installedDescramblePattern();

// In place: XOR with the pattern (byte i with pattern byte i mod 24), de-interleave (even bytes
// first, then odd ones) and merge each pair of bytes bit by bit. Afterwards the first n / 2
// bytes hold the plain text; an odd last byte is dropped.
void descrambleFirmwareImage (uint8_t* buffer, size_t n, const DescramblePattern& pattern);
} // namespace firmware
