#pragma once

#include "platform/HttpClient.h"

#include "calibration/CalibrationOwner.h"
#include "ui/common/PageHeaderIcons.h"
#include "ui/common/ShellHost.h"
#include "ui/common/TextProgressComponent.h"
#include "ui/layout/HexGridHost.h"
#include "ui/layout/HexLayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

// The woofer-extension calibration page (ZudovaVuz), wizard step 5. The user pairs each woofer
// extension of the active group with its monitor on the grid, chooses the woofer-system mode,
// the crossover window and the optimiser, and starts the woofer-extension measurement; the
// optimisation that follows confirms the page (confirmZudovaVuz). Once the measurement has
// started, a click on a device reviews its settings. Skip/Confirm saves the setup and shows the
// monitor control panel; Previous goes back a wizard step; Cancel shows the main view. The
// page's component ID is "ZudovaVuz".
class RiVozComponent : public juce::Component,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener,
                       public juce::Slider::Listener,
                       public HexGridHost,
                       public calibration::CalibrationOwner,
                       public PageContent
{
public:
    // The optimisers, as the method combo's item index names them.
    static constexpr int kCloudZudovaVuz = 0;
    static constexpr int kLocalZudovaVuz = 1;

    explicit RiVozComponent (MainController& controller);
    ~RiVozComponent() override;

    RiVozComponent (const RiVozComponent&) = delete;
    RiVozComponent& operator= (const RiVozComponent&) = delete;

    // Starts the woofer-extension measurement window (controller, page, position, local engine).
    // The program's launcher opens a RiVozMeasurementProgressWindow; tests record it.
    using MeasurementLauncher = std::function<void (MainController&, calibration::CalibrationOwner&, int position, bool local)>;
    // An empty launcher puts the program's back.
    static void setMeasurementLauncher (MeasurementLauncher launcher);

    // The optimisation applied its results: Skip/Confirm now reads "Confirm ZudovaVuz" and the
    // results hint shows.
    void confirmZudovaVuz() override;
    // Only the woofer-extension run reports to this page; any report confirms it.
    void confirmFitOra() override { confirmZudovaVuz(); }
    juce::Component* getOwnerComponent() override { return this; }
    Kind hexGridHostKind() const override { return Kind::wooferExtension; }
    // Set once Start Calibration has launched the measurement window, cleared by the next one.
    bool isMeasurementStarted() const override { return measurementStarted != 0; }
    // Cancel reads the setup back. A result the user agreed to apply stays for the quit, as the
    // calibration page's Cancel keeps a confirmed calibration.
    bool cancelReadsSetupBack() const override { return ! resultApplied; }

    // All five modes whatever the group holds; the group's mode and window into the controls.
    void fillWooferModeCombo();
    // The sliders' window through the group's own limits, and the ranges that follow from it.
    void updateCrossoverLimits();
    void updatePowerIcon (bool toggle) { headerIcons.updatePowerIcon (toggle); }
    void updateCloudIcon() { headerIcons.updateCloudIcon(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // A step of Start Calibration runs under its progress window (a further click is ignored).
    bool isStarting() const { return startStepRunning; }

    // Page state.
    int wooferMode = 0;
    int crossoverMinHz = 150;
    int crossoverMaxHz = 250;
    int measurementStarted = 0;

    // The controls.
    juce::Label groupNameLabel;
    juce::Label separator;
    juce::Label modeLabel;
    juce::ComboBox wooferModeCombo;
    juce::ComboBox methodCombo;
    juce::Label crossoverLabel;
    juce::Slider lowerCrossoverSlider;
    juce::Label dashLabel;
    juce::Slider upperCrossoverSlider;
    juce::Label unitLabel;
    juce::Label pairInstruction;
    juce::Label instruction;
    juce::TextButton startButton;
    juce::Label resultsHint;
    juce::TextButton skipButton;
    juce::TextButton cancelButton;
    juce::TextButton previousButton;
    TextProgressComponent stepList;
    PageHeaderIcons headerIcons;

    HexLayoutComponent& grid() const { return *layoutGrid; }

private:
    void buildControls();
    void showGroupName();
    void setCrossoverControlsVisible (bool visible);

    // Start Calibration: the checks in order; each failing one shows its box and ends the click.
    // The cloud's reachability, the correction file's look-up and its download run on the worker
    // of a "Start ZudovaVuz" progress window (Cancel: nothing launched); their boxes follow.
    void startCalibration();
    [[nodiscard]] bool passesPairAndDeviceChecks();
    [[nodiscard]] bool microphoneReady();
    void askCloudAndMicrophoneFile (int method, const juce::String& serial);
    void launchMeasurementWindow (bool local);

    void leaveToPreviousStep();
    // The host deletes this page inside the call: nothing of it may be touched afterwards.
    void showPage (std::unique_ptr<juce::Component> page);

    MainController& controller;
    std::unique_ptr<HexLayoutComponent> layoutGrid;
    bool startStepRunning = false;   // a second click waits for the running step
    bool resultApplied = false;      // set by confirmZudovaVuz
};
