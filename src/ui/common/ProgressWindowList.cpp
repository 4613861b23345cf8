#include "ProgressWindowList.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace uicommon
{
namespace
{
std::vector<juce::ThreadWithProgressWindow*>& listedWindows()   // message thread only
{
    static std::vector<juce::ThreadWithProgressWindow*> windows;
    return windows;
}
} // namespace

ListedProgressWindow::ListedProgressWindow (juce::ThreadWithProgressWindow& windowToList) : window (windowToList)
{
    listedWindows().push_back (&window);
}

ListedProgressWindow::~ListedProgressWindow()
{
    auto& windows = listedWindows();
    windows.erase (std::remove (windows.begin(), windows.end(), &window), windows.end());
}

void stopProgressWindows()
{
    // Taken out first: each window unlists itself as it goes.
    const auto windows = std::exchange (listedWindows(), {});
    // All are asked before any is waited for, so their stops overlap.
    for (auto* window : windows)
        window->signalThreadShouldExit();
    for (auto* window : windows)
    {
        if (auto* awaited = dynamic_cast<AwaitedAtShutDown*> (window); awaited != nullptr && window->isThreadRunning())
            juce::Logger::writeToLog (awaited->shutDownWaitLine());
        (void) window->waitForThreadToExit (-1);
        if (auto* ending = dynamic_cast<StoppedRunEnding*> (window))
            ending->endStoppedRun();
        delete window;
    }
}
} // namespace uicommon
