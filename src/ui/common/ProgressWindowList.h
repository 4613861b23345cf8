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

// For the shut-down: every listed window's worker is asked to stop, as a Cancel asks it (its
// request in flight is cancelled), and waited for without a time limit; the window is then
// deleted without its completion step, so no box and no next window follows. Message thread only.
void stopProgressWindows();
} // namespace uicommon
