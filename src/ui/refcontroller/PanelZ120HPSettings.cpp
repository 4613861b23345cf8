#include "PanelZ120HPSettings.h"

PanelZ120HPSettings::PanelZ120HPSettings (Adapter& adapterToUse, WindowZ120Acu& owner) : Z120SettingsPage (adapterToUse, owner)
{
    setSize (790, 490);
}
