#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One HNet frame's bytes: a request being built or a reply being read. A plain value.
//
// A request keeps its built bytes in `data`; finishing (CRC, end flag, escaping)
// writes the wire bytes into `wire`, so sending the same message again always
// starts from the built request and puts identical bytes on the wire.
struct HNetBuffer
{
    static constexpr int kCapacity = 512;

    std::array<uint8_t, kCapacity> data {};
    int32_t capacity = kCapacity;
    int32_t length = 0;            // request: bytes appended + 3; reply: bytes received, then unescaped length
    int32_t status = 0;            // request: result of the last HID write of this frame
    int32_t position = 0;          // write cursor while building, read cursor while parsing
    bool overflowed = false;       // an append went past the capacity; the frame is not sent
    bool finished = false;         // `wire` holds this request's finished form
    int32_t builtLength = 0;       // the builder's length, kept across finishing for retries

    std::array<uint8_t, kCapacity> wire {};   // request only: the finished, escaped frame
    int32_t wireLength = 0;

    // Stores one byte at `position` and advances it; past the end nothing is stored.
    void append (uint8_t byte);
    // Returns the byte at `position` and advances it; 0 past the end.
    uint8_t readByte();
    // Zeroes every byte and resets length, status, position and the overflow mark.
    void clear();
};

// The request/reply pair of one exchange. Every sender owns one.
struct HNetMessage
{
    HNetBuffer tx;   // the request
    HNetBuffer rx;   // the reply

    void clear();
};

namespace hnet
{
constexpr uint8_t kEndFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kAck = 0x09;
constexpr uint8_t kAckMore = 0x49;
constexpr uint8_t kBroadcast = 0xFF;
constexpr uint8_t kAssignTarget = 0xF0;
constexpr uint8_t kAdapterAddress = 0x01;
constexpr int kFirstNodeAddress = 2;
constexpr int kLastNodeAddress = 124;

// True when a reply came and its status byte acknowledges the request.
bool isAcknowledged (const HNetBuffer& reply);
} // namespace hnet

// CRC-16/GSM (poly 0x1021, init 0, no reflection, xorout 0xFFFF), table driven.
uint16_t hnetCrc16 (const uint8_t* bytes, size_t count);

// Turns the built request (data[0 .. length-4], length as set by the builder) into wire
// bytes in `wire`/`wireLength`: CRC high/low, end flag, escapes from byte 2 on; `length`
// becomes the escaped length. Finishing again (a retry) starts from the built request.
// Returns false, and leaves wireLength 0, when the request overflowed while building,
// is shorter than 3 bytes, or its escaped form would not fit the buffer.
[[nodiscard]] bool finishRequestFrame (HNetBuffer& request);

// Removes the escapes of a received reply in place, from byte 2 up to `length`.
void unescapeReply (HNetBuffer& reply);
