#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The Intel HEX text of a descrambled first-generation image, read into the 32 KiB memory image
// the flasher writes (device addresses 0x0000 to 0x7FFF).
namespace firmware
{
constexpr size_t kGen1ImageBytes = 0x8000;
using Gen1MemoryImage = std::array<uint8_t, kGen1ImageBytes>;

// Why a text was refused; the numbers of the first four are the flasher's reason codes.
enum class Gen1HexResult
{
    ok = 0,
    noRecordStart = 2,     // a record does not begin with ':'
    unknownRecordType = 3, // a type other than 00 (data) or 01 (end of file)
    badChecksum = 4,       // a data record's sum, or an end record's checksum other than FF
    noLineEnd = 5,         // a record followed by something other than CR
    cutShort = 6,          // the text ends inside a record
    notHexDigit = 7,       // a digit position holds something other than 0-9, A-F, a-f
    emptyText = 8
};

// Parses records from the start of the text into a 64 KiB work image filled with 0xFF (data
// addresses wrap at 16 bits), until an end-of-file record or the end of the text; a text may end
// right after a checksum. On success `image` receives addresses 0x0000 to 0x7FFF; on failure it
// is left as it was. Never reads past `length`.
Gen1HexResult parseGen1HexImage (const uint8_t* text, size_t length, Gen1MemoryImage& image);
} // namespace firmware
