// What the panel's controls do: buttons, slider, click mode, the level read-out and presses.

#include "MonitorControllerComponent.h"
#include "TypedLevel.h"

#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr double kMutedBelow = -100.5;         // the read-out shows "MUTED" at or below
// Indexed by the selected position in clickModeCombo, so the order must match the items added by
// selectStoredClickMode(); the same strings go to the cells and into the properties.
const char* const kClickModes[] { "solo", "mute", "info", "edit" };
} // namespace

// A button that toggles on click has already flipped when this runs, so `on` is the state just
// asked for. playAllButton and calibrationButton do not flip themselves, so for them it is the
// state before the click.
void MonitorControllerComponent::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();
    const auto preset = std::find_if (presetButtons.begin(), presetButtons.end(),
                                      [button] (const auto& each) { return each.get() == button; });
    if (preset != presetButtons.end())
    {
        const int position = (int) std::distance (presetButtons.begin(), preset);
        const bool ctrlDown = juce::ModifierKeys::currentModifiers.isCtrlDown();
        // The reorder menu leaves the bass management button as it is; the page may be gone
        // after the menu.
        const bool reorder = ctrlDown && position >= firstGroupPosition();
        presetButtonClicked (position, ctrlDown);
        if (reorder)
            return;
    }
    else if (button == &muteAllButton)
    {
        controller.setMute (on, "tav");
        layoutGrid->repaint();
    }
    else if (button == &dimAllButton)
    {
        controller.setDim (on, "tav");
        updateFromSystemState();
    }
    else if (button == &presetLevel1Button)
    {
        applyPresetLevel (1);
    }
    else if (button == &presetLevel2Button)
    {
        applyPresetLevel (2);
    }
    else if (button == &bassManagementButton)
    {
        controller.setBassManagementBypass (on, "");
    }
    else if (button == &referenceLevelButton)
    {
        {
            const Lock lock (controller.nodeListMutex);
            if (GroupRecord* group = controller.getActiveGroup())
                group->setReferenceLevelActive (on);
        }
        updateFromSystemState();
    }
    else if (button == &playAllButton)
    {
        {
            const Lock lock (controller.nodeListMutex);
            if (SetupModel* setup = controller.getSetupModel())
                setup->setAllNormal();
        }
        // Runs the mute button's action when it was on.
        muteAllButton.setToggleState (false, juce::sendNotificationSync);
    }
    else if (button == &calibrationButton)
    {
        // Shown on while the calibration is active: a click on it asks for the bypass.
        controller.setCalibrationBypass (on, "tav");
        updateCalibrationButton();
    }

    // The click may have changed what the setup holds, so the button's availability is worked out
    // afresh after each click that gets here; without a setup it is disabled.
    bool bassManaged = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            bassManaged = setup->hasBassManagedSubwoofer();
    }
    bassManagementButton.setEnabled (bassManaged);
}

// Both outcomes end in applyVolumeSlider(): an accepted preset is sent from the slider, a refused
// one sends the unchanged level again and refreshes the buttons, which the click has toggled. With
// a limit of -20, a preset of -20 passes and -10 is refused.
void MonitorControllerComponent::applyPresetLevel (int which)
{
    float preset = 0.0f;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            preset = setup->getPresetLevel (which);
    }
    if (preset > maxLevelLimit())
    {
        uicommon::prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, TRANS ("Info"),
            TRANS ("The Preset Level is higher than Max Level Restriction, preset level cannot be set."));
    }
    else
    {
        // The slider's value object refers to volumeValue, so this changes the slider's value at
        // once; a bound value does not call slider listeners, which is why the level is sent
        // explicitly below.
        volumeValue = preset;
        maxLevelLabel.setVisible (false);
    }

    // The reference controller shows the first preset as its own preset level.
    if (which == 1)
        controller.lightReferenceControllerPreset (preset);
    applyVolumeSlider();
}

void MonitorControllerComponent::applyVolumeSlider()
{
    controller.setVolume ((float) volumeSlider.getValue(), "tav");
    updateLevelText();
    updatePresetButtons();
}

void MonitorControllerComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &volumeSlider)
        return;
    const double value = volumeSlider.getValue();
    // A limit of 0 means no restriction. Otherwise reaching the limit counts as hitting it: with
    // -20, a value of -21 hides the label, while -20 shows it.
    const float limit = maxLevelLimit();
    if (limit == 0.0f || value < limit)
    {
        maxLevelLabel.setVisible (false);
    }
    else
    {
        // Only the listener call is deferred; the slider holds the limit immediately, so
        // applyVolumeSlider() below sends the clamped level.
        volumeSlider.setValue (limit, juce::sendNotificationAsync);
        maxLevelLabel.setVisible (true);
    }
    applyVolumeSlider();
}

