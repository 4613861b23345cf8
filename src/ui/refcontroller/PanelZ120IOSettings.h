#pragma once

#include "Z120SettingsPage.h"
#include "adapter/Z120Records.h"

#include <memory>
#include <vector>

// The reference controller's "I/O" page: analog input sensitivity, the six level trims and the
// master level control of the analog and digital outputs. Every change is sent at once; the
// sensitivity, modes and input trims stay in the adapter until the window keeps them, the
// output trims reach the active group through their setters. Without an active group the page
// works on the adapter's own records.
class PanelZ120IOSettings : public Z120SettingsPage,
                            private juce::Button::Listener,
                            private juce::ComboBox::Listener,
                            private juce::Slider::Listener
{
public:
    PanelZ120IOSettings (Adapter& adapter, WindowZ120Acu& window, MainController& controller);
    ~PanelZ120IOSettings() override;

    void resized() override {}

    juce::ComboBox& sensitivityCombo() { return *sensitivity; }
    juce::Slider& analogInputTrim() { return *analogInTrim; }
    juce::Slider& digitalInputTrim() { return *digitalInTrim; }
    juce::Slider& usbInputTrim() { return *usbInTrim; }
    juce::Slider& headphoneOutputTrim() { return *headphoneTrim; }
    juce::Slider& analogOutputTrim() { return *analogOutTrim; }
    juce::Slider& digitalOutputTrim() { return *digitalOutTrim; }
    juce::ToggleButton& analogFixedButton() { return *analogFixed; }
    juce::ToggleButton& analogAdjustableButton() { return *analogAdjustable; }
    juce::ToggleButton& digitalFixedButton() { return *digitalFixed; }
    juce::ToggleButton& digitalAdjustableButton() { return *digitalAdjustable; }

private:
    struct OutputRecords
    {
        Z120HeadphoneSettings headphone;
        Z120OutputSettings analogOut, digitalOut;
    };

    void buildControls();
    juce::Label& addLabel (const juce::String& text, juce::Rectangle<int> bounds, float height, bool bold);
    std::unique_ptr<juce::Slider> makeTrim (double maximum, const juce::String& tooltip, juce::Rectangle<int> bounds);
    std::unique_ptr<juce::ToggleButton> makeModeButton (const juce::String& text, const juce::String& tooltip, int radioGroup,
                                                        juce::Rectangle<int> bounds);

    void refreshFromAdapter();
    // The page's group's headphone and output records; the adapter's own without a group.
    OutputRecords currentOutputs() const;
    // The connectors the page edits: the adapter's while the page's group plays, else that
    // group's own record.
    Z120ConnectorSettings currentConnectors() const;
    void putConnectors (const Z120ConnectorSettings& connectors);

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void sliderValueChanged (juce::Slider* slider) override;

    Z120ConnectorSettings connectorSnapshot;
    Z120ConnectorSettings groupConnectorSnapshot;   // the group's own record at opening
    Z120HeadphoneSettings headphoneSnapshot;
    Z120OutputSettings analogOutSnapshot;
    Z120OutputSettings digitalOutSnapshot;

    std::vector<std::unique_ptr<juce::Label>> labels;
    std::unique_ptr<juce::ComboBox> sensitivity;
    std::unique_ptr<juce::Slider> analogInTrim, digitalInTrim, usbInTrim;
    std::unique_ptr<juce::Slider> headphoneTrim, analogOutTrim, digitalOutTrim;
    std::unique_ptr<juce::ToggleButton> analogFixed, analogAdjustable, digitalFixed, digitalAdjustable;
};
