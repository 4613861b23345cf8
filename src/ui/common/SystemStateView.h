#pragma once

// The monitor control panel as the windows below its layer see it: after they changed the
// system (a cell's click, the reference controller's settings, a menu command) the page shows
// the controller, setup and adapter state again.
class SystemStateView
{
public:
    virtual ~SystemStateView() = default;
    virtual void updateFromSystemState() = 0;
    // The active group's preset button and the calibration button tell the group's calibration
    // state again (after a window changed it); a view without them has nothing to refresh.
    virtual void refreshCurrentPresetTooltip() {}
};
