/*
 * Translates between frame bytes and host values: big-endian integers and little-endian floats on
 * the way in, and the data of two fixed-layout replies on the way out.
 */
#include "SimGen2Frames.h"

#include <cstring>

namespace sim::gen2
{
namespace
{
constexpr size_t kBiquadFrameSize = 24;   // address, 10, 0E, band, 20 float bytes (the 00 follows)
constexpr size_t kReadbackDataSize = 20;
} // namespace

int32_t word32 (const SimRequest& request, size_t first)
{
    const uint32_t w = request.bigEndianWord (first, 4);
    // Copying the bits keeps the sign: FF FF FF F6 becomes -10.
    int32_t value;
    std::memcpy (&value, &w, sizeof (value));
    return value;
}

float floatLittleEndian (const SimRequest& request, size_t first)
{
    uint32_t bits = 0;
    // The first byte is the lowest: 00 00 80 3F gives 0x3F800000, which is 1.0.
    for (size_t i = 0; i < 4; ++i)
        bits |= (uint32_t) request.byte (first + i) << (8 * i);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

bool readBiquad (const SimRequest& request, std::array<float, 5>& coefficients)
{
    // Checked before anything is written, so a short frame leaves the coefficients as they were.
    // The last float ends at byte 23.
    if (request.plain.size() < kBiquadFrameSize)
        return false;
    for (size_t i = 0; i < coefficients.size(); ++i)
        coefficients[i] = floatLittleEndian (request, 4 + 4 * i);
    return true;
}

std::vector<uint8_t> bandReadbackData (uint8_t band, int32_t rate)
{
    std::vector<uint8_t> data (kReadbackDataSize, 0x00);
    data[0] = band;
    // Only the low 24 bits are sent: 48000 becomes 00 BB 80.
    data[3] = (uint8_t) (rate >> 16);
    data[4] = (uint8_t) (rate >> 8);
    data[5] = (uint8_t) rate;
    return data;
}

std::vector<uint8_t> statusData (const std::array<uint8_t, 8>& statusBytes, uint8_t levelByte)
{
    std::vector<uint8_t> data (statusBytes.begin(), statusBytes.end());
    data.insert (data.end(), { 0x00, 0x00, 0x00, levelByte });
    return data;
}
} // namespace sim::gen2
