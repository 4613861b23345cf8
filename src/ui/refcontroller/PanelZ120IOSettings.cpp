#include "PanelZ120IOSettings.h"

PanelZ120IOSettings::PanelZ120IOSettings (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : Z120SettingsPage (adapterToUse, owner, controllerToUse)
{
    setSize (790, 470);
}
