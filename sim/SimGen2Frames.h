#pragma once

#include "SimDevice.h"

#include <array>
#include <cstdint>
#include <vector>

// Small readers and reply layouts of the second-generation frames, for simulated devices.
namespace sim::gen2
{
// The signed big-endian word of four bytes from byte `first` on.
int32_t word32 (const SimRequest& request, size_t first);
// The little-endian float of four bytes from byte `first` on.
float floatLittleEndian (const SimRequest& request, size_t first);
// The five floats of a biquad frame [10 0E band b0 b1 b2 -a1 -a2 00]; false when it is short.
bool readBiquad (const SimRequest& request, std::array<float, 5>& coefficients);
// The data of a band readback reply: band, 00, 00, rate (3 bytes, big-endian), zeros up to 20 bytes.
std::vector<uint8_t> bandReadbackData (uint8_t band, int32_t rate);
// The data of a status reply [55 84]: the eight status bytes, three zero bytes, the level byte.
std::vector<uint8_t> statusData (const std::array<uint8_t, 8>& statusBytes, uint8_t levelByte);
} // namespace sim::gen2
