#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim
{
// The companion application, simulated: listens on 127.0.0.1 (port 0 picks a free one), takes
// one connection at a time, records every byte it receives and the framed messages in them,
// and sends framed messages or raw bytes. All calls are thread-safe.
class SimCompanion : private juce::Thread
{
public:
    static constexpr uint32_t kHeader = 0xF2B49E2C;

    // Starts listening at once; isListening() tells whether the port could be taken.
    explicit SimCompanion (int port = 0);
    ~SimCompanion() override;

    bool isListening() const;
    int port() const { return boundPort; }
    // Stops listening and closes the connection; listen() takes the same port again.
    void stopListening();
    bool listen();

    bool isConnected() const;
    int connectionCount() const;        // connections taken so far
    bool peerClosed() const;            // the last connection was ended by the other side
    // Closes the current connection (the other side sees it end).
    void closeConnection();

    // Everything received on the current connection, and its messages as they are framed
    // (header and length checked; bytes after a wrong header are left as raw only).
    std::vector<uint8_t> receivedBytes() const;
    std::vector<std::vector<uint8_t>> messages() const;

    bool sendMessage (const std::vector<uint8_t>& message);
    bool sendMessage (const std::string& text) { return sendMessage (std::vector<uint8_t> (text.begin(), text.end())); }
    bool sendRaw (const std::vector<uint8_t>& bytes);

    static std::vector<uint8_t> framed (const std::vector<uint8_t>& message);

private:
    void run() override;
    void acceptOne();
    void readSome();

    mutable std::mutex lock;
    std::unique_ptr<juce::StreamingSocket> listener;
    std::unique_ptr<juce::StreamingSocket> connection;
    std::vector<uint8_t> received;
    int accepted = 0;
    bool closedByPeer = false;
    int boundPort = 0;
};
} // namespace sim
