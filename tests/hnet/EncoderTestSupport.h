#pragma once

#include "hnet/HNetFrame.h"
#include "sim/SimHidBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace encodertest
{
constexpr uint8_t kAddress = 0x05;

using Encode = std::function<void (HNetMessage&)>;

// One encoder call and the request it must build: the bytes written (address first) and tx.length.
struct FrameCase
{
    std::string name;
    Encode encode;
    std::string built;
    int length;
};

inline std::string builtHex (const HNetBuffer& request)
{
    return sim::toHex (request.data.data(), (size_t) request.position);
}

inline std::string wordHex (uint32_t word24)
{
    const uint8_t bytes[] { uint8_t (word24 >> 16), uint8_t (word24 >> 8), uint8_t (word24) };
    return sim::toHex (bytes, 3);
}

inline void expectFrames (const std::vector<FrameCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HNetMessage message;
        message.tx.append (0xAA);   // leftovers of an earlier request must not survive
        c.encode (message);
        EXPECT_EQ (builtHex (message.tx), c.built);
        EXPECT_EQ (message.tx.length, c.length);
    }
}
} // namespace encodertest
