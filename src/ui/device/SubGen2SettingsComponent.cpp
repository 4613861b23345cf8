/*
 * Shows a subwoofer's settings and writes each change back at once. The constructor builds the
 * controls and calls refreshControls, which copies node and model values under the node-list lock
 * and then fills the controls without notifying listeners, so filling them changes nothing. A
 * user's change arrives through a listener callback or the name editor's callback, which picks an
 * apply method; most of these read the controls first and then go through changeModel, which takes
 * the lock and finds the model anew. Group membership, the high-pass option and the interface
 * toggles affect other controls too, so their methods also update the display.
 */
#include "SubGen2SettingsComponent.h"
#include "DeviceDialogValues.h"

#include "PhaseAlignPartners.h"
#include "SettingsDialogFrame.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "ui/common/GroupCrossoverView.h"
#include "ui/common/ShellHost.h"

#include <mutex>
#include <utility>
#include <vector>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// The positions in buildControls are absolute and laid out for this size: the last control starts
// at y 396 and is 24 high, so it ends at 420, 10 pixels above the bottom edge.
constexpr int kSubGen2Width = 300;
constexpr int kSubGen2Height = 430;
using devicedialog::kLfeCrossoverHz;
// This is an item index, not an item id: "LFE in B" has id 3 and index 2.
constexpr int kHighestLfeItem = 2;   // "LFE in B"
// Values of the model's multi-channel AES/EBU setting; 0 stands for neither toggle being on.
constexpr int kUsedWithZ110A = 1;
constexpr int kUsedWithZ110BOrZ130A = 2;
// Stored in place of a frequency, so the one crossover value also carries the state of the
// high-pass toggle.
constexpr int kHighPassed85Hz = 0;   // crossover value: 85 Hz with the analog outputs high-passed
using devicedialog::kDefaultCrossoverHz;
using devicedialog::kHighestSubwooferGroupId;
constexpr double kLowestLfeLevelDb = -16.0;
using devicedialog::kGroupPageId;

using devicedialog::kNameTooltip;
using devicedialog::kGroupStatusTooltip;
using devicedialog::kSubwooferGroupTooltip;
using devicedialog::kInputTooltip;
using devicedialog::kPlus10Tooltip;
const char* const kLfeLevelTooltip = "Used to trim a subwoofer LFE channel level if multiple subwoofers are "
                                     "reproducing the same LFE channel but different main channels.";
const char* const kSubGen2LfeChannelTooltip = "Select a digital channel carrying the LFE signal. This channel must also "
                                       "be selected for reproduction above.";
const char* const kZ110ATooltip = "Check if the subwoofer is receiving an audio signal from a Hovrin Z110A "
                                  "device. Leave unchecked if the audio is a normal stereo signal.";
const char* const kZ110BTooltip = "Check if the subwoofer is receiving an audio signal from a Hovrin Z110B or "
                                  "Z130A device. Leave unchecked if audio is normal stereo signal.";
using devicedialog::kCrossoverTooltip;
using devicedialog::kPhaseAlignTooltip;
const char* const kHighPassTooltip = "Check if analog audio outputs of the subwoofer need to be HP filtered at "
                                     "85Hz for the analog monitors without own bass management HP filter.";

// What the dialog shows of the node and its model, read in one step.
struct SubGen2Values
{
    // The initial values are what the dialog shows for a node without a model; name, model code
    // and membership come from the node itself.
    juce::String name;
    juce::String modelCode;
    bool inGroup = false;
    int mask = 0;
    int multiChannel = 0;
    int lfeChannel = 0;
    int lfeCrossoverHz = kLfeCrossoverHz;
    int plus10 = 0;
    double lfeLevel = 0.0;
    int crossover = kDefaultCrossoverHz;
    int subwooferGroupId = 0;
    juce::String serial;
    juce::String partner;
};

