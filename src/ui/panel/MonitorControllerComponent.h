#pragma once

#include "LatestVersionCheck.h"
#include "LinkComponent.h"
#include "MasterSlider.h"
#include "adapter/Z120Records.h"
#include "ui/common/ComponentDrawableIcon.h"
#include "ui/common/PageHeaderIcons.h"
#include "ui/common/SystemStateView.h"
#include "ui/layout/HexGridHost.h"
#include "ui/layout/HexLayoutComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class MainController;

// The monitor control panel, the main page of daily use: the room layout of the active group
// preset, the master volume slider with its level read-out, the system mute, dim, preset-level,
// bass-management-bypass and calibration-bypass buttons, the cells' click mode, the microphone
// SPL read-out and the header icons. It keeps no level, mute or group state of its own: it
// reads the controller, the setup and the adapter, and changes them only through their
// operations. Its component name and ID are "MonitorController".
class MonitorControllerComponent : public juce::Component,
                                   public juce::Timer,
                                   public juce::ChangeListener,
                                   public juce::Slider::Listener,
                                   public juce::Button::Listener,
                                   public juce::ComboBox::Listener,
                                   public HexGridHost,
                                   public SystemStateView
{
public:
    static constexpr double kMinimumLevel = -100.0;
    static constexpr double kLevelInterval = 0.5;

    explicit MonitorControllerComponent (MainController& controller);
    ~MonitorControllerComponent() override;

    MonitorControllerComponent (const MonitorControllerComponent&) = delete;
    MonitorControllerComponent& operator= (const MonitorControllerComponent&) = delete;

    Kind hexGridHostKind() const override { return Kind::monitorControlPanel; }

    // The panel when it is the main window's current page; null otherwise.
    static MonitorControllerComponent* shownPanel();

    // ---- refreshes other windows and the menu call ----
    void updateFromSystemState() override;
    void reloadCurrentGroup();
    void refreshCurrentPresetTooltip() override;
    // The slider's range: -100 dB up to the max level restriction (0 dB without one).
    void updateVolumeRange();
    void showLevelRestrictionLabel (bool visible) { maxLevelLabel.setVisible (visible); }

    // ---- the page's own refreshes ----
    void refreshLevel();
    // The read-out in dB, or in dB SPL while the reference level is on; the reference
    // controller gets the same offset.
    void updateLevelText();
    void updatePresetButtons();
    void updateCalibrationButton();
    void refreshAfterGroupChange();

    // ---- the group preset row ----
    // Creates missing buttons, refreshes captions, visibility, toggles, colours and tooltips,
    // hands the first four group names and the active number to the adapter and lays the
    // column out. With the reference controller three output buttons precede the groups.
    void rebuildPresetButtons();
    // The tooltip of the button at the position: its output's or its group's summary.
    juce::String buildPresetTooltip (int position);
    // A click on the row's button at the position; with Ctrl on a group the reorder menu.
    void presetButtonClicked (int position, bool ctrlDown);
    // The row has the reference controller's output buttons at positions 0 .. 2.
    bool presetRowHasOutputs() const { return presetRowWithOutputs; }
    // Shows the reorder menu and answers the chosen item (0: none). The program's shows it
    // synchronously; no lock is held meanwhile.
    std::function<int (juce::PopupMenu&)> showPresetMenu;

    // Sets the system level to the slider's value and refreshes the read-out and preset buttons.
    void applyVolumeSlider();
    // The levelLabel's edit: a well-formed number (dB, or dB SPL while the reference level is
    // on, a positive dB number read as negative) within the max level restriction.
    void applyTypedLevel();
    void updatePowerIcon (bool toggle) { headerIcons.updatePowerIcon (toggle); }
    void updateCloudIcon() { headerIcons.updateCloudIcon(); }
    void updateTesselIdStatus();
    void startIpcClient();
    void askSoftwareUpdate();
    // The question after a newer version was found; "Yes" opens the product page.
    void offerSoftwareUpdate();

    // ---- framework overrides ----
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;

    // ---- the controls ----
    LinkComponent linkBar;
    MasterSlider volumeSlider { "MainVolumeSlider" };
    juce::Value volumeValue;
    juce::TextButton muteAllButton;
    juce::TextButton dimAllButton;
    juce::TextButton presetLevel1Button;
    juce::TextButton presetLevel2Button;
    juce::TextButton bassManagementButton;
    juce::Label splLabel;
    juce::ComboBox clickModeCombo;
    juce::TextButton referenceLevelButton;
    juce::TextButton playAllButton;
    juce::TextButton calibrationButton;
    juce::Label levelLabel;
    juce::Label maxLevelLabel { "maxLevelLabel" };
    PageHeaderIcons headerIcons;
    ComponentDrawableIcon tesselIdIcon;
    std::vector<std::unique_ptr<juce::TextButton>> presetButtons;

    HexLayoutComponent& grid() const { return *layoutGrid; }
    // Where the adapter and microphone pictures stand, in the page's coordinates.
    juce::Rectangle<float> adapterPictureArea() const { return adapterArea; }
    juce::Rectangle<float> microphonePictureArea() const { return microphoneArea; }
    const juce::Drawable* adapterDrawing() const { return adapterPicture.get(); }
    const juce::Drawable* microphoneDrawing() const { return microphonePicture.get(); }

private:
    void buildControls();
    // The controller's thirteen broadcasters the page hears and, with an adapter, its two.
    std::vector<juce::ChangeBroadcaster*> heardBroadcasters() const;
    void registerListeners();
    void unregisterListeners();
    void selectStoredClickMode();
    // The cells act in the mode the combo box shows; false when it shows none.
    bool giveCellsTheClickMode();
    void scheduleDelayedCalls();
    // Fresh adapter and microphone drawings in the theme's picture colours.
    void loadPictures();
    void applyPresetLevel (int which);
    void openAdapterPopup();
    // Offers to reset the daily sound-exposure dose once it is full, once until it was 0 again.
    void checkDailyDose();
    bool knobControlsLevel() const;
    float maxLevelLimit() const;
    // Target level T and calibrated level C of the active group; offset T - C when the reference
    // level is on and C > -120 (then the read-out is in dB SPL).
    bool referenceLevelOffset (double& offset) const;

    // The group preset row's steps. The column stands at the page's right: x = w - e, e wide
    // with its 10 px margin.
    static int presetColumnExtent (int pageWidth) { return juce::jmin (208, pageWidth - 208); }
    int firstGroupPosition() const { return presetRowWithOutputs ? kOutputButtonCount : 0; }
    // The adapter's kind is known and is not the one the row was built for.
    bool presetRowKindChanged() const;
    juce::TextButton& presetButton (int position);
    void colourPresetButtons();
    void layoutPresetColumn();
    // updateFromSystemState's step for the output buttons: captions and toggles.
    void refreshOutputButtons();
    Z120ConnectorSettings connectorRecord() const;
    void selectOutput (int position);
    void reorderGroup (int index);
    void activateGroupFromRow (int n);
    static constexpr int kOutputButtonCount = 3;
    static constexpr int kGroupButtonCount = 15;

    MainController& controller;
    std::unique_ptr<HexLayoutComponent> layoutGrid;
    HexLayoutComponent::NodeList nodeListCopy;
    std::unique_ptr<juce::Drawable> tesselPicture;
    std::unique_ptr<juce::Drawable> adapterPicture;
    std::unique_ptr<juce::Drawable> microphonePicture;
    juce::Rectangle<float> adapterArea;
    juce::Rectangle<float> microphoneArea;
    bool dosePromptShown = false;
    bool presetRowWithOutputs = false;   // follows the adapter's kind once that is known
    bool presetGroupsMuted = false;      // the group buttons' on colour is amber
    juce::Colour pictureFirstColour { 0xFFD7D7D7 };
    juce::Colour pictureSecondColour { 0xFF3C3C3C };
    std::unique_ptr<LatestVersionCheck> versionCheck;   // ended first in the destructor
    // Set from the start-up calls' scheduling until this panel's destructor begins; each panel
    // has its own, so a panel replaced by a newer one never silences the newer one's calls.
    std::atomic<bool> delayedCallsLive { false };
};
