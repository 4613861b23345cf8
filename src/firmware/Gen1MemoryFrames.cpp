/*
 * Builds the flasher's memory requests and unpacks the reply to a read. The write, erase and
 * serial text builders open the request, append their payload and close it last, while the read
 * builder leaves the whole frame to a shared encoder. Nothing is sent from here; the finished
 * message is left for the engine.
 */
#include "Gen1MemoryFrames.h"

#include "hnet/Encoders.h"

#include <algorithm>

namespace firmware::gen1frames
{
namespace
{
constexpr int kMemoryReadReplyOverhead = 5;   // address, status, CRC (2), end flag
constexpr int kMemoryReadDataStart = 2;

void appendMemoryAddress (HNetBuffer& buffer, uint32_t memoryAddress)
{
    hnet::appendWord24 (buffer, memoryAddress);
}
} // namespace

void memoryWrite (HNetMessage& message, uint8_t address, uint32_t memoryAddress, const uint8_t* bytes, int count)
{
    hnet::beginRequest (message, address, HNetCommand::Memory);
    message.tx.append (kMemoryWriteSubCommand);
    appendMemoryAddress (message.tx, memoryAddress);
    for (int i = 0; i < count; ++i)
        message.tx.append (bytes[i]);
    hnet::endRequest (message);
}

void sectorErase (HNetMessage& message, uint8_t address, uint32_t sectorAddress)
{
    hnet::beginRequest (message, address, HNetCommand::Memory);
    message.tx.append (kSectorEraseSubCommand);
    // Only the low eight bits are cleared, so 0x4321 goes out as 00 43 00.
    appendMemoryAddress (message.tx, sectorAddress & 0xFFFF00u);
    hnet::endRequest (message);
}

void memoryRead (HNetMessage& message, uint8_t address, uint32_t memoryAddress, uint8_t count)
{
    hnet::encodeFirmwareStep (message, address, (uint8_t) (memoryAddress >> 16), (uint8_t) (memoryAddress >> 8),
                              (uint8_t) memoryAddress, count);
}

void serialTextWrite (HNetMessage& message, uint8_t address, const std::string& text)
{
    hnet::beginRequest (message, address, HNetCommand::Memory);
    message.tx.append (kSerialTextWriteSubCommand);
    message.tx.append (0x00);
    for (const char c : text)
        message.tx.append ((uint8_t) c);
    message.tx.append (0x00);
    hnet::endRequest (message);
}

bool takeReadBytes (const HNetBuffer& reply, int count, uint8_t* into)
{
    // The reported length is limited to the buffer's capacity before it is relied on. A read of 16
    // bytes needs a reply of at least 21: two bytes ahead of the data and three behind it. On
    // false, `into` is left untouched.
    const int length = std::clamp (reply.length, 0, reply.capacity);
    if (! hnet::isAcknowledged (reply) || count < 0 || length < kMemoryReadReplyOverhead + count)
        return false;
    std::copy_n (reply.data.begin() + kMemoryReadDataStart, count, into);
    return true;
}
} // namespace firmware::gen1frames