// Whether a member of the active group has the model class.
bool groupHasMemberOfClass (MainController& controller, const char* className)
{
    // Works on a copy of the node list, whose shared pointers keep the nodes alive during the
    // loop. The lock is taken anew for each node, so the answer is a snapshot that may be out of
    // date once it returns.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);
    for (const auto& each : nodes)
    {
        const Lock lock (controller.nodeListMutex);
        if (each->className() == className && each->inGroup())
            return true;
    }
    return false;
}
} // namespace

SubGen2SettingsComponent::SubGen2SettingsComponent (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                                    juce::Component* openingTile)
    : controller (mainController), node (std::move (dialogNode)), tile (openingTile)
{
    // The combos need their items before refreshControls can select one, so building comes first.
    buildControls();
    setSize (kSubGen2Width, kSubGen2Height);
    rows.lfeLevelSlider.setTooltip (TRANS (kLfeLevelTooltip));
    refreshControls();
    // Set last, so that filling the editor renames nothing.
    rows.nameEditor.onTextChange = [this] { applyName(); };
}

SubGen2SettingsComponent::~SubGen2SettingsComponent()
{
    // The callback captures this object, so it is removed before the members are destroyed.
    rows.nameEditor.onTextChange = nullptr;
}

void SubGen2SettingsComponent::buildControls()
{
    using namespace settingsframe;
    // Adding a control as a child does not hand over ownership; the controls stay members of rows.
    // The columns start at x 8 and x 156, on either side of the vertical rule at 149.
    auto place = [this] (juce::Component& control, int x, int y, int w, int h) {
        control.setBounds (x, y, w, h);
        addAndMakeVisible (control);
    };

    setUpNameEditor (rows.nameEditor, kNameTooltip);
    // Placeholder text, replaced with the node's name when the constructor calls refreshControls.
    rows.nameEditor.setText (TRANS ("Subwoofer Name"), false);
    place (rows.nameEditor, 8, 8, 284, 24);
    setUpNameRule (rows.nameRule);
    place (rows.nameRule, 0, 36, kSubGen2Width, 2);

    setUpCaption (rows.groupStatusCaption, "Group Status");
    place (rows.groupStatusCaption, 8, 40, 136, 20);
    setUpGroupStatusCombo (rows.groupStatusCombo, kGroupStatusTooltip);
    place (rows.groupStatusCombo, 8, 62, 136, 24);
    setUpCaption (rows.subwooferGroupCaption, "Subwoofer Group ID");
    place (rows.subwooferGroupCaption, 156, 40, 142, 20);
    setUpCalibrationSlider (rows.subwooferGroupSlider, kSubwooferGroupTooltip);
    place (rows.subwooferGroupSlider, 156, 62, 136, 24);
    setUpRule (rows.groupRule);
    place (rows.groupRule, 0, 90, kSubGen2Width, 2);

    setUpCaption (rows.analogCaption, "Analog Input");
    place (rows.analogCaption, 8, 94, 136, 20);
    setUpToggle (rows.analogToggle, "On", kInputTooltip);
    place (rows.analogToggle, 8, 116, 64, 24);
    setUpCaption (rows.digitalCaption, "Digital Input");
    place (rows.digitalCaption, 156, 94, 136, 20);
    setUpToggle (rows.channelAToggle, "A", kInputTooltip);
    place (rows.channelAToggle, 156, 116, 52, 24);
    setUpToggle (rows.channelBToggle, "B", kInputTooltip);
    place (rows.channelBToggle, 212, 116, 52, 24);
    setUpRule (rows.inputRule);
    place (rows.inputRule, 0, 144, kSubGen2Width, 2);

    setUpCaption (rows.lfeGainCaption, "LFE Gain");
    place (rows.lfeGainCaption, 8, 148, 136, 20);
    setUpToggle (rows.plus10Toggle, "+10dB", kPlus10Tooltip);
    place (rows.plus10Toggle, 8, 170, 80, 24);
    setUpCaption (rows.lfeLevelCaption, "LFE Level (dB)");
    place (rows.lfeLevelCaption, 8, 198, 136, 20);
    // The tooltip is given once the dialog has its size.
    setUpCalibrationSlider (rows.lfeLevelSlider, {});
    // Whole decibels from -16 to 0, so 17 positions: the level can be lowered but not raised.
    rows.lfeLevelSlider.setRange (kLowestLfeLevelDb, 0.0, 1.0);
    place (rows.lfeLevelSlider, 8, 220, 136, 24);
    setUpCaption (rows.lfeChannelCaption, "LFE Channel");
    place (rows.lfeChannelCaption, 156, 148, 136, 20);
    setUpCombo (rows.lfeChannelCombo, kSubGen2LfeChannelTooltip);
    // The item order matters: the index, one less than the id, is the channel value exchanged with
    // the model. "LFE in A" has id 2 and is stored as 1. A new item must keep this mapping and
    // raise kHighestLfeItem.
    rows.lfeChannelCombo.addItem (TRANS ("No LFE"), 1);
    rows.lfeChannelCombo.addItem (TRANS ("LFE in A"), 2);
    rows.lfeChannelCombo.addItem (TRANS ("LFE in B"), 3);
    place (rows.lfeChannelCombo, 156, 170, 136, 24);
    setUpRule (rows.lfeRule);
    place (rows.lfeRule, 0, 248, kSubGen2Width, 2);
    setUpRule (rows.middleRule);
    // Runs from y 38 to 248, where the rule under the LFE section begins.
    place (rows.middleRule, 149, 38, 2, 210);

    setUpCaption (rows.usedWithCaption, "Digital Input Used With");
    place (rows.usedWithCaption, 8, 252, 284, 20);
    setUpToggle (rows.z110aToggle, "Z110A", kZ110ATooltip);
    place (rows.z110aToggle, 8, 274, 136, 24);
    setUpToggle (rows.z110bToggle, "Z110B/Z130A", kZ110BTooltip);
    place (rows.z110bToggle, 156, 274, 136, 24);
    setUpRule (rows.usedWithRule);
    place (rows.usedWithRule, 0, 302, kSubGen2Width, 2);

    setUpCaption (rows.bassManagementHeading, "Bass Management");
    place (rows.bassManagementHeading, 8, 306, 284, 20);
    setUpCaption (rows.crossoverCaption, "Crossover");
    place (rows.crossoverCaption, 8, 328, 136, 20);
    setUpCrossoverCombo (rows.crossoverCombo, kCrossoverTooltip);
    place (rows.crossoverCombo, 8, 350, 136, 24);
    setUpGlobalNote (rows.globalNote);
    place (rows.globalNote, 8, 376, 136, 12);
    setUpCaption (rows.phaseAlignCaption, "Phase Align");
    place (rows.phaseAlignCaption, 156, 328, 136, 20);
    setUpCombo (rows.phaseAlignCombo, kPhaseAlignTooltip);
    place (rows.phaseAlignCombo, 156, 350, 136, 24);
    setUpToggle (rows.highPassToggle, "High pass analog outputs 85Hz", kHighPassTooltip);
    place (rows.highPassToggle, 8, 396, 284, 24);

    // Listeners are attached after all controls are set up, so nothing done above can reach an
    // apply method.
    for (auto* combo : { &rows.groupStatusCombo, &rows.lfeChannelCombo, &rows.crossoverCombo, &rows.phaseAlignCombo })
        combo->addListener (this);
    for (auto* button : { &rows.analogToggle, &rows.channelAToggle, &rows.channelBToggle, &rows.plus10Toggle,
                          &rows.z110aToggle, &rows.z110bToggle, &rows.highPassToggle })
        button->addListener (this);
    for (auto* slider : { &rows.subwooferGroupSlider, &rows.lfeLevelSlider })
        slider->addListener (this);
}

