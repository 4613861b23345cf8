#include "RefCalComponent.h"
#include "RiVozComponent.h"

RefCalComponent::RefCalComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("RefCal");
    setComponentID ("RefCal");
}

RiVozComponent::RiVozComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("RiVoz");
    setComponentID ("RiVoz");
}
