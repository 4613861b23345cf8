#pragma once

#include "Z120SettingsPage.h"

// The reference controller's common settings page; its controls are still to come.
class PanelZ120Settings : public Z120SettingsPage
{
public:
    PanelZ120Settings (Adapter& adapter, WindowZ120Acu& window, MainController& controller);
};
