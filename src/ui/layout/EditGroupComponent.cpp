/*
 * Shows one wizard step in which the user edits the active group: its name, delay, sensitivity,
 * crossover, input type and phase linearity, beside a grid of the setup's devices. The constructor
 * builds the controls, fills them from the setup and the active group, then adds the grid. Changes
 * to sliders and combos go straight into the shared setup or group, while the name is applied by
 * Return or by the confirm button. Confirming runs a chain of checks that can each keep the page
 * open, stores the name, saves a setup that has no path yet and moves on to the calibration page.
 * Group and node data are mostly read under the controller's node-list lock, held in short blocks
 * that end before a question or message is shown.
 */
#include "EditGroupComponent.h"

#include "CreateLayoutComponent.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "ui/common/AskerWatch.h"
#include "ui/common/ButtonStyle.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupSaveAs.h"
#include "ui/common/ShellHost.h"

#include <functional>
#include <mutex>
#include <vector>

namespace
{
using Lock = std::lock_guard<NodeListLock>;
using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

// The size the page gives itself in the constructor; resized() works from whatever size the page
// has later.
constexpr int kEditGroupPageWidth = 600;
constexpr int kEditGroupPageHeight = 400;
constexpr int kNameLength = 30;
constexpr int kFullBandCrossover = 1;         // the group's crossover value for "Full band"
constexpr int kDigitalAudio = 1;     // "Group_Audio" values
constexpr int kAnalogAudio = 4;
constexpr int kPhaseLinearityOn = 2; // "GroupDelayCompensation" values
constexpr int kPhaseLinearityOff = 1;
// Ids of the combo items.
constexpr int kGlobalId = 1, kIndividualId = 2;
// JUCE keeps id 0 for "nothing selected", so the ids start at 1. The input combo is read by item
// index in comboBoxChanged, so Analog has to stay the first item and Digital the second.
constexpr int kAnalogId = 1, kDigitalId = 2;
constexpr int kOnId = 1, kOffId = 2;

// A mismatch between the group's input type and the reference controller's output, as the
// confirmation warns of it.
struct OutputMismatch
{
    // Compared with the setup's input type, so it holds one of the "Group_Audio" values and not a
    // combo id.
    int inputType;
    const char* output;
    bool outputMatches;   // the group's output preset is `output`
    bool adjustable;      // the matching output must be adjustable to warn (ignored otherwise)
    const char* problem;
    const char* remedy;
};

// Each input type has two rows: one for an output preset of the other kind, one for the right
// preset whose output is adjustable. An input type that is neither digital nor analog fits no row
// and so gives no warning.
constexpr OutputMismatch kOutputMismatches[] {
    { kDigitalAudio, "DIGITAL", false, false,
      "The group preset signal type is DIGITAL but the Z120A output preset is not DIGITAL.",
      "To change the settings click the Z120A icon." },
    { kDigitalAudio, "DIGITAL", true, true,
      "The group preset signal type and Z120A output preset are set to DIGITAL but the Z120A DIGITAL output is adjustable. RUX monitors will be muted when the Z120A DIGITAL output is selected.",
      "To change the settings click the Z120A icon." },
    { kAnalogAudio, "ANALOG", false, false,
      "The group preset signal type is ANALOG but the Z120A output preset is not ANALOG.",
      "To change the output preset click the Z120A icon and select the output preset." },
    { kAnalogAudio, "ANALOG", true, true,
      "The group preset signal type and Z120A output preset are set to ANALOG but the Z120A ANALOG output is adjustable. RUX monitors will be muted when the Z120A ANALOG output selected.",
      "To change the settings click the Z120A icon." },
};

// The warning for the group's input type, its output preset and the reference controller's
// adjustable outputs; empty when they fit together.
juce::String outputMismatchText (int inputType, const juce::String& output, const Z120ConnectorSettings& current)
{
    // The first fitting row wins. Input type 1 with output "DIGITAL" skips the first row, because
    // the output matches, and reaches the second, which warns only if adjD is set. Input type 4
    // with output "DIGITAL" passes both digital rows and stops at the third.
    for (const auto& row : kOutputMismatches)
    {
        if (row.inputType != inputType || (output == row.output) != row.outputMatches)
            continue;
        // The flag belongs to the output that goes with the input type: adjD for digital, adjA
        // otherwise. A row for a wrong preset warns whatever the flag says.
        const bool adjustable = inputType == kDigitalAudio ? current.adjD : current.adjA;
        if (row.outputMatches && adjustable != row.adjustable)
            continue;
        return TRANS (row.problem) + "\n\n" + TRANS (row.remedy) + "\n\n"
               + TRANS ("Do you want to continue with current Z120A settings?");
    }
    return {};
}

// The crossover combo's item index: 0 full band, 1 to 11 for 50 to 100 Hz in steps of 5.
int crossoverForIndex (int index)
{
    // Index 1 gives 45 + 5 = 50 and index 11 gives 45 + 55 = 100. An index of -1 would give 40,
    // which is not in the list, so callers must rule out "no selection" first.
    return index == 0 ? kFullBandCrossover : 45 + 5 * index;
}

// Goes by the model code alone, so it also answers for a node that is offline; callers that need a
// reachable device test onlineModel first.
bool offersPhaseLinearity (const NodeRecord& node)
{
    return ModelCatalogue::has (node.modelCode(), ModelCatalogue::Capability::ExtendedPhaseLinearity);
}

// The node's model when it has one that answers on the network; the caller holds the lock.
DeviceModel* onlineModel (const NodeRecord& node)
{
    // The pointer is only good while the lock is held, so callers use it at once and do not keep
    // it.
    DeviceModel* model = node.model();
    return model != nullptr && model->isOnline() ? model : nullptr;
}

// Runs the action on each member of the active group, one member per hold of the node-list
// lock; stops when another group has become the active one meanwhile.
void forEachMemberStep (MainController& controller, const std::function<void (DeviceModel&)>& action)
{
    // Kept for comparison only: it is not dereferenced until a later hold of the lock has shown
    // that it is still the active group.
    const GroupRecord* group = nullptr;
    {
        const Lock lock (controller.nodeListMutex);
        group = controller.getActiveGroup();
    }
    // Without an active group the loop does not start. Otherwise it ends through the return, and
    // the member count is read again on each round because the group can change between two holds
    // of the lock.
    for (size_t i = 0; group != nullptr; ++i)
    {
        const Lock lock (controller.nodeListMutex);
        if (controller.getActiveGroup() != group || i >= group->getMembers().size())
            return;
        // The action runs with the lock held, so it should stay short; other threads get their
        // turn between two members.
        action (*group->getMembers()[i]);
    }
}

// The text is the untranslated key, since the translation is done in here; a text that is already
// translated would be looked up a second time.
void styleCaption (juce::Label& label, const char* text)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (14.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false);
}

