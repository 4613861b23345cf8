/*
 * Lays out a fixed-size dialog for one monitor, fills it from the node and its model, and writes
 * edits straight back as they happen. The constructor builds the controls and registers the
 * listeners, then loads the current values; later changes arrive through the name editor's
 * callback and the combo and slider listeners. Each access to the node takes the node-list lock
 * for a short block. The output number and the channel letter are both worked out from one channel
 * number and are display only.
 */
#include "MonTESettingsComponent.h"
#include "DeviceDialogValues.h"

#include "SettingsDialogFrame.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kMonTEWidth = 300;
constexpr int kMonTEHeight = 260;
using devicedialog::kHighestCalibrationGroupId;
constexpr float kValueFontHeight = 20.0f;

const char* const kOutputCaption = "This monitor reproduces the audio feed from TE subwoofer output: ";
const char* const kChannelCaption = "AES/EBU Digital channel selected with a switch from the monitor:";
const char* const kOutputTooltip = "TE subwoofer output from the audio cable coming to this monitor.";
const char* const kMonTEChannelTooltip = "Channel to be selected for this speaker to be reproduced.";

// A caption over a box of about three lines, in which it wraps from the top left.
void setUpWrappedCaption (juce::Label& label, const juce::String& text)
{
    settingsframe::setUpCaption (label, text);
    label.setJustificationType (juce::Justification::topLeft);
}

// A value shown as read, untranslated, in the larger font.
void setUpValueLabel (juce::Label& label, const juce::String& initialText, const juce::String& tooltip)
{
    settingsframe::setUpCaption (label, {});
    label.setText (initialText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::topLeft);
    label.setFont (juce::Font (kValueFontHeight).withTypefaceStyle ("Regular"));
    label.setTooltip (TRANS (tooltip));
}
} // namespace

// Example: 3 * 0.5 + 0.5 is 2.0 and 4 * 0.5 + 0.5 is 2.5, so both give "2"; 0, used when there is
// no model, gives "0".
juce::String MonTESettingsComponent::outputTextOf (int channelNumber)
{
    // The integer part of n / 2 + 1 / 2: channels 1 and 2 come from output 1, 7 and 8 from 4.
    return juce::String ((juce::int64) std::trunc (channelNumber * 0.5 + 0.5));
}

// Odd channels are the first of their output's pair: 3 gives "A" and 4 gives "B", both on output
// 2.
juce::String MonTESettingsComponent::channelTextOf (int channelNumber)
{
    return channelNumber % 2 != 0 ? "A" : "B";
}

MonTESettingsComponent::MonTESettingsComponent (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                                juce::Component* openingTile)
    : controller (mainController), node (std::move (dialogNode)), tile (openingTile)
{
    buildControls();
    showCurrentValues();
}

MonTESettingsComponent::~MonTESettingsComponent()
{
    // The callback captures this, so it is detached before the members are destroyed.
    rows.nameEditor.onTextChange = nullptr;
}

void MonTESettingsComponent::buildControls()
{
    using namespace settingsframe;
    auto place = [this] (juce::Component& control, int x, int y, int w, int h) {
        control.setBounds (x, y, w, h);
        addAndMakeVisible (control);
    };

    addMonitorHeaderRows (*this,
                          { rows.nameEditor, rows.nameRule, rows.groupStatusCaption, rows.groupStatusCombo,
                            rows.calibrationCaption, rows.calibrationSlider, rows.groupRule },
                          kMonTEWidth);
    setUpRule (rows.middleRule);
    // Centred: 149 + 2 leaves 149 of the 300 pixels on the right.
    place (rows.middleRule, 149, 40, 2, 60);

    // The four rows below share one column, 8 pixels in from both sides (300 - 2 * 8 = 284); the
    // last ends at 232 + 24 = 256, inside the height of 260.
    setUpWrappedCaption (rows.outputCaption, kOutputCaption);
    place (rows.outputCaption, 8, 106, 284, 50);
    // "1" here and "A" below are placeholders; showCurrentValues replaces them before the
    // constructor returns.
    setUpValueLabel (rows.outputNumber, "1", kOutputTooltip);
    place (rows.outputNumber, 8, 156, 284, 24);
    setUpWrappedCaption (rows.channelCaption, kChannelCaption);
    place (rows.channelCaption, 8, 182, 284, 50);
    setUpValueLabel (rows.channel, "A", kMonTEChannelTooltip);
    place (rows.channel, 8, 232, 284, 24);

    rows.groupStatusCombo.addListener (this);
    rows.calibrationSlider.addListener (this);

    setSize (kMonTEWidth, kMonTEHeight);
}

