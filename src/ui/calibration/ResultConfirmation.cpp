#include "ResultConfirmation.h"

#include "calibration/MeasuredGroup.h"
#include "core/MainController.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/SetupSaveAs.h"

namespace resultconfirmation
{
bool measuredGroupStillActive (const calibration::MeasuredGroup& measuredGroup, juce::Component* over)
{
    if (measuredGroup.isActive())
        return true;
    juce::Logger::writeToLog (measuredGroup.notAppliedText());
    uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Calibration"),
                                        measuredGroup.notAppliedText(), over);
    return false;
}

namespace
{
// An unnamed setup is saved under a name the user chooses; false when it was not (the user
// cancelled, the name was refused or the write failed, which the "Error" box tells).
bool saveUnnamedSetup (MainController& controller, juce::Component* over)
{
    const juce::String path = uicommon::chooseNewSetupPath (controller.getSetupFilesFolder());
    if (path.isEmpty())
        return false;
    // The results are applied after the write: they reach the file with the next save.
    if (controller.WriteSetup (path, false))
        return true;
    uicommon::showSetupNotSavedBox (over);
    return false;
}
} // namespace

bool confirmApplying (MainController& controller, const calibration::MeasuredGroup& measuredGroup, juce::Component* over)
{
    if (! measuredGroupStillActive (measuredGroup, over))
        return false;
    if (controller.getCurrentSetupPath().isEmpty())
    {
        if (! saveUnnamedSetup (controller, over))
            return false;
    }
    else if (! uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Calibration Completed"),
                                                TRANS ("Save acoustic settings to the Group preset?"), TRANS ("Save"),
                                                TRANS ("Cancel"), over))
    {
        return false;
    }
    // Asked again: another group may have become active while a question was shown.
    return measuredGroupStillActive (measuredGroup, over);
}
} // namespace resultconfirmation
