/*
 * Climbs the parent chain to the nearest HexGridHost; the component itself is not tested.
 */
#include "HexGridHost.h"

HexGridHost* HexGridHost::findFor (const juce::Component& component)
{
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* host = dynamic_cast<HexGridHost*> (parent))
            return host;
    return nullptr;
}
