#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// One TCP connection to the companion application with its framing: every message travels as
// the header 0xF2B49E2C, the message's length (both 32-bit little-endian) and its bytes.
//
// A reader thread of its own reads whole messages and hands them, and the end of the
// connection, to the message thread. Everything else runs on the message thread; the events
// of a connection object that is gone are dropped.
//
// Outside input: a message may declare at most kMaxMessageBytes; a longer declared length, a
// wrong header or a stream that stops inside a message ends the connection.
class CompanionConnection
{
public:
    static constexpr uint32_t kHeader = 0xF2B49E2C;
    static constexpr uint32_t kMaxMessageBytes = 64 * 1024;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The peer closed, the stream broke or broke the framing. Not called after disconnect.
        virtual void connectionLost() = 0;
        virtual void messageReceived (const juce::MemoryBlock& message) = 0;
    };

    explicit CompanionConnection (Listener& listener);
    ~CompanionConnection();

    // Connects and starts reading; false when nobody answered within the time-out.
    bool connect (const juce::String& host, int port, int timeoutMs);
    // Closes the socket and joins the reader; no event follows.
    void disconnect();
    bool isConnected() const;
    // Sends one framed message whole; false when it could not.
    bool send (const juce::MemoryBlock& message);

    // The framed bytes of one message (header, length, bytes).
    static juce::MemoryBlock frame (const juce::MemoryBlock& message);

private:
    class Reader;
    struct Relay;

    void lost();

    Listener& listener;
    std::shared_ptr<Relay> relay;
    std::unique_ptr<juce::StreamingSocket> socket;
    std::unique_ptr<Reader> reader;

    JUCE_DECLARE_NON_COPYABLE (CompanionConnection)
};
