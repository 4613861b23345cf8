#pragma once

#include "core/GroupRecord.h"
#include "core/NodeListLock.h"
#include "core/OpenedGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <mutex>

class Adapter;
class MainController;
class WindowZ120Acu;

// One page of the reference controller's settings window. A page sizes itself, sends each
// change at once and then marks the window it was given; nothing else of the window is called.
// The window sets `commitOnClose` just before it destroys the page: true keeps the changes
// (the page stores the adapter's values in the group), false sends back what the page found at
// opening.
//
// A page belongs to the group that was active when it opened. While that group plays, its
// records go through the adapter as above; once another group plays (the window stays open
// across a group change), the page's edits and its take-back go into its own group's records
// only and nothing is sent: the controller plays the other group's settings.
class Z120SettingsPage : public juce::Component
{
public:
    Z120SettingsPage (Adapter& adapter, WindowZ120Acu& window, MainController& controller);

    void paint (juce::Graphics& g) override;

    void setCommitOnClose (bool keep) { commitOnClose = keep; }

    bool commitOnClose = false;

protected:
    // True while the page's group is the active one (or, opened without a group, none is).
    bool groupPlays() const { return openedGroup.isCurrent(); }

    // The page's group's copy of a record; `otherwise` once the group is gone.
    template <class Record>
    Record groupRecord (GuardedRecord<Record> GroupRecord::*field, Record otherwise) const
    {
        openedGroup.with ([&] (GroupRecord& group) { otherwise = (group.*field).get(); });
        return otherwise;
    }

    // A record of the page's group, changed or taken back: `send` (an adapter setter, which
    // stores it in the active group) while the group plays; else stored in the group only.
    template <class Record>
    void putGroupRecord (GuardedRecord<Record> GroupRecord::*field, const Record& record, const std::function<void()>& send)
    {
        // One hold of the lock: the group cannot change between the check and the store.
        const std::lock_guard<NodeListLock> lock (nodeListLock());
        if (openedGroup.isCurrent())
            send();
        else
            openedGroup.with ([&] (GroupRecord& group) { (group.*field).set (record); });
    }

    Adapter& adapter;
    WindowZ120Acu& window;
    MainController& controller;
    const OpenedGroup openedGroup;

private:
    NodeListLock& nodeListLock() const;
};
