#include "ProgramCloudHook.h"

#include "AppGlobals.h"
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
