#include "ProfilerComponent.h"
#include "StoreSettingsComponent.h"

ProfilerComponent::ProfilerComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Tonal Balance Profiler");
}

StoreSettingsComponent::StoreSettingsComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Store Group Settings to the Monitors");
}
