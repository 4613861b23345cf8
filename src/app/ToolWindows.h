#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A free-floating tool window owning one component.
class WindowWrapper : public juce::DocumentWindow, public juce::ChangeListener
{
public:
    WindowWrapper (const juce::String& title, juce::Component* content);

    // The window deletes itself.
    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
};

// The open tool windows in opening order; an entry turns null when its window is deleted by
// other means.
extern std::vector<juce::Component::SafePointer<WindowWrapper>> openToolWindows;

// Deletes the listed tool windows. With the filter "group" the reference controller's popup
// and settings window stay open, and stay listed, so a later call (at shut-down, before the
// controller goes) still closes them. Every other entry leaves the list.
void closeAllToolWindows (const juce::String& filter);
