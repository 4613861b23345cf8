#pragma once

#include "ui/common/ToolWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The tonal balance profiler of the active group (its low and high shelves). Until its
// controls are built it is an empty content. One window at a time: a second one brings the
// first to the front.
class ProfilerComponent : public juce::Component, public ToolWindowContent
{
public:
    explicit ProfilerComponent (MainController& controller);

    juce::String getToolWindowKey() const override { return "ProfilerComponent"; }

private:
    MainController& controller;
};
