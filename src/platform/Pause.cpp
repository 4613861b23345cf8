/*
 * Makes a thread wait a scaled time, either straight through or in a form that a juce thread's
 * stop request cuts short. Both forms hand the unscaled time to the observer first, then multiply
 * it by the shared factor and skip the wait when the result is not above zero. The factor is
 * atomic and the observer sits behind a mutex, so either can be changed while other threads pause.
 */
#include "Pause.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace platform
{
namespace
{
std::atomic<double> scaleFactor { 1.0 };

// Leaf lock: held only to copy or replace the observer, never while it runs.
std::mutex observerLock;
// Shared ownership lets a pausing thread finish its call on the old observer while
// setPauseObserver installs another.
std::shared_ptr<const PauseObserver> installedObserver;

std::shared_ptr<const PauseObserver> currentObserver()
{
    const std::lock_guard<std::mutex> lock (observerLock);
    return installedObserver;
}
} // namespace

void pause (int milliseconds)
{
    if (const auto observer = currentObserver())
        (*observer) (milliseconds);

    const double scaled = milliseconds * scaleFactor.load();
    if (! (scaled > 0.0))
        return;
    // Microseconds keep the fraction of a scaled pause: 5 ms at factor 0.01 waits 50 microseconds.
    std::this_thread::sleep_for (std::chrono::microseconds ((long long) std::llround (scaled * 1000.0)));
}

namespace
{
// Wakes the waiting thread as soon as it is asked to stop.
class WakeOnStopRequest : public juce::Thread::Listener
{
public:
    explicit WakeOnStopRequest (juce::Thread& thread) : waiting (thread) { waiting.addListener (this); }
    ~WakeOnStopRequest() override { waiting.removeListener (this); }
    void exitSignalSent() override { waiting.notify(); }

private:
    juce::Thread& waiting;
};
} // namespace

bool pauseInterruptible (int milliseconds)
{
    juce::Thread* thread = juce::Thread::getCurrentThread();
    if (thread == nullptr)
    {
        pause (milliseconds);
        return true;
    }

    if (const auto observer = currentObserver())
        (*observer) (milliseconds);
    if (thread->threadShouldExit())
        return false;

    const double scaled = milliseconds * scaleFactor.load();
    if (! (scaled > 0.0))
        return true;

    // Registered before the loop checks the flag, so a stop request that falls between the check
    // and the wait has already set the thread's event and the wait returns at once.
    const WakeOnStopRequest wake (*thread);
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds ((long long) std::llround (scaled * 1000.0));
    for (;;)
    {
        if (thread->threadShouldExit())
            return false;
        // The cast drops fractions, so less than 1 ms left counts as done: 4 ms at factor 0.1
        // returns true without waiting.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return true;
        // Other wake-ups of the thread's event end one slice early; the loop waits out the rest.
        (void) thread->wait ((int) std::min<long long> (left, 1000));
    }
}

void setPauseScale (double scale)
{
    // Negative, infinite and NaN factors become 0, which turns waiting off.
    scaleFactor.store (std::isfinite (scale) && scale > 0.0 ? scale : 0.0);
}

double pauseScale()
{
    return scaleFactor.load();
}

void setPauseObserver (PauseObserver observer)
{
    // An empty function becomes a null pointer, which both pauses test for before calling.
    auto replacement = observer ? std::make_shared<const PauseObserver> (std::move (observer)) : nullptr;
    const std::lock_guard<std::mutex> lock (observerLock);
    installedObserver = std::move (replacement);
}
} // namespace platform
