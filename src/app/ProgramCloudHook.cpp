/*
 * Passes the cloud requests of the controller and the pages to the functions in Utils, adding the
 * global mainController they work with. That pointer is null before the controller is made and
 * after it is deleted, and a request that needs it then gives a fixed fallback answer instead of
 * reaching the cloud. A headphone correction takes one of two ways: the silent queue with its
 * worker, or a direct call whose result may open a message box.
 */
#include "ProgramCloudHook.h"

#include "AppGlobals.h"
#include "cloud/Utils.h"
#include "core/MainController.h"
#include "ui/common/Prompts.h"

void ProgramCloudHook::LoadHeadphoneEqFromCloud (const juce::String& headphoneSerial, bool silent)
{
    if (mainController == nullptr)
        return;
    if (silent)
    {
        silentLoads.load (*mainController, headphoneSerial);
        return;
    }
    const cloud::HeadphoneEqLoad load = Utils::LoadHeadphoneEqFromCloud (*mainController, headphoneSerial);
    // An empty text means there is nothing to tell the user, so no box opens.
    if (load.text.isNotEmpty())
        uicommon::prompts().showMessageBoxAsync (load.warning ? juce::MessageBoxIconType::WarningIcon
                                                              : juce::MessageBoxIconType::InfoIcon,
                                                 load.title, load.text);
}

bool ProgramCloudHook::ClearStoredLogin()
{
    return Utils::ClearStoredLogin();
}

juce::String ProgramCloudHook::checkLatestVersion (std::shared_ptr<platform::HttpCancelToken> cancel)
{
    return mainController != nullptr ? Utils::CheckLatestVersion (*mainController, std::move (cancel)) : juce::String ("no");
}

juce::String ProgramCloudHook::CheckMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                                    std::shared_ptr<platform::HttpCancelToken> cancel)
{
    return mainController != nullptr ? Utils::CheckMicFileInCloud (*mainController, serial, kind, std::move (cancel))
                                      : juce::String();
}

bool ProgramCloudHook::DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                                 std::shared_ptr<platform::HttpCancelToken> cancel)
{
    return mainController != nullptr && Utils::DownloadMicFileFromCloud (*mainController, serial, kind, std::move (cancel));
}
