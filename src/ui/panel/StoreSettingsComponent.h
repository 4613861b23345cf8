#pragma once

#include "ui/layout/HexGridHost.h"
#include "ui/layout/HexLayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// The dialog that stores the active group's settings, with the setup's stand-alone options
// (start-up and max level, ZPS sleep delay and sensitivity, LEDs, input), into the memories of
// the group's devices, and that puts those devices back to their factory settings. The options
// are loaded once and written back into the setup only when the user confirms a store.
class StoreSettingsComponent : public juce::Component,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Slider::Listener,
                               public HexGridHost
{
public:
    explicit StoreSettingsComponent (MainController& controller);
    ~StoreSettingsComponent() override;

    // Sets the sliders and combo boxes from the setup, without change notification.
    void loadOptions();
    // Both confirmations, the options written into the setup, the devices stored on a progress
    // window's worker, then the outcome, with the user's level back however the store ended.
    void storeSettings();
    // The confirmation, then the devices reset on a progress window's worker (no Cancel: a
    // half-reset network is worse than a slow one), then the outcome.
    void factoryReset();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void sliderValueChanged (juce::Slider* slider) override;
    Kind hexGridHostKind() const override { return Kind::storeSettingsDialog; }

    // The controls, in the order they are made.
    juce::TextButton storeButton;
    juce::TextButton cancelButton;
    juce::Label startupCaption;
    juce::Label informationText;
    juce::ComboBox zpsDelayBox;
    juce::Label zpsDelayCaption;
    juce::ComboBox zpsSensitivityBox;
    juce::Label zpsSensitivityCaption;
    juce::ComboBox ledBox;
    juce::Label ledCaption;
    juce::ComboBox inputBox;
    juce::Label inputCaption;
    juce::Slider startupSlider;
    std::unique_ptr<HexLayoutComponent> layoutGrid;
    juce::Label storedSwitchNote;
    juce::Label groupNameLabel;
    juce::Label separator;
    juce::TextButton factoryResetButton;
    juce::Label maxLevelCaption;
    juce::Slider maxLevelSlider;

private:
    void buildControls();
    void buildLayout();
    // Store steps 5 to 12: the options into the setup, each logged.
    void writeOptions (double startupLevel, double maxLevel);
    void closeWindow();

    MainController& controller;
    HexLayoutComponent::NodeList nodeListCopy;

    JUCE_DECLARE_NON_COPYABLE (StoreSettingsComponent)
};
