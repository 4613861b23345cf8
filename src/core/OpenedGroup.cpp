/*
 * Remembers which group was active at construction, and later tells whether it still is or hands
 * it out for use. The methods lock the node list before they try the weak pointer. isCurrent and
 * with call another method that locks again while they hold the lock, so it has to be re-entrant.
 */
#include "OpenedGroup.h"

#include "GroupRecord.h"
#include "MainController.h"
#include "NodeListLock.h"
#include "SetupModel.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;
} // namespace

OpenedGroup::OpenedGroup (MainController& mainController) : controller (mainController)
{
    const Lock lock (controller.nodeListMutex);
    if (const SetupModel* setup = controller.getSetupModel())
        group = setup->activeGroupHandle();
    if (const auto held = group.lock())
    {
        openedWithGroup = true;
        groupName = held->name();
    }
}

bool OpenedGroup::isActive() const
{
    const Lock lock (controller.nodeListMutex);
    // Let go under the lock: the setup deletes its groups under it.
    const auto held = group.lock();
    return held != nullptr && controller.getActiveGroup() == held.get();
}

bool OpenedGroup::isCurrent() const
{
    const Lock lock (controller.nodeListMutex);
    // The flag tells a group that has since gone from none at all, as the weak pointer is empty in
    // both cases: a removed group gives false here even when no group is active now.
    return openedWithGroup ? isActive() : controller.getActiveGroup() == nullptr;
}

bool OpenedGroup::with (const std::function<void (GroupRecord&)>& use) const
{
    const Lock lock (controller.nodeListMutex);
    GroupRecord* held = lockedGroup();
    if (held == nullptr)
        return false;
    use (*held);
    return true;
}

GroupRecord* OpenedGroup::lockedGroup() const
{
    const Lock lock (controller.nodeListMutex);
    const auto held = group.lock();
    const SetupModel* setup = controller.getSetupModel();
    // The setup holds it as well, so it stays while the caller holds the lock.
    return held != nullptr && setup != nullptr && setup->holdsGroup (*held) ? held.get() : nullptr;
}
