#include "PanelZ120HPSettings.h"

PanelZ120HPSettings::PanelZ120HPSettings (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : Z120SettingsPage (adapterToUse, owner, controllerToUse)
{
    setSize (790, 490);
}
