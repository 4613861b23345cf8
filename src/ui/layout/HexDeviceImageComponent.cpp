#include "HexDeviceImageComponent.h"

HexDeviceImageComponent::HexDeviceImageComponent (std::shared_ptr<NodeRecord> pictured) : node (std::move (pictured))
{
    setUp();
}

HexDeviceImageComponent::HexDeviceImageComponent (Adapter& referenceController) : adapter (&referenceController)
{
    setUp();
}

void HexDeviceImageComponent::setUp()
{
    setSize (600, 400);
    setInterceptsMouseClicks (false, false);
}
