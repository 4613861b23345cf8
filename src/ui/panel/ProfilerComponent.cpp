/*
 * Runs the profile editor from opening to close: the constructor builds the controls, remembers
 * the group's preset and shelves, and draws the graph. A preset choice goes to the group under the
 * node-list lock, then the graph and the listeners of filterSettingsChanged are refreshed outside
 * it. The buttons merely set the confirmed flag and close the window; the destructor then keeps or
 * reverts the profile. What happens at each step depends on whether the opened group is still
 * active, inactive or gone, which is looked up afresh each time under the lock.
 */
#include "ProfilerComponent.h"

#include "MonitorControllerComponent.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "ui/common/Prompts.h"

#include <mutex>

namespace
{
using ProfilerLock = std::lock_guard<NodeListLock>;

constexpr int kProfilerWidth = 800;
constexpr int kProfilerHeight = 600;
constexpr int kProfilerListWidth = 700;
constexpr int kProfilerListHeight = 1200;
constexpr int kProfilerViewportInset = 8;
constexpr int kProfilerViewportBottomRoom = 80;
constexpr int kProfilerRightColumnInset = 160;
constexpr int kProfilerColumnWidth = 150;
constexpr int kProfilerRowHeight = 24;
constexpr int kProfilerButtonHeight = 32;
constexpr int kProfilerTextLeft = 10;
constexpr int kProfilerTextWidth = 616;
constexpr float kProfilerTextPoints = 15.0f;

// The presets by their position, which is also the group's stored profile number.
const char* const kProfilerPresetNames[] = { "None",
                                             "HF Tilt: 6kHz, -2dB",
                                             "HF Tilt: 6kHz, -4dB",
                                             "Video Screen: 6kHz, +3.0dB",
                                             "Modified X-Curve",
                                             "Manual" };

void setUpProfilerLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (kProfilerTextPoints, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false);
}
} // namespace

ProfilerComponent::ProfilerComponent (MainController& controllerToUse)
    : controller (controllerToUse), openedGroup (controllerToUse)
{
    setName ("Tonal Balance Profiler");
    // 1.
    buildControls();

    // 2. (the group remembered) and 3. Without a group the list has no rows.
    {
        // group() may only be called with this lock held, so the rows are built inside the block.
        const ProfilerLock lock (controller.nodeListMutex);
        filterList = std::make_unique<FilterContainerComponent> (controller, group());
    }
    // The false leaves ownership with filterList. The viewport is declared after it and so is
    // destroyed first, never pointing at a deleted list.
    filterViewport.setViewedComponent (filterList.get(), false);
    // The viewport does not size its content. At the opening size it is 220 pixels high (600 - 300
    // - 80), so a list of 1200 scrolls vertically, while 700 fits into its width of 784.
    filterList->setSize (kProfilerListWidth, kProfilerListHeight);

    // 4. to 6.
    openedGroup.with ([this] (GroupRecord& opened) {
        for (const auto& member : opened.getMembers())
            if (member->getGroupOn())
                member->backupSettings();
        // openingPreset stays as read here, for the way back, while currentPreset follows the
        // later choices. A stored profile of 2 starts both at 2.
        openingPreset = currentPreset = opened.getRoomProfile();
        // The bands are kept beside the preset number because shelves edited by hand cannot be
        // rebuilt from the number alone.
        opened.shelves (savedLowShelf, savedHighShelf);
    });

    // 7. to 10.
    setSize (kProfilerWidth, kProfilerHeight);
    // Without a notification comboBoxChanged does not run, so opening the window does not apply
    // the preset to the group again.
    presetList.setSelectedItemIndex (currentPreset, juce::dontSendNotification);
    // The viewport is added last and its area takes in the preset list's, so the list would
    // otherwise lie beneath it.
    presetList.setAlwaysOnTop (true);
    updateGraph();
}

void ProfilerComponent::buildControls()
{
    presetList.setEditableText (false);
    presetList.setJustificationType (juce::Justification::centredLeft);
    presetList.setTooltip (TRANS ("Sets the preset equalizer to the profiler filters."));
    presetList.setTextWhenNothingSelected (TRANS ("Select Preset"));
    presetList.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    // A combo box reserves id 0 for "nothing selected", so ids start at 1. The presets are read by
    // index instead: "Manual" has id 6 and index 5.
    int itemId = 1;
    for (const char* name : kProfilerPresetNames)
        presetList.addItem (TRANS (name), itemId++);
    presetList.addListener (this);

    setUpProfilerLabel (presetCaption, TRANS ("Profiler Preset"), juce::Justification::centredLeft);
    setUpProfilerLabel (descriptionLabel,
                        TRANS ("The Tonal Balance Profiler can be used to set the frequency response profile for all active "
                               "monitors in the group. Call the profile preset from the Profiler Preset list or manually "
                               "adjust the filters."),
                        juce::Justification::topLeft);
    setUpProfilerLabel (noteLabel,
                        TRANS ("Profiler shares Low Shelf 1 and High Shelf 1 HF filters. Previous settings of those "
                               "filters will be overwritten."),
                        juce::Justification::topLeft);

    confirmButton.setButtonText (TRANS ("Confirm"));
    confirmButton.setTooltip (TRANS ("Confirm changes and exit."));
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setTooltip (TRANS ("Cancel changes and exit."));
    confirmButton.addListener (this);
    cancelButton.addListener (this);

    // The rows take the clicks; the viewport only scrolls them.
    filterViewport.setInterceptsMouseClicks (false, true);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &presetList, &presetCaption, &descriptionLabel, &noteLabel, &confirmButton, &cancelButton, &graph, &filterViewport })
        addAndMakeVisible (child);
}

