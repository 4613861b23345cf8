#include "FitOra2Completion.h"

#include "FitOra2JobClient.h"
#include "calibration/OptimisationLaunchers.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "platform/TextDecoding.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupSaveAs.h"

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

void ControllerResultTarget::applyResults (const juce::File& resultFile)
{
    controller.applyCloudFitOraResults (resultFile);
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

FitOra2Completion::FitOra2Completion (FitOra2ResultTarget& resultTarget, calibration::CalibrationOwner& ownerPage,
                                      juce::File folder, int positions, DisplayMessage displayMessage)
    : target (resultTarget),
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
    auto& prompts = uicommon::prompts();

    if (userPressedCancel)
    {
        endCancelledJob();
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Progress"), TRANS ("Optimization Aborted!"));
        return;
    }

    const juce::File errorFile = workingFolder.getChildFile ("error.txt");
    if (errorFile.existsAsFile())
    {
        juce::MemoryBlock bytes;
        (void) errorFile.loadFileAsData (bytes);
        prompts.showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("FitOra2 cloud calibration failed"),
                                platform::decodeExternalText (static_cast<const char*> (bytes.getData()), bytes.getSize()),
                                owner.getOwnerComponent());
        return;
    }

    // A status file left by the run is no result: only an extraction that brought the file counts.
    if (! resultExtracted || ! workingFolder.getChildFile ("totav.json").existsAsFile())
    {
        prompts.showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Calibration data missing"),
                                TRANS ("Calibration data was not received from the server."), owner.getOwnerComponent());
        return;
    }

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
    auto& prompts = uicommon::prompts();
    if (target.hasWooferExtension())
    {
        applyAndCopy();
        // "Cancel" leaves the applied result and skips the woofer-extension measurement.
        if (positionCount > 1
            && ! prompts.askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("First Measurements Completed"),
                                      TRANS ("Move the calibration microphone back to the primary position and click Continue button to run ZudovaVuz."),
                                      TRANS ("Continue"), TRANS ("Cancel"), owner.getOwnerComponent()))
            return;
        calibration::launchWooferExtensionMeasurement (owner, 0, calibration::kWooferExtensionCloudMethod);
        return;
    }

    if (! prompts.askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Calibration Completed"),
                               TRANS ("Save acoustic settings to the Group preset?"), TRANS ("Save"), TRANS ("Cancel"),
                               owner.getOwnerComponent()))
        return;
    applyAndCopy();
    owner.confirmFitOra();
}

void FitOra2Completion::saveThenApply()
{
    juce::String path;
    for (;;)
    {
        const juce::File chosen = uicommon::chooseSetupFileToSave (target.setupFilesFolder());
        if (chosen == juce::File())
            return;
        if (isValidFileName (fitOra2SetupName (chosen)))
        {
            path = chosen.getFullPathName();
            break;
        }
        uicommon::showRefusedSetupNameBox (owner.getOwnerComponent());
    }

    // The copy goes into the folders of the current setup, which the write makes the chosen one.
    if (! target.writeSetup (path))
    {
        uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                            TRANS ("The setup could not be saved."), owner.getOwnerComponent());
        return;
    }
    applyAndCopy();
    owner.confirmFitOra();
}

void FitOra2Completion::applyAndCopy()
{
    target.applyResults (workingFolder.getChildFile ("totav.json"));
    target.copyFiles();
}
} // namespace cloud
