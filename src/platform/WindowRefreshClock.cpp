// The framework's X declarations are shown to this file alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowRefreshClock.h"

#include <algorithm>

#if JUCE_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace platform
{
namespace
{
WindowRefreshClock* runningClock = nullptr;

// A window reads the refresh rate of its display when it is made and when it moves; at a
// negative rate it stops its own repaint timer (a rate it cannot start is a stop).
constexpr double kWindowTimerOff = -1.0;

// The display list is the desktop's own object, handed out read-only; its entries are plain
// values meant to be read and changed.
juce::Array<juce::Displays::Display>& displayList()
{
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
}

// What a window's own timer does at each tick: count the shared-memory paints the X server
// has finished, and when none is pending paint the areas asked for since the last tick.
void paintPendingAreas (juce::ComponentPeer& peer)
{
#if JUCE_LINUX
    if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating())
        system->processPendingPaintsForWindow ((::Window) (juce::pointer_sized_uint) peer.getNativeHandle());
#endif
    peer.performAnyPendingRepaintsNow();
}
} // namespace

// The ticks come from a timer file the message thread's event loop watches beside the X
// connection: each wakes that thread alone. A framework timer would also wake the framework's
// timer thread twice per tick; it stands in where no timer file can be made.
class WindowRefreshClock::Ticker final : private juce::Timer
{
public:
    Ticker (WindowRefreshClock& c, int ticksPerSecond) : clock (c)
    {
        if (ticksPerSecond <= 0)
            return;
#if JUCE_LINUX
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            timerFile = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (timerFile >= 0)
        {
            const long periodNs = 1000000000L / ticksPerSecond;
            itimerspec period {};
            period.it_interval.tv_sec = periodNs / 1000000000L;
            period.it_interval.tv_nsec = periodNs % 1000000000L;
            period.it_value = period.it_interval;
            if (timerfd_settime (timerFile, 0, &period, nullptr) == 0)
            {
                juce::LinuxEventLoop::registerFdCallback (timerFile, [this] (int) { timerFileReady(); });
                return;
            }
            ::close (timerFile);
            timerFile = -1;
        }
#endif
        startTimerHz (ticksPerSecond);
    }

    ~Ticker() override
    {
        stopTimer();
#if JUCE_LINUX
        if (timerFile >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (timerFile);
            ::close (timerFile);
        }
#endif
    }

private:
    void timerCallback() override { clock.tick(); }

#if JUCE_LINUX
    void timerFileReady()
    {
        uint64_t expirations = 0;
        if (::read (timerFile, &expirations, sizeof (expirations)) == (ssize_t) sizeof (expirations))
            clock.tick();   // ticks missed while the thread was busy are not made up
    }

    int timerFile = -1;
#endif
    WindowRefreshClock& clock;
};

WindowRefreshClock::WindowRefreshClock (int ticksPerSecond) : periodMs (ticksPerSecond > 0 ? 1000 / ticksPerSecond : 0)
{
    jassert (runningClock == nullptr);
    runningClock = this;
#if JUCE_LINUX
    for (auto& display : displayList())
    {
        displayRates.push_back (display.verticalFrequencyHz);
        display.verticalFrequencyHz = kWindowTimerOff;
    }
#endif
    ticker = std::make_unique<Ticker> (*this, ticksPerSecond);
}

WindowRefreshClock::~WindowRefreshClock()
{
    ticker = nullptr;
#if JUCE_LINUX
    // Windows made from now on time their own repaints again (a list read afresh meanwhile
    // holds the displays' own rates already).
    auto& displays = displayList();
    if ((size_t) displays.size() == displayRates.size())
        for (int i = 0; i < displays.size(); ++i)
            if (displays.getReference (i).verticalFrequencyHz == kWindowTimerOff)
                displays.getReference (i).verticalFrequencyHz = displayRates[(size_t) i];
#endif
    if (runningClock == this)
        runningClock = nullptr;
}

WindowRefreshClock* WindowRefreshClock::running()
{
    return runningClock;
}

void WindowRefreshClock::addListener (Listener& listener)
{
    if (std::find (listeners.begin(), listeners.end(), &listener) == listeners.end())
        listeners.push_back (&listener);
}

void WindowRefreshClock::removeListener (Listener& listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), &listener), listeners.end());
}

void WindowRefreshClock::tick()
{
#if JUCE_LINUX
    // A paint may close a window: the count is read again at each step.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            paintPendingAreas (*peer);
#endif
    // A listener may leave, or another join, from inside its call.
    const std::vector<Listener*> called = listeners;
    for (auto* listener : called)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->windowsRefreshed();
}
} // namespace platform
