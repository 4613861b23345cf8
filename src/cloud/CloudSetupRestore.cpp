#include "CloudSetupRestore.h"

#include "CloudSteps.h"
#include "SetupArchiveInstall.h"
#include "Utils.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "platform/SafeName.h"

#include <optional>

namespace cloud
{
namespace
{
// The downloaded archive of a backup; none for a name from the listing that is no plain file
// name (a separator, "..", a control character...).
std::optional<juce::File> downloadedArchiveOf (const juce::File& setupFilesFolder, const juce::String& setupName)
{
    if (! platform::isSafeFileName (setupName.toStdString()))
        return std::nullopt;
    return platform::childInside (setupFilesFolder, setupName + ".zip");
}

// Downloads and installs one backup: "Success", "DownloadFailed" or "UnzipFailed".
juce::String fetchAndInstall (MainController& controller, platform::ProgressReporter& reporter, const juce::String& setupName,
                              std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const juce::File folder (controller.getSetupFilesFolder());
    const auto archive = downloadedArchiveOf (folder, setupName);
    if (! archive.has_value())
    {
        juce::Logger::writeToLog ("\tThe cloud setup's name gives no file name: " + cloudrequest::oneLine (setupName));
        return "DownloadFailed";
    }
    const bool downloaded = Utils::DownloadSetupFromCloud (controller, setupName, cancel);
    juce::String result;
    if (! downloaded || reporter.exitRequested() || (cancel != nullptr && cancel->tripped()))
        result = "DownloadFailed";
    else
    {
        showCloudStep (reporter, TRANS ("Extracting files..."));
        result = installSetupArchive (*archive, folder, setupName) ? "Success" : "UnzipFailed";
    }
    deleteFileIfPresent (*archive);
    return result;
}
} // namespace

juce::String openSetupFromCloud (MainController& controller, platform::ProgressReporter& reporter, const juce::String& setupName,
                                 std::shared_ptr<platform::HttpCancelToken> cancel)
{
    showCloudStep (reporter, TRANS ("Getting ready to start..."));
    if (const auto archive = downloadedArchiveOf (juce::File (controller.getSetupFilesFolder()), setupName))
        deleteFileIfPresent (*archive);

    showCloudStep (reporter, TRANS ("Downloading ") + setupName + ".rux" + TRANS (" from Cloud..."));
    const juce::String result = fetchAndInstall (controller, reporter, setupName, std::move (cancel));
    if (result != "Success")
        juce::Logger::writeToLog ("In CloudOpenThread.run(), " + result);
    return result;
}

juce::String replaceCloudSetup (MainController& controller, platform::ProgressReporter& reporter,
                                const juce::String& setupFileName, bool copyFirst)
{
    juce::String result;
    if (copyFirst)
    {
        showCloudStep (reporter, TRANS ("Copying ") + setupFileName + TRANS (" from the Cloud..."));
        result = fetchAndInstall (controller, reporter, setupFileName.replace (".rux", "", true), nullptr);
        if (result != "Success")
            return result;
    }

    // Archived before the delete: a setup that cannot be archived must not cost the backup.
    const juce::File uploadArchive = juce::File (controller.getSetupFilesFolder()).getChildFile ("setup.zip");
    showCloudStep (reporter, TRANS ("Compressing setup file..."));
    if (! controller.exportSetupZip ("SaveToCloud"))
    {
        deleteFileIfPresent (uploadArchive);
        return result;
    }

    showCloudStep (reporter, TRANS ("Deleting old setup from the Cloud..."));
    if (replyStatus (Utils::DeleteCloudSetup (controller, setupFileName)) == "success")
    {
        showCloudStep (reporter, TRANS ("Uploading setup file to Cloud..."));
        const juce::String setupName = juce::File (controller.getCurrentSetupPath()).getFileNameWithoutExtension();
        const CloudUserState user = controller.cloudUser.get();
        const juce::String uploadStatus =
            replyStatus (Utils::UploadSetupToCloud (controller, user.userId, user.loginId, setupName));
        showCloudStep (reporter, TRANS ("Finalizing..."));
        if (uploadStatus == "success")
            result = "success";
    }
    deleteFileIfPresent (uploadArchive);
    return result;
}
} // namespace cloud
