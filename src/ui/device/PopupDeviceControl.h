#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class MainController;
class NodeRecord;

// The full information popup's children, in the order they are added.
struct PopupDeviceControlChildren
{
    juce::Label title, separator;
    juce::Label modelCaption, modelValue;
    juce::Label serialCaption, serialValue;
    juce::Label idCaption, idValue;
    juce::Label midiIdCaption, midiIdValue;
    juce::Label statusCaption, statusValue;
    juce::Label storedSwitchCaption, storedSwitchValue;
    juce::Label bassCaption, bassValue;
    juce::Label inputsCaption, inputsValue;
    juce::Label levelCaption, inputLevelValue, levelSlash, outputLevelValue;
    juce::Label temperatureCaption, temperatureValue;
    juce::Label calibratedCaption, calibratedValue;
    juce::Label firmwareVersionCaption, firmwareVersionValue, partnerFirmwareVersionValue;
    juce::Label modeCaption, modeValue;
    juce::Label wooferCrossoverCaption, wooferCrossoverValue;
    juce::Label flatnessCaption, flatnessValue;
    juce::Label correlatedCaption, correlatedValue;
    // Per pair: the driver-status label and the channel label.
    std::array<juce::Label, 2> driverStatus, channelStatus;
    // The right-hand column.
    juce::TextButton solo, mute, test;
    juce::Label firmwareState;
    juce::TextButton firmware, settings;
};

// The full information popup of one node (430 x 370): identity, configuration and, every
// 500 ms, its live status, with solo, mute, test, firmware and settings buttons. A call-out
// box owns it. The node is shared, so a setup reloaded meanwhile cannot free it; its rows then
// show what it reports without a model.
class PopupDeviceControl : public juce::Component,
                           public juce::Timer,
                           public juce::Button::Listener
{
public:
    // `opener` is the cell that opened the popup; it is kept, not used.
    PopupDeviceControl (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* opener);
    ~PopupDeviceControl() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    PopupDeviceControlChildren& children() { return rows; }

private:
    void buildChildren();
    void showConstructionValues();
    void hideInterfaceUnitRows();
    // Settings: the interface's own page on a Z130A, else the acoustic editor.
    void openAcousticSettings();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    juce::Component::SafePointer<juce::Component> opener;
    PopupDeviceControlChildren rows;
    juce::String modelCode;
};
