/*
 * Shows and edits the settings of one AES/EBU interface: its name, its place in the active group,
 * the digital channels summed to the subwoofer link and the LFE channel. buildControls lays out
 * the controls for eight pairs, and readInterface then copies the node's state into them and trims
 * them to the model code. Each edit is applied at once, with no confirmation step. Node and model
 * are used under the node-list lock, and controls are filled without notifications so that opening
 * the dialog changes nothing.
 */
#include "DZ110SettingsComponent.h"
#include "DeviceDialogValues.h"

#include "InterfaceWebPage.h"
#include "SettingsDialogFrame.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <mutex>
#include <utility>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kDz110Width = 300;
constexpr int kDz110Height = 360;
constexpr int kFourPairs = 4;
// Also the size of the pair arrays. A pair owns two toggles, so channelToggles has to hold exactly
// sixteen, or the indexing in readInterface and applyChannelSelection would run out of bounds.
constexpr int kEightPairs = 8;
using devicedialog::kLfeCrossoverHz;
constexpr float kGroupStatusKerning = -0.105f;
constexpr float kHintHeight = 15.0f;

const char* const kDz110NameTooltip = "Name of the AES/EBU Z110 device.";
const char* const kDz110GroupStatusTooltip = "Select if AES/EBU Z110 device should be active or inactive in the current group.";
const char* const kDz110ChannelTooltip = "Select channel to be summed to the Subwoofer Link output.";
using devicedialog::kLfeChannelTooltip;
const char* const kWebPageTooltip = "Open device URL.";

const char* const kFourPairHint = "Please select the 'Used with Z110A' from the subwoofer(s) settings to use Subwoofer "
                                  "Link output signal correctly in the Multichannel AES/EBU setup.";
const char* const kEightPairHint = "Please select the Used with Z110B option from the subwoofer(s) settings to use "
                                   "Subwoofer Link output signal correctly in the Multichannel AES/EBU setup.";
const char* const kWebPageHint = "Please select the Used with Z130A option from the subwoofer(s) settings to use "
                                 "Subwoofer Link output signal correctly in the Multichannel AES/EBU setup.";

// "1A", "1B", "2A" ... by the toggle's index.
juce::String channelName (int index)
{
    // Two toggles make a pair: index 5 gives 5 / 2 + 1 = 3 and, being odd, "3B".
    return juce::String (index / 2 + 1) + (index % 2 == 0 ? "A" : "B");
}

bool isFourPairs (const juce::String& code)
{
    return code == ModelCatalogue::kFourPairInterfaceCode;
}

// A code matching neither test is read as four pairs, but readInterface then offers no LFE
// channels and leaves the LFE selection empty.
bool isEightPairs (const juce::String& code)
{
    return code == ModelCatalogue::kEightPairInterfaceCode || code == ModelCatalogue::kWebPageInterfaceCode;
}
} // namespace

DZ110SettingsComponent::DZ110SettingsComponent (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                                juce::Component* openingTile)
    : controller (mainController), node (std::move (dialogNode)), tile (openingTile)
{
    buildControls();
    setSize (kDz110Width, kDz110Height);
    rows.webPageButton.setVisible (false);
    // Comes last because it fills controls that have to exist by then, and it decides anew whether
    // the web page button shows.
    readInterface();
}

DZ110SettingsComponent::~DZ110SettingsComponent()
{
    // The callback holds a plain pointer to this dialog; clearing it keeps a late text change from
    // reaching applyName during destruction.
    rows.nameEditor.onTextChange = nullptr;
}

