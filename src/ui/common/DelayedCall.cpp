#include "DelayedCall.h"

#include <juce_events/juce_events.h>

namespace uicommon
{
namespace
{
DelayedCallRunner& installedRunner()   // message thread only
{
    static DelayedCallRunner runner;
    return runner;
}
} // namespace

void callAfterDelay (int milliseconds, std::function<void()> call)
{
    if (installedRunner())
        installedRunner() (milliseconds, std::move (call));
    else
        juce::Timer::callAfterDelay (milliseconds, std::move (call));
}

void setDelayedCallRunner (DelayedCallRunner runner)
{
    installedRunner() = std::move (runner);
}
} // namespace uicommon
