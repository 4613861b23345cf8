/*
 * Edits one subwoofer node in a fixed-size dialog, where each change takes effect at once and
 * there is no apply step. Reading goes through refreshControls(), which copies the node, model and
 * active group values under the node list lock and fills the controls afterwards. Writing goes the
 * other way: a handler reads its controls first and then changes the model through changeModel().
 * The node may have no model; defaults are then shown and model changes are dropped, while the
 * name, held by the node, can still be edited. Changing the group status reaches furthest, as it
 * also updates the group page and the opening tile.
 */
#include "SubGen1SettingsComponent.h"
#include "DeviceDialogValues.h"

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

constexpr int kWidth = 300;
constexpr int kHeight = 360;
// Each pair has two toggles: for the zero-based pair n, toggle 2n is channel A and toggle 2n + 1
// is channel B.
constexpr int kPairCount = 4;
using devicedialog::kLfeCrossoverHz;
constexpr int kNoLfe = 0;
// The two LFE codes equal the one-based positions of "4A" and "4B" in kChannelNames.
constexpr int kLfeIn4A = 7;
constexpr int kLfeIn4B = 8;
using devicedialog::kDefaultCrossoverHz;
constexpr int kShownAs85Hz = 0;   // crossover value the subwoofer keeps until one is chosen
constexpr int kAnalogInput = 4;
using devicedialog::kHighestSubwooferGroupId;
using devicedialog::kGroupPageId;

using devicedialog::kNameTooltip;
using devicedialog::kGroupStatusTooltip;
const char* const kChannelTooltip = "Select channel to be reproduced.";
using devicedialog::kLfeChannelTooltip;
using devicedialog::kPlus10Tooltip;
const char* const kPassThroughTooltip = "Check if audio needs to be passed through the outputs without HP filtering "
                                        "at bass management crossover frequency. ";
using devicedialog::kCrossoverTooltip;
// The phase-align list is disabled here, so its tip says why.
const char* const kPhaseAlignUnavailableTooltip =
    "Not available: a first-generation subwoofer takes no phase-align partner.";
using devicedialog::kSubwooferGroupTooltip;

// The order fixes which pair and bit a toggle stands for, since reading and writing both work from
// the toggle's position.
const char* const kChannelNames[] { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };

// The monitor classes a first-generation subwoofer lists for phase alignment.
bool isPhaseAlignMonitorClass (const juce::String& className)
{
    // Classes not listed here stay out of the phase-align list, so a new monitor class has to be
    // added by hand to appear.
    for (const char* each : { ModelCatalogue::kTwowayGen2, ModelCatalogue::kTwowayGen1, ModelCatalogue::kThreewayGen2,
                              ModelCatalogue::kThreewayGen1, ModelCatalogue::kThreewayGen1_1,
                              ModelCatalogue::kTEMonitorGen1 })
        if (className == each)
            return true;
    return false;
}

// What the dialog shows of the node, its model and the active group, read in one step.
struct SubwooferValues
{
    juce::String name;
    bool groupOn = false;
    // One mask per pair: 1 for channel A, 2 for channel B, 3 for both.
    std::array<int, kPairCount> pairs {};
    int lfeChannel = kNoLfe;
    int plus10 = 0;
    bool hasGroup = false;
    // Stands when neither the active group nor the model supplies a crossover.
    int crossover = kDefaultCrossoverHz;
    bool globalMode = false;
    bool passThrough = false;
    int subwooferGroupId = 0;
};
} // namespace

SubGen1SettingsComponent::SubGen1SettingsComponent (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                                    juce::Component* openingTile)
    : controller (mainController), node (std::move (dialogNode)), tile (openingTile)
{
    // Has to come first: the refresh below selects combo items by position, so the items must
    // exist by then. Listeners are attached in here as well, which is why the refresh fills combos
    // and toggles without notification.
    buildControls();
    setSize (kWidth, kHeight);
    refreshControls();
    // Set last, so that filling the editor renames nothing.
    rows.nameEditor.onTextChange = [this] { applyName(); };
}

SubGen1SettingsComponent::~SubGen1SettingsComponent()
{
    // The callback captures this object, so it is dropped before the members are destroyed.
    rows.nameEditor.onTextChange = nullptr;
}