ProfilerComponent::~ProfilerComponent()
{
    // confirmed starts out false, so a window closed by any route other than Confirm takes the
    // profile back.
    finishProfile();
}

// ---- state ----

ProfilerComponent::GroupStanding ProfilerComponent::standingOfGroup() const
{
    // Tested first, so that both other answers guarantee a group; finishProfile relies on this
    // when it dereferences group().
    if (group() == nullptr)
        return GroupStanding::gone;
    return openedGroup.isActive() ? GroupStanding::active : GroupStanding::inactive;
}

GroupRecord* ProfilerComponent::groupToEdit()
{
    // Null for an inactive group as well as a missing one, whereas groupShown still returns the
    // inactive one. The caller must hold the node-list lock.
    return standingOfGroup() == GroupStanding::active ? group() : nullptr;
}

GroupRecord* ProfilerComponent::groupShown()
{
    return group();
}

void ProfilerComponent::finishProfile()
{
    // These flags carry the decision out of the locked block, so the setup file, the message box
    // and the change message are handled after the lock is released.
    bool saveSetup = false;
    bool restoredActive = false;
    {
        const ProfilerLock lock (controller.nodeListMutex);
        switch (standingOfGroup())
        {
            case GroupStanding::active:
                if (confirmed)
                {
                    // After a hand edit selectManualPreset has changed currentPreset alone, so
                    // this is where the group receives the number 5, before the setup is written.
                    group()->setRoomResponse (currentPreset);
                    saveSetup = true;
                }
                else
                {
                    group()->setRoomResponse (openingPreset);
                    // The saved shelves go in after the preset, so they are the final values
                    // whatever the preset call sets.
                    group()->setShelves (savedLowShelf, savedHighShelf);
                    restoredActive = true;
                }
                break;
            case GroupStanding::inactive:
                // Its devices now play another group: nothing may reach them.
                group()->restoreProfileQuietly (openingPreset, savedLowShelf, savedHighShelf);
                break;
            case GroupStanding::gone:
                break;
        }
    }

    if (saveSetup && ! controller.WriteSetup (controller.getCurrentSetupPath(), false))
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                                 TRANS ("The setup could not be saved."));
    if (restoredActive)
        controller.filterSettingsChanged.sendChangeMessage();
    // Done for every outcome, even with the group gone, provided a panel is shown.
    if (auto* panel = MonitorControllerComponent::shownPanel())
        panel->refreshCurrentPresetTooltip();
}

// ---- changes ----

void ProfilerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetList)
        return;
    // Updated whatever the group's standing; for an inactive or missing group the choice stops
    // here and sends no shelves.
    currentPreset = presetList.getSelectedItemIndex();
    {
        const ProfilerLock lock (controller.nodeListMutex);
        // Shelves go out only while the group plays.
        if (standingOfGroup() == GroupStanding::active)
            group()->setRoomResponse (currentPreset);
    }
    updateGraph();
    controller.filterSettingsChanged.sendChangeMessage();
}

void ProfilerComponent::updateGraph()
{
    // Filled under the lock and handed to the graph after it. With the group gone it stays empty,
    // which clears the curves of the earlier bands.
    std::vector<FilterBand> bands;
    {
        const ProfilerLock lock (controller.nodeListMutex);
        if (GroupRecord* shown = group())
            bands = shown->shelfList();
    }
    graph.setFilters (std::move (bands));
    if (filterList != nullptr)
        filterList->repaint();
}

void ProfilerComponent::selectManualPreset()
{
    // "Manual" must remain the last entry: six items give index 5, equal to kManualPreset. A
    // notification here would run comboBoxChanged and apply a preset over the shelves just edited.
    presetList.setSelectedItemIndex (presetList.getNumItems() - 1, juce::dontSendNotification);
    currentPreset = presetList.getSelectedItemIndex();
    updateGraph();
    controller.filterSettingsChanged.sendChangeMessage();
}

void ProfilerComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        confirmed = true;
    else if (button == &cancelButton)
        confirmed = false;
    else
        return;
    // Must stay the last statement, since no member may be touched once the window has deleted
    // this object.
    closeWindow();
}

// Deletes the tool window that holds the profiler, and so the profiler.
void ProfilerComponent::closeWindow()
{
    // Outside such a window nothing closes, and the confirmed flag simply waits for the
    // destructor.
    if (auto* window = findParentComponentOfClass<WindowWrapper>())
        window->closeButtonPressed();
}

// ---- painting and layout ----

void ProfilerComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ProfilerComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The graph takes the upper half, and an odd height leaves its extra pixel to the lower part
    // through h - half.
    const int half = h / 2;
    graph.setBounds (0, 0, w, half);
    filterViewport.setBounds (kProfilerViewportInset, half + kProfilerViewportInset, w - 2 * kProfilerViewportInset,
                              h - half - kProfilerViewportBottomRoom);
    // From here the controls hang on the bottom edge, and the right column on the right edge too:
    // at width 800 it starts at 640 and ends at 790.
    presetCaption.setBounds (w - kProfilerRightColumnInset, h - 250, kProfilerColumnWidth, kProfilerRowHeight);
    presetList.setBounds (w - kProfilerRightColumnInset, h - 229, kProfilerColumnWidth, kProfilerRowHeight);
    descriptionLabel.setBounds (kProfilerTextLeft, h - 154, kProfilerTextWidth, 48);
    noteLabel.setBounds (kProfilerTextLeft, h - 95, kProfilerTextWidth, 40);
    cancelButton.setBounds (kProfilerTextLeft, h - 40, kProfilerColumnWidth, kProfilerButtonHeight);
    confirmButton.setBounds (w - kProfilerRightColumnInset, h - 40, kProfilerColumnWidth, kProfilerButtonHeight);
}
