/*
 * Runs a cloud::SupportRun on the worker, then lets cloud::supportOutcomeBox turn its status into
 * the box to show. The request moves into supportRun on construction, so the thread does not
 * depend on the dialog that made it.
 */
#include "CloudSupportThread.h"

#include "core/MainController.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

// The inherited cancel token is built with the base class, before supportRun, which is given it
// here.
CloudSupportThread::CloudSupportThread (MainController& controllerToUse, cloud::SupportRequest request)
    : uicommon::CancelTokenProgressWindow (TRANS ("Get Support"), false, false, kCancelTimeoutMs),
      controller (controllerToUse),
      supportRun (controllerToUse, std::move (request), cancel)
{
}

CloudSupportThread::~CloudSupportThread()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
}

void CloudSupportThread::run()
{
    supportRun.run (*this);
}

// A failed request leaves the main window's page alone. Deletion comes last because the box and
// the page both need members.
void CloudSupportThread::threadComplete (bool)
{
    const cloud::SupportOutcomeBox box = cloud::supportOutcomeBox (supportRun.status(), supportRun.archiveFailed(),
                                                                   controller.cloudUser.get().emailAddress);
    uicommon::prompts().showMessageBoxAsync (box.sent ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                                             box.title, box.message);
    if (box.sent)
        if (auto* shell = getMainComponent())
            shell->setContentComponent (uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller).release());
    delete this;
}
