#include "Adapter.h"

#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "platform/TextDecoding.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t kQuery = 0x81;
constexpr uint8_t kNextChunk = 0x82;
constexpr uint8_t kSetChunk = 0x00;
constexpr size_t kSetChunkBytes = 220;
// Address and status in front of a reply's payload, CRC and end flag behind it.
constexpr int kReplyHead = 2;
constexpr int kReplyOverhead = 5;
// Every chunk of a legitimate reply may carry as little as one byte, so a reply of more
// frames than that is a device that never ends it: it would hold the adapter lock for ever.
constexpr int kMaxReplyFrames = Adapter::kMaxReplyBytes + 1;

// A text goes into frames one byte per character: its code point cut to the low eight bits.
std::string frameBytesOf (const juce::String& text)
{
    std::string bytes;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        bytes.push_back ((char) (uint8_t) (p.getAndAdvance() & 0xFF));
    return bytes;
}

bool carriesReply (hnet::ExchangeOutcome outcome)
{
    return outcome == hnet::ExchangeOutcome::Acknowledged || outcome == hnet::ExchangeOutcome::AcknowledgedMore;
}

hnet::ExchangeOutcome exchangeQuery (hovHNetEngine& engine, HNetMessage& message, const std::string& query)
{
    hnet::beginRequest (message, hnet::kAdapterAddress, HNetCommand::JsonText);
    message.tx.append (kQuery);
    for (const char c : query)
        message.tx.append ((uint8_t) c);
    hnet::endRequest (message);
    return engine.exchange (message);
}
} // namespace

bool Adapter::sendRequest (juce::String query, juce::String& reply)
{
    if (busy.load())
        return false;

    std::lock_guard<std::mutex> lock (adapterLock());
    return requestLocked (query, reply);
}

bool Adapter::requestLocked (const juce::String& query, juce::String& reply)
{
    if (busy.load() || engine == nullptr)
        return false;

    HNetMessage message;
    std::vector<char> text ((size_t) kMaxReplyBytes + 1, 0);
    size_t collected = 0;

    const std::string queryBytes = frameBytesOf (query);
    auto outcome = exchangeQuery (*engine, message, queryBytes);
    if (! carriesReply (outcome))
        outcome = exchangeQuery (*engine, message, queryBytes);

    for (int frame = 1;; ++frame)
    {
        if (! carriesReply (outcome))
            return false;

        const int received = std::min (message.rx.length, message.rx.capacity);
        const auto payload = (size_t) std::max (0, received - kReplyOverhead);
        if (collected + payload > (size_t) kMaxReplyBytes)
            return false;
        const auto first = message.rx.data.begin() + kReplyHead;
        std::copy (first, first + (std::ptrdiff_t) payload, text.begin() + (std::ptrdiff_t) collected);
        collected += payload;

        if (outcome == hnet::ExchangeOutcome::Acknowledged)
        {
            reply = platform::decodeExternalText (text.data(), collected);
            return true;
        }

        if (frame >= kMaxReplyFrames)
            return false;
        hnet::encodeRequest (message, hnet::kAdapterAddress, HNetCommand::JsonText, { kNextChunk });
        outcome = engine->exchange (message);
    }
}

void Adapter::sendCommand (juce::String messageText)
{
    if (busy.load() || generation() <= AdapterLegacyG)
        return;

    std::lock_guard<std::mutex> lock (adapterLock());
    sendCommandLocked (messageText);
}

void Adapter::sendCommandLocked (const juce::String& messageText)
{
    if (busy.load() || engine == nullptr)
        return;

    const std::string bytes = frameBytesOf (messageText);
    HNetMessage message;
    for (size_t position = 0;; position += kSetChunkBytes)
    {
        hnet::beginRequest (message, hnet::kAdapterAddress, HNetCommand::JsonText);
        message.tx.append (kSetChunk);
        for (size_t i = 0; i < kSetChunkBytes; ++i)
        {
            const size_t at = position + i;
            message.tx.append (at < bytes.size() ? (uint8_t) bytes[at] : (uint8_t) 0);
        }
        hnet::endRequest (message);

        if (! hnet::isAcknowledged (engine->exchange (message)))
        {
            // Re-probed and left offline: the next poll pass connects it again and pushes the
            // active group's settings.
            connect (false);
            return;
        }
        // The last chunk holds at least one zero byte after the text.
        if (bytes.size() - position < kSetChunkBytes)
            return;
    }
}

bool Adapter::refreshSettings()
{
    queryVolume();
    queryAudio();
    queryMicrophone();
    queryDose();
    queryDevice();
    return queryUi();
}

std::optional<juce::var> Adapter::querySection (const char* section)
{
    if (busy.load())
        return std::nullopt;
    std::lock_guard<std::mutex> lock (adapterLock());
    return querySectionLocked (section);
}

std::optional<juce::var> Adapter::querySectionLocked (const char* section)
{
    juce::String reply;
    if (! requestLocked (jsonsection::queryText (section), reply) || reply.isEmpty())
        return std::nullopt;
    return jsonsection::sectionOf (reply, section);
}

bool Adapter::sendSection (const char* section, const jsonsection::Writer& members)
{
    if (members.holdsNonFinite())
    {
        juce::Logger::writeToLog ("Z120: \"" + juce::String (section) + "\" settings holding a number that is not finite were not sent");
        return false;
    }
    if (! members.isEmpty() && generation() == AdapterReferenceController)
        sendCommand (members.messageText (section));
    return true;
}
