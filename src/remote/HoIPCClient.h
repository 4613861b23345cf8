#pragma once

#include "CompanionConnection.h"

#include <juce_events/juce_events.h>

class MainController;

// The link to the companion application (the headphone-correction program) over TCP loopback:
// tries to connect every second while it is not there, tells the reference controller through
// the adapter's "tid" flag whether it is, sends it whether the headphone correction is to be
// bypassed, and keeps the last "message" and "connectedToKVD" it sent.
//
// Everything runs on the message thread; the connection's reader only hands messages over.
class HoIPCClient : public juce::ChangeBroadcaster,
                    private juce::Timer,
                    private CompanionConnection::Listener
{
public:
    static constexpr int kDefaultPort = 10112;
    static constexpr int kReconnectMs = 1000;
    static constexpr int kConnectTimeoutMs = 200;

    explicit HoIPCClient (MainController& controller, int port = kDefaultPort);
    // Stops the timer and ends the connection (its reader joined).
    ~HoIPCClient() override;

    // The reconnect step: when not connected, one attempt on "127.0.0.1".
    void timerCallback() override;

    void connectionMade();
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& message) override;

    // {"tesselIDBypass": true} when the adapter's output is the headphones, else false, in the
    // framework's multi-line layout.
    juce::String buildTesselIdBypassMessage() const;
    // Sends that message (UTF-8 and one zero byte) when connected; a failed send disconnects.
    void sendTesselIdBypass();

    bool isConnected() const { return connected; }
    juce::String lastMessage() const { return lastMessageText; }
    bool lastConnectedToKvd() const { return connectedToKvd; }

private:
    void setTid (bool tid);
    void disconnect();

    MainController& controller;
    const int port;
    CompanionConnection connection { *this };
    bool connected = false;
    juce::String lastMessageText;
    bool connectedToKvd = false;

    JUCE_DECLARE_NON_COPYABLE (HoIPCClient)
};