void SubGen2SettingsComponent::paint (juce::Graphics& g)
{
    settingsframe::paintBackground (*this, g);
}

// ---- reading ----

void SubGen2SettingsComponent::refreshControls()
{
    // Copies everything in one locked step and releases the lock before touching the controls. The
    // helpers called further down take the lock themselves, so the group's state may be slightly
    // newer than these values.
    SubGen2Values v;
    {
        const Lock lock (controller.nodeListMutex);
        v.name = node->name();
        v.modelCode = node->modelCode();
        v.inGroup = node->inGroup();
        if (DeviceModel* model = node->model())
        {
            v.mask = model->getInputMode();
            (void) model->getMultiChannelAesEbu (&v.multiChannel);
            model->getLfeSettings (&v.lfeChannel, &v.lfeCrossoverHz, &v.plus10, nullptr, nullptr);
            v.lfeLevel = model->getLfeLevel();
            (void) model->getCrossoverFrequency (&v.crossover);
            v.subwooferGroupId = model->getSubwooferGroupId();
        }
    }
    const bool digital = isDigitalGroup();

    // This method also runs while the text-change callback is set, after a membership change for
    // example, so the text goes in without a notification that would call applyName.
    rows.nameEditor.setText (v.name, false);
    rows.groupStatusCombo.setSelectedId (v.inGroup ? settingsframe::kGroupOnId : settingsframe::kGroupOffId,
                                         juce::dontSendNotification);

    // The reverse of inputMaskOf, with which applyChannelSelection builds the mask from the same
    // three toggles.
    settingsframe::showInputMask (v.mask, rows.channelAToggle, rows.channelBToggle, rows.analogToggle);

    for (juce::Component* digitalOnly : std::initializer_list<juce::Component*> {
             &rows.channelAToggle, &rows.channelBToggle, &rows.digitalCaption, &rows.lfeChannelCaption,
             &rows.z110aToggle, &rows.z110bToggle })
        digitalOnly->setEnabled (digital);
    // Analog and digital inputs exclude each other here. Without an active group isDigitalGroup
    // returns false, so the analog side is enabled.
    rows.analogToggle.setEnabled (! digital);
    rows.analogCaption.setEnabled (! digital);
    // Hiding the combo does not clear it: applyLfeSettings still reads its selected item when the
    // group is not digital.
    rows.lfeChannelCombo.setVisible (digital);

    if (v.multiChannel == kUsedWithZ110A)
        rows.z110aToggle.setToggleState (true, juce::dontSendNotification);
    else if (v.multiChannel == kUsedWithZ110BOrZ130A)
        rows.z110bToggle.setToggleState (true, juce::dontSendNotification);
    else
        for (auto* toggle : { &rows.z110aToggle, &rows.z110bToggle })
            toggle->setToggleState (false, juce::dontSendNotification);
    // Uses the toggle states just set: with a stored value of 1 the Z110A toggle is on, so the LFE
    // channel cannot be chosen.
    rows.lfeChannelCombo.setEnabled (! rows.z110aToggle.getToggleState() && ! rows.z110bToggle.getToggleState());

    // Which interface feeds the subwoofer can only be chosen while one is in the group.
    rows.z110aToggle.setEnabled (groupHasMemberOfClass (controller, ModelCatalogue::kAesEbuDev));
    // Disabling a toggle does not switch it off, so a stored choice stays visible after its
    // interface has left the group.
    rows.z110bToggle.setEnabled (groupHasMemberOfClass (controller, ModelCatalogue::kAesEbuDevGen2));

    rows.plus10Toggle.setToggleState (v.plus10 != 0, juce::dontSendNotification);
    // A stored channel from 0 to 2 selects the item with that index. Any other, such as 7, clears
    // the selection; the index then reads -1, which tells applyLfeSettings to keep the stored
    // channel.
    if (v.lfeChannel >= 0 && v.lfeChannel <= kHighestLfeItem)
        rows.lfeChannelCombo.setSelectedItemIndex (v.lfeChannel, juce::dontSendNotification);
    else
        rows.lfeChannelCombo.setSelectedId (0, juce::dontSendNotification);
    // The slider limits what it shows to its range: a stored -20 appears as -16, and the model
    // keeps -20 until applyLfeSettings next sends the slider's value.
    rows.lfeLevelSlider.setValue (v.lfeLevel, juce::dontSendNotification);

    int groupCrossover = 0;
    bool globalMode = false;
    // The combo shows the model's own crossover; what counts from the group here is whether its
    // global mode locks the combo.
    readGroupCrossover (groupCrossover, globalMode);
    const bool highPassed = v.crossover == kHighPassed85Hz;
    rows.highPassToggle.setVisible (ModelCatalogue::has (v.modelCode, ModelCatalogue::Capability::AnalogOutputHighPass));
    rows.highPassToggle.setToggleState (highPassed, juce::dontSendNotification);
    // Provisional when the option is off: the else branch below decides again by the group's mode.
    // The combo ends up enabled when there is neither high-pass nor global mode.
    rows.crossoverCombo.setEnabled (! highPassed);
    if (highPassed)
    {
        // The note keeps what it showed: hidden only once the option was switched on here.
        settingsframe::showCrossover (rows.crossoverCombo, kDefaultCrossoverHz);
    }
    else
    {
        settingsframe::showCrossover (rows.crossoverCombo, v.crossover);
        rows.crossoverCombo.setEnabled (! globalMode);
        rows.globalNote.setVisible (globalMode);
    }

    // An id out of range stays in the model until the slider is moved.
    const bool idInRange = v.subwooferGroupId >= 0 && v.subwooferGroupId <= kHighestSubwooferGroupId;
    rows.subwooferGroupSlider.setValue (idInRange ? v.subwooferGroupId : 0, juce::dontSendNotification);

    showPhaseAlignCandidates();
}