void DZ110SettingsComponent::buildControls()
{
    using namespace settingsframe;
    auto place = [this] (juce::Component& control, int x, int y, int w, int h) {
        control.setBounds (x, y, w, h);
        addAndMakeVisible (control);
    };

    setUpNameEditor (rows.nameEditor, kDz110NameTooltip);
    // A placeholder, replaced by the node's name in readInterface; false keeps the editor from
    // reporting it as a change.
    rows.nameEditor.setText (TRANS ("Subwoofer Name"), false);
    place (rows.nameEditor, 8, 8, 284, 24);
    setUpNameRule (rows.nameRule);
    place (rows.nameRule, 0, 36, kDz110Width, 2);

    setUpCaption (rows.groupStatusCaption, "Group Status");
    rows.groupStatusCaption.setFont (rows.groupStatusCaption.getFont().withExtraKerningFactor (kGroupStatusKerning));
    place (rows.groupStatusCaption, 8, 40, 136, 20);
    setUpGroupStatusCombo (rows.groupStatusCombo, kDz110GroupStatusTooltip);
    place (rows.groupStatusCombo, 8, 62, 136, 24);
    rows.webPageButton.setButtonText (TRANS ("Settings"));
    rows.webPageButton.setTooltip (TRANS (kWebPageTooltip));
    // Not given bounds through place, because resized positions it from the dialog's right edge.
    addAndMakeVisible (rows.webPageButton);
    setUpRule (rows.groupRule);
    place (rows.groupRule, 0, 90, kDz110Width, 2);

    setUpCaption (rows.channelsCaption, "AES/EBU Digital Channels on Subwoofer Link");
    place (rows.channelsCaption, 8, 94, 284, 20);
    for (int i = 0; i < (int) rows.channelToggles.size(); ++i)
    {
        // Pairs 1 to 4 on the left, 5 to 8 on the right, on the same four rows.
        const int pair = i / 2;
        // Example: index 11 is "6B", in pair 5 counted from 0, so x = 156 + 48 = 204 and y = 116 +
        // 1 * 22 = 138.
        const int x = (pair < kFourPairs ? 8 : 156) + (i % 2) * 48;
        const int y = 116 + (pair % kFourPairs) * 22;
        setUpToggle (rows.channelToggles[(size_t) i], channelName (i), kDz110ChannelTooltip);
        place (rows.channelToggles[(size_t) i], x, y, 48, 22);
    }

    setUpCaption (rows.lfeCaption, "LFE Channel");
    place (rows.lfeCaption, 8, 206, 136, 20);
    setUpCombo (rows.lfeChannelCombo, kLfeChannelTooltip);
    place (rows.lfeChannelCombo, 8, 228, 136, 24);
    setUpRule (rows.lfeRule);
    place (rows.lfeRule, 0, 258, kDz110Width, 2);

    setUpCaption (rows.hint, kFourPairHint);
    rows.hint.setFont (juce::Font (kHintHeight).withTypefaceStyle ("Regular"));
    rows.hint.setJustificationType (juce::Justification::topLeft);
    place (rows.hint, 2, 264, 296, 88);

    // Listeners are added once everything is built, so that setting up the controls cannot send
    // anything to the interface.
    rows.groupStatusCombo.addListener (this);
    rows.lfeChannelCombo.addListener (this);
    for (auto& toggle : rows.channelToggles)
        toggle.addListener (this);
    rows.webPageButton.addListener (this);
}

void DZ110SettingsComponent::readInterface()
{
    juce::String name;
    bool inGroup = false;
    // Zeroed, so a node without a model shows every toggle off and "No LFE".
    std::array<int, kEightPairs> pairs {};
    int lfeChannel = 0;
    int inputType = 0;
    {
        // State is copied into locals under the lock, and the controls are filled after it is
        // released. modelCode is kept as a member because applyChannelSelection needs it later.
        const Lock lock (controller.nodeListMutex);
        name = node->name();
        inGroup = node->inGroup();
        modelCode = node->modelCode();
        const int pairCount = isEightPairs (modelCode) ? kEightPairs : kFourPairs;
        if (DeviceModel* model = node->model())
        {
            // The model counts pairs from 1, the array from 0.
            for (int n = 1; n <= pairCount; ++n)
                pairs[(size_t) n - 1] = model->getAesEbuChannel (n);
            model->getLfeSettings (&lfeChannel, nullptr, nullptr, nullptr, nullptr);
        }
        if (const SetupModel* setup = controller.getSetupModel())
            inputType = setup->getActiveGroupInputType();
    }

    rows.nameEditor.setText (name, false);
    // Set after filling, so that opening renames nothing.
    rows.nameEditor.onTextChange = [this] { applyName(); };
    rows.groupStatusCombo.setSelectedId (inGroup ? settingsframe::kGroupOnId : settingsframe::kGroupOffId,
                                         juce::dontSendNotification);
    // Each pair's value holds two bits, 1 for A and 2 for B. A value of 2 switches on B alone, 3
    // both. applyChannelSelection packs them the same way.
    for (int i = 0; i < (int) rows.channelToggles.size(); ++i)
        rows.channelToggles[(size_t) i].setToggleState ((pairs[(size_t) i / 2] & (i % 2 == 0 ? 1 : 2)) != 0,
                                                        juce::dontSendNotification);
    rows.webPageButton.setVisible (modelCode == ModelCatalogue::kWebPageInterfaceCode);

    // Only a digital group has channels to route; elsewhere the interface cannot even join.
    const bool digital = inputType == settingsframe::kDigitalInput;
    for (auto& toggle : rows.channelToggles)
        toggle.setEnabled (digital);
    for (juce::Component* each : std::initializer_list<juce::Component*> { &rows.lfeChannelCombo, &rows.groupStatusCombo,
                                                                             &rows.channelsCaption, &rows.hint })
        each->setEnabled (digital);

    // Hides toggles 8 to 15, which are pairs 5 to 8. Their values were not read above, so they
    // also stay off.
    if (isFourPairs (modelCode))
        for (size_t i = kFourPairs * 2; i < rows.channelToggles.size(); ++i)
            rows.channelToggles[i].setVisible (false);

    auto& combo = rows.lfeChannelCombo;
    combo.clear (juce::dontSendNotification);
    combo.addItem (TRANS ("No LFE"), 1);
    const int channelCount = isFourPairs (modelCode) ? kFourPairs * 2 : isEightPairs (modelCode) ? kEightPairs * 2 : 0;
    // "No LFE" sits at index 0, so an item's index equals the LFE channel number. Channel 3 is i =
    // 2, shown as "LFE in 2A" with id 4 at index 3.
    for (int i = 0; i < channelCount; ++i)
        combo.addItem (TRANS ("LFE in " + channelName (i)), i + 2);
    // The four-pair text from buildControls stays for the other codes.
    if (modelCode == ModelCatalogue::kEightPairInterfaceCode)
        rows.hint.setText (TRANS (kEightPairHint), juce::dontSendNotification);
    else if (modelCode == ModelCatalogue::kWebPageInterfaceCode)
        rows.hint.setText (TRANS (kWebPageHint), juce::dontSendNotification);
    // A stored channel outside the list shows as "No LFE". With no channels offered nothing is
    // selected, and applyChannelSelection then finds index -1 and keeps the stored channel.
    if (channelCount > 0)
        combo.setSelectedItemIndex (lfeChannel >= 1 && lfeChannel <= channelCount ? lfeChannel : 0,
                                    juce::dontSendNotification);
}

