// The group preset row: one button per group preset (15 at most), with the reference
// controller three output buttons above them; building and refreshing the row, its tooltips,
// its column and its clicks.

#include "MonitorControllerComponent.h"
#include "PresetTooltips.h"
#include "ui/common/GroupPresetText.h"

#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "ui/common/ThemeColours.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kOutputRadioGroup = 11;
constexpr int kGroupRadioGroup = 12;
constexpr int kMenuMoveUp = 1;
constexpr int kMenuMoveDown = 2;

// Column layout below the header: the gap before the first button, before the first group
// button after the outputs, and between the others.
constexpr int kPresetColumnTop = 50;
constexpr int kFirstGap = 64;
constexpr int kAfterOutputsGap = 52;
constexpr int kGap = 25;
constexpr int kPresetButtonHeight = 32;
constexpr int kColumnMargin = 10;

const char* const kMutedPrefix =
    "GROUP MUTED: RUX monitors in the group are muted as a selected output level is Z120 controlled";

// What the row shows of the setup, copied in one hold of the node-list lock.
struct PresetRowSnapshot
{
    int activeNumber = 0;
    bool hasActive = false;
    juce::String activeName;
    std::vector<juce::String> names;                     // groups 1 .. 15
    std::vector<grouppreset::GroupPresetSummary> summaries;    // the same groups
};

// The caller holds the node-list lock.
bool mainUnitInGroup (MainController& controller)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    return grouppreset::hasWooferSystemMainUnitInGroup (controller.copyNodeList (nodes));
}

PresetRowSnapshot readPresetRow (MainController& controller, int groupButtons)
{
    PresetRowSnapshot row;
    const Lock lock (controller.nodeListMutex);
    const SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return row;
    const bool mainUnit = mainUnitInGroup (controller);
    row.activeNumber = setup->getActiveGroupIndex();
    if (const GroupRecord* active = setup->getActiveGroupRecord())
    {
        row.hasActive = true;
        row.activeName = active->name();
    }
    const int shown = juce::jmin (setup->groupCount(), groupButtons);
    for (int n = 1; n <= shown; ++n)
    {
        const GroupRecord* group = setup->groupRecord (n);
        row.names.push_back (group->name());
        row.summaries.push_back (grouppreset::summariseGroupPreset (*group, mainUnit));
    }
    return row;
}

// The wait cursor while a group preset is applied to the devices.
struct ScopedWaitCursor
{
    ScopedWaitCursor() { juce::MouseCursor::showWaitCursor(); }
    ~ScopedWaitCursor() { juce::MouseCursor::hideWaitCursor(); }
    ScopedWaitCursor (const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator= (const ScopedWaitCursor&) = delete;
};
} // namespace

// ---- building the row ----

