#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The standard loudness (SPL) calibration page of the active group. Until its steps are built
// it is an empty page; its component ID is "RefCal".
class RefCalComponent : public juce::Component
{
public:
    explicit RefCalComponent (MainController& controller);

private:
    MainController& controller;
};