// Unlike the caption and slider helpers this one takes a tooltip that is already translated,
// because the phase combo joins two translated texts into one.
void styleCombo (juce::ComboBox& combo, const juce::String& tooltip)
{
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    // Sets the empty text as the default, so a combo that wants another text, as the phase combo
    // does, must set it after this call.
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    combo.setTooltip (tooltip);
}

// Leaves the range to the caller: the sensitivity range is fixed in buildControls, while the delay
// range depends on the setup and is set in showSliders.
void styleSlider (juce::Slider& slider, const char* tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 75, 32);
    slider.setTooltip (TRANS (tooltip));
}
} // namespace

EditGroupComponent::EditGroupComponent (MainController& mainController)
    : stepList (mainController, 2), headerIcons (*this, mainController), controller (mainController)
{
    // Listening before the first read, so that a change notice sent while the page opens reaches it.
    controller.systemChanged.addChangeListener (this);
    controller.onlineStateChanged.addChangeListener (this);

    // 1. The controls; 2. the header pictures came with headerIcons.
    buildControls();
    // This calls resized() while layoutGrid is still null, which is why resized() tests for it and
    // is called again once the grid exists.
    setSize (kEditGroupPageWidth, kEditGroupPageHeight);

    // 3. to 5.
    updateCrossoverCombo();
    // These run after buildControls because they select among items added there, and because
    // adding the children had made them all visible.
    showInputMode();
    showSliders();

    // 6. The grid: every node of the setup in the cell of its place, members or not.
    int ringCount = HexLayoutComponent::kMaxRingCount;
    juce::String groupName;
    {
        // The ring count and name are copied out in one short hold. Without a setup the grid gets
        // the largest ring count, and without an active group the name stays empty.
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            ringCount = setup->gridSize;
        if (const GroupRecord* group = controller.getActiveGroup())
            groupName = group->name();
    }
    layoutGrid = std::make_unique<HexLayoutComponent> (controller, ringCount, false);
    addAndMakeVisible (*layoutGrid);
    // The grid can reach 10 pixels under the right column: on a page 600 wide it may end at x 450,
    // while the hint and the confirm button start at 440. Behind the controls it cannot cover them
    // or take their clicks.
    layoutGrid->toBack();
    NodeList nodes;
    layoutGrid->setDevices (controller.copyNodeList (nodes), false);
    resized();

    // 7. to 11.
    nameEditor.setText (groupName, false);
    stepList.setCurrentStep (2);
    // An empty path means the setup has not been saved yet, so there is no file from which Cancel
    // could read it back.
    setComponentID ("EditGroup");
    if (controller.getCurrentSetupPath().isEmpty())
        cancelButton.setVisible (false);

    // 12. and 13.
    showPhaseLinearity();
    updatePowerIcon (false);
    // The cloud icon is drawn once here; later changes arrive through onlineStateChanged and
    // changeListenerCallback.
    controller.checkInternetConnection();
    updateCloudIcon();
}