void SubGen1SettingsComponent::buildControls()
{
    using namespace settingsframe;
    auto place = [this] (juce::Component& control, int x, int y, int w, int h) {
        control.setBounds (x, y, w, h);
        addAndMakeVisible (control);
    };

    setUpNameEditor (rows.nameEditor, kNameTooltip);
    // Replaces the "Monitor Name" placeholder that setUpNameEditor() has just written, so it has
    // to follow that call.
    rows.nameEditor.setText (TRANS ("Subwoofer Name"), false);
    place (rows.nameEditor, 8, 8, 284, 24);
    setUpNameRule (rows.nameRule);
    place (rows.nameRule, 0, 36, kWidth, 2);

    setUpCaption (rows.groupStatusCaption, "Group Status");
    place (rows.groupStatusCaption, 8, 40, 136, 20);
    setUpGroupStatusCombo (rows.groupStatusCombo, kGroupStatusTooltip);
    place (rows.groupStatusCombo, 8, 62, 136, 24);
    setUpRule (rows.middleRule);
    place (rows.middleRule, 149, 38, 2, 52);
    setUpCaption (rows.subwooferGroupCaption, "Subwoofer Group ID");
    place (rows.subwooferGroupCaption, 156, 40, 142, 20);
    setUpCalibrationSlider (rows.subwooferGroupSlider, kSubwooferGroupTooltip);
    place (rows.subwooferGroupSlider, 156, 62, 136, 24);
    setUpRule (rows.groupRule);
    place (rows.groupRule, 0, 90, kWidth, 2);

    setUpCaption (rows.channelsCaption, "AES/EBU Digital Channels ");
    place (rows.channelsCaption, 8, 94, 284, 20);
    for (int i = 0; i < (int) rows.channelToggles.size(); ++i)
    {
        setUpToggle (rows.channelToggles[(size_t) i], kChannelNames[i], kChannelTooltip);
        // Two columns of 46 px and four rows of 20 px, filled row by row: index 5 ("3B") lands at
        // x = 8 + 46 = 54 and y = 114 + 2 x 20 = 154.
        place (rows.channelToggles[(size_t) i], 8 + (i % 2) * 46, 114 + (i / 2) * 20, 46, 20);
    }
    setUpCaption (rows.lfeChannelCaption, "LFE Channel");
    place (rows.lfeChannelCaption, 156, 152, 136, 20);
    setUpCombo (rows.lfeChannelCombo, kLfeChannelTooltip);
    // refreshControls() and applyLfeSettings() identify these items by position (0, 1, 2), not by
    // id, so a change of order here needs the same change in both.
    rows.lfeChannelCombo.addItem (TRANS ("No LFE"), 1);
    rows.lfeChannelCombo.addItem (TRANS ("LFE in 4A"), 2);
    rows.lfeChannelCombo.addItem (TRANS ("LFE in 4B"), 3);
    place (rows.lfeChannelCombo, 156, 172, 136, 22);
    setUpRule (rows.channelsRule);
    place (rows.channelsRule, 0, 198, kWidth, 2);

    setUpCaption (rows.lfeGainCaption, "LFE Gain");
    place (rows.lfeGainCaption, 8, 202, 136, 20);
    setUpToggle (rows.plus10Toggle, "+10dB", kPlus10Tooltip);
    place (rows.plus10Toggle, 8, 224, 80, 22);
    setUpRule (rows.lfeRule);
    place (rows.lfeRule, 0, 250, kWidth, 2);

    setUpCaption (rows.bassManagementHeading, "Bass Management");
    place (rows.bassManagementHeading, 8, 254, 284, 20);
    setUpCaption (rows.crossoverCaption, "Crossover");
    place (rows.crossoverCaption, 8, 274, 136, 20);
    setUpCrossoverCombo (rows.crossoverCombo, kCrossoverTooltip);
    place (rows.crossoverCombo, 8, 296, 136, 24);
    setUpGlobalNote (rows.globalNote);
    // Overrides the wording set by setUpGlobalNote() but keeps its small font.
    rows.globalNote.setText (TRANS ("<- Global Setting"), juce::dontSendNotification);
    place (rows.globalNote, 8, 322, 136, 12);
    setUpCaption (rows.phaseAlignCaption, "Phase Align");
    place (rows.phaseAlignCaption, 156, 274, 136, 20);
    setUpCombo (rows.phaseAlignCombo, kPhaseAlignUnavailableTooltip);
    place (rows.phaseAlignCombo, 156, 296, 136, 24);
    // A first-generation subwoofer has no frame that takes a phase-align partner: the list
    // shows the group's monitors but offers no choice.
    rows.phaseAlignCaption.setEnabled (false);
    rows.phaseAlignCombo.setEnabled (false);
    setUpToggle (rows.passThroughToggle, "Pass Through Mode", kPassThroughTooltip);
    place (rows.passThroughToggle, 8, 336, 284, 22);

    // Attached once the items are in place; from here on a user's change reaches the handlers
    // below.
    for (auto* combo : { &rows.groupStatusCombo, &rows.lfeChannelCombo, &rows.crossoverCombo, &rows.phaseAlignCombo })
        combo->addListener (this);
    for (auto& toggle : rows.channelToggles)
        toggle.addListener (this);
    rows.plus10Toggle.addListener (this);
    rows.passThroughToggle.addListener (this);
    rows.subwooferGroupSlider.addListener (this);
}

