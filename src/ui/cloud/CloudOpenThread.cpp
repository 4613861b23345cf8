/*
 * Fetches a cloud backup on a worker and, back on the message thread, opens it. The worker leaves
 * a single result word in outcome, and the completion step turns it into a message. Only "Success"
 * goes on to read the setup and replace the page shown.
 */
#include "CloudOpenThread.h"

#include "cloud/CloudSetupRestore.h"
#include "core/MainController.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

CloudOpenThread::CloudOpenThread (MainController& controllerToUse, const juce::String& nameToOpen)
    : uicommon::CancelTokenProgressWindow (TRANS ("Open from Cloud"), true, true, kCancelTimeoutMs),
      controller (controllerToUse),
      setupName (nameToOpen)
{
}

CloudOpenThread::~CloudOpenThread()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
}

void CloudOpenThread::run()
{
    // The window is passed along with its cancel token, so the download can report progress and be
    // stopped from here.
    outcome = cloud::openSetupFromCloud (controller, *this, setupName, cancel);
}

// The cancel argument is ignored because outcome decides: a cancel that comes after the download
// has succeeded still opens the setup.
void CloudOpenThread::threadComplete (bool)
{
    if (outcome == "Success")
    {
        // The box is asynchronous, so reading the setup and changing the page go on behind it. For
        // the name "Studio" the file read is "Studio.rux" in the setup folder.
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, {},
                                                 TRANS ("Setup file downloaded from Hovrin Cloud."));
        // A setup that cannot be read reports itself; the panel shows whichever setup is open.
        (void) controller.ReadSetup (
            juce::File (controller.getSetupFilesFolder()).getChildFile (setupName + ".rux").getFullPathName());
        // Without a shell the setup is still read, only no page is shown.
        if (auto* shell = getMainComponent())
            shell->setContentComponent (
                uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller).release());
    }
    else if (outcome == "NoSetupFile")
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error opening from Cloud"),
                                                 TRANS ("The setup from the Cloud holds no ") + setupName + ".rux"
                                                     + TRANS (", so nothing was changed."));
    else if (outcome == "UnzipFailed")
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error opening from Cloud"),
                                                 TRANS ("Could not extract setup.zip downloaded from Cloud!"));
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error opening from Cloud"),
                                                 TRANS ("Could not download the setup file from Cloud!"));
    delete this;
}
