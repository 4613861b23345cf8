#pragma once

#include "core/OpenedGroup.h"
#include "devices/FilterBand.h"
#include "ui/common/ToolWindows.h"
#include "ui/device/FilterContainerComponent.h"
#include "ui/device/FilterHosts.h"
#include "ui/device/FrequencyGraphComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GroupRecord;
class MainController;
class SetupModel;

// The tonal balance profiler: the active group's target profile, made of the group's low and
// high shelf (Low Shelf 1 and High Shelf 1 on its members), chosen from a preset list or edited
// by hand in the filter rows, with their summed response in a graph.
//
// Every choice and edit is sent at once. The profiler backs up the members in the group as it
// opens; its destructor keeps the profile and saves the setup when Confirm was pressed, and
// otherwise puts back the preset, the shelves and the members' settings found at opening. One
// window at a time, by its tool-window key. Message thread only.
class ProfilerComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public ToolWindowContent,
                          public ProfileFilterHost
{
public:
    static constexpr int kManualPreset = 5;

    explicit ProfilerComponent (MainController& controller);
    ~ProfilerComponent() override;

    juce::String getToolWindowKey() const override { return "ProfilerComponent"; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // ProfileFilterHost: the graph from the group's shelves, and the rows repainted.
    void updateGraph() override;
    // ProfileFilterHost: "Manual" shown without running a choice.
    void selectManualPreset() override;
    // ProfileFilterHost: the profiler's group, to edit while it plays, to show while it is there.
    GroupRecord* groupToEdit() override;
    GroupRecord* groupShown() override;

    int getCurrentPreset() const { return currentPreset; }
    int getOpeningPreset() const { return openingPreset; }
    bool isConfirmed() const { return confirmed; }

    // The controls, in the order they are made.
    juce::ComboBox presetList;
    juce::Label presetCaption;
    juce::Label descriptionLabel;
    juce::Label noteLabel;
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;
    FrequencyGraphComponent graph;
    std::unique_ptr<FilterContainerComponent> filterList;   // before the viewport, which shows it
    juce::Viewport filterViewport;

private:
    // Where the group the profiler was opened on stands now.
    enum class GroupStanding
    {
        active,     // still the setup's active group
        inactive,   // another group of the same setup is active
        gone        // no longer in the open setup
    };
    // The caller holds the node-list lock.
    GroupStanding standingOfGroup() const;
    // The group while it is the setup's (null once gone); the caller holds the node-list lock.
    GroupRecord* group() const { return openedGroup.lockedGroup(); }

    void buildControls();
    // Keeps or takes back the profile as the window closes (see the class comment).
    void finishProfile();
    void closeWindow();

    MainController& controller;
    // The group the profiler was opened on, recognised by object as long as the profiler lives.
    const OpenedGroup openedGroup;
    bool confirmed = false;
    int openingPreset = 0;
    int currentPreset = 0;
    FilterBand savedLowShelf;
    FilterBand savedHighShelf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfilerComponent)
};
