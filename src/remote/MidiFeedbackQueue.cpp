/*
 * Sends the first message at once and releases later ones in order, one per tick, until a tick
 * finds none waiting.
 */
#include "MidiFeedbackQueue.h"

MidiFeedbackQueue::MidiFeedbackQueue (std::function<bool (const juce::MidiMessage&)> send)
    : sendToOutput (std::move (send))
{
}

MidiFeedbackQueue::~MidiFeedbackQueue()
{
    stopTimer();
}

void MidiFeedbackQueue::push (const juce::MidiMessage& message)
{
    if (sending.load())
    {
        waiting.push_back (message);
        return;
    }
    sendNow (message);
    if (timerDriven)
        startTimer (kSpacingMs);
}

void MidiFeedbackQueue::clear()
{
    // `sending` stays set; the next tick finds nothing waiting and ends it.
    waiting.clear();
}

void MidiFeedbackQueue::tick()
{
    if (! sending.load())
        return;
    if (waiting.empty())
    {
        sending.store (false);
        stopTimer();
        return;
    }
    const juce::MidiMessage next = waiting.front();
    waiting.pop_front();
    sendNow (next);
}

void MidiFeedbackQueue::useTimer (bool on)
{
    timerDriven = on;
    if (! on)
        stopTimer();
    else if (sending.load())
        startTimer (kSpacingMs);
}

void MidiFeedbackQueue::sendNow (const juce::MidiMessage& message)
{
    // Set before the send, so an echo that comes back immediately already finds it.
    sending.store (true);
    (void) sendToOutput (message);
}
