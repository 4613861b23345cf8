/*
 * Gives the calibration passes common steps for group membership, interruptible waiting and
 * messages; a stop, once seen, is kept in the caller's flag for later checks.
 */
#include "PassSupport.h"

#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <mutex>

namespace calibration::passes
{
bool isGroupMember (const NodeRecord& node)
{
    // The null test must come first.
    return node.model() != nullptr && node.model()->getGroupOn();
}

void returnMembersToLayout (MainController& controller, const NodeList& nodes)
{
    for (const auto& node : nodes)
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (isGroupMember (*node))
            node->setState (kLayoutState);
    }
}

bool stopRequested (platform::ProgressReporter& reporter, std::atomic<bool>& stopped)
{
    if (reporter.exitRequested())
        stopped.store (true);
    return stopped.load();
}

bool waitUnlessStopped (platform::ProgressReporter& reporter, std::atomic<bool>& stopped, int milliseconds)
{
    if (stopRequested (reporter, stopped))
        return false;
    // An interrupted pause counts as a stop even if the reporter has no request.
    if (! platform::pauseInterruptible (milliseconds))
        stopped.store (true);
    // Asked again to catch a request that came during the wait.
    return ! stopRequested (reporter, stopped);
}

void showOnReferenceController (MainController& controller, const juce::String& text, int seconds)
{
    // Without an adapter the message is dropped.
    if (Adapter* adapter = controller.getAdapter())
        adapter->showMessage (text, seconds);
}
} // namespace calibration::passes