void MonitorControllerComponent::rebuildPresetButtons()
{
    // The USB link opens on a thread of its own, so a panel may be built before the adapter's
    // kind is known: the row takes the kind once it is, and again when another kind comes.
    if (presetRowKindChanged())
    {
        presetButtons.clear();
        presetRowWithOutputs = ! presetRowWithOutputs;
    }

    const PresetRowSnapshot row = readPresetRow (controller, kGroupButtonCount);
    const int first = firstGroupPosition();
    // Set from the current output on: that button, the outputs after it and every group.
    bool muted = false;
    for (int position = 0; position < first + kGroupButtonCount; ++position)
    {
        juce::TextButton& button = presetButton (position);
        juce::String tooltip;
        if (position < first)
        {
            const Z120ConnectorSettings connectors = connectorRecord();
            const bool current = panel::selectedOutput (connectors) == position;
            muted = muted || (current && panel::outputMutesGroups (position, connectors));
            button.setVisible (true);
            button.setEnabled (true);
            button.setToggleState (current, juce::dontSendNotification);
            button.setButtonText (panel::outputCaption (position, connectors));
            tooltip = panel::outputTooltip (position, connectors);
        }
        else
        {
            const size_t index = (size_t) (position - first);
            const bool exists = index < row.names.size();
            button.setVisible (exists);
            button.setEnabled (exists);
            button.setToggleState (exists && row.hasActive && row.names[index] == row.activeName,
                                   juce::dontSendNotification);
            if (! exists)
                continue;
            button.setButtonText (row.names[index]);
            tooltip = grouppreset::groupPresetTooltip (row.summaries[index]);
        }
        button.setTooltip (muted ? TRANS (kMutedPrefix) + "\n\n" + tooltip : tooltip);
    }
    presetGroupsMuted = muted;
    colourPresetButtons();

    {
        const Lock lock (controller.nodeListMutex);
        Adapter* adapter = controller.getAdapter();
        // The reference controller itself just reported a connector change: nothing is sent back.
        if (adapter != nullptr
            && ! (presetRowWithOutputs && adapter->lastChange.get().equalsIgnoreCase ("connectors")))
        {
            Z120GroupSettings settings = adapter->groupSettings();
            settings.active = row.activeNumber;
            for (size_t i = 0; i < settings.name.size() && i < row.names.size(); ++i)
                settings.name[i] = row.names[i];
            adapter->setGroup (settings, false);
        }
    }
    layoutPresetColumn();
}

bool MonitorControllerComponent::presetRowKindChanged() const
{
    const Adapter* adapter = controller.getAdapter();
    const int generation = adapter != nullptr ? adapter->generationCode.load() : (int) AdapterNone;
    // While no adapter is known the row stays as it was built: a link dropped for a moment keeps it.
    if (generation == AdapterNone)
        return false;
    return (generation == Adapter::kReferenceControllerGeneration) != presetRowWithOutputs;
}

juce::TextButton& MonitorControllerComponent::presetButton (int position)
{
    while ((int) presetButtons.size() <= position)
    {
        const int created = (int) presetButtons.size();
        const bool output = created < firstGroupPosition();
        auto button = std::make_unique<juce::TextButton> (
            output ? panel::outputName (created) : "Group preset " + juce::String (created - firstGroupPosition() + 1));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (output ? kOutputRadioGroup : kGroupRadioGroup);
        button->addListener (this);
        addAndMakeVisible (*button);
        presetButtons.push_back (std::move (button));
    }
    return *presetButtons[(size_t) position];
}

void MonitorControllerComponent::colourPresetButtons()
{
    const auto green = getLookAndFeel().findColour (themeGreenColourId);
    const auto amber = getLookAndFeel().findColour (themeAmberColourId);
    for (size_t position = 0; position < presetButtons.size(); ++position)
    {
        const bool groupButton = (int) position >= firstGroupPosition();
        presetButtons[position]->setColour (juce::TextButton::buttonOnColourId,
                                            groupButton && presetGroupsMuted ? amber : green);
    }
}

void MonitorControllerComponent::layoutPresetColumn()
{
    const int w = getWidth();
    const int extent = presetColumnExtent (w);
    const int x = w - extent;
    const int width = juce::jmax (0, extent - kColumnMargin);
    int y = kPresetColumnTop;
    for (size_t position = 0; position < presetButtons.size(); ++position)
    {
        if (position == 0)
            y += kFirstGap;
        else if (presetRowWithOutputs && (int) position == kOutputButtonCount)
            y += kAfterOutputsGap;
        else
            y += kGap;
        // A page too short for the column gives the last buttons what is left, down to nothing.
        presetButtons[position]->setBounds (x, y, width, juce::jlimit (0, kPresetButtonHeight, getHeight() - y));
        y += kPresetButtonHeight;
    }
}

Z120ConnectorSettings MonitorControllerComponent::connectorRecord() const
{
    const Adapter* adapter = controller.getAdapter();
    return adapter != nullptr ? adapter->connectorSettings() : Z120ConnectorSettings {};
}

