#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>

// Feedback messages to a control surface, one per 30 ms so that motorised faders keep up,
// without ever blocking the message thread: the first goes at once, each further one on the next
// tick. `sending` is set from the first send until the tick 30 ms after the last; incoming
// messages are discarded meanwhile (they are the surface's echo of the feedback).
// Message thread only, but for `sending`.
class MidiFeedbackQueue : private juce::Timer
{
public:
    static constexpr int kSpacingMs = 30;

    // `send` hands one message to the output; false when there is none.
    explicit MidiFeedbackQueue (std::function<bool (const juce::MidiMessage&)> send);
    ~MidiFeedbackQueue() override;

    void push (const juce::MidiMessage& message);
    // Drops the messages not sent yet (the output is gone or MIDI switched off).
    void clear();
    bool isSending() const { return sending.load(); }
    int pending() const { return (int) waiting.size(); }

    // One 30 ms tick: the next message, or, when none waits, the end of the sending time.
    // The timer calls it; tests may call it themselves after turning the timer off.
    void tick();
    void useTimer (bool on);

private:
    void timerCallback() override { tick(); }
    void sendNow (const juce::MidiMessage& message);

    std::function<bool (const juce::MidiMessage&)> sendToOutput;
    std::deque<juce::MidiMessage> waiting;
    std::atomic<bool> sending { false };
    bool timerDriven = true;
};