// The broadcasters belong to the controller and can outlive the page; left registered, they would
// call a deleted listener.
EditGroupComponent::~EditGroupComponent()
{
    controller.systemChanged.removeChangeListener (this);
    controller.onlineStateChanged.removeChangeListener (this);
}

// Needs no setup or group data. The listeners are added at the very end, so filling the controls
// here cannot reach the handlers and write into the group.
void EditGroupComponent::buildControls()
{
    styleCaption (nameCaption, "Group Name");
    nameEditor.setMultiLine (false);
    // Limits the length only and lets any character through; forbidden ones are caught by
    // validateGroupName.
    nameEditor.setInputRestrictions (kNameLength);
    nameEditor.setFont (juce::Font (18.0f));
    nameEditor.setTooltip (TRANS ("Group preset name."));
    // Return applies the name at once, as the check also renames the group; the result matters
    // only to confirmGroup.
    nameEditor.onReturnKey = [this] { (void) validateGroupName(); };

    styleCaption (delayCaption, "System Delay (ms)");
    styleSlider (delaySlider, "System delay to be applied to all monitors and subwoofers in the group.");

    styleCaption (bassManagementCaption, "Bass Management");
    styleCombo (modeCombo, TRANS ("Bass Management crossover mode in the group."));
    modeCombo.addItem (TRANS ("Global"), kGlobalId);
    modeCombo.addItem (TRANS ("Individual"), kIndividualId);

    individualModeLabel.setText (TRANS ("Set individually ->"), juce::dontSendNotification);
    individualModeLabel.setFont (juce::Font (10.0f, juce::Font::plain).withExtraKerningFactor (0.14f));
    individualModeLabel.setJustificationType (juce::Justification::centredRight);
    individualModeLabel.setEditable (false);

    styleCombo (crossoverCombo, TRANS ("Bass Management crossover frequency between subwoofers and monitors in the group."));
    crossoverCombo.addItem (TRANS ("Full band"), 1);
    // The item id is the index plus one, so index 7 is "80Hz" with id 8. The index is what
    // crossoverForIndex turns back into a frequency.
    for (int index = 1; index <= 11; ++index)
        crossoverCombo.addItem (TRANS (juce::String (crossoverForIndex (index)) + "Hz"), index + 1);

    styleCaption (inputCaption, "Input Mode");
    styleCombo (inputCombo, TRANS ("Audio input mode selection in the group."));
    inputCombo.addItem (TRANS ("Analog"), kAnalogId);
    inputCombo.addItem (TRANS ("Digital"), kDigitalId);

    styleCaption (sensitivityCaption, "Group Sensitivity");
    sensitivityCaption.setName ("groupSensitivityLabel");
    styleSlider (sensitivitySlider, "System sensitivity to be applied to all monitors and subwoofers in the group.");
    sensitivitySlider.setRange (-60.0, 0.0, 0.1);

    styleCaption (phaseCaption, "Extended Phase Linearity");
    phaseCaption.setName ("linearPhase");
    styleCombo (phaseCombo, TRANS ("ON setting keeps the delay constant down to 100 Hz and has slightly higher input-to-output latency.")
                                + "\n\n"
                                + TRANS ("OFF setting keeps the delay constant down to 500 Hz and has short input-to-output latency."));
    phaseCombo.setName ("linearPhaseSelect");
    phaseCombo.addItem (TRANS ("ON"), kOnId);
    phaseCombo.addItem (TRANS ("OFF"), kOffId);
    phaseCombo.setTextWhenNothingSelected (TRANS ("ON"));

    hintLabel.setText (TRANS ("Click the monitor or subwoofer icon to edit e.g. input settings."), juce::dontSendNotification);
    hintLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    hintLabel.setJustificationType (juce::Justification::topLeft);

    uicommon::styleTextButton (confirmButton, "Confirm Group", "Confirm the group preset definition and continue to the next phase.");
    uicommon::styleTextButton (previousButton, "Previous", "Back to the previous page.");
    uicommon::styleTextButton (cancelButton, "Cancel", "Cancel the group preset definition.");

    // addAndMakeVisible shows every child, so whatever has to be hidden, such as Cancel or the
    // unused crossover control, must be hidden after this loop.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &nameCaption, &nameEditor, &delayCaption, &delaySlider, &bassManagementCaption, &modeCombo,
             &individualModeLabel, &crossoverCombo, &inputCaption, &inputCombo, &sensitivityCaption,
             &sensitivitySlider, &phaseCaption, &phaseCombo, &stepList, &hintLabel, &confirmButton,
             &previousButton, &cancelButton })
        addAndMakeVisible (child);

    for (auto* button : { &confirmButton, &previousButton, &cancelButton })
        button->addListener (this);
    for (auto* slider : { &delaySlider, &sensitivitySlider })
        slider->addListener (this);
    for (auto* combo : { &modeCombo, &crossoverCombo, &inputCombo, &phaseCombo })
        combo->addListener (this);
}

