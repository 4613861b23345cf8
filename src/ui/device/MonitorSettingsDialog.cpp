/*
 * Builds the dialog in two steps, first the controls and then the values read from the node, its
 * model and the active group; after that each listener callback becomes a write. Name, inputs,
 * calibration group id and membership loop over targets(), which asks findMirror() again for each
 * change, while the crossover goes to the node alone. Reads and writes take the node-list lock for
 * a short block or one target at a time, so the state may change between two steps.
 */
#include "MonitorSettingsDialog.h"
#include "DeviceDialogValues.h"

#include "SettingsDialogFrame.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// Two columns fit in it: their captions span 8 to 144 and 156 to 292, which leaves a margin of 8
// at either edge.
constexpr int kMonitorDialogWidth = 300;
using devicedialog::kHighestCalibrationGroupId;

using devicedialog::kInputTooltip;
using devicedialog::kCrossoverTooltip;
} // namespace

MonitorSettingsDialog::MonitorSettingsDialog (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                              juce::Component* openingTile, int height)
    : controller (mainController), node (std::move (dialogNode)), tile (openingTile)
{
    buildControls (height);
    showCurrentValues();
}

MonitorSettingsDialog::~MonitorSettingsDialog()
{
    // The callback captures this dialog, so it is dropped before the members are destroyed.
    rows.nameEditor.onTextChange = nullptr;
}

void MonitorSettingsDialog::buildControls (int height)
{
    using namespace settingsframe;
    auto place = [this] (juce::Component& control, int x, int y, int w, int h) {
        control.setBounds (x, y, w, h);
        addAndMakeVisible (control);
    };

    addMonitorHeaderRows (*this,
                          { rows.nameEditor, rows.nameRule, rows.groupStatusCaption, rows.groupStatusCombo,
                            rows.calibrationCaption, rows.calibrationSlider, rows.groupRule },
                          kMonitorDialogWidth);

    setUpCaption (rows.analogCaption, "Analog Input");
    place (rows.analogCaption, 8, 108, 136, 20);
    setUpToggle (rows.analogToggle, "On", kInputTooltip);
    place (rows.analogToggle, 8, 130, 64, 24);
    setUpCaption (rows.digitalCaption, "Digital Input");
    place (rows.digitalCaption, 156, 108, 136, 20);
    setUpToggle (rows.channelAToggle, "A", kInputTooltip);
    place (rows.channelAToggle, 156, 130, 52, 24);
    setUpToggle (rows.channelBToggle, "B", kInputTooltip);
    place (rows.channelBToggle, 212, 130, 52, 24);
    setUpRule (rows.inputRule);
    place (rows.inputRule, 0, 160, kMonitorDialogWidth, 2);
    setUpRule (rows.middleRule);
    // Centred in the width of 300 (149 to 151) and ending at y 160 (40 + 120), where the input
    // rule starts.
    place (rows.middleRule, 149, 40, 2, 120);

    setUpCaption (rows.bassManagementHeading, "Bass Management");
    place (rows.bassManagementHeading, 8, 166, 284, 20);
    setUpCaption (rows.crossoverCaption, "Crossover");
    place (rows.crossoverCaption, 8, 188, 80, 24);
    setUpCrossoverCombo (rows.crossoverCombo, kCrossoverTooltip);
    place (rows.crossoverCombo, 90, 188, 120, 24);
    setUpGlobalNote (rows.globalNote);
    place (rows.globalNote, 90, 214, 120, 12);

    rows.groupStatusCombo.addListener (this);
    rows.crossoverCombo.addListener (this);
    rows.calibrationSlider.addListener (this);
    rows.analogToggle.addListener (this);
    rows.channelAToggle.addListener (this);
    rows.channelBToggle.addListener (this);

    setSize (kMonitorDialogWidth, height);
}

void MonitorSettingsDialog::showCurrentValues()
{
    // Declared outside the locked block because the slider is set after the lock is released. It
    // stays 0 without a model.
    int calibrationGroupId = 0;
    {
        const Lock lock (controller.nodeListMutex);
        // The text goes in before the callback is set and with its notification off, so opening
        // the dialog renames nothing.
        rows.nameEditor.setText (node->name(), false);
        rows.nameEditor.onTextChange = [this] { applyName(); };

        // Must stay silent: applyGroupStatus() toggles whatever the item says, so a notification
        // here would flip the node's membership on opening.
        rows.groupStatusCombo.setText (TRANS (node->inGroup() ? "On" : "Off"), juce::dontSendNotification);

        DeviceModel* model = node->model();
        const int mask = model != nullptr ? model->getInputMode() : 0;
        settingsframe::showInputMask (mask, rows.channelAToggle, rows.channelBToggle, rows.analogToggle);

        GroupRecord* group = controller.getActiveGroup();
        // The group's input type decides which side can be clicked: a digital group enables A and
        // B, while another type or no group enables the analog toggle. The stored mask is shown on
        // both sides either way.
        const bool digital = group != nullptr && group->inputType() == settingsframe::kDigitalInput;
        rows.channelAToggle.setEnabled (digital);
        rows.channelBToggle.setEnabled (digital);
        rows.digitalCaption.setEnabled (digital);
        rows.analogToggle.setEnabled (! digital);
        rows.analogCaption.setEnabled (! digital);

        // Without an active group nothing sets the crossover globally.
        int groupCrossover = 0;
        bool global = false;
        if (group != nullptr)
            group->getCrossover (groupCrossover, global);
        rows.crossoverCombo.setEnabled (! global);
        rows.globalNote.setVisible (global);

        if (model != nullptr)
        {
            int crossover = 0;
            (void) model->getCrossoverFrequency (&crossover);
            settingsframe::showCrossover (rows.crossoverCombo, crossover);
            calibrationGroupId = model->getCalibrationGroupId();
        }
    }
    // Stored again once the notification arrives; an id out of range stays in the model.
    const bool inRange = calibrationGroupId >= 0 && calibrationGroupId <= kHighestCalibrationGroupId;
    rows.calibrationSlider.setValue (inRange ? calibrationGroupId : 0, juce::sendNotificationAsync);
}

