#include "ProgramCloudHook.h"

#include "AppGlobals.h"
#include "SimulatedCalibration.h"
#include "cloud/Utils.h"
#include "core/MainController.h"

bool ProgramCloudHook::ClearStoredLogin()
{
    return Utils::ClearStoredLogin();
}

juce::String ProgramCloudHook::checkLatestVersion()
{
    return mainController != nullptr ? Utils::CheckLatestVersion (*mainController) : juce::String ("no");
}

bool ProgramCloudHook::DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind)
{
    return onSimulatedNetwork && mainController != nullptr
        && simulatedcalibration::downloadMicFile (juce::File (mainController->workingFolder), serial, kind);
}
