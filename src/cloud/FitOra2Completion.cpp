#include "FitOra2Completion.h"

#include "FitOra2JobClient.h"
#include "calibration/OptimisationLaunchers.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "platform/TextDecoding.h"

#include <memory>

namespace cloud
{
juce::String ControllerResultTarget::currentSetupPath() const
{
    return controller.getCurrentSetupPath();
}

juce::String ControllerResultTarget::setupFilesFolder() const
{
    return controller.getSetupFilesFolder();
}

bool ControllerResultTarget::hasWooferExtension() const
{
    const SetupModel* model = controller.getSetupModel();
    return model != nullptr && model->hasWooferExtension();
}

bool ControllerResultTarget::writeSetup (const juce::String& path)
{
    return controller.WriteSetup (path, false);
}

bool ControllerResultTarget::applyResults (const juce::File& resultFile)
{
    return controller.applyCloudFitOraResults (resultFile);
}

void ControllerResultTarget::copyFiles()
{
    controller.CopyFitOraFiles();
}

juce::String fitOra2SetupName (const juce::File& chosen)
{
    // The file class drops a trailing separator: a chosen folder has no name after it.
    if (chosen.isDirectory())
        return {};
    const juce::String name = chosen.getFileName();
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

FitOra2Completion::FitOra2Completion (FitOra2ResultTarget& resultTarget, FitOra2CompletionPrompts& completionPrompts,
                                      calibration::CalibrationOwner& ownerPage, juce::File folder, int positions,
                                      DisplayMessage displayMessage)
    : target (resultTarget),
      prompts (completionPrompts),
      owner (ownerPage),
      workingFolder (std::move (folder)),
      positionCount (positions),
      display (std::move (displayMessage))
{
}

void FitOra2Completion::complete (bool userPressedCancel, bool resultExtracted)
{
    display ("Finished!", 2);
    display ("", 10);

    if (userPressedCancel)
    {
        endCancelledJob();
        prompts.showAborted();
        return;
    }

    const juce::File errorFile = workingFolder.getChildFile ("error.txt");
    if (errorFile.existsAsFile())
    {
        juce::MemoryBlock bytes;
        (void) errorFile.loadFileAsData (bytes);
        prompts.showFailure (platform::decodeExternalText (static_cast<const char*> (bytes.getData()), bytes.getSize()));
        return;
    }

    // A status file left by the run is no result: only an extraction that brought the file counts.
    if (! resultExtracted || ! workingFolder.getChildFile ("totav.json").existsAsFile())
    {
        prompts.showResultMissing();
        return;
    }

    if (! measuredGroupStillActive())
        return;
    if (target.currentSetupPath().isEmpty())
        saveThenApply();
    else
        applyToNamedSetup();
}

void FitOra2Completion::endCancelledJob()
{
    std::unique_ptr<FitOra2JobClient> client (cloudFitOra2Instance.exchange (nullptr));
    if (client == nullptr)
        return;
    // The worker's token was tripped by the cancel; these last requests need one of their own.
    client->renewCancelToken();
    client->UpdateStatus (client->isWaiting() ? "WaitingCanceled" : "CalCanceled");
    client->StopAndDestroySession();
}

void FitOra2Completion::applyToNamedSetup()
{
    if (target.hasWooferExtension())
    {
        if (! applyAndCopy())
            return;
        // "Cancel" leaves the applied result and skips the woofer-extension measurement.
        if (positionCount > 1 && ! prompts.askContinueToWooferExtension())
            return;
        calibration::launchWooferExtensionMeasurement (owner, 0, calibration::kWooferExtensionCloudMethod);
        return;
    }

    if (! prompts.askSaveToGroupPreset() || ! applyAndCopy())
        return;
    owner.confirmFitOra();
}

void FitOra2Completion::saveThenApply()
{
    const juce::String path = prompts.chooseSetupPath (target.setupFilesFolder());
    if (path.isEmpty())
        return;

    // The copy goes into the folders of the current setup, which the write makes the chosen one.
    if (! target.writeSetup (path))
    {
        prompts.showSaveFailed();
        return;
    }
    if (applyAndCopy())
        owner.confirmFitOra();
}

bool FitOra2Completion::measuredGroupStillActive()
{
    if (target.measuredGroupIsActive())
        return true;
    juce::Logger::writeToLog (target.groupNotActiveText());
    prompts.showGroupNotActive (target.groupNotActiveText());
    return false;
}

bool FitOra2Completion::applyAndCopy()
{
    // Asked again: another group may have become active while a question was shown.
    if (! measuredGroupStillActive())
        return false;
    // A result for no member would otherwise replace the group's last good calibration files.
    if (! target.applyResults (workingFolder.getChildFile ("totav.json")))
    {
        prompts.showResultForNoMember();
        return false;
    }
    target.copyFiles();
    return true;
}
} // namespace cloud
