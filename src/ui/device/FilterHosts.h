#pragma once

// The windows a filter band row works in, as the row sees them. A row holds no pointer to its
// host: it looks for the nearest ancestor of these kinds whenever a value changes or it paints,
// the device host first.

// The acoustic editor of one loudspeaker: its rows send to the device themselves, then tell it.
class DeviceFilterHost
{
public:
    virtual ~DeviceFilterHost() = default;
    // A row has sent a filter change to the loudspeaker (and its partner).
    virtual void filterChanged() = 0;
};

// The tonal balance profiler: its rows change the active group's shelves, then tell it.
class ProfileFilterHost
{
public:
    virtual ~ProfileFilterHost() = default;
    // The preset selector moves, without notification, to "Manual".
    virtual void selectManualPreset() = 0;
    // The response graph follows the group's shelves.
    virtual void updateGraph() = 0;
};
