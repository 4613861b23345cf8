/*
 * Turns each way a cloud calibration can end into a message, a question or a file choice for the
 * user. The methods hold no state beyond the owner page, whose component is passed to most boxes
 * as their parent, and take no decision about the job: they return the user's answer to the
 * caller. The one with logic of its own is chooseSetupPath, which repeats until it has an
 * acceptable name or the user gives up.
 */
#include "FitOra2CompletionBoxes.h"

#include "core/MainController.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupSaveAs.h"

namespace cloud
{
// Unlike the failure boxes below, this one goes through the Async call and is given no owner
// component.
void FitOra2CompletionBoxes::showAborted()
{
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Progress"),
                                             TRANS ("Optimization Aborted!"));
}

// The title is translated here, but errorText is shown as received, so the caller must pass text
// that is ready for the user.
void FitOra2CompletionBoxes::showFailure (const juce::String& errorText)
{
    uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("FitOra2 cloud calibration failed"),
                                        errorText, owner.getOwnerComponent());
}

void FitOra2CompletionBoxes::showResultMissing()
{
    uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Calibration data missing"),
                                        TRANS ("Calibration data was not received from the server."), owner.getOwnerComponent());
}

void FitOra2CompletionBoxes::showResultForNoMember()
{
    // The text is a constant of MainController and is translated at this point, so the constant
    // itself must stay the translation key.
    uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("FitOra2 cloud calibration failed"),
                                        TRANS (MainController::kResultForNoMemberText), owner.getOwnerComponent());
}

bool FitOra2CompletionBoxes::askContinueToWooferExtension()
{
    return uicommon::prompts().askQuestion (
        juce::MessageBoxIconType::QuestionIcon, TRANS ("First Measurements Completed"),
        TRANS ("Move the calibration microphone back to the primary position and click Continue button to run ZudovaVuz."),
        TRANS ("Continue"), TRANS ("Cancel"), owner.getOwnerComponent());
}

bool FitOra2CompletionBoxes::askSaveToGroupPreset()
{
    return uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Calibration Completed"),
                                            TRANS ("Save acoustic settings to the Group preset?"), TRANS ("Save"),
                                            TRANS ("Cancel"), owner.getOwnerComponent());
}

juce::String FitOra2CompletionBoxes::chooseSetupPath (const juce::String& setupFilesFolder)
{
    // A refused name brings the file chooser back instead of ending the save, so one bad name does
    // not cost the user the result. The loop has two ways out: a cancelled choice and a valid
    // name.
    for (;;)
    {
        const juce::File chosen = uicommon::chooseSetupFileToSave (setupFilesFolder);
        // A default File stands for a chooser closed without a choice. It becomes an empty string,
        // which callers must take as "do not save" and not as a path.
        if (chosen == juce::File())
            return {};
        // The check is made on the setup name derived from the file by fitOra2SetupName, not on
        // the full path; the path is what gets returned.
        if (isValidFileName (fitOra2SetupName (chosen)))
            return chosen.getFullPathName();
        uicommon::showRefusedSetupNameBox (owner.getOwnerComponent());
    }
}

void FitOra2CompletionBoxes::showSaveFailed()
{
    uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                        TRANS ("The setup could not be saved."), owner.getOwnerComponent());
}
void FitOra2CompletionBoxes::showGroupNotActive (const juce::String& text)
{
    uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Calibration"), text,
                                        owner.getOwnerComponent());
}
} // namespace cloud