void SubGen2SettingsComponent::showPhaseAlignCandidates()
{
    // Copied under the lock, which is released before the candidates are listed and the combo is
    // rebuilt.
    juce::String serial;
    juce::String partner;
    {
        const Lock lock (controller.nodeListMutex);
        if (DeviceModel* model = node->model())
        {
            serial = model->getSerialText();
            partner = model->getPhaseCalibratedWith();
        }
    }
    const auto candidates = phasealign::listCandidates (controller);

    auto& combo = rows.phaseAlignCombo;
    // A notification here would run applyPhasePartner in the middle of the rebuild, with no item
    // chosen.
    combo.clear (juce::dontSendNotification);
    // Ids start at 1 because JUCE reserves 0 for "nothing selected".
    for (size_t i = 0; i < candidates.size(); ++i)
        combo.addItem (candidates[i].itemText, (int) i + 1);
    // Showing the pair assigns nothing: only a user's choice pairs the subwoofer anew.
    combo.setSelectedItemIndex (phasealign::preferredIndex (candidates, serial, partner), juce::dontSendNotification);
}

bool SubGen2SettingsComponent::isDigitalGroup()
{
    // Takes the lock itself, so callers use it outside their own locked blocks. No active group
    // counts as not digital.
    const Lock lock (controller.nodeListMutex);
    const GroupRecord* group = controller.getActiveGroup();
    return group != nullptr && group->inputType() == settingsframe::kDigitalInput;
}

