#include "ProgramCloudHook.h"

#include "AppGlobals.h"
#include "SimulatedCalibration.h"
#include "cloud/Utils.h"
#include "core/MainController.h"

bool ProgramCloudHook::ClearStoredLogin()
{
    return Utils::ClearStoredLogin();
}

juce::String ProgramCloudHook::checkLatestVersion (std::shared_ptr<platform::HttpCancelToken> cancel)
{
    return mainController != nullptr ? Utils::CheckLatestVersion (*mainController, std::move (cancel)) : juce::String ("no");
}

bool ProgramCloudHook::DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                                 std::shared_ptr<platform::HttpCancelToken>)
{
    return onSimulatedNetwork && mainController != nullptr
        && simulatedcalibration::downloadMicFile (juce::File (mainController->workingFolder), serial, kind);
}
