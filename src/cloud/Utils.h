#pragma once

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

    // The microphone files of the cloud, through the installed cloud hook (none: "" and false).
    // "MicFoundInCloud" when the cloud holds the file of the kind ("correction", "filter") for
    // the serial.
    // A tripped `cancel` ends their requests at once.
    static juce::String CheckMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                             std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Downloads that file into the working folder's "Microphones" folder; true on success.
    static bool DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                          std::shared_ptr<platform::HttpCancelToken> cancel = {});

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
    // true when that file exists afterwards. A name that is no plain file name sends nothing.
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