// Shows the group's crossover and its mode. In global mode the frequency combo is visible, in
// individual mode the label takes its place.
void EditGroupComponent::updateCrossoverCombo()
{
    int crossover = 0;
    bool globalMode = true;
    {
        const Lock lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
            group->getCrossover (crossover, globalMode);
    }

    // A value outside the list (an edited setup file) is shown as it stands, with no item selected.
    if (crossover == kFullBandCrossover)
        crossoverCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    else
        crossoverCombo.setText (juce::String (crossover) + "Hz", juce::dontSendNotification);

    // The only selection made here that notifies. The handler runs later from the message loop and
    // stores the shown mode in the group again, so the crossover combo has to be filled before
    // this line: in global mode the handler reads its selected item.
    modeCombo.setSelectedId (globalMode ? kGlobalId : kIndividualId, juce::sendNotificationAsync);
    crossoverCombo.setVisible (globalMode);
    individualModeLabel.setVisible (! globalMode);
}

// The combo shows the current type even when it is disabled; any type other than digital is shown
// as Analog.
void EditGroupComponent::showInputMode()
{
    const SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return;
    // Digital input is a choice only if an AES channel is assigned or the setup has an X610 node.
    inputCombo.setEnabled (setup->hasAesChannelAssigned() || setup->hasX610Node());
    inputCombo.setSelectedId (setup->getActiveGroupInputType() == kDigitalAudio ? kDigitalId : kAnalogId,
                              juce::dontSendNotification);
}

