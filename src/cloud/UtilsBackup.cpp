// The backup service's requests for a setup: space check, upload, download and delete.

#include "DownloadToFile.h"
#include "SetupBackupSize.h"
#include "Utils.h"

#include "core/CloudBackupRequest.h"
#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "platform/SafeName.h"

namespace
{
// The space check gets one second, while the transfers below may take 300000 ms, five minutes.
constexpr int kCheckUserSpaceTimeoutMs = 1000;
constexpr int kBackupTransferTimeoutMs = 300000;
constexpr int kDeleteTimeoutMs = 10000;

// Takes the list by value, so the session's fields can be passed straight in and come back with
// the setup name as the last one.
cloudbackup::Fields withSetupName (cloudbackup::Fields fields, const juce::String& setupName)
{
    fields.emplace_back ("setup_name", setupName);
    return fields;
}
} // namespace

juce::String Utils::CheckUserSpace (MainController& controller, const juce::String& setupName,
                                    std::shared_ptr<platform::HttpCancelToken> cancel)
{
    // The answer is handed back as text without being interpreted; judging the space is left to
    // the caller.
    return cloudbackup::wholeReply (
        controller, cloudbackup::request (controller, "GET", "check-user-space.php",
                                          withSetupName (cloudbackup::sessionFields (controller), setupName),
                                          kCheckUserSpaceTimeoutMs, std::move (cancel)));
}

// Unlike the other three requests, this one takes the user and login ids from its caller instead
// of reading the session's fields.
juce::String Utils::UploadSetupToCloud (MainController& controller, const juce::String& userId, const juce::String& loginId,
                                        const juce::String& setupName, std::shared_ptr<platform::HttpCancelToken> cancel)
{
    platform::HttpRequest request =
        cloudbackup::request (controller, "POST", "upload-setup.php",
                              { { "user_id", userId }, { "login_id", loginId }, { "setup_name", setupName } },
                              kBackupTransferTimeoutMs, std::move (cancel));
    request.multipart = true;
    // The file's name is fixed, so the caller must have packed the setup into "setup.zip" before
    // the call and must leave that file alone until it returns.
    request.fileParts.push_back (platform::HttpFilePart { "file", "setup.zip", "application/zip",
                                                juce::File (controller.getSetupFilesFolder()).getChildFile ("setup.zip"),
                                                "binary" });
    return cloudbackup::wholeReply (controller, request);
}

// Works out a target inside the Setup Files folder, clears it, streams the reply there and judges
// success by the file. Nothing is sent until the name is accepted and the old archive is gone.
bool Utils::DownloadSetupFromCloud (MainController& controller, const juce::String& setupName,
                                    std::shared_ptr<platform::HttpCancelToken> cancel)
{
    // The name comes from the cloud's list: it must name one file beside the other setups.
    const juce::File folder (controller.getSetupFilesFolder());
    // The bare name is checked as well as the one with the extension, because appending can turn a
    // name that is no file name into one that looks ordinary: ".." would become "...zip".
    const auto target = platform::childInside (folder, setupName).has_value()
                            ? platform::childInside (folder, setupName + ".zip")
                            : std::nullopt;
    if (! target.has_value())
    {
        // The name is put on one line first, since a line break in it would otherwise split the
        // log entry.
        juce::Logger::writeToLog ("\tThe cloud setup's name gives no file name: " + cloudrequest::oneLine (setupName));
        return false;
    }
    // An older archive of that name goes first, so a failed download leaves none behind.
    if (target->exists() && ! target->deleteFile())
    {
        juce::Logger::writeToLog ("\tCould not delete " + target->getFullPathName());
        return false;
    }

    platform::HttpRequest request =
        cloudbackup::request (controller, "GET", "download-setup.php",
                              withSetupName (cloudbackup::sessionFields (controller), setupName), kBackupTransferTimeoutMs,
                              std::move (cancel));
    // Streamed to the disk, so it takes whatever a save may send.
    request.maxBodyBytes = cloud::kLargestSetupBackupBytes;
    // Only a request that could not be opened is reported here; the status is not looked at, so an
    // error reply is not told apart at this point.
    if (! cloud::downloadToFile (controller, request, *target, false).opened)
    {
        juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
        return false;
    }
    // The earlier archive was deleted above, so a file found here was not left by a previous
    // download.
    return target->existsAsFile();
}

juce::String Utils::DeleteCloudSetup (MainController& controller, const juce::String& setupFileName,
                                      std::shared_ptr<platform::HttpCancelToken> cancel)
{
    // The list gives file names while the service wants setup names: "Hall.rux" is sent as "Hall".
    return cloudbackup::wholeReply (
        controller, cloudbackup::request (controller, "DELETE", "delete-setup.php",
                                          withSetupName (cloudbackup::sessionFields (controller),
                                                         setupFileName.replace (".rux", "", false)),
                                          kDeleteTimeoutMs, std::move (cancel)));
}
