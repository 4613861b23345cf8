#include "MidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace platform
{
namespace
{
std::vector<MidiDeviceEntry> entriesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    std::vector<MidiDeviceEntry> entries;
    for (const auto& device : devices)
        entries.push_back ({ device.name, device.identifier });
    return entries;
}

bool isListed (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& device : devices)
        if (device.identifier == identifier)
            return true;
    return false;
}

// The framework stamps ALSA input in whole milliseconds of its millisecond counter; the port
// stamps each message again on the high-resolution counter, the clock its users compare with.
class AlsaInputPort : public MidiInputPort, private juce::MidiInputCallback
{
public:
    AlsaInputPort (const juce::String& identifier, MidiInputListener& listenerToTell)
        : listener (listenerToTell), input (juce::MidiInput::openDevice (identifier, this))
    {
    }

    ~AlsaInputPort() override { input.reset(); }   // the framework's input waits for its callback

    bool isOpen() const { return input != nullptr; }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        juce::MidiMessage stamped (message);
        stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        listener.handleIncomingMidi (stamped, source != nullptr ? source->getName() : juce::String());
    }

    MidiInputListener& listener;
    std::unique_ptr<juce::MidiInput> input;
};

class AlsaOutputPort : public MidiOutputPort
{
public:
    explicit AlsaOutputPort (std::unique_ptr<juce::MidiOutput> opened) : output (std::move (opened)) {}
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class AlsaMidiPorts : public MidiPorts
{
public:
    std::vector<MidiDeviceEntry> inputs() override { return entriesOf (juce::MidiInput::getAvailableDevices()); }
    std::vector<MidiDeviceEntry> outputs() override { return entriesOf (juce::MidiOutput::getAvailableDevices()); }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputListener& listener) override
    {
        if (identifier.isEmpty() || ! isListed (juce::MidiInput::getAvailableDevices(), identifier))
            return nullptr;
        auto port = std::make_unique<AlsaInputPort> (identifier, listener);
        if (! port->isOpen())
            return nullptr;
        return port;
    }

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        if (identifier.isEmpty() || ! isListed (juce::MidiOutput::getAvailableDevices(), identifier))
            return nullptr;
        auto output = juce::MidiOutput::openDevice (identifier);
        if (output == nullptr)
            return nullptr;
        return std::make_unique<AlsaOutputPort> (std::move (output));
    }
};
} // namespace

std::unique_ptr<MidiPorts> makeAlsaMidiPorts()
{
    return std::make_unique<AlsaMidiPorts>();
}
} // namespace platform
