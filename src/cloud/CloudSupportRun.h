#pragma once

#include "platform/HttpClient.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <memory>

class MainController;

namespace cloud
{
// What the support dialog hands its run: copies, so the dialog may go at once.
struct SupportRequest
{
    bool setupAttached = true;
    bool imageAttached = false;
    juce::String description;   // already trimmed
    juce::String imagePath;     // meaningful only with imageAttached
};

// One support request sent on a progress window's worker: the access token freshened, the setup
// archived ("setup.zip" in Setup Files, with its data folder and the log), the attachments
// uploaded, the caller's approximate location looked up and the request posted. Every request
// carries `cancel`, which the window trips when the worker is asked to stop.
class SupportRun
{
public:
    static constexpr int kSupportTransferTimeoutMs = 30000;
    static constexpr int kLocationTimeoutMs = 3000;

    SupportRun (MainController& controller, SupportRequest request, std::shared_ptr<platform::HttpCancelToken> cancel);

    // The whole run; its outcome is read afterwards with status() and archiveFailed().
    void run (platform::ProgressReporter& reporter);

    // "Uploaded", else "" with a status other than 200 kept.
    juce::String UploadAttachment();
    // country + "/" + city, "NotDetected" for what the lookup did not tell.
    juce::String GetLocation();
    // "RequestSent", else "empty" with a status other than 200 kept.
    juce::String SendRequest();

    // 200 once the request was taken; the failed request's HTTP status; 0 otherwise.
    [[nodiscard]] int status() const { return statusCode; }
    // True when the run ended because the setup could not be archived.
    [[nodiscard]] bool archiveFailed() const { return archiveNotWritten; }
    [[nodiscard]] juce::String imageExtension() const { return extension; }
    [[nodiscard]] juce::String location() const { return userLocation; }

private:
    platform::HttpRequest supportRequest (const juce::String& script, std::vector<std::pair<juce::String, juce::String>> fields) const;
    juce::File archiveFile() const;

    MainController& controller;
    const SupportRequest request;
    const std::shared_ptr<platform::HttpCancelToken> cancel;
    int statusCode = 0;
    bool archiveNotWritten = false;
    juce::String extension;
    juce::String userLocation;
};

// The picture's extension with its dot: from the last "." after the last path separator; none
// without one.
[[nodiscard]] juce::String supportImageExtension (const juce::String& imagePath);

// "devices_info": model code, ": ", unique id, " - ", version text and "<br/>" for every node of
// the setup with a model in the active group, in list order.
[[nodiscard]] juce::String supportDevicesInfo (MainController& controller);

// The box that tells how a run ended.
struct SupportOutcomeBox
{
    bool sent = false;   // the information box of a sent request; a warning otherwise
    juce::String title;
    juce::String message;
};
[[nodiscard]] SupportOutcomeBox supportOutcomeBox (int status, bool archiveFailed, const juce::String& emailAddress);
} // namespace cloud
