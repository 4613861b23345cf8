/*
 * Runs cloud::replaceCloudSetup on the worker thread and turns its result string into a message
 * box. run fills outcome and notice, and threadComplete reads both before the object deletes
 * itself. For a run ended by the shut-down, endStoppedRun writes a log line instead.
 */
#include "CloudReplaceSetupThread.h"

#include "cloud/CloudSetupRestore.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

CloudReplaceSetupThread::CloudReplaceSetupThread (MainController& controllerToUse, const juce::String& fileName, bool copy)
    : uicommon::CancelTokenProgressWindow (TRANS ("Setup Replace"), true, false, kStopTimeoutMs),
      controller (controllerToUse),
      setupFileName (fileName),
      copyFirst (copy)
{
}

CloudReplaceSetupThread::~CloudReplaceSetupThread()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kStopTimeoutMs);
}

void CloudReplaceSetupThread::run()
{
    outcome = cloud::replaceCloudSetup (controller, *this, setupFileName, copyFirst, &notice, cancel);
}

void CloudReplaceSetupThread::endStoppedRun()
{
    if (outcome != "success")
        juce::Logger::writeToLog ("Save to Cloud stopped by the shut-down: the backup was not finished.");
}

// Only the exact text "success" counts, case included, so a result of "Success" gets the warning.
// A notice that is not empty follows either message on a line of its own. The page is built only
// once a shell is found, because release() gives up its ownership.
void CloudReplaceSetupThread::threadComplete (bool)
{
    const auto withNotice = [this] (const juce::String& text) { return notice.isEmpty() ? text : text + "\n" + notice; };
    if (outcome == "success")
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, {},
                                                 withNotice (TRANS ("Setup file saved to the Hovrin Cloud.")));
        if (auto* shell = getMainComponent())
            shell->setContentComponent (
                uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller).release());
    }
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error saving to the Cloud"),
                                                 withNotice (TRANS ("Could not replace the setup file in the Cloud!")));
    delete this;
}