void SubGen2SettingsComponent::readGroupCrossover (int& crossover, bool& globalMode)
{
    // Both results are preset, so without an active group the caller gets the default crossover
    // and no global mode.
    crossover = kDefaultCrossoverHz;
    globalMode = false;
    const Lock lock (controller.nodeListMutex);
    if (const GroupRecord* group = controller.getActiveGroup())
        group->getCrossover (crossover, globalMode);
}

// ---- changes ----

template <typename Change>
void SubGen2SettingsComponent::changeModel (Change&& change)
{
    // The change runs with the lock held and is skipped if the node has no model. Callers
    // therefore read their controls beforehand and capture the values by copy, and the change
    // should stay short.
    const Lock lock (controller.nodeListMutex);
    if (DeviceModel* model = node->model())
        change (*model, *node);
}

// Controls are told apart by address. The LFE channel goes through applyChannelSelection, so the
// input mask is sent again along with it.
void SubGen2SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &rows.groupStatusCombo)
        applyGroupStatus();
    else if (combo == &rows.lfeChannelCombo)
        applyChannelSelection();
    else if (combo == &rows.crossoverCombo)
        applyCrossoverItem();
    else if (combo == &rows.phaseAlignCombo)
        applyPhasePartner();
}

void SubGen2SettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &rows.analogToggle || button == &rows.channelAToggle || button == &rows.channelBToggle
        || button == &rows.plus10Toggle)
    {
        // The +10 dB flag takes the same path as the inputs: applyChannelSelection sends the LFE
        // settings first and then the mask.
        applyChannelSelection();
    }
    else if (button == &rows.z110aToggle || button == &rows.z110bToggle)
    {
        // At most one interface feeds the subwoofer.
        auto& other = button == &rows.z110aToggle ? rows.z110bToggle : rows.z110aToggle;
        // Switching one toggle off leaves the other alone, so both can be off. Without
        // dontSendNotification, clearing the other would come back here as a click of its own.
        if (button->getToggleState())
            other.setToggleState (false, juce::dontSendNotification);
        applyMultiChannelAesEbu();
    }
    else if (button == &rows.highPassToggle)
    {
        applyHighPass();
    }
}

