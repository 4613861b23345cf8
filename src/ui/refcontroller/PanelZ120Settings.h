#pragma once

#include "Z120SettingsPage.h"
#include "adapter/Z120Records.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The reference controller's "Common" page: its display (LED brightness, screen saver, LEDs off
// with the screen), the sound-exposure metering (standard, weighting, headphone sensitivity,
// dose reset) and the live microphone status, SPL, dose and source. Each change goes to the
// controller at once; "Load Cal" loads the microphone's filter file and the X720 band loads or
// clears a headphone correction, each from the cloud when the file is missing. On closing the page keeps the connectors, impedance and warning flag in the
// active group and setup, or sends back what it found at opening.
class PanelZ120Settings : public Z120SettingsPage,
                          public juce::Timer,
                          public juce::ChangeListener,
                          public juce::Slider::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener
{
public:
    PanelZ120Settings (Adapter& adapter, WindowZ120Acu& window, MainController& controller);
    ~PanelZ120Settings() override;

    // Fills the controls from the adapter and the active group; sends no notification.
    void refreshFromAdapter();

    void resized() override {}
    void timerCallback() override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void buttonClicked (juce::Button* button) override;

    // 0 when the page opened with no headphone EQ in use, 1 when one was in use.
    int headphoneEqStateAtOpen = 0;

    // ---- the controls, for the window's tests ----
    juce::Label& microphoneStatusLabel() { return *microphoneStatus; }
    juce::TextEditor& microphoneSerialBox() { return *microphoneSerial; }
    juce::TextButton& loadCalibrationButton() { return *loadCalibration; }
    juce::Label& currentSourceLabel() { return *currentSource; }
    juce::Label& currentSplLabel() { return *currentSpl; }
    juce::Label& doseLabel() { return *doseValue; }
    juce::TextButton& doseResetButton() { return *doseReset; }
    juce::ComboBox& standardCombo() { return *standard; }
    juce::ComboBox& weightingCombo() { return *weighting; }
    juce::ComboBox& sensitivityUnitCombo() { return *sensitivityUnit; }
    juce::Slider& sensitivitySlider() { return *sensitivity; }
    juce::Label& sensitivityUnitLabel() { return *sensitivityUnitText; }
    juce::Slider& impedanceSlider() { return *impedance; }
    juce::Label& ohmLabel() { return *ohmText; }
    juce::TextButton& analogCalibrateButton() { return *analogCalibrate; }
    juce::TextButton& digitalCalibrateButton() { return *digitalCalibrate; }
    juce::ToggleButton& warningsToggle() { return *warnings; }
    juce::Label& warningsCaption() { return *warningsCaptionText; }
    juce::Slider& screenSaverSlider() { return *screenSaver; }
    juce::Slider& ledBrightnessSlider() { return *ledBrightness; }
    juce::ToggleButton& ledSyncToggle() { return *ledSync; }
    juce::ComboBox& headphoneCalibrationCombo() { return *headphoneCalibration; }
    juce::TextEditor& headphoneSerialBox() { return *headphoneSerial; }
    juce::TextButton& loadEqualiserButton() { return *loadEqualiser; }
    // The fourth band's side bar and captions, shown only with "configX720".
    const std::vector<juce::Component*>& customEqualizerBand() const { return equalizerBand; }

private:
    // Construction step 1: every control with its texts, ranges and listeners, in its place.
    void buildControls();
    juce::Label& addLabel (const juce::String& text, juce::Rectangle<int> bounds, float height, bool bold);
    juce::Label& addSideBar (const juce::String& caption, int top, int height);
    void addRule (int top);
    std::unique_ptr<juce::Slider> makeSlider (double min, double max, double step, int boxWidth, const juce::String& tooltip,
                                              juce::Rectangle<int> bounds);
    std::unique_ptr<juce::ComboBox> makeCombo (const juce::String& nothingSelected, const juce::String& tooltip,
                                               juce::Rectangle<int> bounds);
    std::unique_ptr<juce::TextEditor> makeSerialBox (const juce::String& tooltip, juce::Rectangle<int> bounds);

    void showMonitorValues (bool withSpl);
    void sendUi (int Z120UiSettings::*field, int value);
    void sendHeadphoneSensitivity (double spl1vrms);
    // The page's group's records (the adapter's copies without a group).
    Z120UiSettings groupUi() const;
    Z120HeadphoneSettings groupHeadphone() const;
    void resetDose();
    void switchSensitivityUnit();
    // The sensitivity for `ohms` when the slider shows dB(1mW).
    double milliwattSensitivity (double ohms) const;
    void commit();
    void discard();

    // ---- the microphone filter and the headphone correction (PanelZ120SettingsCorrection.cpp) ----
    // Construction's last step: the headphone correction in use at opening.
    void showHeadphoneEqAtOpen();
    void loadMicrophoneCalibration();
    // The downloaded or local filter file loaded; `fallback` goes back in the box on failure.
    void finishMicrophoneLoad (const juce::File& file, const juce::String& fallback);
    void selectHeadphoneVariant();
    void loadOrClearHeadphoneEq();
    void loadHeadphoneEq();
    void finishHeadphoneLoad (const juce::String& name, const Z120HeadphoneSettings& previous);
    void clearHeadphoneEq();
    void restoreHeadphoneSelection (const Z120HeadphoneSettings& previous);
    void showHeadphoneSerial (bool visible);
    // Runs `use` on the active group under the node-list lock; nothing without one.
    template <class Use>
    void withActiveGroup (Use&& use);

    Z120UiSettings uiSnapshot;
    Z120ConnectorSettings connectorSnapshot;
    Z120VolumeSettings volumeSnapshot;
    Z120MicrophoneSettings microphoneSnapshot;
    Z120DoseSettings doseSnapshot;
    int impedanceSnapshot = 32;
    bool doseWarningOffSnapshot = false;

    std::vector<std::unique_ptr<juce::Component>> decorations;   // captions, side bars, rules
    std::vector<juce::Component*> equalizerBand;
    juce::Label* headphoneSerialCaption = nullptr;

    std::unique_ptr<juce::Label> microphoneStatus, currentSource, currentSpl, doseValue, sensitivityUnitText, ohmText,
        warningsCaptionText;
    std::unique_ptr<juce::TextEditor> microphoneSerial, headphoneSerial;
    std::unique_ptr<juce::TextButton> loadCalibration, doseReset, analogCalibrate, digitalCalibrate, loadEqualiser;
    std::unique_ptr<juce::ComboBox> standard, weighting, sensitivityUnit, headphoneCalibration;
    std::unique_ptr<juce::Slider> sensitivity, impedance, screenSaver, ledBrightness;
    std::unique_ptr<juce::ToggleButton> warnings, ledSync;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelZ120Settings)
};