void EditGroupComponent::showSliders()
{
    const SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return;
    // The range comes before the value, because a slider cuts a new value to the range it has at
    // that moment.
    delaySlider.setRange (0.0, (double) setup->getMaxVideoDelay(), 1.0);
    delaySlider.setValue ((double) setup->getVideoDelay(), juce::dontSendNotification);
    sensitivitySlider.setValue ((double) setup->getGroupSensitivity(), juce::dontSendNotification);
}

// The controls are usable only if at least one online node offers the feature. They start
// disabled, so the early return for "not offered" leaves them that way.
void EditGroupComponent::showPhaseLinearity()
{
    phaseCaption.setEnabled (false);
    phaseCombo.setEnabled (false);

    bool offered = false;
    NodeList nodes;
    // The copied list keeps its nodes alive through shared pointers, so the lock is needed only
    // for each look at a node and not for the whole loop.
    for (const auto& node : controller.copyNodeList (nodes))
    {
        const Lock lock (controller.nodeListMutex);
        if (onlineModel (*node) != nullptr && offersPhaseLinearity (*node))
        {
            offered = true;
            break;
        }
    }
    if (! offered)
    {
        // ON is only displayed here: without a notification the handler does not run and the
        // group's stored value stays as it is.
        phaseCombo.setSelectedId (kOnId, juce::dontSendNotification);
        return;
    }

    phaseCaption.setEnabled (true);
    phaseCombo.setEnabled (true);
    // Stays 0 without an active group. A value that is neither ON nor OFF sends nothing and
    // selects nothing, and the combo then shows its "ON" text for an empty selection.
    int compensation = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
            group->getDelayCompensation (compensation);
    }
    if (compensation == kPhaseLinearityOn)
    {
        // ON goes to the members one by one, each under its own hold of the lock, while OFF below
        // is set through the group in one hold.
        forEachMemberStep (controller, [] (DeviceModel& member) { (void) member.setGroupDelayCompensation (kPhaseLinearityOn, false); });
        phaseCombo.setSelectedId (kOnId, juce::dontSendNotification);
    }
    else if (compensation == kPhaseLinearityOff)
    {
        {
            const Lock lock (controller.nodeListMutex);
            if (GroupRecord* group = controller.getActiveGroup())
                group->setDelayCompensation (kPhaseLinearityOff);
        }
        phaseCombo.setSelectedId (kOffId, juce::dontSendNotification);
    }
}

// Returns true only when the name is valid and RenameGroup accepted it. On refusal the editor is
// rewritten and the page stays usable, since both messages are asynchronous and the method returns
// before they are closed.
bool EditGroupComponent::validateGroupName()
{
    // Not const, because RenameGroup can change it: after a refusal it holds the group's own name,
    // which then replaces the rejected text in the editor.
    juce::String name = nameEditor.getText().trim();
    if (! isValidFileName (name))
    {
        uicommon::prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
            TRANS ("Group name contains invalid charaters, please type in a name without special characters.") + "\n"
                + forbiddenNameCharacters());
        nameEditor.setText (name, false);
        return false;
    }

    // 0 accepts the name (an unchanged one too); otherwise the call gave back the group's name.
    if (controller.RenameGroup (name) == 0)
        return true;
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Info"),
                                             TRANS ("Group name exists, please enter a unique name."));
    nameEditor.setText (name, false);
    return false;
}

// Each movement goes straight into the setup in memory, with no wait for the confirm button.
void EditGroupComponent::sliderValueChanged (juce::Slider* slider)
{
    SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return;
    if (slider == &delaySlider)
        setup->setVideoDelay ((int) delaySlider.getValue());   // whole milliseconds, truncated
    else if (slider == &sensitivitySlider)
        setup->setGroupSensitivity ((float) sensitivitySlider.getValue());
}

void EditGroupComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &modeCombo)
    {
        // Global is the first item added, so index 0 stands for it.
        const bool global = modeCombo.getSelectedItemIndex() == 0;
        individualModeLabel.setVisible (! global);
        crossoverCombo.setVisible (global);
        if (global)
        {
            applyShownCrossover();
        }
        else
        {
            const Lock lock (controller.nodeListMutex);
            if (GroupRecord* group = controller.getActiveGroup())
            {
                // The stored frequency is read and handed back unchanged, so that switching to
                // individual mode does not lose it.
                int crossover = 0;
                bool globalMode = false;
                group->getCrossover (crossover, globalMode);
                group->setCrossover (crossover, false);   // stores the mode only
            }
        }
    }
    else if (combo == &crossoverCombo)
    {
        applyShownCrossover();
    }
    else if (combo == &inputCombo)
    {
        if (SetupModel* setup = controller.getSetupModel())
            setup->setGroupAudio (inputCombo.getSelectedItemIndex() == 1 ? kDigitalAudio : kAnalogAudio);
        // The cells are refreshed after the setup has the new input type, so that they do not show
        // the old one.
        layoutGrid->refreshCells();
    }
    else if (combo == &phaseCombo)
    {
        // An id of 0, for nothing selected, ends here, so it cannot be stored as OFF by the choice
        // below.
        const int selected = phaseCombo.getSelectedId();
        if (selected != kOnId && selected != kOffId)
            return;
        {
            const Lock lock (controller.nodeListMutex);
            if (GroupRecord* group = controller.getActiveGroup())
                group->setDelayCompensation (selected == kOnId ? kPhaseLinearityOn : kPhaseLinearityOff);
        }
        // Called after the block above has released the lock, since it takes the lock itself and
        // may open a message.
        warnIfCalibrationOutdated();
    }
}

// Switches the group to global mode with the frequency shown in the combo, both when Global is
// chosen and when the frequency changes. Index 4, for example, stores 65 Hz.
void EditGroupComponent::applyShownCrossover()
{
    const int index = crossoverCombo.getSelectedItemIndex();
    const Lock lock (controller.nodeListMutex);
    GroupRecord* group = controller.getActiveGroup();
    if (group == nullptr)
        return;
    int crossover = 0;
    bool globalMode = true;
    group->getCrossover (crossover, globalMode);
    // A crossover outside the list selects no item: the group's own value is sent again.
    group->setCrossover (index >= 0 ? crossoverForIndex (index) : crossover, true);
}

// Warns only if the group has been calibrated and the online nodes are a mix or more than two. Two
// online nodes that both offer the feature give no message; a third one, or a single node of
// another model, does.
void EditGroupComponent::warnIfCalibrationOutdated()
{
    int offering = 0;
    bool otherModels = false;
    NodeList nodes;
    for (const auto& node : controller.copyNodeList (nodes))
    {
        const Lock lock (controller.nodeListMutex);
        // Offline nodes count neither as offering the feature nor as other models.
        if (onlineModel (*node) == nullptr)
            continue;
        if (! offersPhaseLinearity (*node))
        {
            otherModels = true;
            // One such node settles the condition, so the count no longer matters.
            break;
        }
        ++offering;
    }

    juce::String status, calibration;
    {
        const Lock lock (controller.nodeListMutex);
        const GroupRecord* group = controller.getActiveGroup();
        if (group == nullptr)
            return;
        group->getCalibrationTexts (status, calibration);
    }
    if (calibration != GroupRecord::kNotCalibrated && (otherModels || offering > 2))
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Phase linearity changed"),
                                                 TRANS ("Phase linearity has been changed and calibrations must be run again."));
}

// Previous and Cancel can both end the life of this page, so nothing may follow those calls here.
void EditGroupComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
    {
        confirmGroup();
    }
    else if (button == &previousButton)
    {
        showPage (std::make_unique<CreateLayoutComponent> (controller, false));
    }
    else if (button == &cancelButton)
    {
        if (auto* host = getMainComponent())
            host->showMainView();
    }
}

