/*
 * Simulates MIDI inputs and outputs in memory, with one worker thread that calls the input
 * listeners. A message sent on an input is queued as a job, and the sender waits until the worker
 * has handed it to the started ports of that input. A message sent to an output is recorded as hex
 * and, with an echo set, goes back in through the same input path. One mutex guards the device
 * lists, ports and records, and a second guards the job queue. Ports refer back to their owner and
 * unregister on destruction, so they must be destroyed before it.
 */
#include "SimMidiPorts.h"

#include <algorithm>
#include <future>

namespace sim
{
namespace
{
juce::String hexOf (const juce::MidiMessage& message)
{
    // toHexString puts a blank between bytes by default, so B0 14 6B becomes "B0 14 6B".
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize()).toUpperCase();
}

// The result points into the list, so it is good only while the caller holds the mutex and leaves
// the list unchanged.
const platform::MidiDeviceEntry* find (const std::vector<platform::MidiDeviceEntry>& list, const juce::String& identifier)
{
    for (const auto& entry : list)
        if (entry.identifier == identifier)
            return &entry;
    return nullptr;
}

void removeFrom (std::vector<platform::MidiDeviceEntry>& list, const juce::String& identifier)
{
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const auto& entry) { return entry.identifier == identifier; }),
                list.end());
}
} // namespace

// An open input: it keeps its own copy of the device name, so it can still name the device after
// the entry is unlisted. The listener is held by reference and must outlive the port.
class SimMidiPorts::InputPort : public platform::MidiInputPort
{
public:
    InputPort (SimMidiPorts& ownerPorts, juce::String nameOfDevice, platform::MidiInputListener& listenerToTell)
        : owner (ownerPorts), name (std::move (nameOfDevice)), listener (listenerToTell)
    {
    }
    // Unregistering takes the owner's mutex, which a delivery holds while it calls the listener. A
    // port must therefore not be destroyed from inside its own listener's callback.
    ~InputPort() override { owner.closeInput (this); }

    void start() override { started = true; }
    void stop() override { started = false; }

    SimMidiPorts& owner;
    const juce::String name;
    platform::MidiInputListener& listener;
    // Atomic because start and stop set it without the mutex while the delivery thread reads it. A
    // stop does not wait for a delivery already past the check; destroying the port does.
    std::atomic<bool> started { false };
};

class SimMidiPorts::OutputPort : public platform::MidiOutputPort
{
public:
    OutputPort (SimMidiPorts& ownerPorts, juce::String deviceIdentifier)
        : owner (ownerPorts), identifier (std::move (deviceIdentifier))
    {
    }
    ~OutputPort() override { owner.closeOutput (this); }

    void sendMessageNow (const juce::MidiMessage& message) override { owner.recordSent (identifier, message); }

    SimMidiPorts& owner;
    const juce::String identifier;
};

// The thread is the last member declared, so the queue, its mutex and the stop flag exist before
// the loop first uses them.
SimMidiPorts::SimMidiPorts() : deliveryThread ([this] { deliveryLoop(); }) {}

SimMidiPorts::~SimMidiPorts()
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Set under the queue's mutex, so the loop cannot miss the change between testing its
        // condition and going to sleep.
        stopping = true;
    }
    queueChanged.notify_all();
    deliveryThread.join();
}

void SimMidiPorts::addInput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Adding a known identifier again replaces its entry and moves it to the end, so an identifier
    // is listed at most once.
    removeFrom (inputList, identifier);
    inputList.push_back ({ name, identifier });
}

void SimMidiPorts::addOutput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    removeFrom (outputList, identifier);
    outputList.push_back ({ name, identifier });
}

void SimMidiPorts::removeInput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    removeFrom (inputList, identifier);
}

void SimMidiPorts::removeOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    removeFrom (outputList, identifier);
}

void SimMidiPorts::refuseOpen (const juce::String& identifier, bool refuse)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (refuse)
        refused.insert (identifier);
    else
        refused.erase (identifier);
}

// Must not be called on the delivery thread, for instance from a listener: it waits for a job that
// only that thread can run.
bool SimMidiPorts::send (const juce::String& inputIdentifier, const std::vector<uint8_t>& bytes, double stamp)
{
    if (bytes.empty())
        return false;
    const juce::MidiMessage message (bytes.data(), (int) bytes.size(), stamp);
    bool delivered = false;
    runOnDeliveryThread ([&] {
        // Held during the listener calls, so no port can be closed under a running delivery. A
        // listener must not call back into methods here that take this mutex.
        const std::lock_guard<std::mutex> lock (mutex);
        // An unlisted input delivers nothing, even when a port opened earlier is still registered
        // for it.
        if (find (inputList, inputIdentifier) == nullptr)
            return;
        for (const auto& [port, identifier] : openInputs)
        {
            // Several ports may be open on one input; each started one gets the message.
            if (identifier != inputIdentifier || ! port->started)
                continue;
            port->listener.handleIncomingMidi (message, port->name);
            delivered = true;
        }
    });
    return delivered;
}

