#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Firmware images for the simulated network and the tests, under the names of real images.
// Their bytes are made up here: they are never sent to a real device.
namespace sim
{
struct SimFirmwareImage
{
    std::string name;
    std::vector<uint8_t> bytes;
    std::array<int, 4> version {};   // major, minor, patch, build as the name carries them (build 0 when absent)
};

const std::vector<SimFirmwareImage>& simFirmwareImages();

// The image of exactly this name, or null.
const SimFirmwareImage* findSimFirmwareImage (const std::string& name);
} // namespace sim
