#pragma once

// The group page as the dialogs below its layer see it: after they change a subwoofer's group
// membership or crossover, the page shows the group's crossover and bass-management mode again.
class GroupCrossoverView
{
public:
    virtual ~GroupCrossoverView() = default;
    virtual void updateCrossoverCombo() = 0;
};
