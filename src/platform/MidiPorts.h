#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace platform
{
// One listed MIDI device: its name and the identifier it is opened by (for a device without an
// interface identifier of its own the two are equal).
struct MidiDeviceEntry
{
    juce::String name;
    juce::String identifier;
};

// Told of every message an open input receives, on that input's own thread. The message's time
// stamp is in seconds of juce::Time::getMillisecondCounterHiRes.
class MidiInputListener
{
public:
    virtual ~MidiInputListener() = default;
    virtual void handleIncomingMidi (const juce::MidiMessage& message, const juce::String& inputName) = 0;
};

// An open MIDI input. Messages reach the listener between start and stop; once the port is
// destroyed, none is on its way.
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

// The machine's MIDI devices. The program's are the ALSA sequencer's; tests use sim::SimMidiPorts.
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;
    virtual std::vector<MidiDeviceEntry> inputs() = 0;
    virtual std::vector<MidiDeviceEntry> outputs() = 0;
    // The listed device with exactly this identifier, opened; null when none is listed or it
    // cannot be opened. The listener outlives the port.
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputListener& listener) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
    // Why the machine can list no MIDI device at all, as the user reads it; empty while devices
    // can be listed (the lists may still be empty).
    virtual juce::String unavailableReason() { return {}; }
};

// The ALSA sequencer's devices through the framework's MIDI classes. Without the sequencer's
// device node both lists are empty, nothing opens, ALSA is not asked, and the first listing
// that finds it missing says so in the log. While the ports live, ALSA's own error messages go
// to the log instead of the standard error.
std::unique_ptr<MidiPorts> makeAlsaMidiPorts();
// The same with another device node standing for the sequencer's (tests).
std::unique_ptr<MidiPorts> makeAlsaMidiPortsFor (const juce::File& sequencerDevice);

// The text unavailableReason gives without an ALSA sequencer.
extern const char* const kNoAlsaSequencerText;
} // namespace platform
