/*
 * Lists the computer's MIDI devices and opens ports on them through JUCE, after a test that the
 * ALSA sequencer's device node exists. Listing and opening both pass that test first, so ALSA is
 * not asked for devices while the node is missing. Incoming messages travel from JUCE's callback
 * through the input port, which stamps them again, to the listener given at opening. While a ports
 * object lives, ALSA's own error messages go to the program's log.
 */
#include "MidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform
{
const char* const kNoAlsaSequencerText = "No MIDI devices: the ALSA sequencer is not available on this computer.";

namespace
{
const char* const kSequencerDevice = "/dev/snd/seq";

// ALSA prints its errors to the standard error unless told otherwise; the program's log is
// where its other lines are.
void logAlsaError (const char* file, int line, const char* function, int error, const char* format, ...)
{
    // vsnprintf cuts a longer message at 511 characters and still ends it with a null, which
    // fromUTF8 relies on.
    char text[512] = {};
    va_list arguments;
    va_start (arguments, format);
    std::vsnprintf (text, sizeof (text), format, arguments);
    va_end (arguments);
    juce::String entry = "ALSA: " + juce::String::fromUTF8 (text);
    // ALSA passes 0 when no error code belongs to the message, and then no error text is added.
    if (error != 0)
        entry << " (" << juce::String::fromUTF8 (snd_strerror (error)) << ")";
    entry << " [" << juce::String::fromUTF8 (function != nullptr ? function : "") << ", "
          << juce::String::fromUTF8 (file != nullptr ? file : "") << ":" << line << "]";
    juce::Logger::writeToLog (entry);
}

// The handler is one for the whole process: installed while any ports object lives.
class AlsaErrorsToLog
{
public:
    AlsaErrorsToLog()
    {
        const std::lock_guard<std::mutex> lock (mutex());
        // Only the step from 0 to 1 installs the handler and only the step back to 0 removes it.
        // With two ports objects the count goes 1, 2, 1, 0, so destroying the first leaves the
        // handler in place for the second.
        if (users()++ == 0)
            snd_lib_error_set_handler (&logAlsaError);
    }

    ~AlsaErrorsToLog()
    {
        const std::lock_guard<std::mutex> lock (mutex());
        if (--users() == 0)
            snd_lib_error_set_handler (nullptr);
    }

    AlsaErrorsToLog (const AlsaErrorsToLog&) = delete;
    AlsaErrorsToLog& operator= (const AlsaErrorsToLog&) = delete;

private:
    // The mutex and the count are function-local statics, so they exist from their first use,
    // whatever the order in which static objects are initialised.
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }

    static int& users()
    {
        static int count = 0;
        return count;
    }
};

std::vector<MidiDeviceEntry> entriesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    std::vector<MidiDeviceEntry> entries;
    for (const auto& device : devices)
        entries.push_back ({ device.name, device.identifier });
    return entries;
}

// Compares identifiers, not names, since two devices can carry the same name.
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
    // The listener must outlive the port, which keeps only a reference to it. A failed opening
    // leaves input null, so isOpen has to be asked before start or stop, which use the pointer
    // unchecked.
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
        // The counter gives milliseconds and the stamp is in seconds: 12345.678 ms becomes
        // 12.345678. The message arrives const, so a copy is stamped.
        stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        listener.handleIncomingMidi (stamped, source != nullptr ? source->getName() : juce::String());
    }

    MidiInputListener& listener;
    // Declared after the listener, so that the reference is bound before openDevice is handed this
    // object as its callback.
    std::unique_ptr<juce::MidiInput> input;
};

// Owns an output that is already open: openOutput builds this port only from a non-null one, so
// sending needs no check.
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
    explicit AlsaMidiPorts (const juce::File& sequencerDeviceToUse) : sequencerDevice (sequencerDeviceToUse) {}

    std::vector<MidiDeviceEntry> inputs() override
    {
        return hasSequencer() ? entriesOf (juce::MidiInput::getAvailableDevices()) : std::vector<MidiDeviceEntry> {};
    }

    std::vector<MidiDeviceEntry> outputs() override
    {
        return hasSequencer() ? entriesOf (juce::MidiOutput::getAvailableDevices()) : std::vector<MidiDeviceEntry> {};
    }

    // Empty whenever the sequencer is present, even if no device is connected; the text explains a
    // missing sequencer, not an empty list.
    juce::String unavailableReason() override { return hasSequencer() ? juce::String() : juce::String (kNoAlsaSequencerText); }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputListener& listener) override
    {
        // The checks run from left to right, so the device list is fetched only for a non-empty
        // identifier and a present sequencer. A device that was unplugged since the caller's
        // listing ends here with null, without an attempt to open it.
        if (identifier.isEmpty() || ! hasSequencer() || ! isListed (juce::MidiInput::getAvailableDevices(), identifier))
            return nullptr;
        auto port = std::make_unique<AlsaInputPort> (identifier, listener);
        if (! port->isOpen())
            return nullptr;
        return port;
    }

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        if (identifier.isEmpty() || ! hasSequencer() || ! isListed (juce::MidiOutput::getAvailableDevices(), identifier))
            return nullptr;
        auto output = juce::MidiOutput::openDevice (identifier);
        if (output == nullptr)
            return nullptr;
        return std::make_unique<AlsaOutputPort> (std::move (output));
    }

private:
    // Without the device node ALSA cannot open its sequencer and would print its failure on
    // every listing. The missing sequencer is logged once, and again only after it came back.
    bool hasSequencer()
    {
        // Looked up anew on each call, so a sequencer that appears while the program runs is found
        // without a restart.
        const bool present = sequencerDevice.exists();
        if (present)
            missingLogged = false;
        else if (! missingLogged.exchange (true))
            juce::Logger::writeToLog ("MIDI: the ALSA sequencer (" + sequencerDevice.getFullPathName()
                                      + ") is not available; no MIDI device can be listed or opened.");
        return present;
    }

    const AlsaErrorsToLog errorsToLog;
    const juce::File sequencerDevice;
    // The exchange hands the log line to a single caller, even when several threads find the node
    // missing together.
    std::atomic<bool> missingLogged { false };
};
} // namespace

std::unique_ptr<MidiPorts> makeAlsaMidiPorts()
{
    return makeAlsaMidiPortsFor (juce::File (kSequencerDevice));
}

// The given file only decides whether the sequencer counts as present; the devices themselves
// still come from JUCE's lists.
std::unique_ptr<MidiPorts> makeAlsaMidiPortsFor (const juce::File& sequencerDevice)
{
    return std::make_unique<AlsaMidiPorts> (sequencerDevice);
}
} // namespace platform
