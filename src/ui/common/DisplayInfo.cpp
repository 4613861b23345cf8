/*
 * Answers questions about screens, the active window and dark mode through virtual methods that
 * ask the JUCE desktop unless overridden.
 */
#include "DisplayInfo.h"

namespace uicommon
{
namespace
{
DisplayInfo* installedInfo = nullptr;   // message thread only
}

juce::Array<juce::Rectangle<int>> DisplayInfo::userAreas() const
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);
    return areas;
}

juce::Rectangle<int> DisplayInfo::mainUserArea() const
{
    // With no display the pointer is null, and callers get an empty rectangle.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
}

juce::Component* DisplayInfo::activeTopLevelWindow() const
{
    return juce::TopLevelWindow::getActiveTopLevelWindow();
}

bool DisplayInfo::isDarkMode() const
{
    return juce::Desktop::getInstance().isDarkModeActive();
}

DisplayInfo& DisplayInfo::current()
{
    static DisplayInfo framework;
    // Chosen anew on each call, so installing null brings the framework's answers back; a
    // reference kept from an earlier call does not follow.
    return installedInfo != nullptr ? *installedInfo : framework;
}

void DisplayInfo::install (DisplayInfo* info)
{
    installedInfo = info;
}
} // namespace uicommon
