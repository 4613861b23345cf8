#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The summary of the active group preset's settings. Until its content is built it is an empty
// content.
class GroupPresetInfo : public juce::Component
{
public:
    explicit GroupPresetInfo (MainController& controller);

private:
    MainController& controller;
};
