#include "PanelZ120Settings.h"

PanelZ120Settings::PanelZ120Settings (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : Z120SettingsPage (adapterToUse, owner, controllerToUse)
{
    setSize (790, 550);
}
