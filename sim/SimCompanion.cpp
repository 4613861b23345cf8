/*
 * Runs a small TCP server on one background thread, which polls for a connection while it has none
 * and otherwise reads from the one it holds. Callers on other threads start and stop listening,
 * send, and inspect what arrived; a single mutex guards the sockets and records they share with
 * that thread. Received bytes are stored raw, and messages() parses them afresh on each call.
 */
#include "SimCompanion.h"

#include <sys/socket.h>

namespace sim
{
namespace
{
constexpr int kPollMs = 10;

uint32_t getLittleEndian (const uint8_t* at)
{
    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // not fit after moving up 24 bits.
    return (uint32_t) at[0] | ((uint32_t) at[1] << 8) | ((uint32_t) at[2] << 16) | ((uint32_t) at[3] << 24);
}
} // namespace

SimCompanion::SimCompanion (int port) : juce::Thread ("SimCompanion"), boundPort (port)
{
    // A failed bind still leaves the thread running, so a later listen() can succeed without
    // restarting it.
    listen();
    startThread();
}

SimCompanion::~SimCompanion()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);   // it only ever waits kPollMs
    stopListening();
}

bool SimCompanion::listen()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (listener != nullptr)
        return true;
    auto fresh = std::make_unique<juce::StreamingSocket>();
    if (! fresh->createListener (boundPort, "127.0.0.1"))
        return false;
    // A requested port 0 is replaced by the number actually bound, which lets a later listen()
    // take it again.
    boundPort = fresh->getBoundPort();
    listener = std::move (fresh);
    return true;
}

void SimCompanion::stopListening()
{
    const std::lock_guard<std::mutex> guard (lock);
    listener.reset();
    connection.reset();
}

bool SimCompanion::isListening() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return listener != nullptr;
}

bool SimCompanion::isConnected() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return connection != nullptr;
}

int SimCompanion::connectionCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return accepted;
}

bool SimCompanion::peerClosed() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return closedByPeer;
}

void SimCompanion::closeConnection()
{
    const std::lock_guard<std::mutex> guard (lock);
    connection.reset();
}

std::vector<uint8_t> SimCompanion::receivedBytes() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

std::vector<std::vector<uint8_t>> SimCompanion::messages() const
{
    const auto bytes = receivedBytes();
    std::vector<std::vector<uint8_t>> found;
    size_t at = 0;
    while (at + 8 <= bytes.size() && getLittleEndian (bytes.data() + at) == kHeader)
    {
        const size_t length = getLittleEndian (bytes.data() + at + 4);
        // The loop condition keeps this subtraction from wrapping. A message still arriving ends
        // the scan and can be found by a later call, once it is complete.
        if (bytes.size() - at - 8 < length)
            break;
        found.emplace_back (bytes.begin() + (long) at + 8, bytes.begin() + (long) (at + 8 + length));
        at += 8 + length;
    }
    return found;
}

std::vector<uint8_t> SimCompanion::framed (const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : { kHeader, (uint32_t) message.size() })
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) (word >> (8 * i)));
    bytes.insert (bytes.end(), message.begin(), message.end());
    return bytes;
}

bool SimCompanion::sendMessage (const std::vector<uint8_t>& message)
{
    return sendRaw (framed (message));
}

bool SimCompanion::sendRaw (const std::vector<uint8_t>& bytes)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (connection == nullptr)
        return false;
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE. The lock stays held throughout, so frames
        // from two callers can't mix.
        const auto n = ::send (connection->getRawSocketHandle(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t) n;
    }
    return true;
}

void SimCompanion::run()
{
    while (! threadShouldExit())
    {
        if (isConnected())
            readSome();
        else
            acceptOne();
    }
}

// The listener is polled, never blocked on, so stopping it needs no trick.
void SimCompanion::acceptOne()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A zero timeout keeps the lock brief; the sleep comes after its release, so callers
        // aren't held up.
        if (listener != nullptr && listener->waitUntilReady (true, 0) == 1)
        {
            if (juce::StreamingSocket* taken = listener->waitForNextConnection())
            {
                connection.reset (taken);
                received.clear();
                closedByPeer = false;
                ++accepted;
                return;
            }
        }
    }
    juce::Thread::sleep (kPollMs);
}

void SimCompanion::readSome()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The connection may have been closed since run() looked, so the pointer is tested again
        // under the lock.
        if (connection != nullptr && connection->waitUntilReady (true, 0) == 1)
        {
            uint8_t buffer[4096];
            const int n = connection->read (buffer, (int) sizeof (buffer), false);
            if (n > 0)
            {
                received.insert (received.end(), buffer, buffer + n);
                return;
            }
            // A socket that is ready but yields no bytes has been ended by the other side; read
            // errors are treated alike.
            closedByPeer = true;
            connection.reset();
            return;
        }
    }
    juce::Thread::sleep (kPollMs);
}
} // namespace sim
