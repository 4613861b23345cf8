#pragma once

#include "Z120SettingsPage.h"

// The reference controller's headphone settings page; its controls are still to come.
class PanelZ120HPSettings : public Z120SettingsPage
{
public:
    PanelZ120HPSettings (Adapter& adapter, WindowZ120Acu& window, MainController& controller);
};
