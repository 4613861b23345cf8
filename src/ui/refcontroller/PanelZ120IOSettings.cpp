#include "PanelZ120IOSettings.h"

PanelZ120IOSettings::PanelZ120IOSettings (Adapter& adapterToUse, WindowZ120Acu& owner) : Z120SettingsPage (adapterToUse, owner)
{
    setSize (790, 470);
}
