#pragma once

#include "hnet/HNetFrame.h"

#include <cstdint>
#include <string>

// The memory requests of the first-generation flasher. Each builds the whole request into the
// message (address, command, payload, length); memory addresses are 24 bits, sent most
// significant byte first.
namespace firmware::gen1frames
{
// [a 15 06 A2 A1 A0 bytes...]
void memoryWrite (HNetMessage& message, uint8_t address, uint32_t memoryAddress, const uint8_t* bytes, int count);
// [a 15 30 A2 A1 00]: the 512-byte sector holding `sectorAddress`.
void sectorErase (HNetMessage& message, uint8_t address, uint32_t sectorAddress);
// [a 07 A2 A1 A0 k]
void memoryRead (HNetMessage& message, uint8_t address, uint32_t memoryAddress, uint8_t count);
// [a 15 19 00 text 00]; a text too long for the buffer leaves the request marked overflowed,
// and the engine then sends nothing.
void serialTextWrite (HNetMessage& message, uint8_t address, const std::string& text);

// True when the reply acknowledges a read and carries all `count` bytes, which are copied into
// `into` (from reply byte 2 on).
[[nodiscard]] bool takeReadBytes (const HNetBuffer& reply, int count, uint8_t* into);
} // namespace firmware::gen1frames
