#pragma once

#include "ui/common/ActiveGroupWatch.h"
#include "ui/common/ShellHost.h"

#include "HexGridHost.h"
#include "HexLayoutComponent.h"
#include "ui/common/GroupCrossoverView.h"
#include "ui/common/PageHeaderIcons.h"
#include "ui/common/TextProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// The group page: the second page of the setup wizard, where the user defines the active group
// preset of the open setup (name, system delay, group sensitivity, bass management, input mode
// and extended phase linearity) while seeing the setup's devices on the room grid. Every change
// acts at once on the active group and, where it concerns them, on its member devices; there is
// no separate apply step. The page's component ID is "EditGroup".
class EditGroupComponent : public juce::Component,
                           public juce::ChangeListener,
                           public juce::Button::Listener,
                           public juce::Slider::Listener,
                           public juce::ComboBox::Listener,
                           public HexGridHost,
                           public GroupCrossoverView,
                           public PageContent
{
public:
    explicit EditGroupComponent (MainController& controller);
    ~EditGroupComponent() override;

    EditGroupComponent (const EditGroupComponent&) = delete;
    EditGroupComponent& operator= (const EditGroupComponent&) = delete;

    // Shows the active group's crossover and bass-management mode; a change of mode reaches
    // comboBoxChanged asynchronously. The cells and the subwoofer dialogs call it after they
    // changed a subwoofer's membership or crossover.
    void updateCrossoverCombo() override;
    // Checks the edited name (trimmed) and prepares the rename of the active group; the group
    // itself takes the name when the user confirms it. False, with a message box, for a name
    // that cannot be a folder name or that another group has.
    [[nodiscard]] bool validateGroupName();
    void updatePowerIcon (bool toggle) { headerIcons.updatePowerIcon (toggle); }
    void updateCloudIcon() { headerIcons.updateCloudIcon(); }

    Kind hexGridHostKind() const override { return Kind::groupPage; }
    // Cancel reads the setup back: the changes act at once, and count once Confirm Group wrote them.
    bool cancelReadsSetupBack() const override { return true; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    // "Confirm Group" goes on to the calibration page, "Previous" back to the layout page and
    // "Cancel" to the main view; each leaves this page deleted, unless a check keeps it open.
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* combo) override;

    // The controls, in the order of the left column, then the rest.
    juce::Label nameCaption;
    juce::TextEditor nameEditor;
    juce::Label delayCaption;
    juce::Slider delaySlider;
    juce::Label bassManagementCaption;
    juce::ComboBox modeCombo;
    juce::Label individualModeLabel;
    juce::ComboBox crossoverCombo;
    juce::Label inputCaption;
    juce::ComboBox inputCombo;
    juce::Label sensitivityCaption;
    juce::Slider sensitivitySlider;
    juce::Label phaseCaption;
    juce::ComboBox phaseCombo;
    TextProgressComponent stepList;
    juce::Label hintLabel;
    juce::TextButton confirmButton;
    juce::TextButton previousButton;
    juce::TextButton cancelButton;
    PageHeaderIcons headerIcons;

    HexLayoutComponent& grid() const { return *layoutGrid; }

private:
    void buildControls();
    void showInputMode();
    void showSliders();
    void showPhaseLinearity();
    // The Global row: sends the crossover the crossover combo shows to the members.
    void applyShownCrossover();
    // After a change of phase linearity: a calibrated group must be calibrated again unless at
    // most two devices are online and all of them offer the setting.
    void warnIfCalibrationOutdated();

    void confirmGroup();
    // The checks before the group is confirmed; false when the user chose to stay, or when the
    // page gave way to another group while it asked (nothing of it may be touched then).
    [[nodiscard]] bool confirmBassManagement();
    [[nodiscard]] bool confirmReferenceControllerOutput();
    // Gives the active group the edited name and sends its settings to a reference controller.
    void storeGroupName();
    // Saves a setup that has no file yet; false when it stays unsaved, or when the page gave way
    // while the chooser was open.
    [[nodiscard]] bool saveNewSetup();
    void showPage (std::unique_ptr<juce::Component> page);
    // The main view, as Cancel shows it, with the group active now still active: the page is
    // deleted inside the call.
    static void giveWayToTheActiveGroup (MainController& controller);

    MainController& controller;
    std::unique_ptr<HexLayoutComponent> layoutGrid;
    // The page edits the group active when it opened: when another one becomes active it gives
    // way to the main view and that group stays active.
    uicommon::ActiveGroupWatch groupWatch { controller, *this, [&c = controller] { giveWayToTheActiveGroup (c); } };
};
