#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class MainController;
class NodeRecord;

// The compact popup's one-letter toggles: at 24 x 24 the framework's text indents leave too little
// room for an "M", so the letter is drawn across the whole button.
class LetterButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// The compact information popup's children, in the order they are added.
struct DeviceControlChildren
{
    juce::Label title;
    // Twelve rules between the rows; the first under the title.
    std::array<juce::Label, 12> separators;
    juce::Label modelCaption, modelValue;
    juce::Label serialCaption, serialValue;
    juce::Label idCaption, idValue;
    juce::Label statusCaption, statusValue;
    juce::Label soloMuteCaption;
    LetterButton solo, mute;
    juce::Label storedSwitchCaption, storedSwitchValue;
    juce::Label levelCaption, inputLevelValue, levelSlash, outputLevelValue;
    juce::Label temperatureCaption, temperatureValue;
    juce::Label bassCaption, bassValue;
    juce::Label modeCaption, modeValue;
    juce::Label flatnessCaption, flatnessValue;
    juce::Label correlatedCaption, correlatedValue;
    juce::Label inputsCaption, inputsValue;
    juce::Label firmwareVersionCaption, firmwareVersionValue;
    juce::TextButton firmware;
};

// The compact information popup of one node (250 x 475), for the models the catalogue gives
// it: the full popup's identity, configuration and live rows without MIDI id, calibration,
// driver status, test and settings. The firmware button's text tells the update state.
class DeviceControlComponent : public juce::Component,
                               public juce::Timer,
                               public juce::Button::Listener
{
public:
    // `opener` is the cell that opened the popup; it is kept, not used.
    DeviceControlComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* opener);
    ~DeviceControlComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    DeviceControlChildren& children() { return rows; }

private:
    void buildChildren();
    void showConstructionValues();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    juce::Component::SafePointer<juce::Component> opener;
    DeviceControlChildren rows;
};