void SubGen2SettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &rows.subwooferGroupSlider)
    {
        const int id = juce::roundToInt (slider->getValue());
        changeModel ([id] (DeviceModel& model, NodeRecord&) { model.setSubwooferGroupId (id); });
    }
    else if (slider == &rows.lfeLevelSlider)
    {
        // Sends the LFE channel and the +10 dB flag together with the level.
        applyLfeSettings();
    }
}

void SubGen2SettingsComponent::applyName()
{
    const juce::String name = rows.nameEditor.getText();
    // Each edit renames the node at once, so deleting "Sub" letter by letter leaves it named "S",
    // the last text that was not empty.
    if (name.isEmpty())
        return;
    const Lock lock (controller.nodeListMutex);
    // The name belongs to the node, so this bypasses changeModel and works without a model too.
    node->setName (name);
}

void SubGen2SettingsComponent::applyLfeSettings()
{
    const double level = rows.lfeLevelSlider.getValue();
    const int selected = rows.lfeChannelCombo.getSelectedItemIndex();
    const int plus10 = rows.plus10Toggle.getToggleState() ? 1 : 0;
    changeModel ([=] (DeviceModel& model, NodeRecord& subwoofer) {
        // The level is sent just for this class, while the channel and the +10 dB flag below go to
        // whatever model the node has.
        if (subwoofer.className() == ModelCatalogue::kSubwooferGen2)
            model.setLfeLevel (level);
        // With no item selected the stored channel (one the list has no item for) stays.
        int channel = selected;
        if (channel < 0)
            model.getLfeSettings (&channel, nullptr, nullptr, nullptr, nullptr);
        model.setLfeSettings (channel, kLfeCrossoverHz, plus10, 0, 0, false);
    });
}

void SubGen2SettingsComponent::applyChannelSelection()
{
    // Three separate steps, each taking the lock for itself: LFE settings, input mask and, in a
    // digital group, the AES/EBU channels, whose first value is that same mask.
    applyLfeSettings();
    const int mask = settingsframe::inputMaskOf (rows.channelAToggle, rows.channelBToggle, rows.analogToggle);
    changeModel ([mask] (DeviceModel& model, NodeRecord&) { model.setInputMode (mask, false, true, true, false); });
    // Read after the mask is stored: an automatic group turns digital with its first A or B.
    if (isDigitalGroup())
        changeModel ([mask] (DeviceModel& model, NodeRecord&) { model.setAesEbuChannels (mask, 0, 0, 0, true, false); });
}

