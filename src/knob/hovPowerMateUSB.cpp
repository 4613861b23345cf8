#include "hovPowerMateUSB.h"

namespace
{
constexpr int kConnectedPassMs = 200;
constexpr int kDisconnectedPassMs = 2000;
} // namespace

hovPowerMateUSB::hovPowerMateUSB() : juce::Thread ("PowermateUSB")
{
    startThread();
}

hovPowerMateUSB::~hovPowerMateUSB()
{
    // The loop only waits, and a notify ends the wait at once: joining cannot hang, and the
    // thread is never killed while it may hold the mutex.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void hovPowerMateUSB::run()
{
    while (! threadShouldExit())
        wait (isConnected() ? kConnectedPassMs : kDisconnectedPassMs);
}

bool hovPowerMateUSB::readAndReset (float& delta, bool& press)
{
    const std::lock_guard<std::mutex> lock (readMutex);
    if (! connected)
        return false;
    delta = knobDelta;
    press = pressed;
    knobDelta = 0.0f;
    pressed = false;
    return true;
}

bool hovPowerMateUSB::isConnected() const
{
    const std::lock_guard<std::mutex> lock (readMutex);
    return connected;
}

void hovPowerMateUSB::setKnobState (bool nowConnected, float addedDelta, bool press)
{
    const std::lock_guard<std::mutex> lock (readMutex);
    connected = nowConnected;
    knobDelta += addedDelta;
    pressed = pressed || press;
}
