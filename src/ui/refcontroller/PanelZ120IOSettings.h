#pragma once

#include "Z120SettingsPage.h"

// The reference controller's input and output settings page; its controls are still to come.
class PanelZ120IOSettings : public Z120SettingsPage
{
public:
    PanelZ120IOSettings (Adapter& adapter, WindowZ120Acu& window, MainController& controller);
};
