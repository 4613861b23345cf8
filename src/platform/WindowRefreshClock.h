#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace platform
{
// The framework repaints each window from a timer of its own at the display's refresh rate,
// whether or not anything changed, so every open window wakes the idle program that often (the
// main window and the tray icon's twice as often as one). While a clock runs, windows created or
// moved after its start leave that timer off and this one timer serves them all: at each tick it
// paints what every window has pending, then calls its listeners, the things that check
// something once per refresh. Message thread only; off X11 it runs its listeners alone.
class WindowRefreshClock
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void windowsRefreshed() = 0;
    };

    // Start it before the first window and end it after the last: windows made earlier keep
    // their own timers until they move, and windows it served paint no more once it is gone. A
    // change of displays while it runs gives windows moved or made after it their own timers
    // again; they then paint on both, as often as before.
    // At 0 ticks per second it ticks only when told.
    explicit WindowRefreshClock (int ticksPerSecond);
    ~WindowRefreshClock();

    WindowRefreshClock (const WindowRefreshClock&) = delete;
    WindowRefreshClock& operator= (const WindowRefreshClock&) = delete;

    // The running clock, or null. Its listeners join and leave through it.
    static WindowRefreshClock* running();
    // The time between two ticks; 0 for a clock that ticks only when told.
    int tickMilliseconds() const { return periodMs; }
    void addListener (Listener& listener);
    void removeListener (Listener& listener);

    // One tick, as the timer makes it; for tests.
    void tick();

private:
    class Ticker;
    std::unique_ptr<Ticker> ticker;
    std::vector<Listener*> listeners;
    std::vector<std::optional<double>> displayRates;   // as found, to give back
    int periodMs = 0;
};
} // namespace platform
