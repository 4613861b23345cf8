#pragma once

// The page on which cells take drops of devices (the layout page), as the cells see it: they
// read its mode and tell it about drops, without knowing its class.
class PlacementHost
{
public:
    virtual ~PlacementHost() = default;

    // True while the open setup's layout is edited; false in the setup wizard.
    virtual bool isEditMode() const = 0;
    // Rebuilds the page's device lists and cells from the stored positions.
    virtual void updateDeviceLists() = 0;
    // A cell took the running drag.
    virtual void noteDropTaken() = 0;
};
