#pragma once

#include "HeadphoneEqLoad.h"
#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class MainController;

namespace platform
{
class HttpCancelToken;
}

// The cloud and file utilities.
class Utils
{
public:
    // The version this program announces to the cloud's latest-version check.
    static constexpr const char* kRunningVersion = "5.1.1";

    // What the cloud's latest-version check answered: no answer covers no reply, a status other
    // than 200, a reply that is no object and one without "tav_latest_version".
    enum class LatestVersionState
    {
        newer,
        notNewer,
        noAnswer
    };
    // Waits up to 5 s for the cloud, less when `cancel` trips (no answer then). Safe on any thread.
    static LatestVersionState latestVersionState (MainController& controller,
                                                  std::shared_ptr<platform::HttpCancelToken> cancel = nullptr);

    // "yes" when the cloud announces a program version newer than the running one, otherwise
    // "no". Waits up to 5 s for the cloud, less when `cancel` trips ("no" then).
    static juce::String CheckLatestVersion (MainController& controller,
                                            std::shared_ptr<platform::HttpCancelToken> cancel = {});

    // ---- microphone and headphone correction files (FitOra service root, no login) ----
    // Each request's `cancel` ends it at once; a tripped call fails quietly: no file, no box. A
    // serial that cannot name a file inside its folder sends nothing and is logged.
    //
    // "MicFoundInCloud" when the cloud holds the file of the type ("correction", "filter") for
    // the serial, "NotFoundInCloud" for any other JSON object, "" without one (the status does
    // not count) or without a reply.
    static juce::String CheckMicFileInCloud (MainController& controller, const juce::String& serial, const juce::String& type,
                                             std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Downloads the microphone's file of the type into the working folder's "Microphones"
    // folder; only a whole reply of status 200 replaces a file there. Without such a reply it
    // answers with CopyMicFileToDspFolder (the correction file, also when a filter was asked for).
    static bool DownloadMicFileFromCloud (MainController& controller, const juce::String& serial, const juce::String& type,
                                          std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // True when the microphone's correction file is in the "Microphones" folder, copied there
    // from the user's desktop when only the desktop holds it.
    static bool CopyMicFileToDspFolder (MainController& controller, const juce::String& serial);
    // Downloads the headphone's correction (serial with its variant suffix) into serial +
    // ".json" in the System folder; a reply under 10 bytes is no correction and is not kept.
    static bool DownloadHPFileFromCloud (MainController& controller, const juce::String& serial,
                                         std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Downloads the headphone's correction when the System folder lacks it, then loads it.
    static cloud::HeadphoneEqLoad LoadHeadphoneEqFromCloud (MainController& controller, const juce::String& serial,
                                                            std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Loads the headphone's correction from the System folder into the reference controller and
    // the active group; no request. Call it where the adapter may be used (not holding the
    // node-list lock).
    static cloud::HeadphoneEqLoad LoadHeadphoneEqFile (MainController& controller, const juce::String& serial);

    // 1 when the first dotted version is greater, -1 when smaller, 0 when equal. Each part is
    // read as decimal digits without checking them; a missing part counts 0.
    static int CompareVersions (const juce::String& first, const juce::String& second);

    // Logs the user in (blocks on its requests; on a worker, the chooser runs on the message
    // thread while it waits): "LoginOK" with the login stored and the session filled, a message
    // for the user, or "" for an unusable reply. The previous stored login is emptied first,
    // whatever the outcome. A tripped `cancel` (or the worker's stop request) ends it early with
    // nothing stored.
    static juce::String Login (MainController& controller, const juce::String& emailAddress, const juce::String& password,
                               const juce::String& oneTimeCode, std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Empties the six stored login keys (no request, the session untouched); true when
    // "LoginID" then reads empty.
    static bool ClearStoredLogin();

    // ---- setup backups (UtilsBackup.cpp) ----
    // The backup service's requests, sent as the user of the session with its access token; the
    // reply's status code is not looked at. Each blocks for at most its time-out, less when
    // `cancel` trips. Unopened: the log line "Using URL <address> failed!" and "" (false).
    // Whole reply of "check-user-space.php" for the setup name.
    static juce::String CheckUserSpace (MainController& controller, const juce::String& setupName,
                                        std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Whole reply of "upload-setup.php": the three fields, then "setup.zip" of the Setup Files
    // folder as the part "file".
    static juce::String UploadSetupToCloud (MainController& controller, const juce::String& userId,
                                            const juce::String& loginId, const juce::String& setupName,
                                            std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // The stored archive into "<setup name>.zip" of the Setup Files folder, whatever the status;
    // true when that file exists afterwards. A name that is no plain file name sends nothing; a
    // body beyond the largest backup a save may send fails the download.
    static bool DownloadSetupFromCloud (MainController& controller, const juce::String& setupName,
                                        std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Whole reply of "delete-setup.php" for the listed file name, every ".rux" in it removed.
    static juce::String DeleteCloudSetup (MainController& controller, const juce::String& setupFileName,
                                          std::shared_ptr<platform::HttpCancelToken> cancel = {});

    // Lets the user pick one of several organizations, modally: given the organizations reply,
    // it leaves the chosen id and name in the controller's session, or the id empty. Without
    // one installed, Login behaves as if the user had cancelled. Always called on the message
    // thread.
    using OrganizationChooser = std::function<void (MainController& controller, const juce::String& organizationsReply)>;
    static void installOrganizationChooser (OrganizationChooser chooser);
};
