#pragma once

#include "ui/common/ToolWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class Adapter;
class MainController;

// The reference controller's popup, shown in a call-out box from the layout tile or the monitor
// control panel: its level, meters and identity, and the controls used day to day (output,
// input, audio mode, group preset, mute, dim, preset level, bass-management bypass), with the
// settings window and the firmware update behind two buttons. It keeps no copy of a setting:
// every refresh reads the adapter's records, every action goes at once to the adapter or the
// controller, and the controls follow the notifications that come back.
class PopupZ120Info : public juce::Component,
                      public juce::Timer,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public juce::Slider::Listener,
                      public ToolWindowContent
{
public:
    enum ButtonId
    {
        monoButton,
        differenceButton,
        invertButton,
        muteButton,
        dimButton,
        presetButton,
        bassManagementButton,
        headphoneButton,
        analogButton,
        digitalButton,
        group1Button,
        group2Button,
        group3Button,
        group4Button,
        settingsButton,
        firmwareButton,
        buttonCount
    };

    // Each meter has a bar and a value text.
    enum MeterId
    {
        inputLeftMeter,
        inputRightMeter,
        outputLeftMeter,
        outputRightMeter,
        doseMeter,
        micPeakMeter,
        micRmsMeter,
        cpuMeter,
        meterCount
    };

    PopupZ120Info (Adapter& adapter, MainController& controller, juce::Component* opener);
    ~PopupZ120Info() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override {}
    void sliderValueChanged (juce::Slider*) override {}

    bool isSparedByGroupChange() const override { return true; }

    juce::TextButton& button (ButtonId id) { return *buttons[(size_t) id]; }
    juce::Slider& bar (MeterId id) { return *bars[(size_t) id]; }
    juce::Label& meterText (MeterId id) { return *meterTexts[(size_t) id]; }
    juce::ComboBox& inputSelect() { return *input; }
    juce::Label& titleLabel() { return *title; }
    juce::Label& levelLabel() { return *level; }
    juce::Label& serialText() { return *serial; }
    juce::Label& firmwareVersionText() { return *firmwareVersion; }
    juce::Label& hardwareVersionText() { return *hardwareVersion; }
    int getFirmwareState() const { return firmwareState; }

private:
    void buildControls();
    void setOnColours();
    void refreshVolume();
    void refreshGroups();
    void refreshAudioMode();
    void refreshMeters();
    void refreshConnectors();

    // Lights the button whose text is `value`, none when no text matches.
    void lightMatching (std::initializer_list<std::pair<ButtonId, const char*>> choices, const juce::String& value);
    // Toggles the audio mode between `mode` and "NORMAL".
    void toggleMode (juce::Button& clicked, const juce::String& mode);
    void pressPreset (bool on);
    void selectOutput (const juce::String& output);
    void openSettings();
    void askForFirmwareUpdate();

    juce::Label& addLabel (const juce::String& text, juce::Rectangle<int> bounds);

    Adapter& adapter;
    MainController& controller;
    [[maybe_unused]] juce::Component* opener;   // not owned
    int firmwareState = -1;

    std::array<std::unique_ptr<juce::TextButton>, buttonCount> buttons;
    std::array<std::unique_ptr<juce::Slider>, meterCount> bars;
    std::array<std::unique_ptr<juce::Label>, meterCount> meterTexts;
    std::unique_ptr<juce::ComboBox> input;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Label> level;
    std::unique_ptr<juce::Label> serial;
    std::unique_ptr<juce::Label> firmwareVersion;
    std::unique_ptr<juce::Label> hardwareVersion;
    // Headings and captions.
    std::vector<std::unique_ptr<juce::Label>> captions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupZ120Info)
};
