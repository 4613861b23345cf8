#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The MIDI settings dialog: the MIDI input and the messages that control the system. Until its
// controls are built it is an empty content.
class MidiSettingsComponent : public juce::Component
{
public:
    explicit MidiSettingsComponent (MainController& controller);

private:
    MainController& controller;
};
