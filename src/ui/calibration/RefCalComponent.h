#pragma once

#include "core/OpenedGroup.h"
#include "ui/layout/HexGridHost.h"
#include "ui/layout/HexLayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

// The standard loudness (SPL) calibration page of the active group: the user chooses a loudness
// standard (or types its two values), picks the monitor that plays by a tile click (soloed) and
// starts the calibration, which steps the master volume behind a ReferenceLevelProgressWindow.
// After a success, Confirm writes the setup; with "Remove Calibration" chosen it removes the
// stored calibration. Cancel and Confirm go back to the monitor control panel. Its component
// ID is "RefCal". Start and Remove act on the group active when the page opened only: once
// another group is active they do nothing and say so.
class RefCalComponent : public juce::Component,
                        public juce::ChangeListener,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Slider::Listener,
                        public HexGridHost
{
public:
    explicit RefCalComponent (MainController& controller);
    ~RefCalComponent() override;

    RefCalComponent (const RefCalComponent&) = delete;
    RefCalComponent& operator= (const RefCalComponent&) = delete;

    // The standards by combo item ID.
    struct Standard
    {
        const char* name;
        int signalLevel;   // LUFS
        int targetLevel;   // dB SPL
    };
    static constexpr int kStandardCount = 8;
    static const Standard kStandards[kStandardCount];
    static constexpr int kUserSpecifiedId = 7;
    static constexpr int kRemoveCalibrationId = 8;

    Kind hexGridHostKind() const override { return Kind::referenceLevel; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void sliderValueChanged (juce::Slider*) override {}   // the values are read when Start is pressed

    // Opens the run's progress window (controller, page, LUFS, dB SPL). The program's launcher
    // opens a ReferenceLevelProgressWindow; a test may open one of its own.
    using RunLauncher = std::function<void (MainController&, RefCalComponent&, int signalLevel, int targetLevel)>;
    // An empty launcher puts the program's back.
    static void setRunLauncher (RunLauncher launcher);

    // The checks before a run; the run itself behind its progress window.
    void startCalibration (int signalLevel, int targetLevel);
    void removeCalibration();
    // A run succeeded: Confirm may write it.
    void allowConfirm();
    bool isConfirmAllowed() const { return confirmAllowed; }

    juce::TextButton cancelButton;
    juce::Label explanationLabel;
    juce::Label standardLabel;
    juce::ComboBox standardCombo;
    juce::Label signalLevelLabel;
    juce::Slider signalLevelBox;
    juce::Label targetLevelLabel;
    juce::Slider targetLevelBox;
    juce::TextButton startButton;
    juce::TextButton confirmButton;
    HexLayoutComponent& grid() const { return *layoutGrid; }

private:
    void buildControls();
    void showConfirmAllowed();
    // Writes the setup; a failed write is told and keeps the page. True when written.
    bool writeSetup();
    void showMonitorControlPanel();

    // False, told to the user, once the page's group is no longer the active one.
    [[nodiscard]] bool pageGroupStillActive (const juce::String& title, const juce::String& notDone);

    MainController& controller;
    const OpenedGroup pageGroup;
    std::unique_ptr<HexLayoutComponent> layoutGrid;
    bool confirmAllowed = false;
};