// The checks run from left to right and stop at the first refusal, so a later question is not
// asked in vain. The name check comes last because it can already rename the group.
void EditGroupComponent::confirmGroup()
{
    // Each check may keep the page open; what the steps before it did stays done.
    if (! confirmBassManagement() || ! confirmReferenceControllerOutput() || ! validateGroupName())
        return;
    // Before the save, so that a new setup file is written with the final name.
    storeGroupName();
    if (controller.getCurrentSetupPath().isEmpty() && ! saveNewSetup())
        return;
    // Without a maker for the calibration page (one log line) the page stays.
    if (auto calibrationPage = uicommon::makePage (uicommon::PageKind::calibration, controller))
        showPage (std::move (calibrationPage));
}

bool EditGroupComponent::confirmBassManagement()
{
    // Stays false without a setup, and the check then passes. It becomes true when there is a
    // subwoofer, none is bass managed and at least one has crossover setting 1.
    bool fullBand = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            fullBand = setup->hasSubwoofer() && ! setup->hasBassManagedSubwoofer()
                       && setup->hasSubwooferWithCrossoverSetting1();
    }
    // The lock is already released while the user thinks. Any answer other than the first button
    // counts as No.
    return ! fullBand
           || uicommon::askQuestionFor (
                  *this, juce::MessageBoxIconType::QuestionIcon, TRANS ("Confirm Bass Management"),
                  TRANS ("The Bass Management is set to full band. To use Syncora calibration, set bass management crossover frequency. Otherwise, external bass management and phase calibration must be available. Are you sure that you want to continue?"),
                  TRANS ("Yes"), TRANS ("No"))
                  == uicommon::Answer::first;
}

bool EditGroupComponent::confirmReferenceControllerOutput()
{
    Adapter* adapter = controller.getAdapter();
    // The question makes sense for one adapter generation only; with no adapter or another
    // generation the confirmation goes on.
    if (adapter == nullptr || adapter->generation() != Adapter::kReferenceControllerGeneration)
        return true;

    // With no setup this stays 0, which fits no row of the mismatch table, so no warning appears.
    int inputType = 0;
    juce::String output;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            inputType = setup->getActiveGroupInputType();
        if (const GroupRecord* group = controller.getActiveGroup())
            output = group->connector.get().out;
    }
    const auto text = outputMismatchText (inputType, output, adapter->connectorSettings());
    return text.isEmpty()
           || uicommon::askQuestionFor (*this, juce::MessageBoxIconType::WarningIcon, TRANS ("Confirm Z120A Settings"), text,
                                        TRANS ("Yes"), TRANS ("No"))
                  == uicommon::Answer::first;
}

// Without an active group nothing is stored or pushed. The push comes after the lock is released,
// and its result does not hold up the confirmation.
void EditGroupComponent::storeGroupName()
{
    {
        const Lock lock (controller.nodeListMutex);
        GroupRecord* group = controller.getActiveGroup();
        if (group == nullptr)
            return;
        group->setName (nameEditor.getText());
    }
    if (Adapter* adapter = controller.getAdapter())
        (void) adapter->pushGroupSettings();
}

// Returns true only once the file has been written; false keeps the page open so that the user can
// try again.
bool EditGroupComponent::saveNewSetup()
{
    // Created before the file chooser opens, as the page may disappear while the chooser is on
    // screen.
    const uicommon::AskerWatch watch (*this);
    const juce::String path = uicommon::chooseNewSetupPath (controller.getSetupFilesFolder());
    // The watch is asked first, because nothing of the page may be used if it is gone. An empty
    // path means that no file was chosen.
    if (! watch.stillThere (TRANS ("TAV - Save As...")) || path.isEmpty())
        return false;

    float volume = 0.0f;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            volume = setup->getVolumeLevel();
    }
    // Done before the write, with the level taken from the setup, or 0 if there is none.
    controller.setVolume (volume, {});
    // The calibration pages keep their files beside the setup's: they need it on disk.
    if (! controller.WriteSetup (path, false))
    {
        uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                            TRANS ("The setup could not be saved."));
        return false;
    }
    return true;
}

