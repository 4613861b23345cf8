/*
 * Checks how a request becomes wire bytes and how a reply is turned back into plain ones. On the
 * wire the CRC follows high byte first, 7E ends the frame, and a 7D or 7E from the third byte up
 * to that flag goes out as 7D 5D or 7D 5E. The helpers fill a buffer from hex text, run it through
 * finishRequestFrame or unescapeReply and give hex text back for comparison. A request needs its
 * length set before it is finished. The overflow tests cover the limits of the buffer itself.
 */
#include "hnet/HNetFrame.h"
#include "sim/SimHidBackend.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
void build (HNetMessage& m, const std::string& builtHex)
{
    m.clear();
    for (auto b : sim::fromHex (builtHex))
        m.tx.append (b);
    // The three extra bytes are the two CRC bytes and the end flag, counted before escapes. Five
    // built bytes give a length of 8.
    m.tx.length = m.tx.position + 3;
}

std::string wireHex (const HNetBuffer& request)
{
    return sim::toHex (request.wire.data(), (size_t) request.wireLength);
}

// The checks in here do not stop the test, so a refused frame still returns its wire text for the
// caller to compare. Each escape raises length by one, which is why length and wireLength agree
// afterwards.
std::string finished (const std::string& builtHex)
{
    HNetMessage m;
    build (m, builtHex);
    EXPECT_TRUE (finishRequestFrame (m.tx));
    EXPECT_EQ (m.tx.length, m.tx.wireLength);
    return wireHex (m.tx);
}

std::string unescaped (const std::string& receivedHex)
{
    HNetBuffer reply;
    for (auto b : sim::fromHex (receivedHex))
        reply.append (b);
    // The length has to hold the received count before the call, and unescapeReply shortens it:
    // eight bytes with one 7D 5E pair leave seven.
    reply.length = reply.position;
    unescapeReply (reply);
    return sim::toHex (reply.data.data(), (size_t) reply.length);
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
        { "10 08", "10 08 7D 5D 84 7E" },            // CRC high byte escaped
        { "02 8B", "02 8B B9 7D 5E 7E" },            // CRC low byte escaped
        { "01 20 7E", "01 20 7D 5E 51 70 7E" },      // payload end flag
        { "01 20 7D", "01 20 7D 5D 61 13 7E" },      // payload escape byte
        { "02 21 7E 7D 11", "02 21 7D 5E 7D 5D 11 45 9A 7E" },
        { "7E 7D", "7E 7D 7B 93 7E" },               // address and command never escaped
        { "01 20 AA BB CC", "01 20 AA BB CC C2 8A 7E" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (finished (c.built), c.wire) << c.built;
}

TEST (HNetFrame, ThreePayloadBytesGiveLengthEight)
{
    HNetMessage m;
    build (m, "01 20 AA BB CC");
    EXPECT_EQ (m.tx.length, 8);
}

TEST (HNetFrame, RetryOfEscapedFrameSendsSameBytes)
{
    HNetMessage m;
    build (m, "02 21 7E 7D 11");
    ASSERT_TRUE (finishRequestFrame (m.tx));
    const std::string first = wireHex (m.tx);
    // The first call raised length from 8 to 10. The second has to start again from the five built
    // bytes, or the two escapes would be counted twice.
    ASSERT_TRUE (finishRequestFrame (m.tx));
    EXPECT_EQ (wireHex (m.tx), first);
    EXPECT_EQ (m.tx.length, 10);
    EXPECT_EQ (sim::toHex (m.tx.data.data(), 5), "02 21 7E 7D 11"); // the built request is untouched
}

TEST (HNetFrame, UnescapesRepliesFromByteTwo)
{
    struct Case { const char* received; const char* plain; };
    // In the second case 7D 5D yields a 7D directly before the next pair. That 7D must not be
    // taken for a new escape, so the result is 7D 7E and then the end flag.
    const Case cases[] = {
        { "02 09 7D 5E 11 AB CD 7E", "02 09 7E 11 AB CD 7E" },
        { "02 09 7D 5D 7D 5E 7E", "02 09 7D 7E 7E" },
        { "02 7D 33 44 7E", "02 7D 33 44 7E" },       // the status byte is never unescaped
        { "02 09 FF FF 7E", "02 09 FF FF 7E" },       // a wrong CRC is kept as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ (unescaped (c.received), c.plain) << c.received;
}

TEST (HNetBufferOverflow, AppendPastTheEndStoresNothingAndMarksTheBuffer)
{
    HNetBuffer buffer;
    for (int i = 0; i < HNetBuffer::kCapacity; ++i)
        buffer.append ((uint8_t) i);
    EXPECT_FALSE (buffer.overflowed);
    buffer.append (0xAA);
    EXPECT_TRUE (buffer.overflowed);
    EXPECT_EQ (buffer.position, HNetBuffer::kCapacity);
    // The loop stored the low byte of each index, so the last place holds 511 & 0xFF = 0xFF. An AA
    // here would mean the refused byte had overwritten it.
    EXPECT_EQ (buffer.data[HNetBuffer::kCapacity - 1], 0xFF);
}

TEST (HNetBufferOverflow, ReadBytePastTheEndReturnsZero)
{
    HNetBuffer buffer;
    buffer.data.fill (0x55);
    buffer.position = HNetBuffer::kCapacity - 1;
    EXPECT_EQ (buffer.readByte(), 0x55);
    EXPECT_EQ (buffer.readByte(), 0);
    EXPECT_EQ (buffer.readByte(), 0);
}

TEST (HNetBufferOverflow, FinishingRefusesFramesThatWouldNotFit)
{
    struct Case { const char* what; int payloadBytes; uint8_t fill; bool fits; };
    // 507 payload bytes, address, command, CRC and flag make exactly 512, so a single escape, even
    // in the CRC, would be too much. 300 bytes of 7E double to 600.
    const Case cases[] = {
        { "512 bytes without escapes", 507, 0x11, true },
        { "escapes push it past 512", 300, 0x7E, false },
        { "built past the capacity", 510, 0x11, false },   // 512 appended, length 515
    };
    for (const auto& c : cases)
    {
        HNetMessage m;
        m.clear();
        m.tx.append (0x02);
        m.tx.append (0x30);
        for (int i = 0; i < c.payloadBytes; ++i)
            m.tx.append (c.fill);
        m.tx.length = m.tx.position + 3;
        const bool finishedOk = finishRequestFrame (m.tx);
        EXPECT_EQ (finishedOk, c.fits) << c.what;
        if (finishedOk)
            EXPECT_LE (m.tx.wireLength, HNetBuffer::kCapacity) << c.what;
        else
            EXPECT_EQ (m.tx.wireLength, 0) << c.what;
    }
}

TEST (HNetBufferOverflow, OverflowedRequestIsNotFinished)
{
    HNetMessage m;
    m.clear();
    for (int i = 0; i < HNetBuffer::kCapacity + 1; ++i)
        m.tx.append (0x11);
    m.tx.length = 100; // a builder's length that would fit, but bytes were lost
    EXPECT_FALSE (finishRequestFrame (m.tx));
    EXPECT_EQ (m.tx.wireLength, 0);
}
} // namespace
} // namespace TAV_FILE_ID
