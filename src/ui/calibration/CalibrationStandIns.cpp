/*
 * Constructs the component, keeping its controller and setting its name and ID.
 */
#include "RiVozComponent.h"

RiVozComponent::RiVozComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("RiVoz");
    setComponentID ("RiVoz");
}
