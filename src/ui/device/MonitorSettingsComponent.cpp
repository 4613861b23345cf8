/*
 * Fixes the height of the monitor dialog at 240 and supplies the mirror lookup, which the base
 * class repeats for each name, input, calibration id and membership change.
 */
#include "MonitorSettingsComponent.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <mutex>
#include <utility>

MonitorSettingsComponent::MonitorSettingsComponent (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                                    juce::Component* openingTile)
    : MonitorSettingsDialog (mainController, std::move (dialogNode), openingTile, 240)
{
}

std::shared_ptr<NodeRecord> MonitorSettingsComponent::findMirror()
{
    // The list is copied first, then codes and serial numbers are compared under the lock. The
    // returned shared pointer keeps the lower half alive after the lock is released.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);

    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    const juce::String code = node->modelCode();
    if (! ModelCatalogue::isTwoBoxUpperHalf (code))
        return nullptr;
    const juce::String lowerSerial = ModelCatalogue::otherHalfSerialNumber (code, node->serialNumber());
    if (lowerSerial.isEmpty())
        return nullptr;
    for (const auto& each : nodes)
        if (ModelCatalogue::isTwoBoxLowerHalf (each->modelCode()) && each->serialNumber() == lowerSerial)
            return each;
    return nullptr;
}
