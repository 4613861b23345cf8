#include "CloudSetupRestore.h"

#include "CloudSteps.h"
#include "SetupArchiveInstall.h"
#include "SetupBackupSize.h"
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

// True when the local setup `setupName` of the folder is the open one (its setup file or its
// data folder, whatever the case of its extension).
bool isTheOpenSetup (const MainController& controller, const juce::File& folder, const juce::String& setupName)
{
    const juce::File current (controller.getCurrentSetupPath());
    return controller.getCurrentSetupPath().isNotEmpty() && current.getParentDirectory() == folder
           && current.getFileNameWithoutExtension() == setupName;
}

// True when the folder holds the local setup `setupName`: its setup file (whatever the case of
// its extension) or its data folder.
bool localSetupExists (const juce::File& folder, const juce::String& setupName)
{
    const auto dataFolder = platform::childInside (folder, "_" + setupName);
    if (! dataFolder.has_value())
        return false;
    if (dataFolder->exists())
        return true;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileNameWithoutExtension() == setupName && entry.getFile().hasFileExtension ("rux"))
            return true;
    return false;
}

// A setup name beside `setupName` that no local setup has.
juce::String nameBeside (const juce::File& folder, const juce::String& setupName)
{
    for (int copy = 1;; ++copy)
    {
        const juce::String name = setupName + " (Cloud copy" + (copy > 1 ? " " + juce::String (copy) : juce::String()) + ")";
        if (! localSetupExists (folder, name))
            return name;
    }
}

// Downloads one backup and installs it as the local setup `localName`: "Success",
// "DownloadFailed", "NoSetupFile" or "UnzipFailed".
juce::String fetchAndInstall (MainController& controller, platform::ProgressReporter& reporter, const juce::String& setupName,
                              const juce::String& localName, std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const juce::File folder (controller.getSetupFilesFolder());
    const auto archive = downloadedArchiveOf (folder, setupName);
    if (! archive.has_value())
    {
        juce::Logger::writeToLog ("\tThe cloud setup's name gives no file name: " + cloudrequest::oneLine (setupName));
        return "DownloadFailed";
    }
    const auto stopRequested = [&reporter, &cancel] { return reporter.exitRequested() || (cancel != nullptr && cancel->tripped()); };
    const bool downloaded = Utils::DownloadSetupFromCloud (controller, setupName, cancel);
    juce::String result;
    if (! downloaded || stopRequested())
        result = "DownloadFailed";
    else
    {
        showCloudStep (reporter, TRANS ("Extracting files..."));
        switch (installSetupArchive (*archive, folder, setupName, localName, stopRequested))
        {
            case SetupInstall::installed: result = "Success"; break;
            case SetupInstall::noSetupFile: result = "NoSetupFile"; break;
            case SetupInstall::stopped: result = "DownloadFailed"; break;
            case SetupInstall::failed: result = "UnzipFailed"; break;
        }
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
    const juce::String result = fetchAndInstall (controller, reporter, setupName, setupName, std::move (cancel));
    if (result != "Success")
        juce::Logger::writeToLog ("In CloudOpenThread.run(), " + result);
    return result;
}

juce::String replaceCloudSetup (MainController& controller, platform::ProgressReporter& reporter,
                                const juce::String& setupFileName, bool copyFirst, juce::String* notice,
                                std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const auto stopped = [&cancel] { return cancel != nullptr && cancel->tripped(); };
    const auto tell = [notice] (const juce::String& text) {
        if (notice != nullptr)
            *notice = text;
    };
    // Refused before anything is copied or deleted.
    if (const juce::String tooLarge = refusalOfOversizedBackup (controller); tooLarge.isNotEmpty())
    {
        tell (tooLarge);
        return {};
    }

    juce::String result;
    if (copyFirst)
    {
        showCloudStep (reporter, TRANS ("Copying ") + setupFileName + TRANS (" from the Cloud..."));
        const juce::String setupName = setupFileName.replace (".rux", "", true);
        const juce::File folder (controller.getSetupFilesFolder());
        // The older copy lands on no local setup: the open one's newer version is what goes up,
        // and another of that name may hold work the backup lacks.
        const bool open = isTheOpenSetup (controller, folder, setupName);
        const bool beside = open || localSetupExists (folder, setupName);
        const juce::String localName = beside ? nameBeside (folder, setupName) : setupName;
        result = fetchAndInstall (controller, reporter, setupName, localName, cancel);
        if (result == "NoSetupFile")
            result = "UnzipFailed";
        if (result != "Success")
            return result;
        if (beside)
        {
            juce::Logger::writeToLog ("\tThe Cloud's copy of " + juce::String (open ? "the open setup " : "") + setupName
                                      + " was put beside it as " + localName);
            tell (TRANS ("The Cloud's copy of ") + setupName
                  + (open ? TRANS (" was kept beside this setup as ") : TRANS (" was kept beside the local setup of that name as "))
                  + localName + ".rux.");
        }
    }

    if (stopped())
        return result;

    // Archived before the delete: a setup that cannot be archived must not cost the backup.
    const juce::File uploadArchive = juce::File (controller.getSetupFilesFolder()).getChildFile ("setup.zip");
    showCloudStep (reporter, TRANS ("Compressing setup file..."));
    if (! controller.exportSetupZip ("SaveToCloud"))
    {
        deleteFileIfPresent (uploadArchive);
        return result;
    }

    showCloudStep (reporter, TRANS ("Deleting old setup from the Cloud..."));
    if (replyStatus (Utils::DeleteCloudSetup (controller, setupFileName, cancel)) == "success")
    {
        showCloudStep (reporter, TRANS ("Uploading setup file to Cloud..."));
        const juce::String setupName = juce::File (controller.getCurrentSetupPath()).getFileNameWithoutExtension();
        const CloudUserState user = controller.cloudUser.get();
        const juce::String uploadStatus =
            replyStatus (Utils::UploadSetupToCloud (controller, user.userId, user.loginId, setupName, cancel));
        showCloudStep (reporter, TRANS ("Finalizing..."));
        if (uploadStatus == "success")
            result = "success";
    }
    deleteFileIfPresent (uploadArchive);
    return result;
}
} // namespace cloud