void SubGen1SettingsComponent::paint (juce::Graphics& g)
{
    settingsframe::paintBackground (*this, g);
}

// ---- reading ----

void SubGen1SettingsComponent::refreshControls()
{
    // All values are copied within one lock, so they belong to the same state. The controls are
    // filled after its release, and isDigitalGroup() and showPhaseAlignCandidates() then take the
    // lock for themselves.
    SubwooferValues v;
    {
        const Lock lock (controller.nodeListMutex);
        v.name = node->name();
        if (const GroupRecord* group = controller.getActiveGroup())
        {
            v.hasGroup = true;
            group->getCrossover (v.crossover, v.globalMode);
        }
        if (DeviceModel* model = node->model())
        {
            v.groupOn = model->getGroupOn();
            // The model counts pairs from 1, the array from 0.
            for (int n = 1; n <= kPairCount; ++n)
                v.pairs[(size_t) n - 1] = model->getAesEbuChannel (n);
            // Null is passed for the settings this dialog does not show.
            model->getLfeSettings (&v.lfeChannel, nullptr, &v.plus10, nullptr, nullptr);
            // The subwoofer's own setting wins over the group's.
            (void) model->getCrossoverFrequency (&v.crossover);
            (void) model->getPassThrough (&v.passThrough);
            v.subwooferGroupId = model->getSubwooferGroupId();
        }
    }

    rows.nameEditor.setText (v.name, false);
    rows.groupStatusCombo.setSelectedId (v.groupOn ? settingsframe::kGroupOnId : settingsframe::kGroupOffId,
                                         juce::dontSendNotification);

    // The digital channels can be chosen only in a group with digital input. In other groups the
    // toggles still show the stored selection but are greyed out.
    const bool digital = isDigitalGroup();
    for (int n = 0; n < kPairCount; ++n)
    {
        auto& channelA = rows.channelToggles[(size_t) n * 2];
        auto& channelB = rows.channelToggles[(size_t) n * 2 + 1];
        // Splits the pair's mask into its two toggles: a stored 2 for the third pair leaves "3A"
        // off and turns "3B" on. applyChannelSelection() does the reverse.
        channelA.setToggleState ((v.pairs[(size_t) n] & 1) != 0, juce::dontSendNotification);
        channelB.setToggleState ((v.pairs[(size_t) n] & 2) != 0, juce::dontSendNotification);
        channelA.setEnabled (digital);
        channelB.setEnabled (digital);
    }
    rows.channelsCaption.setEnabled (digital);

    // A code the list has no item for shows "No LFE" and stays stored until a change.
    rows.lfeChannelCombo.setSelectedItemIndex (v.lfeChannel == kLfeIn4A ? 1 : v.lfeChannel == kLfeIn4B ? 2 : 0,
                                               juce::dontSendNotification);
    rows.plus10Toggle.setToggleState (v.plus10 != 0, juce::dontSendNotification);

    showCrossoverOf (v.crossover);
    // In global mode the crossover belongs to the group, so the combo is locked and the note
    // explains why. For the value 0 both keep the state they had.
    if (v.crossover != kShownAs85Hz)
    {
        rows.crossoverCombo.setEnabled (! v.globalMode);
        rows.globalNote.setVisible (v.globalMode);
    }

    rows.passThroughToggle.setToggleState (v.passThrough, juce::dontSendNotification);

    // An id out of range stays in the model until the slider is moved.
    const bool idInRange = v.subwooferGroupId >= 0 && v.subwooferGroupId <= kHighestSubwooferGroupId;
    rows.subwooferGroupSlider.setValue (idInRange ? v.subwooferGroupId : 0, juce::sendNotificationAsync);

    showPhaseAlignCandidates();
}

