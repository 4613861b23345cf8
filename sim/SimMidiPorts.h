#pragma once

#include "platform/MidiPorts.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace sim
{
// MIDI devices for tests and the simulated network: inputs and outputs listed by name and
// identifier, added and removed at will, opens refused on request. A message sent on an input
// reaches its open, started port on the ports' own thread; every message sent to an output is
// recorded; with an echo set, an output plays each of its messages back on an input, as a
// motorised fader reports the position it was moved to.
class SimMidiPorts : public platform::MidiPorts
{
public:
    SimMidiPorts();
    ~SimMidiPorts() override;

    SimMidiPorts (const SimMidiPorts&) = delete;
    SimMidiPorts& operator= (const SimMidiPorts&) = delete;

    void addInput (const juce::String& name, const juce::String& identifier);
    void addOutput (const juce::String& name, const juce::String& identifier);
    // Unlists the device; a port open on it stays open (as an unplugged device's port does)
    // but receives nothing more.
    void removeInput (const juce::String& identifier);
    void removeOutput (const juce::String& identifier);
    // Opens of this identifier fail from now on (or succeed again).
    void refuseOpen (const juce::String& identifier, bool refuse = true);
    // A machine without its MIDI service (empty: with it again): nothing is listed, and
    // unavailableReason tells `reason`.
    void setUnavailable (const juce::String& reason);

    // Delivers the bytes, stamped `stamp` seconds, to the listener of the input's open, started
    // port, on the ports' thread; returns once delivered. False when no such port listens.
    bool send (const juce::String& inputIdentifier, const std::vector<uint8_t>& bytes, double stamp);

    // Every message sent to the output, as hex bytes ("B0 14 6B"), oldest first.
    std::vector<juce::String> sentTo (const juce::String& outputIdentifier) const;
    void clearSent();
    // Each message the output is sent is then sent on the input (empty: no echo).
    void echoOutputOn (const juce::String& outputIdentifier, const juce::String& inputIdentifier);

    // Opens asked for, refused or not.
    int opensTried() const;

    std::vector<platform::MidiDeviceEntry> inputs() override;
    std::vector<platform::MidiDeviceEntry> outputs() override;
    std::unique_ptr<platform::MidiInputPort> openInput (const juce::String& identifier,
                                                        platform::MidiInputListener& listener) override;
    std::unique_ptr<platform::MidiOutputPort> openOutput (const juce::String& identifier) override;
    juce::String unavailableReason() override;

private:
    class InputPort;
    class OutputPort;
    friend class InputPort;
    friend class OutputPort;

    void closeInput (InputPort* port);
    void closeOutput (OutputPort* port);
    void recordSent (const juce::String& outputIdentifier, const juce::MidiMessage& message);
    // Runs `job` on the delivery thread and waits for it.
    void runOnDeliveryThread (std::function<void()> job);
    void deliveryLoop();

    mutable std::mutex mutex;   // guards every field below but the queue's
    std::vector<platform::MidiDeviceEntry> inputList;
    std::vector<platform::MidiDeviceEntry> outputList;
    std::set<juce::String> refused;
    juce::String unavailable;
    std::map<InputPort*, juce::String> openInputs;
    std::map<OutputPort*, juce::String> openOutputs;
    std::map<juce::String, std::vector<juce::String>> sent;
    std::map<juce::String, juce::String> echoes;
    int opens = 0;

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread deliveryThread;
};
} // namespace sim