void MonitorSettingsDialog::paint (juce::Graphics& g)
{
    settingsframe::paintBackground (*this, g);
}

void MonitorSettingsDialog::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &rows.groupStatusCombo)
        applyGroupStatus();
    else if (combo == &rows.crossoverCombo)
        applyCrossover();
}

void MonitorSettingsDialog::buttonClicked (juce::Button* button)
{
    if (button == &rows.analogToggle || button == &rows.channelAToggle || button == &rows.channelBToggle)
        applyChannelSelection();
}

void MonitorSettingsDialog::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &rows.calibrationSlider)
        applyCalibrationGroupId();
}

std::vector<std::shared_ptr<NodeRecord>> MonitorSettingsDialog::targets()
{
    // The shared pointers keep both nodes alive while a change is applied, even if the node list
    // drops them meanwhile.
    std::vector<std::shared_ptr<NodeRecord>> list { node };
    if (auto mirror = findMirror())
        list.push_back (std::move (mirror));
    return list;
}

template <typename Change>
void MonitorSettingsDialog::changeModel (NodeRecord& target, Change&& change)
{
    // Stays held while the change runs, so the model pointer is fetched and used under one lock
    // and is not kept afterwards.
    const Lock lock (controller.nodeListMutex);
    if (DeviceModel* model = target.model())
        change (*model);
}

int MonitorSettingsDialog::activeInputType()
{
    const Lock lock (controller.nodeListMutex);
    const GroupRecord* group = controller.getActiveGroup();
    return group != nullptr ? group->inputType() : 0;
}

void MonitorSettingsDialog::applyName()
{
    const juce::String name = rows.nameEditor.getText();
    if (name.isEmpty())
        return;
    // The name belongs to the node, so a node without a model is renamed too; changeModel() would
    // skip it.
    for (const auto& target : targets())
    {
        const Lock lock (controller.nodeListMutex);
        target->setName (name);
    }
}

void MonitorSettingsDialog::applyChannelSelection()
{
    const int mask = settingsframe::inputMaskOf (rows.channelAToggle, rows.channelBToggle, rows.analogToggle);
    // Looked up once for both passes, so the input mode and the AES/EBU channels go to the same
    // nodes. With A and B on and analog off, the mask is 3 (1 + 2) in both calls.
    const auto list = targets();
    for (const auto& target : list)
        changeModel (*target, [mask] (DeviceModel& model) { model.setInputMode (mask, false, true, false, false); });
    // Read after the mask is stored: an automatic group turns digital with its first A or B.
    if (activeInputType() != settingsframe::kDigitalInput)
        return;
    for (const auto& target : list)
        changeModel (*target, [mask] (DeviceModel& model) { model.setAesEbuChannels (mask, 0, 0, 0, false, false); });
}

void MonitorSettingsDialog::applyCalibrationGroupId()
{
    // The slider holds a double; rounding turns a value such as 2.9999 into 3, where a plain cast
    // would give 2.
    const int id = juce::roundToInt (rows.calibrationSlider.getValue());
    for (const auto& target : targets())
        changeModel (*target, [id] (DeviceModel& model) { model.setCalibrationGroupId (id); });
}

void MonitorSettingsDialog::applyGroupStatus()
{
    // Each half toggles its own membership, whichever item was picked.
    for (const auto& target : targets())
    {
        const Lock lock (controller.nodeListMutex);
        SetupModel* setup = controller.getSetupModel();
        if (setup != nullptr && target->model() != nullptr)
            setup->toggleNodeInActiveGroup (*target);
    }
    // The opening cell may have been deleted while the dialog was open; the safe pointer is null
    // then.
    if (tile != nullptr)
        tile->repaint();
}

void MonitorSettingsDialog::applyCrossover()
{
    // The index is -1 when no listed item is selected, and then there is no frequency to derive
    // from it.
    const int index = rows.crossoverCombo.getSelectedItemIndex();
    if (index < 0)
        return;
    const int crossover = settingsframe::crossoverForItemIndex (index);
    changeModel (*node, [crossover] (DeviceModel& model) { (void) model.setCrossoverFrequency (crossover, false); });
}
