#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uicommon
{
// The progress windows whose worker may still run. Such a window deletes itself at the end of
// its completion step; until then only the program's shut-down can end it, before the
// controller its worker uses goes. A window is listed for as long as it holds one of these.
class ListedProgressWindow
{
public:
    explicit ListedProgressWindow (juce::ThreadWithProgressWindow& window);
    ~ListedProgressWindow();

    ListedProgressWindow (const ListedProgressWindow&) = delete;
    ListedProgressWindow& operator= (const ListedProgressWindow&) = delete;

private:
    juce::ThreadWithProgressWindow& window;
};

// What a listed window's Cancel does beyond stopping its worker (gives back what the run took,
// tells the service it ran against). A window without it ends with its worker.
class StoppedRunEnding
{
public:
    virtual ~StoppedRunEnding() = default;
    // The shut-down has stopped and joined the worker, and deletes the window next: the run ends
    // as its Cancel ends it, with no box and no next window, while the controller still exists.
    // Message thread; any wait in it is bounded.
    virtual void endStoppedRun() = 0;
};

// A listed window whose worker the shut-down waits for until it ends its step rather than
// cutting it short (a firmware upload): the log says so before the wait.
class AwaitedAtShutDown
{
public:
    virtual ~AwaitedAtShutDown() = default;
    // The log line written before the shut-down waits for the worker.
    virtual juce::String shutDownWaitLine() const = 0;
};

// For the shut-down: every listed window's worker is asked to stop, as a Cancel asks it (its
// waits and its request in flight are cut short, so none waits out a request's own time-out),
// and joined; the run then ends as its Cancel ends it (StoppedRunEnding) and the window is
// deleted without its completion step, so no box and no next window follows. A worker still
// running an AwaitedAtShutDown step is waited for after its log line. Message thread only.
void stopProgressWindows();
} // namespace uicommon
