/*
 * Binds the controller reference and sets the component's name, nothing more.
 */
#include "ProfilerComponent.h"

ProfilerComponent::ProfilerComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Tonal Balance Profiler");
}
