#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Adapter;
class MainController;
class WindowZ120Acu;

// One page of the reference controller's settings window. A page sizes itself, sends each
// change at once and then marks the window it was given; nothing else of the window is called.
// The window sets `commitOnClose` just before it destroys the page: true keeps the changes
// (the page stores the adapter's values in the active group), false sends back what the page
// found at opening.
class Z120SettingsPage : public juce::Component
{
public:
    Z120SettingsPage (Adapter& adapter, WindowZ120Acu& window, MainController& controller);

    void paint (juce::Graphics& g) override;

    void setCommitOnClose (bool keep) { commitOnClose = keep; }

    bool commitOnClose = false;

protected:
    Adapter& adapter;
    WindowZ120Acu& window;
    MainController& controller;
};
