/*
 * Runs cloud::saveSetupToCloud on the worker and reports one of three results: stored, refused
 * with a reason, or failed. run leaves its answers in two strings, which threadComplete reads just
 * before it deletes the object.
 */
#include "CloudSaveThread.h"

#include "cloud/CloudSave.h"
#include "ui/common/Prompts.h"

CloudSaveThread::CloudSaveThread (MainController& controllerToUse)
    : uicommon::CancelTokenProgressWindow (TRANS ("Save to Cloud"), true, true, kCancelTimeoutMs),
      controller (controllerToUse)
{
}

CloudSaveThread::~CloudSaveThread()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
}

void CloudSaveThread::run()
{
    outcome = cloud::saveSetupToCloud (controller, *this, cancel, &refusal);
}

// The flag for Cancel is ignored and outcome decides, so an upload that finished despite Cancel is
// still reported as saved. The refusal text is looked at only when the result is not "success".
void CloudSaveThread::threadComplete (bool)
{
    if (outcome == "success")
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, {},
                                                 TRANS ("Setup file saved to Hovrin Cloud."));
    else if (refusal.isNotEmpty())
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error saving to the Cloud"),
                                                 refusal);
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error saving to the Cloud"),
                                                 TRANS ("Could not upload setup file to the Cloud!"));
    delete this;
}
