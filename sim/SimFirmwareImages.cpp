#include "SimFirmwareImages.h"
#include "SimGen1ImageMaker.h"

#include <sstream>

namespace sim
{
namespace
{
// Bytes (i + start) mod 124: never a frame's flag or escape byte. A flashed device reports the
// version of the image whose bytes it received, so no two images of one size may share a start.
std::vector<uint8_t> countingBytes (size_t size, size_t start = 0)
{
    std::vector<uint8_t> bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t> ((i + start) % 124);
    return bytes;
}

// 0x01 throughout with the flag byte at two places, so an upload has to escape them.
std::vector<uint8_t> bytesWithFlags()
{
    std::vector<uint8_t> bytes (230, 0x01);
    bytes[20] = 0x7E;
    bytes[60] = 0x7E;
    return bytes;
}

// The numbers between "_sw" and "_hw" of an image name.
std::array<int, 4> versionOf (const std::string& name)
{
    std::array<int, 4> version {};
    const auto start = name.find ("_sw");
    const auto end = name.find ("_hw");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return version;
    std::istringstream parts (name.substr (start + 3, end - start - 3));
    std::string part;
    for (size_t i = 0; i < version.size() && std::getline (parts, part, '_'); ++i)
        version[i] = std::stoi (part);
    return version;
}

SimFirmwareImage image (const std::string& name, std::vector<uint8_t> bytes)
{
    return { name, std::move (bytes), versionOf (name), {} };
}

// A first-generation image: the memory image of these versions, as scrambled Intel HEX.
SimFirmwareImage gen1Image (const std::string& name, uint32_t seed, const std::string& microVersion, const std::string& dspVersion)
{
    auto memory = makeGen1MemoryImage (seed, microVersion, dspVersion);
    const std::string text = gen1IntelHexText (memory);
    auto bytes = scrambleGen1Image ({ text.begin(), text.end() });
    return { name, std::move (bytes), {}, std::move (memory) };
}
} // namespace

const std::vector<SimFirmwareImage>& simFirmwareImages()
{
    static const std::vector<SimFirmwareImage> images {
        image ("_V810A_sw1_12_2_5047_hw0_2_0_bin", countingBytes (300)),
        image ("_V845B_sw1_20_2_5009_hw0_0_0_bin", countingBytes (300, 1)),
        image ("_T650A_sw1_12_2_5047_hw0_1_0_bin", countingBytes (300, 2)),
        image ("RIDU870Z_sw1_22_2_5331_hw0_1_0_bin", countingBytes (300, 3)),
        image ("_R715_sw1_12_1_5027_hw0_0_0_bin", countingBytes (300, 4)),
        image ("TAVAdapter_sw1_3_2_5053_hw0_0_0_bin", countingBytes (300, 5)),
        image ("_Z120A_sw1_3_3_hw0_0_0_bin", countingBytes (1324)),
        image ("_V820A_sw1_12_1_5027_hw0_2_0_bin", bytesWithFlags()),
        image ("_V830A_sw1_12_1_5027_hw0_0_0_bin", countingBytes (300, 6)),
        image ("_T630A_sw1_12_1_5027_hw0_0_0_bin", countingBytes (300, 7)),
        gen1Image (kSimU740AVariant0Image, 0x740A0300, "0300", "0300"),
        gen1Image (kSimU740AVariant1Image, 0x740A0301, "0300", "0301"),
        image (kSimGen1PatternName, { simGen1DescramblePattern().begin(), simGen1DescramblePattern().end() }),
    };
    return images;
}

const SimFirmwareImage* findSimFirmwareImage (const std::string& name)
{
    for (const auto& candidate : simFirmwareImages())
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}
} // namespace sim