void MonTESettingsComponent::showCurrentValues()
{
    // Both stay 0 without a model, which then shows as output "0", channel "B" and calibration
    // group 0.
    int channelNumber = 0;
    int calibrationGroupId = 0;
    {
        const Lock lock (controller.nodeListMutex);
        rows.nameEditor.setText (node->name(), false);
        // Set after the editor is filled, so that opening renames nothing.
        rows.nameEditor.onTextChange = [this] { applyName(); };
        if (DeviceModel* model = node->model())
        {
            channelNumber = model->getOutputNumber();
            calibrationGroupId = model->getCalibrationGroupId();
        }
    }
    // Outside the block above because it takes the lock itself.
    showGroupStatus();
    rows.outputNumber.setText (outputTextOf (channelNumber), juce::dontSendNotification);
    rows.channel.setText (channelTextOf (channelNumber), juce::dontSendNotification);

    // Stored again once the notification arrives; an id out of range stays in the model.
    const bool inRange = calibrationGroupId >= 0 && calibrationGroupId <= kHighestCalibrationGroupId;
    // The notification ends in applyCalibrationGroupId, which takes the lock; being asynchronous,
    // it runs after construction, from the message loop.
    rows.calibrationSlider.setValue (inRange ? calibrationGroupId : 0, juce::sendNotificationAsync);
}

void MonTESettingsComponent::showGroupStatus()
{
    bool inGroup = false;
    {
        const Lock lock (controller.nodeListMutex);
        inGroup = node->inGroup();
    }
    // Silent, because a notification would reach applyGroupStatus, which toggles the node's
    // membership and calls this method again.
    rows.groupStatusCombo.setSelectedId (inGroup ? settingsframe::kGroupOnId : settingsframe::kGroupOffId,
                                         juce::dontSendNotification);
}

void MonTESettingsComponent::paint (juce::Graphics& g)
{
    settingsframe::paintBackground (*this, g);
}

void MonTESettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &rows.groupStatusCombo)
        applyGroupStatus();
}

void MonTESettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &rows.calibrationSlider)
        applyCalibrationGroupId();
}

void MonTESettingsComponent::applyName()
{
    const juce::String name = rows.nameEditor.getText();
    // An emptied editor leaves the node's old name in place.
    if (name.isEmpty())
        return;
    const Lock lock (controller.nodeListMutex);
    node->setName (name);
}

void MonTESettingsComponent::applyGroupStatus()
{
    {
        const Lock lock (controller.nodeListMutex);
        SetupModel* setup = controller.getSetupModel();
        // This toggles and does not look at the picked item, so the combo has to mirror the node's
        // membership beforehand. Without a setup or a model nothing changes, and showGroupStatus
        // puts the combo back.
        if (setup != nullptr && node->model() != nullptr)
            setup->toggleNodeInActiveGroup (*node);
    }
    if (tile != nullptr)
        tile->repaint();
    // An analog group takes a TE channel out whichever item was picked: show what it did.
    showGroupStatus();
}

void MonTESettingsComponent::applyCalibrationGroupId()
{
    const int id = (int) rows.calibrationSlider.getValue();
    const Lock lock (controller.nodeListMutex);
    if (DeviceModel* model = node->model())
        model->setCalibrationGroupId (id);
}
