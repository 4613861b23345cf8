#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The reference controller's popup and settings window; their pages come with the
// reference-controller panels. The tool-window helpers know them by class.
class PopupZ120Info : public juce::Component
{
};

class WindowZ120Acu : public juce::Component
{
};
