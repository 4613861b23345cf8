#include "ActiveGroupWatch.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"

namespace uicommon
{
ActiveGroupWatch::ActiveGroupWatch (MainController& mainController, juce::Component& ownerWindow,
                                    std::function<void()> onOther)
    : controller (mainController), owner (&ownerWindow), onOtherGroup (std::move (onOther))
{
    // A group is made active by activateGroup (controller state) or with a new setup (system);
    // listened to before the read, so that a switch while the window opens is heard.
    controller.controllerStateChanged.addChangeListener (this);
    controller.systemChanged.addChangeListener (this);
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    group = controller.getActiveGroup();
}

ActiveGroupWatch::~ActiveGroupWatch()
{
    controller.controllerStateChanged.removeChangeListener (this);
    controller.systemChanged.removeChangeListener (this);
}

void ActiveGroupWatch::check()
{
    if (told)
        return;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (controller.getActiveGroup() == group)
            return;
    }
    told = true;
    // Asynchronously: the window may delete itself, which must not happen inside the broadcast.
    juce::MessageManager::callAsync ([window = owner, call = onOtherGroup] {
        if (window != nullptr && call)
            call();
    });
}

void closeEnclosingWindow (juce::Component& content)
{
    if (auto* box = content.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    else if (auto* dialog = content.findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}
} // namespace uicommon
