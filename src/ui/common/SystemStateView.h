#pragma once

// The monitor control panel as the windows below its layer see it: after they change the
// system's state, the panel shows it again.
class SystemStateView
{
public:
    virtual ~SystemStateView() = default;
    virtual void updateFromSystemState() = 0;
};
