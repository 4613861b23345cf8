#pragma once

#include "platform/HttpClient.h"

#include "calibration/CalibrationOwner.h"
#include "ui/common/CalibrationPageView.h"
#include "ui/common/PageHeaderIcons.h"
#include "ui/common/ShellHost.h"
#include "ui/common/TextProgressComponent.h"
#include "ui/layout/HexGridHost.h"
#include "ui/layout/HexLayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

// The calibration page: the third page of the setup wizard. The user chooses how the active
// group is measured and optimised (positions, symmetrical or individual EQ, cloud or local
// optimiser, woofer-system mode and crossover window), types the microphone's serial and starts
// the calibration; the page runs its pre-checks and opens the measurement set-up dialog. A run
// that applied its results confirms the page (confirmFitOra), and Skip/Confirm, Previous and
// Cancel leave it. The page's component ID is "FitOra".
class CalibrateComponent : public juce::Component,
                           public juce::ChangeListener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public juce::Slider::Listener,
                           public HexGridHost,
                           public calibration::CalibrationOwner,
                           public CalibrationPageView,
                           public PageContent
{
public:
    // The optimisers, as the method combo's item index names them.
    static constexpr int kCloudFitOra = 0;
    static constexpr int kLocalFitOra = 1;
    static constexpr int kFirstGenerationCloud = 2;   // never offered by the combo
    // The woofer-system mode whose crossover window is not chosen.
    static constexpr int kContinuousDirectivity = 1;

    // A fresh page empties the working folder. A page that `replaces` one for another language
    // keeps the folder's run and its confirmation.
    explicit CalibrateComponent (MainController& controller, const CalibrateComponent* replaces = nullptr);
    ~CalibrateComponent() override;

    CalibrateComponent (const CalibrateComponent&) = delete;
    CalibrateComponent& operator= (const CalibrateComponent&) = delete;

    // Starts the first position's measurement window (controller, page, position 0, calibration
    // mode, method). The program's launcher opens a MeasurementProgressWindow; tests record it.
    using MeasurementLauncher = std::function<void (MainController&, calibration::CalibrationOwner&, int positionIndex,
                                                    int multiPoint, int method)>;
    // An empty launcher puts the program's back.
    static void setMeasurementLauncher (MeasurementLauncher launcher);

    // Measure of the set-up dialog: the run starts afresh, so an earlier confirmation is void.
    void startMeasurement();
    // A run applied its results: Skip/Confirm now confirms, and leaving copies the run's files.
    void confirmFitOra() override;
    juce::Component* getOwnerComponent() override { return this; }
    bool isCalibrationConfirmed() const override { return calibrated; }
    // Cancel saves a confirmed calibration first, then reads the setup back.
    bool cancelReadsSetupBack() const override { return ! calibrated; }
    Kind hexGridHostKind() const override { return Kind::calibration; }

    // The adapter's microphone serial into the editor; the group keeps it in its working form.
    void initMicSerial();
    // The woofer-mode items for the group's units and the group's mode and window.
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

    // Page state, read by the set-up dialog and the measurement run.
    int calibrationModeIndex = 0;   // 0 SinglePoint, 1 MultiPoint
    int methodIndex = kCloudFitOra; // the method of the last Start Calibration that passed its checks
    bool calibrated = false;
    int wooferMode = 0;
    int crossoverMinHz = 150;
    int crossoverMaxHz = 250;
    juce::String micSerial;

    // The controls.
    juce::Label groupNameLabel;
    juce::Label separator;
    juce::Label microphoneLabel;
    juce::TextEditor serialEditor;
    juce::Label modeLabel;
    juce::ComboBox calibrationModeCombo;
    juce::ComboBox eqCombo;
    juce::ComboBox wooferModeCombo;
    juce::ComboBox methodCombo;
    juce::Label crossoverLabel;
    juce::Slider lowerCrossoverSlider;
    juce::Label dashLabel;
    juce::Slider upperCrossoverSlider;
    juce::Label unitLabel;
    juce::Label pairInstruction;
    juce::Label instruction;
    juce::Label resultsHint;
    juce::TextButton startButton;
    juce::TextButton skipButton;
    juce::TextButton previousButton;
    juce::TextButton cancelButton;
    TextProgressComponent stepList;
    PageHeaderIcons headerIcons;

    HexLayoutComponent& grid() const { return *layoutGrid; }
    // A step of Start Calibration runs under its progress window (a further click is ignored).
    bool isStarting() const { return startStepRunning; }

private:
    void buildControls();
    void selectMethod();
    void showGroupName();
    // The woofer controls follow the group's units at every layout pass.
    void showWooferControls();
    void setCrossoverControlsVisible (bool visible);

    // Start Calibration: the checks in order; each failing one shows its box and ends the click.
    // The cloud's steps run on the worker of a "Start Calibration" progress window (Cancel: the
    // click ends there, nothing launched); their boxes follow once it has returned.
    void startCalibration();
    // The checks after the cloud's reachability, then the method's preparation.
    void continueStart (const juce::String& serial, int method);
    [[nodiscard]] bool passesLocalChecks();
    void prepareLocalMethod (const juce::String& serial);
    void prepareCloudMethod (const juce::String& serial);
    // Runs `work` (which hands the token to its requests) under the progress window, then
    // `after` on the message thread unless the user cancelled or the page has gone.
    void runStartStep (std::function<void (std::shared_ptr<platform::HttpCancelToken>)> work,
                       std::function<void (CalibrateComponent&)> after);
    // The reference controller takes the microphone's filter file, downloaded by the cloud step.
    void handOverMicrophoneFilter (const juce::String& serial, const juce::File& filterFile);
    void showCloudConnectionError();
    void openSetUpDialog();
    void launchMeasurementWindow();

    void leaveForward();
    // A confirmed calibration is written into the setup before the page is left for another
    // that could read the file back (a Cancel does): its results and the group folder's files
    // then stay together. False, with the user told, when the write failed; the page stays.
    [[nodiscard]] bool keepConfirmedCalibration();
    // The host deletes this page inside the call: nothing of it may be touched afterwards.
    void showPage (std::unique_ptr<juce::Component> page);

    MainController& controller;
    std::unique_ptr<HexLayoutComponent> layoutGrid;
    bool startStepRunning = false;   // a second click waits for the running step
};
