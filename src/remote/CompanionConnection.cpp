/*
 * Frames messages onto a TCP stream and takes them apart again on a thread of its own. A
 * successful connect() hands the socket to a reader, which checks each header and posts whole
 * messages through a shared relay to the message thread. The relay is what lets disconnect()
 * silence events already queued: it cuts the relay first, then ends the reader, and only then
 * frees the socket the reader was using. send() bypasses the reader and writes from the calling
 * thread.
 */
#include "CompanionConnection.h"

#include <juce_events/juce_events.h>

#include <sys/socket.h>

namespace
{
constexpr int kReadyPollMs = 100;   // how soon the reader sees a stop request while idle

// Lowest byte first whatever the machine's own order: kHeader, 0xF2B49E2C, goes out as 2C 9E B4
// F2.
void putLittleEndian (uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (uint8_t) (value >> (8 * i));
}

// Each byte is widened before its shift; left as int, a byte of 0x80 or more shifted by 24 would
// not fit.
uint32_t getLittleEndian (const uint8_t* at)
{
    return (uint32_t) at[0] | ((uint32_t) at[1] << 8) | ((uint32_t) at[2] << 16) | ((uint32_t) at[3] << 24);
}
} // namespace

// Carries the reader's events to the message thread; cleared when the connection ends, so an
// event still queued then finds nobody and is dropped. Touched on the message thread only.
struct CompanionConnection::Relay
{
    CompanionConnection* owner = nullptr;
};

class CompanionConnection::Reader : public juce::Thread
{
public:
    // The socket is held by reference, so the thread must be joined before the connection frees
    // it.
    Reader (juce::StreamingSocket& s, std::shared_ptr<Relay> r) : juce::Thread ("CompanionLink"), socket (s), relay (std::move (r)) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            const int ready = socket.waitUntilReady (true, kReadyPollMs);
            if (ready < 0)
                break;
            // Nothing arrived within the poll time: back to the loop condition, where a stop
            // request is seen.
            if (ready == 0)
                continue;
            juce::MemoryBlock message;
            if (! readMessage (message))
                break;
            post ([message] (CompanionConnection& c) { c.listener.messageReceived (message); });
        }
        // A reader told to stop was ended by disconnect(), which wants no event; just an ending
        // from the peer or the stream is reported.
        if (! threadShouldExit())
            post ([] (CompanionConnection& c) { c.lost(); });
    }

private:
    // One whole message, or false: the stream ended, or its header or length is not ours.
    bool readMessage (juce::MemoryBlock& message)
    {
        uint8_t head[8] {};
        if (! readExactly (head, sizeof (head)))
            return false;
        const uint32_t length = getLittleEndian (head + 4);
        // Tested before the block is sized, so a declared length can claim at most 65536 bytes of
        // memory.
        if (getLittleEndian (head) != kHeader || length > kMaxMessageBytes)
            return false;
        message.setSize (length);
        // A length of 0 is a valid message and is delivered as an empty block.
        return length == 0 || readExactly (message.getData(), length);
    }

    // Gathers the bytes across reads: if 5 of 8 came, the next read asks for the other 3. A stop
    // request part way leaves the count short and so gives false.
    bool readExactly (void* into, size_t count)
    {
        auto* at = static_cast<char*> (into);
        size_t got = 0;
        while (got < count && ! threadShouldExit())
        {
            const int n = socket.read (at + got, (int) (count - got), true);
            if (n <= 0)
                return false;
            got += (size_t) n;
        }
        return got == count;
    }

    template <typename Event>
    void post (Event event)
    {
        // The lambda shares ownership of the relay, which therefore outlives the connection if
        // need be. The owner is tested on the message thread, where it is also cleared, so no lock
        // is needed.
        juce::MessageManager::callAsync ([r = relay, event] {
            if (r->owner != nullptr)
                event (*r->owner);
        });
    }

    juce::StreamingSocket& socket;
    std::shared_ptr<Relay> relay;
};

CompanionConnection::CompanionConnection (Listener& l) : listener (l)
{
}

CompanionConnection::~CompanionConnection()
{
    disconnect();
}

bool CompanionConnection::connect (const juce::String& host, int port, int timeoutMs)
{
    disconnect();
    auto fresh = std::make_unique<juce::StreamingSocket>();
    if (! fresh->connect (host, port, timeoutMs))
        return false;
    // Stored only once connected: a failed attempt leaves no socket, relay or reader behind.
    socket = std::move (fresh);
    // A new relay for each connection, so events still queued from the previous one cannot reach
    // this one.
    relay = std::make_shared<Relay>();
    relay->owner = this;
    reader = std::make_unique<Reader> (*socket, relay);
    reader->startThread();
    return true;
}

void CompanionConnection::disconnect()
{
    if (relay != nullptr)
        relay->owner = nullptr;
    relay.reset();
    if (reader != nullptr)
        reader->signalThreadShouldExit();
    if (socket != nullptr)
        socket->close();   // shuts the socket down first, which ends a blocked read
    // Waits without a time limit, which is sound because the reader posts its events and does not
    // wait for the message thread.
    if (reader != nullptr)
        reader->waitForThreadToExit (-1);
    reader.reset();
    socket.reset();
}

bool CompanionConnection::isConnected() const
{
    return socket != nullptr && socket->isConnected();
}

juce::MemoryBlock CompanionConnection::frame (const juce::MemoryBlock& message)
{
    juce::MemoryBlock framed (8 + message.getSize());
    auto* bytes = static_cast<uint8_t*> (framed.getData());
    putLittleEndian (bytes, kHeader);
    putLittleEndian (bytes + 4, (uint32_t) message.getSize());
    // An empty block may have no data pointer to copy from.
    if (message.getSize() > 0)
        memcpy (bytes + 8, message.getData(), message.getSize());
    return framed;
}

bool CompanionConnection::send (const juce::MemoryBlock& message)
{
    if (! isConnected() || message.getSize() > kMaxMessageBytes)
        return false;
    const juce::MemoryBlock framed = frame (message);
    const auto* at = static_cast<const char*> (framed.getData());
    size_t sent = 0;
    // The system may take part of the frame at a time; the loop goes on from the first byte not
    // taken. On failure a part may already be out, so the stream cannot carry another frame.
    while (sent < framed.getSize())
    {
        // MSG_NOSIGNAL: a peer gone away makes this fail instead of ending the program.
        const auto n = ::send (socket->getRawSocketHandle(), at + sent, framed.getSize() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t) n;
    }
    return true;
}

// Cleans up before telling the listener, which then finds isConnected() false and may connect
// again.
void CompanionConnection::lost()
{
    disconnect();
    listener.connectionLost();
}
