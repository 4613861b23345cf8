#include "RunWithProgress.h"

#include "ReportingProgressWindow.h"

#include <algorithm>
#include <vector>

namespace uicommon
{
namespace
{
class WorkProgressWindow;

// The windows alive now; touched on the message thread only.
std::vector<WorkProgressWindow*>& liveWindows()
{
    static std::vector<WorkProgressWindow*> windows;
    return windows;
}

// The window behind runWithProgress: made with new, launched at once, deleted at the end of its
// threadComplete.
class WorkProgressWindow final : public ReportingProgressWindow, public StoppedRunEnding, private juce::Thread::Listener
{
public:
    static constexpr int kCancelTimeoutMs = 1000;

    WorkProgressWindow (const juce::String& title, bool cancellable, ProgressWork workToRun, ProgressDone whenDone,
                        ProgressStopped whenStopped)
        : ReportingProgressWindow (title, true, cancellable, kCancelTimeoutMs),
          work (std::move (workToRun)),
          done (std::move (whenDone)),
          stopped (std::move (whenStopped))
    {
        addListener (this);
        liveWindows().push_back (this);
    }

    ~WorkProgressWindow() override
    {
        auto& windows = liveWindows();
        windows.erase (std::remove (windows.begin(), windows.end(), this), windows.end());
        // The worker uses this object: it ends before any member goes.
        (void) stopThread (kCancelTimeoutMs);
        removeListener (this);
    }

    void run() override
    {
        if (work)
            work (*this, token);
    }

    void threadComplete (bool userPressedCancel) override
    {
        // The worker has been joined. The window goes first, so that `done` may open the next one.
        const ProgressDone whenDone = std::move (done);
        delete this;
        if (whenDone)
            whenDone (userPressedCancel);
    }

    void endStoppedRun() override
    {
        if (stopped)
            stopped();
    }

private:
    // The framework asks the worker to stop (the user cancelled): its request in flight ends now.
    void exitSignalSent() override { token->trip(); }

    ProgressWork work;
    ProgressDone done;
    const ProgressStopped stopped;
    const std::shared_ptr<platform::HttpCancelToken> token = std::make_shared<platform::HttpCancelToken>();

    JUCE_DECLARE_NON_COPYABLE (WorkProgressWindow)
};
} // namespace

void runWithProgress (const juce::String& title, bool cancellable, ProgressWork work, ProgressDone done, ProgressStopped stopped)
{
    (new WorkProgressWindow (title, cancellable, std::move (work), std::move (done), std::move (stopped)))->launchThread();
}

void endProgressWork()
{
    while (! liveWindows().empty())
        delete liveWindows().back();
}
} // namespace uicommon
