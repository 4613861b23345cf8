#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// The content of the "Preparations for Measurements" dialog that Start Calibration opens: how
// to place the microphone for the page's calibration mode, the room's dimensions (stored in the
// setup at every change), a description of the system (stored in the active group on Measure),
// and Measure, which starts the measurement of the calibration page shown. It works on the
// shell's current page, and closes by ending the dialog window that holds it.
class FitOraDefinition : public juce::Component,
                         public juce::Button::Listener,
                         public juce::Slider::Listener
{
public:
    static constexpr int kDescriptionLimit = 1000;

    explicit FitOraDefinition (MainController& controller);
    ~FitOraDefinition() override;

    FitOraDefinition (const FitOraDefinition&) = delete;
    FitOraDefinition& operator= (const FitOraDefinition&) = delete;

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void updateRoomVolumeText();
    void updateDescriptionCounter();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;

    juce::Label placementText;
    juce::Label roomHeading;
    juce::Label lengthLabel, widthLabel, heightLabel;
    juce::Slider lengthSlider, widthSlider, heightSlider;
    juce::Label lengthFeet, widthFeet, heightFeet;
    juce::Label volumeHeading;
    juce::Label volumeText;
    juce::Label descriptionHeading;
    juce::TextEditor descriptionEditor;
    juce::Label counter;
    juce::TextButton cancelButton;
    juce::TextButton measureButton;

    juce::Drawable* placementPicture() const { return picture.get(); }

private:
    void buildControls();
    void storeRoomSize();
    void measure();

    MainController& controller;
    std::unique_ptr<juce::Drawable> picture;
    bool focusGiven = false;
};
