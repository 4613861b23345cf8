/*
 * Connects MIDI ports to the controller in both directions. Incoming messages arrive on the
 * input's thread, are dropped while feedback is going out, and are otherwise posted to the message
 * thread for handling. Changes of the controller's state or level are answered with feedback,
 * which leaves through the queue and sendToOutput(). A change of the settings detaches the
 * listeners and loads everything again, while a timer closes devices that vanish and opens the
 * named ones when they appear.
 */
#include "MidiHandler.h"

#include "MidiMessageText.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/MainController.h"

// A received message on its way to the message thread. It holds the handler weakly, so a
// message that arrives after the handler is gone is dropped.
class MidiHandler::IncomingMessageCallback : public juce::CallbackMessage
{
public:
    // Copies the message and the name, because the caller's references need not last until the
    // message thread gets here.
    IncomingMessageCallback (MidiHandler& target, std::weak_ptr<Alive> targetAlive, const juce::MidiMessage& received,
                             const juce::String& inputName)
        : handler (target), alive (std::move (targetAlive)), message (received), source (inputName)
    {
    }

    void messageCallback() override
    {
        // The handler is a plain reference, so it may be touched only after the weak pointer has
        // shown that it still exists.
        if (alive.lock() != nullptr)
            handler.handleMessage (message, source);
    }

private:
    MidiHandler& handler;
    std::weak_ptr<Alive> alive;
    const juce::MidiMessage message;
    const juce::String source;
};

MidiHandler::MidiHandler (MainController& controllerToUse, platform::MidiPorts& portsToUse, WarningBox warning, Clock clockToUse)
    : controller (controllerToUse),
      ports (portsToUse),
      warn (std::move (warning)),
      clock (clockToUse != nullptr ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; }),
      feedback ([this] (const juce::MidiMessage& message) { return sendToOutput (message); })
{
    // Log lines subtract this from a message's time stamp, so both must count seconds on the same
    // clock; the default clock turns 2500 ms into 2.5.
    startTime = clock();
    loadSettings();
    startTimer (kDeviceWatchMs);
}

MidiHandler::~MidiHandler()
{
    closeDevices();
    stopTimer();
    // No message comes in once the input is gone; then nothing more goes out.
    if (input != nullptr)
        input->stop();
    input.reset();
    feedback.clear();
    output.reset();
}

// Changes the flag alone: ports stay as they are, and lifting the suspension takes the stored
// setting again.
void MidiHandler::setEnabledFromSettings (bool suspend)
{
    enabled = suspend ? false : readMidiEnabled (appProperties);
}

// Also attaches the change listeners, so a reload calls closeDevices() first. With MIDI enabled
// both devices are tried, even if the first fails and clears `enabled`.
void MidiHandler::loadSettings()
{
    readMidiSettings (appProperties, current);
    enabled = current.enabled;
    if (enabled)
    {
        openInputDevice (current.inputDevice);
        openOutputDevice (current.outputDevice);
    }
    else
    {
        closeOutput();   // an open input stays open, but nothing it brings is handled
    }
    current.channel = readMidiChannel (appProperties);

    if (appProperties != nullptr)
    {
        // Kept so that closeDevices() detaches from this same broadcaster and the change callback
        // can recognise it.
        settingsBroadcaster = &appProperties->changes();
        settingsBroadcaster->addChangeListener (this);
    }
    controller.controllerStateChanged.addChangeListener (this);
    controller.levelChanged.addChangeListener (this);
}

// Detaches the listeners only; open ports stay open until they are replaced, unlisted or the
// handler goes.
void MidiHandler::closeDevices()
{
    if (settingsBroadcaster != nullptr)
        settingsBroadcaster->removeChangeListener (this);
    settingsBroadcaster = nullptr;
    controller.controllerStateChanged.removeChangeListener (this);
    controller.levelChanged.removeChangeListener (this);
}

// An empty or unlisted identifier changes nothing and gives no warning; the timer tries again once
// the device is listed.
void MidiHandler::openInputDevice (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return;
    for (const auto& entry : ports.inputs())
    {
        if (entry.identifier != identifier)
            continue;
        // The old port is released before the new one is opened, since after a reload both may be
        // the same device.
        if (input != nullptr)
            input->stop();
        input.reset();
        input = ports.openInput (identifier, *this);
        if (input != nullptr)
            input->start();
        else
            warnOpenFailed ("Failed to open midi input device: ", entry.name);
        return;
    }
}

