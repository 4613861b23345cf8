#pragma once

#include "CloudSetupRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// Shown when the cloud holds the most setups it keeps: the user picks the backup to give up for
// the current setup, optionally copying it here first. Replace starts the replace window and
// closes the dialog; Cancel only closes it.
class CloudUserSpace : public juce::Component, private juce::Button::Listener
{
public:
    explicit CloudUserSpace (MainController& controller);
    ~CloudUserSpace() override;

    // The chosen row's name as listed; "SetupNotSelected" for none.
    juce::String GetSelectedSetup() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;

    juce::Label title;
    juce::TextButton replaceButton, cancelButton;
    juce::ToggleButton copyToggle;
    juce::Label copyLabel;
    CloudSetupRows rows { *this, { "setup1", "setup2", "setup3" } };

private:
    void buttonClicked (juce::Button* button) override;

    MainController& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudUserSpace)
};