// Also runs shortly after the page opens, since selectStoredClickMode() selects with an
// asynchronous notification; the stored mode is then written back in the spelling of kClickModes,
// so "solo-x" becomes "solo".
void MonitorControllerComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &clickModeCombo)
        return;
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            setup->setAllNormal();
    }
    playAllButton.setVisible (true);

    if (! giveCellsTheClickMode())
        return;
    if (appProperties != nullptr)
        appProperties->setValue ("clickmode", kClickModes[clickModeCombo.getSelectedItemIndex()]);
}

bool MonitorControllerComponent::giveCellsTheClickMode()
{
    const int position = clickModeCombo.getSelectedItemIndex();
    if (position < 0 || position >= (int) std::size (kClickModes))
        return false;
    layoutGrid->setCellMode (kClickModes[position]);
    return true;
}

bool MonitorControllerComponent::referenceLevelOffset (double& offset) const
{
    int signal = 0;
    int target = 0;
    float calibrated = GroupRecord::kNoCalibratedLevel;
    controller.getActiveGroupLoudness (signal, target, calibrated);
    offset = 0.0;
    if (! referenceLevelButton.getToggleState() || calibrated <= GroupRecord::kNoCalibratedLevel)
        return false;
    // With a target of 85 and a calibrated level of -20 the offset is 105, so a slider level of
    // -30 reads as 75.0 dBSPL.
    offset = (double) target - (double) calibrated;
    return true;
}

void MonitorControllerComponent::updateLevelText()
{
    const double level = volumeSlider.getValue();
    double offset = 0.0;
    const bool inSpl = referenceLevelOffset (offset);
    const juce::String text = inSpl ? juce::String (level + offset, 1) + " dBSPL" : juce::String (level, 1) + " dB";
    // The test uses the slider's level, not the sum with the offset. The text is set without
    // notification, since onTextChange would otherwise call applyTypedLevel(), which ends here
    // again.
    levelLabel.setText (level > kMutedBelow ? text : TRANS ("MUTED"), juce::dontSendNotification);

    // The reference controller shows the same reference.
    const Lock lock (controller.nodeListMutex);
    if (Adapter* adapter = controller.getAdapter())
    {
        // Read, changed and written back as a whole, so the record's other fields keep their
        // values; ref becomes 0 when no reference applies.
        Z120VolumeSettings record = adapter->volumeSettings();
        record.ref = offset;
        adapter->setVolume (record, false);
    }
}

void MonitorControllerComponent::applyTypedLevel()
{
    // A refused text is replaced by the current level at the end.
    if (const auto typed = panel::parseTypedLevel (levelLabel.getText()))
    {
        double offset = 0.0;
        // With an offset of 105 a typed 75 becomes -30. Without a reference, 20 and -20 both give
        // -20.
        double level = *typed;
        // The number is read as dB SPL while the reference level is on, else as an attenuation.
        if (referenceLevelOffset (offset))
            level -= offset;
        else if (level > 0.0)
            level = -level;
        const float limit = maxLevelLimit();
        if (limit != 0.0f && level >= limit)
            level = limit;

        if (level != volumeSlider.getValue() && ! knobControlsLevel())
        {
            // Set silently, so sliderValueChanged() does not send the level a second time.
            volumeSlider.setValue (level, juce::dontSendNotification);
            controller.setVolume ((float) level, "");
        }
    }
    updateLevelText();
}

void MonitorControllerComponent::mouseDown (const juce::MouseEvent& e)
{
    // Presses on splLabel arrive here too, as the constructor adds the page as its mouse listener.
    // They are dropped, and for what remains e.position is in the page's coordinates.
    if (e.eventComponent != this)
        return;
    if ((e.mods.isLeftButtonDown() || e.mods.isRightButtonDown()) && adapterArea.contains (e.position))
        openAdapterPopup();
}

void MonitorControllerComponent::openAdapterPopup()
{
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr)
        return;
    const auto kind = adapter->modelName() == "Z120" ? uicommon::ContentKind::referenceControllerPopup
                                                     : uicommon::ContentKind::adapterPopup;
    uicommon::MakerArguments arguments;
    arguments.adapter = adapter;
    auto content = uicommon::makeContent (kind, controller, arguments);
    if (content == nullptr)
        return;

    // The box points at an area of the read-out's size, left of the read-out.
    ShellHost* host = getMainComponent();
    juce::Component* parent = host != nullptr ? &host->component() : nullptr;
    // A read-out 120 wide at screen x 500 gives an area starting at 380. Without a host the box
    // has no parent and the area stays in screen coordinates.
    auto area = splLabel.getScreenBounds();
    area.setX (area.getX() - area.getWidth());
    if (parent != nullptr)
        area = parent->getLocalArea (nullptr, area);
    juce::CallOutBox::launchAsynchronously (std::move (content), area, parent);
}
