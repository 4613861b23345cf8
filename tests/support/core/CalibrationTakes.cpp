/*
 * Takes the devices strictly one after another and stops at the first that is missing or refuses,
 * without undoing the earlier takes.
 */
#include "CalibrationTakes.h"

#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"

#include <mutex>

namespace controllertest
{
::testing::AssertionResult measureForCalibration (ControllerRig& rig, const std::vector<uint32_t>& uniqueIds, bool json)
{
    const juce::File working (rig.controller->workingFolder);
    for (const uint32_t id : uniqueIds)
    {
        auto node = rig.node (id);
        if (node == nullptr)
            return ::testing::AssertionFailure() << "no node for device " << id;
        // Set before the measurement so that each device's take goes to its own file: serial text
        // "123" gives "123.wav".
        rig.engine().setCaptureFile (working.getChildFile (node->serialText() + ".wav").getFullPathName());
        {
            // The inner braces release the node list before writeFitOraInput runs.
            const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
            if (! node->model()->prepareMeasurement (-10.0f, 0, false, false, false))
                return ::testing::AssertionFailure() << "device " << id << " was not measured";
        }
        rig.controller->writeFitOraInput (*node, 0, -10.0, json);
    }
    return ::testing::AssertionSuccess();
}
} // namespace controllertest
