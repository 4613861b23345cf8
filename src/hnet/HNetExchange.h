#pragma once

#include "HNetFrame.h"

namespace hnet
{
// What the engine asks the transport to run for one request; decided once, by the engine.
enum class ExchangeKind
{
    NoReply,   // a broadcast nobody answers: written, nothing read
    Reply,     // one reply frame, read with the ordinary timeout
    LongReply, // one reply frame of a memory request, read with the long timeout
    Capture    // a measurement: the adapter streams samples in place of a reply
};

// How one exchange ended.
enum class ExchangeOutcome
{
    NotSent,         // not connected, not finishable, or the write failed
    NoReply,         // nothing came (a broadcast without reply: nothing was read)
    Refused,         // a reply whose status is neither 0x09 nor 0x49
    Acknowledged,    // status 0x09
    AcknowledgedMore, // status 0x49: acknowledged, more reply data waits to be fetched
    ReplyTooLong      // a reply frame whose end flag did not come within the reply buffer: a failure
};

// The outcome a received reply frame stands for: its status byte, or no reply without one.
inline ExchangeOutcome outcomeOf (const HNetBuffer& reply)
{
    if (reply.length < 2)
        return ExchangeOutcome::NoReply;
    switch (reply.data[1])
    {
        case kAck: return ExchangeOutcome::Acknowledged;
        case kAckMore: return ExchangeOutcome::AcknowledgedMore;
        default: return ExchangeOutcome::Refused;
    }
}

// The named bool of the callers: only status 0x09 acknowledges.
constexpr bool isAcknowledged (ExchangeOutcome outcome)
{
    return outcome == ExchangeOutcome::Acknowledged;
}
} // namespace hnet
