#include "PanelZ120Settings.h"

PanelZ120Settings::PanelZ120Settings (Adapter& adapterToUse, WindowZ120Acu& owner) : Z120SettingsPage (adapterToUse, owner)
{
    setSize (790, 550);
}
