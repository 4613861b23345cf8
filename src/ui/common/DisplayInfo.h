#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uicommon
{
// What the windows and dialogs ask of the screens. By default the framework's desktop answers;
// tests install fixed answers, since a window under a virtual display is not reliably active.
class DisplayInfo
{
public:
    virtual ~DisplayInfo() = default;

    // The user areas (without task bars) of all displays, the main one first.
    virtual juce::Array<juce::Rectangle<int>> userAreas() const;
    virtual juce::Rectangle<int> mainUserArea() const;
    // The active top-level window, or none.
    virtual juce::Component* activeTopLevelWindow() const;
    virtual bool isDarkMode() const;

    // The installed one, else the framework's.
    static DisplayInfo& current();
    // The installer keeps it alive until it installs another or null.
    static void install (DisplayInfo* info);
};

inline DisplayInfo& displayInfo()
{
    return DisplayInfo::current();
}
} // namespace uicommon
