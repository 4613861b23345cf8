#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// The USB knob reader: a thread of its own that keeps the knob's state (connected, the level
// change not yet taken, a press), which the controller thread takes away every 100 ms.
//
// The device is not read yet: the thread only idles, and the state changes through
// setKnobState. The reader's mutex guards the state; nothing else is taken inside it.
class hovPowerMateUSB : public juce::Thread
{
public:
    static constexpr int kReportLength = 7;   // bytes per HID report

    // Names the thread "PowermateUSB" and starts it.
    hovPowerMateUSB();
    // Asks the thread to stop and waits for it to end.
    ~hovPowerMateUSB() override;

    void run() override;

    // When connected: copies the accumulated level change (dB) and the press flag out, clears
    // both and returns true. Not connected: false, the arguments are left alone.
    bool readAndReset (float& delta, bool& pressed);

    bool isConnected() const;
    int reportLength() const { return kReportLength; }

    // Stands in for the device until reports are read: sets the connected flag, adds a level
    // change and, with `press`, records a press.
    void setKnobState (bool connected, float addedDelta, bool press);

private:
    mutable std::mutex readMutex;
    bool connected = false;
    float knobDelta = 0.0f;   // dB
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE (hovPowerMateUSB)
};
