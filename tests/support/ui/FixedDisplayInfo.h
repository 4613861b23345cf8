#pragma once

#include "ui/common/DisplayInfo.h"

namespace uitest
{
// Screens as the test sets them, installed while the object lives: one 1920 x 1040 display, no
// active window and light mode unless changed.
class FixedDisplayInfo : public uicommon::DisplayInfo
{
public:
    FixedDisplayInfo() { uicommon::DisplayInfo::install (this); }
    ~FixedDisplayInfo() override { uicommon::DisplayInfo::install (nullptr); }

    FixedDisplayInfo (const FixedDisplayInfo&) = delete;
    FixedDisplayInfo& operator= (const FixedDisplayInfo&) = delete;

    juce::Array<juce::Rectangle<int>> userAreas() const override { return areas; }
    juce::Rectangle<int> mainUserArea() const override { return areas.isEmpty() ? juce::Rectangle<int>() : areas.getFirst(); }
    juce::Component* activeTopLevelWindow() const override { return activeWindow; }
    bool isDarkMode() const override { return darkMode; }

    juce::Array<juce::Rectangle<int>> areas { juce::Rectangle<int> (0, 0, 1920, 1040) };
    juce::Component* activeWindow = nullptr;
    bool darkMode = false;
};
} // namespace uitest