void SubGen2SettingsComponent::applyMultiChannelAesEbu()
{
    // Z110A is tested first, so it would win if both toggles were on. With both off the value is
    // 0.
    const int value = rows.z110aToggle.getToggleState()   ? kUsedWithZ110A
                      : rows.z110bToggle.getToggleState() ? kUsedWithZ110BOrZ130A
                                                          : 0;
    changeModel ([value] (DeviceModel& model, NodeRecord&) { (void) model.setMultiChannelAesEbu (value, false); });
    // The LFE channel combo is enabled while both toggles are off, so it has to be set again after
    // either one changes.
    refreshControls();
}

void SubGen2SettingsComponent::applyCrossoverItem()
{
    const int index = rows.crossoverCombo.getSelectedItemIndex();
    // The index is -1 when no item is selected; there is then no crossover to store.
    if (index < 0)
        return;
    const int crossover = settingsframe::crossoverForItemIndex (index);
    changeModel ([crossover] (DeviceModel& model, NodeRecord&) { (void) model.setCrossoverFrequency (crossover, false); });
}

void SubGen2SettingsComponent::applyHighPass()
{
    auto& combo = rows.crossoverCombo;
    // Stays 0 when the option is switched on, which refreshControls later reads as high-passed.
    // The other branch replaces it with a real crossover.
    int crossover = kHighPassed85Hz;
    if (rows.highPassToggle.getToggleState())
    {
        // The combo shows the default frequency although 0 is what gets stored.
        settingsframe::showCrossover (combo, kDefaultCrossoverHz);
        combo.setEnabled (false);
        rows.globalNote.setVisible (false);
    }
    else
    {
        bool globalMode = false;
        readGroupCrossover (crossover, globalMode);
        // Switching the option off restores the group's crossover in global mode and the default
        // otherwise. With a group value of 100, global mode shows and stores 100; without it, the
        // default is used.
        if (! globalMode)
            crossover = kDefaultCrossoverHz;
        settingsframe::showCrossover (combo, crossover);
        combo.setEnabled (! globalMode);
        rows.globalNote.setVisible (globalMode);
    }
    changeModel ([crossover] (DeviceModel& model, NodeRecord&) { (void) model.setCrossoverFrequency (crossover, false); });
}

void SubGen2SettingsComponent::applyGroupStatus()
{
    {
        // The chosen combo item is not read: each change flips the membership. The lock's scope
        // ends before the page, the tile and the dialog are updated.
        const Lock lock (controller.nodeListMutex);
        SetupModel* setup = controller.getSetupModel();
        GroupRecord* group = controller.getActiveGroup();
        if (setup == nullptr || node->model() == nullptr)
            return;
        // The first subwoofer of a group brings the group's bass management at 85 Hz.
        if (group != nullptr && ! setup->hasSubwoofer() && ! setup->hasBassManagedSubwoofer())
            group->setCrossover (kDefaultCrossoverHz, true);
        // Comes after the crossover step, because the test there asks about the group as it was
        // before this node was toggled.
        setup->toggleNodeInActiveGroup (*node);
    }
    showGroupPage();
    if (tile != nullptr)
        tile->repaint();
    // Shows the membership and crossover that now apply. It selects the combo item without
    // notifying, so the membership is not flipped back.
    refreshControls();
}

void SubGen2SettingsComponent::showGroupPage()
{
    // Updates the page on show if it carries the group page's id; with no host or a different page
    // there is nothing to do.
    ShellHost* host = getMainComponent();
    juce::Component* page = host != nullptr ? host->currentPage() : nullptr;
    if (page == nullptr || page->getComponentID() != kGroupPageId)
        return;
    if (auto* view = dynamic_cast<GroupCrossoverView*> (page))
        view->updateCrossoverCombo();
}

void SubGen2SettingsComponent::applyPhasePartner()
{
    // The choice is identified by the item's text, not its id, so the texts from listCandidates
    // must stay readable by partnerOfItemText.
    phasealign::assignPartner (controller, *node, phasealign::partnerOfItemText (rows.phaseAlignCombo.getText()));
}
