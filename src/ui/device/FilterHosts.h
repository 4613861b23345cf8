#pragma once

// The windows a filter band row works in, as the row sees them. A row holds no pointer to its
// host: it looks for the nearest ancestor of these kinds whenever a value changes or it paints,
// the device host first. A host works on the group it was opened for, so a row edits what its
// host names, never simply the active group.

class DeviceModel;
class GroupRecord;
class NodeRecord;

// The acoustic editor of one loudspeaker: its rows send to the device themselves, then tell it.
class DeviceFilterHost
{
public:
    virtual ~DeviceFilterHost() = default;
    // A row has sent a filter change to the loudspeaker (and its partner).
    virtual void filterChanged() = 0;
    // The model a row's change goes to for `target` (the loudspeaker or its partner): its model
    // in the host's group while that group plays; null otherwise. The caller holds the node-list
    // lock.
    virtual DeviceModel* modelToEdit (const NodeRecord& target) = 0;
};

// The tonal balance profiler: its rows change its group's shelves, then tell it.
class ProfileFilterHost
{
public:
    virtual ~ProfileFilterHost() = default;
    // The preset selector moves, without notification, to "Manual".
    virtual void selectManualPreset() = 0;
    // The response graph follows the group's shelves.
    virtual void updateGraph() = 0;
    // The group whose shelves a row changes: the host's while it plays; null otherwise. The
    // caller holds the node-list lock.
    virtual GroupRecord* groupToEdit() = 0;
    // The group whose shelves the rows show: the host's while it is one of the setup's; null
    // otherwise. The caller holds the node-list lock.
    virtual GroupRecord* groupShown() = 0;
};