std::vector<juce::String> SimMidiPorts::sentTo (const juce::String& outputIdentifier) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = sent.find (outputIdentifier);
    return found != sent.end() ? found->second : std::vector<juce::String>();
}

void SimMidiPorts::clearSent()
{
    const std::lock_guard<std::mutex> lock (mutex);
    sent.clear();
}

// One output has at most one echo: a later call replaces the input set before.
void SimMidiPorts::echoOutputOn (const juce::String& outputIdentifier, const juce::String& inputIdentifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (inputIdentifier.isEmpty())
        echoes.erase (outputIdentifier);
    else
        echoes[outputIdentifier] = inputIdentifier;
}

int SimMidiPorts::opensTried() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return opens;
}

std::vector<platform::MidiDeviceEntry> SimMidiPorts::inputs()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return unavailable.isEmpty() ? inputList : std::vector<platform::MidiDeviceEntry> {};
}

std::vector<platform::MidiDeviceEntry> SimMidiPorts::outputs()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return unavailable.isEmpty() ? outputList : std::vector<platform::MidiDeviceEntry> {};
}

void SimMidiPorts::setUnavailable (const juce::String& reason)
{
    const std::lock_guard<std::mutex> lock (mutex);
    unavailable = reason;
}

juce::String SimMidiPorts::unavailableReason()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return unavailable;
}

std::unique_ptr<platform::MidiInputPort> SimMidiPorts::openInput (const juce::String& identifier,
                                                                  platform::MidiInputListener& listener)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Counted before the checks, so that refused and unknown identifiers count too.
    ++opens;
    const auto* entry = find (inputList, identifier);
    if (entry == nullptr || refused.count (identifier) != 0)
        return nullptr;
    auto port = std::make_unique<InputPort> (*this, entry->name, listener);
    // Registered under the port's address, which its destructor passes back to closeInput.
    openInputs[port.get()] = identifier;
    return port;
}

std::unique_ptr<platform::MidiOutputPort> SimMidiPorts::openOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    ++opens;
    if (find (outputList, identifier) == nullptr || refused.count (identifier) != 0)
        return nullptr;
    auto port = std::make_unique<OutputPort> (*this, identifier);
    openOutputs[port.get()] = identifier;
    return port;
}

// Waits for a delivery under way to this port to end.
void SimMidiPorts::closeInput (InputPort* port)
{
    const std::lock_guard<std::mutex> lock (mutex);
    openInputs.erase (port);
}

void SimMidiPorts::closeOutput (OutputPort* port)
{
    const std::lock_guard<std::mutex> lock (mutex);
    openOutputs.erase (port);
}

void SimMidiPorts::recordSent (const juce::String& outputIdentifier, const juce::MidiMessage& message)
{
    // The echo target is copied out under the lock and used after it is released, because send
    // makes the delivery thread take the same mutex while this thread waits.
    juce::String echoInput;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        sent[outputIdentifier].push_back (hexOf (message));
        const auto echo = echoes.find (outputIdentifier);
        if (echo != echoes.end())
            echoInput = echo->second;
    }
    if (echoInput.isNotEmpty())
    {
        // The counter gives milliseconds and the stamp is in seconds: 2500 ms becomes 2.5. An echo
        // that no started port hears is dropped, while the record of the sent message stays.
        const auto* bytes = message.getRawData();
        (void) send (echoInput, std::vector<uint8_t> (bytes, bytes + message.getRawDataSize()),
                     juce::Time::getMillisecondCounterHiRes() * 0.001);
    }
}

void SimMidiPorts::runOnDeliveryThread (std::function<void()> job)
{
    std::promise<void> done;
    auto finished = done.get_future();
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Capturing the locals by reference works because this function does not return before the
        // promise is set, which happens after the job has run. A job must not throw, as the
        // exception would leave the thread's function and end the program.
        queue.push_back ([&job, &done] {
            job();
            done.set_value();
        });
    }
    queueChanged.notify_all();
    finished.wait();
}

void SimMidiPorts::deliveryLoop()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock (queueMutex);
            queueChanged.wait (lock, [this] { return stopping || ! queue.empty(); });
            // Checked in place of the stop flag, so jobs still queued at shutdown run before the
            // thread ends and their waiting callers are released.
            if (queue.empty())
                return;
            job = std::move (queue.front());
            queue.pop_front();
        }
        // Run without the queue's mutex, so other threads can queue jobs meanwhile; jobs run one
        // at a time, in the order queued.
        job();
    }
}
} // namespace sim
