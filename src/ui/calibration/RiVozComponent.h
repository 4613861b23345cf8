#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The woofer-extension calibration page. Until its steps are built it is an empty page; its
// component ID is "RiVoz".
class RiVozComponent : public juce::Component
{
public:
    explicit RiVozComponent (MainController& controller);

private:
    MainController& controller;
};
