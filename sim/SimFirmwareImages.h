#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Firmware images for the simulated network and the tests, under the names of real images.
// Their bytes are made up here: they are never sent to a real device. First-generation images
// are scrambled Intel HEX text (sim/SimGen1ImageMaker.h); beside them the list holds the
// simulator's descramble pattern under "Gen1DescramblePattern", which the flasher reads from
// the same image source.
namespace sim
{
struct SimFirmwareImage
{
    std::string name;
    std::vector<uint8_t> bytes;
    std::array<int, 4> version {};   // major, minor, patch, build as the name carries them (build 0 when absent)
    std::vector<uint8_t> memory;     // first generation: the 32 KiB memory image the text describes
};

const std::vector<SimFirmwareImage>& simFirmwareImages();

// The image of exactly this name, or null.
const SimFirmwareImage* findSimFirmwareImage (const std::string& name);

// The two first-generation images of the U740A chain (variants 0 and 1).
constexpr const char* kSimU740AVariant0Image = "_U740A_2_0008_0300_0300_bin";
constexpr const char* kSimU740AVariant1Image = "_U740A_2_0008_0300_0301_bin";
constexpr const char* kSimGen1PatternName = "Gen1DescramblePattern";
} // namespace sim