void DZ110SettingsComponent::paint (juce::Graphics& g)
{
    settingsframe::paintBackground (*this, g);
}

void DZ110SettingsComponent::resized()
{
    // At the dialog's width of 300 the button spans 210 to 290, beside the group status combo.
    rows.webPageButton.setBounds (getWidth() - 90, 56, 80, 20);
}

void DZ110SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &rows.groupStatusCombo)
        applyGroupStatus();
    else if (combo == &rows.lfeChannelCombo)
        applyChannelSelection();
}

void DZ110SettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &rows.webPageButton)
    {
        (void) devicesettings::openInterfaceWebPage (controller, *node);
        return;
    }
    // A click on one toggle sends the whole selection, since the routing is set for all pairs in
    // one call.
    for (auto& toggle : rows.channelToggles)
        if (button == &toggle)
            applyChannelSelection();
}

void DZ110SettingsComponent::applyName()
{
    const juce::String name = rows.nameEditor.getText();
    // An editor cleared on the way to a new name leaves the node with its last non-empty one.
    if (name.isEmpty())
        return;
    const Lock lock (controller.nodeListMutex);
    node->setName (name);
}

void DZ110SettingsComponent::applyChannelSelection()
{
    // The combo and toggles are read before the lock is taken; the index is the channel number, as
    // readInterface lists them.
    const int selected = rows.lfeChannelCombo.getSelectedItemIndex();
    std::array<int, kEightPairs> p {};
    // A adds 1 and B adds 2: both on gives 3, neither gives 0.
    for (int n = 0; n < kEightPairs; ++n)
        p[(size_t) n] = (rows.channelToggles[(size_t) n * 2].getToggleState() ? 1 : 0)
                        + (rows.channelToggles[(size_t) n * 2 + 1].getToggleState() ? 2 : 0);
    const bool fourPairs = isFourPairs (modelCode);

    const Lock lock (controller.nodeListMutex);
    DeviceModel* model = node->model();
    if (model == nullptr)
        return;
    int channel = selected;
    // With no item selected the stored channel stays.
    if (channel < 0)
        model->getLfeSettings (&channel, nullptr, nullptr, nullptr, nullptr);
    // First: the routing tells the LFE channel apart by the stored one.
    model->setLfeSettings (channel, kLfeCrossoverHz, 0, 0, 0, false);
    // The four-pair call takes just the first four values; the toggles behind the others are
    // hidden there.
    if (fourPairs)
        model->setAesEbuChannels (p[0], p[1], p[2], p[3], true, false);
    else
        model->setAesEbuChannels8 (p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], true, false);
}

void DZ110SettingsComponent::applyGroupStatus()
{
    {
        const Lock lock (controller.nodeListMutex);
        SetupModel* setup = controller.getSetupModel();
        if (setup == nullptr || node->model() == nullptr)
            return;
        // Membership is flipped, not set from the combo's choice. The two agree because
        // readInterface selected the current state silently and a combo notifies when its
        // selection changes.
        setup->toggleNodeInActiveGroup (*node);
    }
    {
        // The second-generation subwoofers learn which interface feeds them now.
        const Lock lock (controller.nodeListMutex);
        // Has to follow the toggle, as the pairing depends on which interface is now in the group.
        // The setup is fetched again because the lock was released in between.
        if (SetupModel* setup = controller.getSetupModel())
            setup->updateSubwooferAesEbuPairing();
    }
    // The tile is optional, and is repainted after both locks are released. An early return above
    // skips this, since membership did not change.
    if (tile != nullptr)
        tile->repaint();
}
