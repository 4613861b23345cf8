#include "MidiSettingsComponent.h"

MidiSettingsComponent::MidiSettingsComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("TAV MIDI Settings");
}