void MonitorControllerComponent::refreshOutputButtons()
{
    if (! presetRowWithOutputs || (int) presetButtons.size() < kOutputButtonCount)
        return;
    const Z120ConnectorSettings connectors = connectorRecord();
    const int selected = panel::selectedOutput (connectors);
    for (int position = 0; position < kOutputButtonCount; ++position)
    {
        juce::TextButton& button = *presetButtons[(size_t) position];
        if (position > 0)
            button.setButtonText (panel::outputCaption (position, connectors));
        button.setToggleState (position == selected, juce::dontSendNotification);
    }
}

// ---- tooltips ----

juce::String MonitorControllerComponent::buildPresetTooltip (int position)
{
    const int first = firstGroupPosition();
    if (position < 0)
        return {};
    if (position < first)
        return panel::outputTooltip (position, connectorRecord());

    grouppreset::GroupPresetSummary summary;
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        const GroupRecord* group = setup != nullptr ? setup->groupRecord (position - first + 1) : nullptr;
        if (group == nullptr)
            return {};
        summary = grouppreset::summariseGroupPreset (*group, mainUnitInGroup (controller));
    }
    return grouppreset::groupPresetTooltip (summary);
}

void MonitorControllerComponent::refreshCurrentPresetTooltip()
{
    int active = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            active = setup->getActiveGroupIndex();
    }
    const int position = active - 1 + firstGroupPosition();
    if (active >= 1 && position < (int) presetButtons.size())
        presetButtons[(size_t) position]->setTooltip (buildPresetTooltip (position));
    updateCalibrationButton();
}

// ---- clicks ----

void MonitorControllerComponent::presetButtonClicked (int position, bool ctrlDown)
{
    if (position < 0 || position >= (int) presetButtons.size() || ! presetButtons[(size_t) position]->getToggleState())
        return;
    const int first = firstGroupPosition();
    if (position < first)
        selectOutput (position);
    else if (ctrlDown)
        reorderGroup (position - first);
    else
        activateGroupFromRow (position - first + 1);
}

// A click on the current output's button (a radio button stays on) switches the output off.
void MonitorControllerComponent::selectOutput (int position)
{
    const juce::String output = panel::outputName (position);
    {
        const Lock lock (controller.nodeListMutex);
        if (Adapter* adapter = controller.getAdapter())
        {
            Z120ConnectorSettings connectors = adapter->connectorSettings();
            connectors.out = connectors.out == output ? juce::String ("NONE") : output;
            adapter->setConnectors (connectors, true);
        }
    }
    refreshAfterGroupChange();
    rebuildPresetButtons();
}

void MonitorControllerComponent::reorderGroup (int index)
{
    int active = 0;
    int count = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
        {
            active = setup->getActiveGroupIndex();
            count = setup->groupCount();
        }
    }
    // The row goes on showing the active preset while the menu is open.
    const int activePosition = active - 1 + firstGroupPosition();
    if (active >= 1 && activePosition < (int) presetButtons.size())
        presetButtons[(size_t) activePosition]->setToggleState (true, juce::dontSendNotification);

    juce::PopupMenu menu;
    menu.addItem (kMenuMoveUp, TRANS ("Move Group Preset Up"), index > 0);
    menu.addItem (kMenuMoveDown, TRANS ("Move Group Preset Down"), index < count - 1);
    // The menu may run a modal loop: no lock is held, and the page may be gone afterwards.
    const juce::Component::SafePointer<MonitorControllerComponent> page (this);
    const int choice = showPresetMenu ? showPresetMenu (menu) : 0;
    if (page == nullptr)
        return;

    if (choice == kMenuMoveUp || choice == kMenuMoveDown)
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            (void) setup->swapGroups (index, choice == kMenuMoveUp ? index - 1 : index + 1);
    }
    rebuildPresetButtons();
    updateFromSystemState();
}

void MonitorControllerComponent::activateGroupFromRow (int n)
{
    {
        const ScopedWaitCursor waiting;
        controller.activateGroup (n);
    }
    refreshAfterGroupChange();
}
