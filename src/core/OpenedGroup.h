#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class GroupRecord;
class MainController;

// The group preset a run or window was opened for, remembered by object: the active group can
// change at any moment (a controller key, MIDI, the knob, a preset button), and a result, edit or
// take-back belongs to the group it was made for only.
//
// The group is held weakly: once it is removed, or its setup replaced, it is gone and nothing
// reaches it any more. Any thread; each call takes the node-list lock for its own steps.
class OpenedGroup
{
public:
    // The controller's active group now; none when no group is active.
    explicit OpenedGroup (MainController& controller);

    // True while the group is the controller's active one (its devices play it).
    [[nodiscard]] bool isActive() const;
    // True while the active group is still what it was at opening: the group, or none when it
    // was opened without one.
    [[nodiscard]] bool isCurrent() const;
    // Runs `use` on the group, under the node-list lock, while it is one of the open setup's
    // groups; false, with nothing run, once it is gone.
    bool with (const std::function<void (GroupRecord&)>& use) const;
    // The group while it is one of the open setup's, else null. The caller holds the node-list
    // lock and uses the group only while it holds it (groups go only under that lock).
    GroupRecord* lockedGroup() const;
    // Its name when it was opened.
    juce::String name() const { return groupName; }

    MainController& getController() const { return controller; }

private:
    MainController& controller;
    std::weak_ptr<GroupRecord> group;
    bool openedWithGroup = false;
    juce::String groupName;
};
