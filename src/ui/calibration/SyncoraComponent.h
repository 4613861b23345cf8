#pragma once

#include "ui/common/PageHeaderIcons.h"
#include "ui/common/ShellHost.h"
#include "ui/common/TextProgressComponent.h"
#include "ui/layout/HexGridHost.h"
#include "ui/layout/HexLayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

// The Syncora page, step 4 of the setup wizard: the user pairs each subwoofer of the active
// group with its monitor by tile clicks (a pair is marked [1] etc.), starts the phase sweep,
// which runs behind a SyncoraProgressWindow, and then confirms or skips the step. The pairs
// live in the devices and the result in the subwoofers' phases; the page keeps only its
// Skip/Confirm text. Its component ID is "Syncora".
class SyncoraComponent : public juce::Component,
                         public juce::ChangeListener,
                         public juce::Button::Listener,
                         public HexGridHost,
                         public PageContent
{
public:
    explicit SyncoraComponent (MainController& controller);
    ~SyncoraComponent() override;

    SyncoraComponent (const SyncoraComponent&) = delete;
    SyncoraComponent& operator= (const SyncoraComponent&) = delete;

    Kind hexGridHostKind() const override { return Kind::syncora; }

    // Opens the sweep's progress window over the page. The program's launcher opens a
    // SyncoraProgressWindow; a test may record the launch instead.
    using SweepLauncher = std::function<void (MainController&, SyncoraComponent&)>;
    // An empty launcher puts the program's back.
    static void setSweepLauncher (SweepLauncher launcher);

    // A sweep completed: Skip/Confirm now confirms (its action stays the same).
    void confirmSyncora();
    // Cancel reads the setup back: the pairs and a sweep's phases count once Skip/Confirm wrote them.
    bool cancelReadsSetupBack() const override { return true; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    HexLayoutComponent& grid() const { return *layoutGrid; }

    juce::TextButton skipButton;
    juce::Label instruction;
    juce::TextButton previousButton;
    juce::TextButton startButton;
    TextProgressComponent stepList;
    juce::TextButton cancelButton;
    juce::Label pairInstruction;
    juce::Label groupNameLabel;
    juce::Label separator;
    PageHeaderIcons headerIcons;

private:
    void buildControls();
    // Start Calibration: the checks in order; each failing one shows its box and ends the click.
    void startSweep();
    [[nodiscard]] bool membersOnline();

    MainController& controller;
    std::unique_ptr<HexLayoutComponent> layoutGrid;
};
