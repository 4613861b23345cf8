#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainController;

// The reference controller's block on the group page, shown in a call-out box from its tile:
// the input and output the controller selects when the active group is activated (stored in
// the group, nothing sent) and the master level control of its analog and digital outputs
// (sent at once with the group's connector record). Without an active group it shows no preset
// and its changes do nothing.
class ComponentZ120Settings : public juce::Component,
                              private juce::Button::Listener,
                              private juce::ComboBox::Listener
{
public:
    ComponentZ120Settings (MainController& controller, juce::Component* tile);
    ~ComponentZ120Settings() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The combo boxes' mapping to and from the group's "in" and "out" values.
    static int inputIndexOf (const juce::String& value);
    static int outputIndexOf (const juce::String& value);
    static juce::String inputValueOf (int index);
    static juce::String outputValueOf (int index);

    juce::TextEditor& nameEditor() { return *name; }
    juce::ComboBox& inputPresetCombo() { return *inputPreset; }
    juce::ComboBox& outputPresetCombo() { return *outputPreset; }
    juce::ToggleButton& analogFixedButton() { return *analogFixed; }
    juce::ToggleButton& analogAdjustableButton() { return *analogAdjustable; }
    juce::ToggleButton& digitalFixedButton() { return *digitalFixed; }
    juce::ToggleButton& digitalAdjustableButton() { return *digitalAdjustable; }

private:
    void buildControls();
    juce::Label& addLabel (const juce::String& text, juce::Rectangle<int> bounds);
    juce::Label& addRule (juce::Rectangle<int> bounds, juce::Colour fill, juce::Colour outline);
    std::unique_ptr<juce::ComboBox> makeCombo (const juce::StringArray& items, const juce::String& tooltip, juce::Rectangle<int> bounds);
    std::unique_ptr<juce::ToggleButton> makeModeButton (const juce::String& text, const juce::String& tooltip, int radioGroup,
                                                        juce::Rectangle<int> bounds);
    void fillFromGroupAndAdapter();
    // Has the call-out box holding the block dismissed once the current event is over.
    void dismissCallOutBox();

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;

    MainController& controller;

    std::vector<std::unique_ptr<juce::Label>> labels;
    juce::Label* topRule = nullptr;
    juce::Label* middleRule = nullptr;
    std::unique_ptr<juce::TextEditor> name;
    std::unique_ptr<juce::ComboBox> inputPreset, outputPreset;
    std::unique_ptr<juce::ToggleButton> analogFixed, analogAdjustable, digitalFixed, digitalAdjustable;
};
