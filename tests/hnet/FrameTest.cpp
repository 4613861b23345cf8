#include "hnet/HNetFrame.h"
#include "sim/SimHidBackend.h"

#include <gtest/gtest.h>

namespace
{
std::string finished (const std::string& builtHex)
{
    HNetMessage m;
    m.clear();
    for (auto b : sim::fromHex (builtHex))
        m.tx->append (b);
    m.tx->length = m.tx->position + 3;
    EXPECT_TRUE (finishRequestFrame (*m.tx));
    return sim::toHex (m.tx->wire, (size_t) m.tx->wireLength);
}
} // namespace

TEST (HNetCrc, CheckValueOverDigits)
{
    const char* digits = "123456789";
    EXPECT_EQ (hnetCrc16 (reinterpret_cast<const uint8_t*> (digits), 9), 0xCE3C);
}

TEST (HNetFrame, FinishedRequestsAndEscapes)
{
    struct Case { const char* built; const char* wire; };
    const Case cases[] = {
        { "FF FE", "FF FE F2 D1 7E" },
        { "01 08", "01 08 4D C6 7E" },
        { "10 08", "10 08 7D 5D 84 7E" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (finished (c.built), c.wire) << c.built;
}
