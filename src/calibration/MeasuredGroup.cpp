#include "MeasuredGroup.h"

#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"

namespace calibration
{
MeasuredGroup::MeasuredGroup (MainController& mainController) : controller (mainController)
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    group = controller.getActiveGroup();
    if (group != nullptr)
        name = group->name();
}

bool MeasuredGroup::isActive() const
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    return group != nullptr && controller.getActiveGroup() == group;
}

juce::String MeasuredGroup::notAppliedText() const
{
    return "The group " + name + " is no longer active: the calibration result was not applied.";
}
} // namespace calibration