// The value 0 needs its own case, because the shared function would show it as "0Hz". The text
// "85Hz" matches item index 8 (45 + 5 x 8), and as no notification is sent, showing it does not
// store 85 in the model.
void SubGen1SettingsComponent::showCrossoverOf (int crossover)
{
    if (crossover == kShownAs85Hz)
        rows.crossoverCombo.setText ("85Hz", juce::dontSendNotification);
    else
        settingsframe::showCrossover (rows.crossoverCombo, crossover);
}

void SubGen1SettingsComponent::showPhaseAlignCandidates()
{
    juce::StringArray items;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    // Works on a copy of the node list, whose shared pointers keep the nodes alive. The lock is
    // taken anew for each node, so it is held only while that node's details are read.
    for (const auto& each : controller.copyNodeList (nodes))
    {
        const Lock lock (controller.nodeListMutex);
        DeviceModel* model = each->model();
        // A node can be without a model, so the pointer is tested before the group state is asked
        // for.
        if (model != nullptr && model->getGroupOn() && isPhaseAlignMonitorClass (each->className()))
            items.add (each->name() + ":" + each->serialText());
    }
    auto& combo = rows.phaseAlignCombo;
    combo.clear (juce::dontSendNotification);
    // Ids start at 1 because JUCE does not allow 0 as an item id.
    for (int i = 0; i < items.size(); ++i)
        combo.addItem (items[i], i + 1);
}

bool SubGen1SettingsComponent::isDigitalGroup()
{
    const Lock lock (controller.nodeListMutex);
    const GroupRecord* group = controller.getActiveGroup();
    // Without an active group the answer is false, which disables the channel toggles.
    return group != nullptr && group->inputType() == settingsframe::kDigitalInput;
}

// ---- changes ----

template <typename Change>
void SubGen1SettingsComponent::changeModel (Change&& change)
{
    // The change runs while the node list lock is held, so the pointer stays valid for the call.
    // Callers read their controls beforehand and capture plain values, which keeps component
    // access out of the locked section. Without a model nothing happens and the caller is not
    // told.
    const Lock lock (controller.nodeListMutex);
    if (DeviceModel* model = node->model())
        change (*model);
}

void SubGen1SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &rows.groupStatusCombo)
        applyGroupStatus();
    else if (combo == &rows.lfeChannelCombo)
        applyLfeSettings();
    else if (combo == &rows.crossoverCombo)
        applyCrossoverItem();
    // The phase-align list is disabled: it shows the group's monitors only.
}

void SubGen1SettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &rows.plus10Toggle)
    {
        // The gain toggle shares this handler with the LFE channel combo because the model takes
        // both settings in one call.
        applyLfeSettings();
    }
    else if (button == &rows.passThroughToggle)
    {
        // JUCE flips a toggle before it reports the click, so this is already the new state.
        const bool on = button->getToggleState();
        changeModel ([on] (DeviceModel& model) { model.setPassThrough (on, false); });
    }
    else
    {
        // Whichever channel toggle was clicked, all four pairs are written again, so it is enough
        // to know that it was one of them.
        for (auto& toggle : rows.channelToggles)
            if (button == &toggle)
                applyChannelSelection();
    }
}

void SubGen1SettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &rows.subwooferGroupSlider)
        return;
    // The slider moves in steps of 1, so the conversion drops no fraction.
    const int id = (int) slider->getValue();
    changeModel ([id] (DeviceModel& model) { model.setSubwooferGroupId (id); });
}

