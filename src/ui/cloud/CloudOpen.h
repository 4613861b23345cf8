#pragma once

#include "CloudSetupRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// Lists the cloud backups of the stored listing for the user to open one: Open starts its
// download window and closes the dialog; Cancel only closes it.
class CloudOpen : public juce::Component, private juce::Button::Listener
{
public:
    explicit CloudOpen (MainController& controller);
    ~CloudOpen() override;

    // The chosen row's name with every ".rux" (any case) removed; "SetupNotSelected" for none.
    juce::String GetSelectedSetupName() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;

    juce::Label title;
    juce::TextButton openButton, cancelButton;
    CloudSetupRows rows { *this, { "Setup1", "Setup2", "Setup3" } };

private:
    void buttonClicked (juce::Button* button) override;

    MainController& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudOpen)
};