// The host deletes this page inside the call: nothing of it may be touched afterwards.
void EditGroupComponent::showPage (std::unique_ptr<juce::Component> page)
{
    // release() hands the new page to the host. With no host the unique_ptr still owns it and
    // deletes it on return.
    if (auto* host = getMainComponent())
        host->setContentComponent (page.release());
}

// Another group was made active (MIDI, a controller key): what the page changed is discarded by
// reading the setup back, as Cancel does, but the read makes the file's group active again on
// every side, undoing the user's choice. That group is activated once more afterwards, when the
// same setup is open again and still has it.
void EditGroupComponent::giveWayToTheActiveGroup (MainController& controller)
{
    ShellHost* host = getMainComponent();
    if (host == nullptr)
        return;
    // Path and group index must be read before showMainView, which reads the setup back and makes
    // the file's group active.
    const juce::String setupPath = controller.getCurrentSetupPath();
    int chosen = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            chosen = setup->getActiveGroupIndex();
    }
    // From here on only the parameter and local variables are used, so the rest does not depend on
    // the page still existing.
    host->showMainView();

    bool choiceUndone = false;
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        // Group indices start at 1, so the initial 0 means that no choice is known. If 3 was
        // chosen and the file brings back group 2 of 4, group 3 is activated again; if the file
        // has only 2 groups, its own group stays. An unsaved setup has an empty path and is left
        // alone.
        choiceUndone = setup != nullptr && controller.isSetupOpen() && setupPath.isNotEmpty()
                       && controller.getCurrentSetupPath() == setupPath && chosen >= 1 && chosen <= setup->groupCount()
                       && setup->getActiveGroupIndex() != chosen;
    }
    // Called outside the lock, with the decision already made.
    if (choiceUndone)
        controller.activateGroup (chosen);
}

void EditGroupComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.systemChanged)
        layoutGrid->refreshCells();
    else if (source == &controller.onlineStateChanged)
        updateCloudIcon();
}

void EditGroupComponent::paint (juce::Graphics& g)
{
    // The background has to come first, or it would cover the header pictures.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    headerIcons.paintPictures (g);
}

void EditGroupComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    headerIcons.placeWizardHeader (stepList, w);
    hintLabel.setBounds (w - 160, 264, 150, 130);
    confirmButton.setBounds (w - 160, h - 40, 150, 32);
    previousButton.setBounds (10, h - 40, 150, 32);
    // Placed 47 pixels above Previous, which leaves a gap of 15 between the two 32-pixel buttons.
    cancelButton.setBounds (10, h - 87, 150, 32);

    // The left column: one row of up to 24 pixels per control, cut short on a short page.
    const auto placeRow = [h] (juce::Component& control, int y) {
        // On a page 430 high the row at 416 gets 14 pixels. At 400 the limit is negative and
        // becomes 0, so both phase rows have no height there.
        control.setBounds (10, y, 150, juce::jlimit (0, 24, h - y));
    };
    placeRow (nameCaption, 32);
    placeRow (nameEditor, 56);
    placeRow (delayCaption, 104);
    placeRow (delaySlider, 128);
    placeRow (bassManagementCaption, 176);
    placeRow (modeCombo, 200);
    // Overlaps the crossover combo at 231 on purpose of space: only one of the two is visible at a
    // time, depending on the mode.
    placeRow (individualModeLabel, 224);
    placeRow (crossoverCombo, 231);
    placeRow (inputCaption, 272);
    placeRow (inputCombo, 296);
    placeRow (sensitivityCaption, 344);
    placeRow (sensitivitySlider, 368);
    placeRow (phaseCaption, 416);
    placeRow (phaseCombo, 440);

    if (layoutGrid != nullptr)
    {
        // The largest square left of the right column, right of the left column, below the header.
        const auto area = getLocalBounds().withTrimmedLeft (160).withTrimmedRight (150).withTrimmedTop (50);
        // At 600 by 400 the area is 290 by 350, so the side is 290. The lower limit of 0 keeps a
        // very small page from giving a negative size.
        const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));
        layoutGrid->setBounds (area.withSizeKeepingCentre (side, side));
    }
}
