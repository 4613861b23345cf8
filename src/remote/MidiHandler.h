#pragma once

#include "MidiFeedbackQueue.h"
#include "MidiFunctions.h"
#include "core/MidiHandlerSeam.h"
#include "platform/MidiPorts.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class MainController;

// MIDI remote control: turns the CC and PC messages of one channel into controller operations
// (source "midi"), sends the system's state back as CC feedback, keeps a ten-line log of what
// arrived and watches that its devices come and go. Settings come from the user settings and are
// read again on every change of them.
//
// Threads: only handleIncomingMidi runs on an input's thread; it reads two atomic flags and
// posts the message. Everything else runs on the message thread. Setup-model reads and changes
// take the node-list lock one step at a time; none is held while a box shows.
class MidiHandler : public MidiHandlerSeam,
                    private platform::MidiInputListener,
                    public juce::ChangeListener,
                    private juce::Timer
{
public:
    // The warning box (title, text); the handler passes it translated texts.
    using WarningBox = std::function<void (const juce::String& title, const juce::String& text)>;
    // Seconds on the clock the inputs stamp their messages with.
    using Clock = std::function<double()>;

    static constexpr int kDeviceWatchMs = 1000;
    static constexpr int kLogLines = 10;

    MidiHandler (MainController& controller, platform::MidiPorts& ports, WarningBox warning, Clock clock = {});
    ~MidiHandler() override;

    // ---- MidiHandlerSeam ----
    void setEnabledFromSettings (bool suspend) override;
    void sendAllFeedback() override;

    // Reads every key, opens or leaves the devices and registers the listeners.
    void loadSettings();
    // The first listed device with exactly this identifier (an empty one matches none).
    void openInputDevice (const juce::String& identifier);
    void openOutputDevice (const juce::String& identifier);
    // Unregisters from the settings and the controller's broadcasters; the devices stay open.
    void closeDevices();

    // One received message, on the message thread.
    void handleMessage (const juce::MidiMessage& message, const juce::String& source);

    // ---- feedback ----
    void sendFeedbackMessage (MidiFunction function, int value);
    void sendGroupFeedback();
    void sendPresetLevelFeedback();
    void sendMuteFeedback();
    void sendDimFeedback();
    void sendBmBypassFeedback();
    void sendVolumeFeedback();
    // The volume row's value for a level: dB + 127 truncated toward zero, 0..127.
    static int volumeFeedbackValue (double dB);

    juce::StringArray getLogLines() const { return logLines; }
    // The devices it lists and opens; the MIDI settings dialog lists the same.
    platform::MidiPorts& midiPorts() const { return ports; }
    bool isEnabled() const { return enabled; }
    bool hasInput() const { return input != nullptr; }
    bool hasOutput() const { return output != nullptr; }
    const MidiSettings& settings() const { return current; }
    MidiFeedbackQueue& feedbackQueue() { return feedback; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    // One pass of the device watch (the 1000 ms timer).
    void timerCallback() override;

    juce::ChangeBroadcaster deviceListChanged;   // the number of inputs or outputs changed
    juce::ChangeBroadcaster logChanged;          // a log line was added

private:
    class IncomingMessageCallback;
    struct Alive
    {
    };

    void handleIncomingMidi (const juce::MidiMessage& message, const juce::String& inputName) override;

    void appendLogLine (const juce::MidiMessage& message, const juce::String& source);
    // The first enabled row of the command with this number, in the order rows are tried.
    std::optional<MidiFunction> matchingFunction (MidiMessageCommand command, int number) const;
    void actOnControlChange (MidiFunction function, int value);
    void actOnProgramChange (MidiFunction function);
    bool rowActs (MidiFunction function, int value) const;
    float currentLevel() const;
    bool potentiometerInControl() const;
    void stepVolume (double direction);
    void activatePresetLevel (int which);
    void checkPresetRows();
    void switchGroup (MidiFunction function, int number);
    void toggleDevice (int position, bool solo);
    void toggleBassManagementBypass();
    void togglePower();

    void warnOpenFailed (const char* fixedText, const juce::String& deviceName);
    bool sendToOutput (const juce::MidiMessage& message);
    void closeOutput();

    MainController& controller;
    platform::MidiPorts& ports;
    WarningBox warn;
    Clock clock;

    bool enabled = false;
    MidiSettings current;
    std::unique_ptr<platform::MidiInputPort> input;
    std::unique_ptr<platform::MidiOutputPort> output;
    int inputsSeen = 0;
    int outputsSeen = 0;
    juce::ChangeBroadcaster* settingsBroadcaster = nullptr;
    juce::StringArray logLines;
    double startTime = 0.0;
    std::atomic<bool> groupFeedbackRunning { false };
    std::mutex mutex;   // held for the whole of handleMessage
    MidiFeedbackQueue feedback;
    // Posted messages hold it weakly: one that arrives after the handler is gone is dropped.
    std::shared_ptr<Alive> alive = std::make_shared<Alive>();

    JUCE_DECLARE_NON_COPYABLE (MidiHandler)
};
