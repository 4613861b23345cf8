#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// How the simulator makes its first-generation firmware images: a 32 KiB memory image, written
// as Intel HEX text and scrambled the way the flasher's descrambler undoes. The pattern is the
// simulator's own; real images come with theirs.
namespace sim
{
using Gen1ScramblePattern = std::array<uint8_t, 24>;

// The simulator's 24-byte pattern; the image source serves it as "Gen1DescramblePattern".
const Gen1ScramblePattern& simGen1DescramblePattern();

// The inverse of the descrambler: 2 * plain.size() bytes whose descrambled first half is `plain`.
// The bits the descrambler drops are filled with the complement of the plain byte.
std::vector<uint8_t> scrambleGen1Image (const std::vector<uint8_t>& plain, const Gen1ScramblePattern& pattern);
std::vector<uint8_t> scrambleGen1Image (const std::vector<uint8_t>& plain);

// Where a simulated first-generation program keeps its version: four ASCII digits at the start
// of the microcontroller part (image 0x0000) and of the DSP part (image 0x4000). Both parts are
// flashed to 0x4000, so a device reads the version of the part it holds there.
constexpr uint32_t kGen1MicroImageStart = 0x0000;
constexpr uint32_t kGen1DspImageStart = 0x4000;
constexpr uint32_t kGen1ProgramFlashStart = 0x4000;
constexpr size_t kGen1VersionDigits = 4;

// A 32 KiB memory image: pseudo-random bytes (flag and escape bytes among them) seeded by `seed`
// over the microcontroller part and firmware handler (0x0000-0x3DFF) and the DSP part
// (0x4000-0x7BFF), each part led by its version; 0xFF elsewhere.
std::vector<uint8_t> makeGen1MemoryImage (uint32_t seed, const std::string& microVersion, const std::string& dspVersion);

// The Intel HEX text of the memory image's bytes outside the 0xFF gaps: data records of 16
// bytes, each line ended by CR LF, then the end-of-file record.
std::string gen1IntelHexText (const std::vector<uint8_t>& memory);
} // namespace sim
