/*
 * Turns a built HNet request into the bytes that go on the wire, and strips the escapes from a
 * reply. A request is filled through append; finishRequestFrame then adds the CRC and end flag and
 * writes the escaped form into wire, leaving the built bytes before the CRC place untouched so
 * that a retry starts from them. unescapeReply works the other way, in place. Both sides keep the
 * same rule: bytes 0 and 1 are never escaped.
 */
#include "HNetFrame.h"

#include "HNetCommand.h"

#include <cstring>

void HNetBuffer::append (uint8_t byte)
{
    // A new byte makes the finished form stale; the next finish takes length as the builder's
    // again.
    finished = false;
    if (position < 0 || position >= capacity)
    {
        overflowed = true;
        return;
    }
    data[(size_t) position++] = byte;
}

uint8_t HNetBuffer::readByte()
{
    if (position < 0 || position >= capacity)
        return 0;
    return data[(size_t) position++];
}

void HNetBuffer::clear()
{
    data.fill (0);
    length = 0;
    status = 0;
    position = 0;
    overflowed = false;
    finished = false;
    builtLength = 0;
    wireLength = 0;
}

void HNetMessage::clear()
{
    tx.clear();
    rx.clear();
}

namespace hnet
{
bool isAcknowledged (const HNetBuffer& reply)
{
    return reply.length > 1 && reply.data[1] == kAck;
}
} // namespace hnet

namespace
{
constexpr std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table {};
    for (int i = 0; i < 256; ++i)
    {
        // The index enters at the top of the register: for i = 1, seven shifts give 0x8000 and the
        // eighth folds in the polynomial, so entry 1 is 0x1021.
        uint16_t reg = (uint16_t) (i << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = (uint16_t) ((reg & 0x8000) != 0 ? (reg << 1) ^ 0x1021 : reg << 1);
        table[(size_t) i] = reg;
    }
    return table;
}

constexpr auto crcTable = makeCrcTable();

// The register runs over the bytes followed by two zero bytes (the CRC's place in the frame);
// complemented, that equals CRC-16/GSM of the bytes.
uint16_t crcOverFrame (const uint8_t* bytes, size_t count)
{
    uint8_t high = 0, low = 0;
    auto step = [&] (uint8_t input)
    {
        const uint16_t entry = crcTable[high];
        high = (uint8_t) ((entry >> 8) ^ low);
        low = (uint8_t) ((entry & 0xFF) ^ input);
    };
    for (size_t i = 0; i < count; ++i)
        step (bytes[i]);
    step (0);
    step (0);
    return (uint16_t) ~((high << 8) | low);
}
} // namespace

uint16_t hnetCrc16 (const uint8_t* bytes, size_t count)
{
    return crcOverFrame (bytes, count);
}

bool finishRequestFrame (HNetBuffer& request)
{
    // Finishing overwrites length with the escaped size, so only an unfinished request may pass
    // its length on as the built one.
    if (! request.finished)
        request.builtLength = request.length;

    const int built = request.builtLength;
    request.wireLength = 0;
    request.finished = false;

    if (request.overflowed || built < 3 || built > request.capacity)
        return false;

    const int crcAt = built - 3;
    const uint16_t crc = hnetCrc16 (request.data.data(), (size_t) crcAt);

    uint8_t plain[HNetBuffer::kCapacity];
    std::memcpy (plain, request.data.data(), (size_t) crcAt);
    plain[crcAt] = (uint8_t) (crc >> 8);
    plain[crcAt + 1] = (uint8_t) (crc & 0xFF);

    int out = 0;
    for (int i = 0; i < built - 1; ++i)
    {
        const uint8_t b = plain[i];
        const bool escape = i >= 2 && (b == hnet::kEscape || b == hnet::kEndFlag);
        // The extra 1 keeps room for the end flag, which is written after the loop without a check
        // of its own.
        if (out + (escape ? 2 : 1) + 1 > request.capacity)
            return false;
        if (escape)
        {
            request.wire[(size_t) out++] = hnet::kEscape;
            // 0x7E travels as 7D 5E, and 0x7D as 7D 5D.
            request.wire[(size_t) out++] = (uint8_t) (b ^ 0x20);
        }
        else
        {
            request.wire[(size_t) out++] = b;
        }
    }
    request.wire[(size_t) out++] = hnet::kEndFlag;

    request.wireLength = out;
    request.length = out;
    request.finished = true;
    return true;
}

void unescapeReply (HNetBuffer& reply)
{
    int length = reply.length < reply.capacity ? reply.length : reply.capacity;
    for (int i = 2; i < length; ++i)
    {
        if (reply.data[(size_t) i] != hnet::kEscape)
            continue;
        std::memmove (reply.data.data() + i, reply.data.data() + i + 1, (size_t) (length - i - 1));
        reply.data[(size_t) (length - 1)] = 0;
        --length;
        // The restored byte now stands at i and the loop steps past it, so a restored 0x7D is not
        // taken for another escape. An escape in the last place has no partner and is just
        // dropped.
        if (i < length)
            reply.data[(size_t) i] ^= 0x20;
    }
    reply.length = length;
}
