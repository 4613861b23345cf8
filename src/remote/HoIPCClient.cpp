#include "HoIPCClient.h"

#include "adapter/Adapter.h"
#include "adapter/ConnectorOutput.h"
#include "core/MainController.h"
#include "platform/JsonText.h"
#include "platform/JsonWriter.h"

HoIPCClient::HoIPCClient (MainController& c, int portNumber) : controller (c), port (portNumber)
{
    startTimer (kReconnectMs);
}

HoIPCClient::~HoIPCClient()
{
    stopTimer();
    connection.disconnect();
}

void HoIPCClient::timerCallback()
{
    if (connection.isConnected())
        return;
    // Blocks the message thread for at most the connect time-out.
    if (connection.connect ("127.0.0.1", port, kConnectTimeoutMs))
        connectionMade();
}

void HoIPCClient::connectionMade()
{
    connected = true;
    setTid (true);
    sendChangeMessage();
}

void HoIPCClient::connectionLost()
{
    connected = false;
    startTimer (kReconnectMs);
    setTid (false);
    sendChangeMessage();
}

// Unforced: only a changed flag reaches the reference controller.
void HoIPCClient::setTid (bool tid)
{
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr)
        return;
    Z120AudioSettings audio = adapter->audioSettings();
    audio.tid = tid;
    adapter->setAudio (audio, false);
}

void HoIPCClient::messageReceived (const juce::MemoryBlock& message)
{
    // The companion ends its text with a zero byte.
    size_t size = message.getSize();
    if (size > 0 && message[(int) size - 1] == 0)
        --size;
    juce::var parsed;
    // Only an object is a message: the framework counts an array as an object too.
    if (platform::parseExternalJson (static_cast<const char*> (message.getData()), size, parsed).failed()
        || parsed.getDynamicObject() == nullptr)
        return;
    if (parsed.hasProperty ("message"))
        lastMessageText = parsed["message"].toString();
    if (parsed.hasProperty ("connectedToKVD"))
        connectedToKvd = platform::readJsonBool (parsed["connectedToKVD"]);
    sendChangeMessage();
}

juce::String HoIPCClient::buildTesselIdBypassMessage() const
{
    const Adapter* adapter = controller.getAdapter();
    const bool headphone = adapter != nullptr && isHeadphoneOutput (adapter->connectorSettings());
    auto* object = new juce::DynamicObject();
    object->setProperty ("tesselIDBypass", headphone);
    return platform::formatJson (juce::var (object));
}

void HoIPCClient::sendTesselIdBypass()
{
    if (! connected)
        return;
    const juce::String text = buildTesselIdBypassMessage();
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    bytes.append ("", 1);   // the zero byte that ends the text
    if (! connection.send (bytes))
        disconnect();
}

// Our own ending: the timer brings the connection back once the companion answers again.
void HoIPCClient::disconnect()
{
    connection.disconnect();
    connectionLost();
}