void SubGen1SettingsComponent::applyName()
{
    const juce::String name = rows.nameEditor.getText();
    // The name is applied at each edit, so the editor is briefly empty when a user clears it to
    // type a new one. The node keeps its last non-empty name meanwhile.
    if (name.isEmpty())
        return;
    const Lock lock (controller.nodeListMutex);
    node->setName (name);
}

void SubGen1SettingsComponent::applyLfeSettings()
{
    const int selected = rows.lfeChannelCombo.getSelectedItemIndex();
    const int plus10 = rows.plus10Toggle.getToggleState() ? 1 : 0;
    changeModel ([selected, plus10] (DeviceModel& model) {
        // Maps the item position back to the stored code: position 1 gives 7, position 2 gives 8
        // and position 0 gives 0. The position -1 also yields 0 at first and is dealt with just
        // below.
        int channel = selected == 1 ? kLfeIn4A : selected == 2 ? kLfeIn4B : kNoLfe;
        // With no item selected the stored channel stays.
        if (selected < 0)
            model.getLfeSettings (&channel, nullptr, nullptr, nullptr, nullptr);
        model.setLfeSettings (channel, kLfeCrossoverHz, plus10, 0, 0, false);
    });
}

void SubGen1SettingsComponent::applyChannelSelection()
{
    std::array<int, kPairCount> pairs {};
    // Builds one mask per pair. With "1A", "1B" and "4A" on, the pairs become 3, 0, 0 and 1.
    for (int n = 0; n < kPairCount; ++n)
        pairs[(size_t) n] = (rows.channelToggles[(size_t) n * 2].getToggleState() ? 1 : 0)
                            + (rows.channelToggles[(size_t) n * 2 + 1].getToggleState() ? 2 : 0);
    changeModel ([pairs] (DeviceModel& model) { model.setAesEbuChannels (pairs[0], pairs[1], pairs[2], pairs[3], false, false); });
}

void SubGen1SettingsComponent::applyCrossoverItem()
{
    const int index = rows.crossoverCombo.getSelectedItemIndex();
    // The combo reports -1 when its text matches none of the items, as with a stored crossover
    // outside the list. Going on would turn that into 40 Hz.
    if (index < 0)
        return;
    // Position 0 stands for full band and is stored as 1, not as a frequency.
    const int crossover = settingsframe::crossoverForItemIndex (index);
    changeModel ([crossover] (DeviceModel& model) { (void) model.setCrossoverFrequency (crossover, false); });
}

void SubGen1SettingsComponent::applyGroupStatus()
{
    {
        // The lock covers the checks and both changes, so no other holder of it sees the crossover
        // changed but the membership not yet. It is released before any component is updated.
        const Lock lock (controller.nodeListMutex);
        SetupModel* setup = controller.getSetupModel();
        GroupRecord* group = controller.getActiveGroup();
        if (setup == nullptr || node->model() == nullptr)
            return;
        // The first subwoofer of a group brings the group's bass management at 85 Hz. An analog
        // group only ever loses a first-generation subwoofer, so it keeps its crossover.
        if (group != nullptr && group->inputType() != kAnalogInput && ! setup->hasSubwoofer()
            && ! setup->hasBassManagedSubwoofer())
            group->setCrossover (kDefaultCrossoverHz, true);
        // This flips the membership and does not pass on the item chosen. The refresh at the end
        // reads the resulting state back into the combo.
        setup->toggleNodeInActiveGroup (*node);
    }
    // The group's crossover may just have been changed, so a group page on display has to show it
    // again.
    showGroupPage();
    if (tile != nullptr)
        tile->repaint();
    // Comes last and reads everything again, since a new group crossover can also change this
    // dialog's crossover value, its lock and the note.
    refreshControls();
}

void SubGen1SettingsComponent::showGroupPage()
{
    ShellHost* host = getMainComponent();
    juce::Component* page = host != nullptr ? host->currentPage() : nullptr;
    // The group page is recognised by its component id; with another page or none on display there
    // is nothing to update.
    if (page == nullptr || page->getComponentID() != kGroupPageId)
        return;
    // The id alone does not prove the type, so the cast is checked before the view is used.
    if (auto* view = dynamic_cast<GroupCrossoverView*> (page))
        view->updateCrossoverCombo();
}
