#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// Stores the active group's settings into the loudspeakers' own memory. Until its controls are
// built it is an empty content.
class StoreSettingsComponent : public juce::Component
{
public:
    explicit StoreSettingsComponent (MainController& controller);

private:
    MainController& controller;
};