void MidiHandler::openOutputDevice (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return;
    for (const auto& entry : ports.outputs())
    {
        if (entry.identifier != identifier)
            continue;
        // Also empties the feedback queue, so messages meant for the old output do not reach the
        // new one.
        closeOutput();
        output = ports.openOutput (identifier);
        if (output == nullptr)
            warnOpenFailed ("Failed to open midi output device: ", entry.name);
        return;
    }
}

// The device's name is shown as it is listed, untranslated. MIDI stays off until the settings
// are read again, so each device warns at most once per reload.
void MidiHandler::warnOpenFailed (const char* fixedText, const juce::String& deviceName)
{
    const juce::String text = TRANS (fixedText) + deviceName;
    if (warn != nullptr)
        warn (TRANS ("Error"), text);
    else
        juce::Logger::writeToLog (text);
    enabled = false;
}

void MidiHandler::closeOutput()
{
    feedback.clear();
    output.reset();
}

// The feedback queue's way out; without an output the message is lost, not kept for later.
bool MidiHandler::sendToOutput (const juce::MidiMessage& message)
{
    if (output == nullptr)
        return false;
    output->sendMessageNow (message);
    return true;
}

void MidiHandler::timerCallback()
{
    // After a failed open `enabled` is false, so the same device is not tried, and warned about,
    // on every tick.
    if (! enabled)
        return;

    const auto inputs = ports.inputs();
    const auto outputs = ports.outputs();
    // An empty identifier never counts as listed, so taking the name out of the settings closes
    // the device.
    const auto listed = [] (const std::vector<platform::MidiDeviceEntry>& list, const juce::String& identifier) {
        for (const auto& entry : list)
            if (identifier.isNotEmpty() && entry.identifier == identifier)
                return true;
        return false;
    };

    // A device that is no longer listed (unplugged, or no longer named) is closed; the named
    // one is opened once it is listed.
    if (listed (inputs, current.inputDevice))
    {
        // Opened only when there is none, so a working input is not restarted on each tick.
        if (input == nullptr)
            openInputDevice (current.inputDevice);
    }
    else if (input != nullptr)
    {
        input->stop();
        input.reset();
    }

    if (listed (outputs, current.outputDevice))
    {
        if (output == nullptr)
            openOutputDevice (current.outputDevice);
    }
    else if (output != nullptr)
    {
        closeOutput();
    }

    if ((int) inputs.size() != inputsSeen || (int) outputs.size() != outputsSeen)
        deviceListChanged.sendChangeMessage();
    // Remembered for the next tick, so a change in the number of devices is announced once.
    inputsSeen = (int) inputs.size();
    outputsSeen = (int) outputs.size();
}

void MidiHandler::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Without settings the stored broadcaster is null too, and a null source would match it below.
    if (source == nullptr)
        return;
    if (source == settingsBroadcaster)
    {
        // Detach first, then load: loadSettings() attaches again, perhaps to another broadcaster,
        // and sets `enabled` anew, which also ends the pause after a failed open.
        closeDevices();
        loadSettings();
    }
    else if (source == &controller.controllerStateChanged)
    {
        sendAllFeedback();
    }
    else if (source == &controller.levelChanged)
    {
        sendDimFeedback();
        sendMuteFeedback();
        sendVolumeFeedback();
    }
}

// The input's thread: nothing but the flags is read here.
void MidiHandler::handleIncomingMidi (const juce::MidiMessage& message, const juce::String& inputName)
{
    // Tested on arrival rather than when handled: by then the sending time may be over, and an
    // echo would pass for a command.
    if (feedback.isSending() || groupFeedbackRunning.load())
        return;
    (new IncomingMessageCallback (*this, alive, message, inputName))->post();
}

void MidiHandler::appendLogLine (const juce::MidiMessage& message, const juce::String& source)
{
    // With a start time of 100.0 and a stamp of 102.5, elapsedTime() is given 2.5.
    const juce::String line = midimessagetext::elapsedTime (message.getTimeStamp() - startTime) + ":  " + source + ":  "
                              + midimessagetext::describe (message);
    logLines.add (line);
    // The oldest lines go first, so the log keeps the latest kLogLines.
    while (logLines.size() > kLogLines)
        logLines.remove (0);
    logChanged.sendChangeMessage();
}
