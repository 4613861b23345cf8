/*
 * Sends one support request as a fixed chain: fresh access token, optional setup archive, one
 * upload for the attachments, location lookup, then the request itself. A failed archive or upload
 * ends the chain, while a failed lookup does not. The steps share statusCode, which starts at 0
 * and takes a failed request's HTTP status or the final 200; supportOutcomeBox turns it, together
 * with the archive flag, into the text for the user.
 */
#include "CloudSupportRun.h"

#include "CloudSteps.h"
#include "FreshenAccessToken.h"
#include "Utils.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"

namespace cloud
{
namespace
{
juce::String yesNo (bool value)
{
    return value ? "true" : "false";
}
} // namespace

// The controller is held by reference and must outlive the run. The outcome members are set but
// not cleared by run(), so each request needs an object of its own.
SupportRun::SupportRun (MainController& controllerToUse, SupportRequest requestToSend, std::shared_ptr<platform::HttpCancelToken> cancelToUse)
    : controller (controllerToUse), request (std::move (requestToSend)), cancel (std::move (cancelToUse))
{
}

// The upload and the clean-up both take the path from here, so they name the same file.
juce::File SupportRun::archiveFile() const
{
    return juce::File (controller.getSetupFilesFolder()).getChildFile ("setup.zip");
}

void SupportRun::run (platform::ProgressReporter& reporter)
{
    // Comes first because supportRequest reads the token from the controller each time it builds a
    // request, so both posts below use the fresh one.
    freshenAccessToken (controller, cancel);

    if (request.setupAttached)
    {
        showCloudStep (reporter, TRANS ("Compressing setup file, please wait..."));
        if (! controller.exportSetupZip ("GetSupport"))
        {
            // statusCode is still 0 here, which supportOutcomeBox needs to choose the compression
            // message.
            archiveNotWritten = true;
            return;
        }
    }

    if (request.setupAttached || request.imageAttached)
    {
        showCloudStep (reporter, TRANS ("Uploading attachment(s) to Hovrin Cloud..."));
        // The upload goes before the request, so that no request announces attachments the cloud
        // did not take.
        if (UploadAttachment() != "Uploaded")
        {
            juce::Logger::writeToLog ("In CloudSupportThread.UploadAttachment(), status code: " + juce::String (statusCode));
            return;
        }
    }

    // Must be set before SendRequest, which sends this member as "user_location".
    userLocation = GetLocation();

    showCloudStep (reporter, TRANS ("Sending your support request, please wait..."));
    // HTTP 200 alone is not enough: a 200 reply with another message leaves statusCode at 0, and
    // the user gets the general failure text.
    if (SendRequest() == "RequestSent")
        statusCode = 200;

    if (request.setupAttached)
        deleteFileIfPresent (archiveFile());
}

platform::HttpRequest SupportRun::supportRequest (const juce::String& script, std::vector<std::pair<juce::String, juce::String>> fields) const
{
    platform::HttpRequest http;
    http.method = "POST";
    http.address = controller.cloudSupportUrl + script;
    http.fields = std::move (fields);
    const juce::String token = controller.cloudUser.get().accessToken;
    // A token that fails the check is left out and the request goes without an Authorization
    // header; a 401 in reply then leads to the re-login text.
    if (cloudrequest::isBearerToken (token))
        http.headerLines.add ("Authorization: Bearer " + token);
    http.timeoutMs = kSupportTransferTimeoutMs;
    http.cancel = cancel;
    return http;
}

juce::String SupportRun::UploadAttachment()
{
    const CloudUserState user = controller.cloudUser.get();
    platform::HttpRequest http = supportRequest ("upload-attachment.php",
                                                 { { "user_id", user.userId },
                                                   { "login_id", user.loginId },
                                                   { "is_setup_attached", yesNo (request.setupAttached) },
                                                   { "is_image_attached", yesNo (request.imageAttached) } });
    http.multipart = true;
    if (request.setupAttached)
        http.fileParts.push_back ({ "setupfile", "setup.zip", "application/zip", archiveFile(), {} });
    if (request.imageAttached)
    {
        // Kept in a member so that imageExtension() can still tell it after the run.
        extension = supportImageExtension (request.imagePath);
        const juce::File image (request.imagePath);
        const bool png = extension == ".png" || extension == ".PNG";
        http.fileParts.push_back ({ "imagefile", image.getFileName(), png ? "image/png" : "image/jpeg", image, {} });
    }

    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), http);
    if (! reply.opened)
        juce::Logger::writeToLog (cloudrequest::failedLine (http.address));
    if (reply.status != 200)
    {
        statusCode = reply.status;
        return {};
    }
    // With status 200 but another message, statusCode stays 0 and the empty result still ends the
    // run.
    return reply.isObject() && reply.value ("message") == "Uploaded" ? juce::String ("Uploaded") : juce::String();
}

juce::String SupportRun::GetLocation()
{
    juce::String country ("NotDetected");
    juce::String city ("NotDetected");

    // Built here and not through supportRequest, so neither the access token nor the user's ids go
    // to the geolocation host, for which plain HTTP is allowed.
    platform::HttpRequest http;
    http.address = controller.getCloudHosts().geolocationBase;
    http.timeoutMs = kLocationTimeoutMs;
    http.allowPlainHttp = true;
    http.cancel = cancel;
    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), http);
    // A failed lookup leaves both parts at "NotDetected" and does not touch statusCode. A
    // successful reply with only the country "Norway" gives "Norway/NotDetected".
    if (reply.isObject() && reply.value ("status") == "success")
    {
        // A part the reply lacks stays unknown.
        if (const juce::String told = reply.value ("country"); told.isNotEmpty())
            country = told;
        if (const juce::String told = reply.value ("city"); told.isNotEmpty())
            city = told;
    }
    return country + "/" + city;
}

juce::String SupportRun::SendRequest()
{
    const CloudUserState user = controller.cloudUser.get();
    const platform::HttpRequest http = supportRequest (
        "send-request.php",
        { { "user_id", user.userId },
          { "login_id", user.loginId },
          { "email_address", user.emailAddress },
          { "user_message", request.description },
          { "is_setup_attached", yesNo (request.setupAttached) },
          { "is_image_attached", yesNo (request.imageAttached) },
          { "tav_version", Utils::kRunningVersion },
          { "cloud_version", controller.cloudVersion },
          { "user_location", userLocation },
          { "fitora_method", controller.getActiveGroupCloudCalibrationFlag() ? "cloud" : "local" },
          { "user_os", juce::SystemStats::getOperatingSystemName().isNotEmpty() ? juce::SystemStats::getOperatingSystemName()
                                                                                : juce::String ("Unknown OS") },
          { "devices_info", supportDevicesInfo (controller) } });

    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), http);
    if (! reply.opened)
        juce::Logger::writeToLog (cloudrequest::failedLine (http.address));
    if (reply.status != 200)
    {
        statusCode = reply.status;
        return "empty";
    }
    return reply.isObject() && reply.value ("message") == "RequestSent" ? juce::String ("RequestSent") : juce::String ("empty");
}

juce::String supportImageExtension (const juce::String& imagePath)
{
    // Both separators are looked for, whatever the platform. In "/a.b/pic" the last separator is
    // at 4 and the last dot at 2, so the dot belongs to the folder and the result is empty;
    // "/a.b/pic.png" gives ".png".
    const int lastSeparator = juce::jmax (imagePath.lastIndexOfChar ('/'), imagePath.lastIndexOfChar ('\\'));
    const int lastDot = imagePath.lastIndexOfChar ('.');
    return lastDot > lastSeparator ? imagePath.substring (lastDot) : juce::String();
}

juce::String supportDevicesInfo (MainController& controller)
{
    // The list is copied first, and the shared pointers keep its nodes alive while the text is
    // built.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);
    juce::String info;
    for (const auto& node : nodes)
        if (node != nullptr && node->inGroup())
            info << node->modelCode() << ": " << juce::String (node->uniqueId()) << " - " << node->versionText() << "<br/>";
    return info;
}

SupportOutcomeBox supportOutcomeBox (int status, bool archiveFailed, const juce::String& emailAddress)
{
    const juce::String failedTitle = TRANS ("Sending Request Failed");
    if (status == 200)
        return { true, TRANS ("Support Request Sent"),
                 TRANS ("The Hovrin support team will contact you through this email address:") + "\r\n" + emailAddress };
    // The archive flag counts only while no HTTP status was kept. Status 0 without the flag, as
    // after a 200 reply with an unexpected message, falls through to the last text, as do statuses
    // not listed, such as 500.
    if (status == 0 && archiveFailed)
        return { false, failedTitle, TRANS ("An error occurred while compressing attachment(s)!") };
    if (status == 400)
        return { false, failedTitle, TRANS ("Bad request to the cloud. Please re-login to TAV and try again!") };
    if (status == 401)
        return { false, failedTitle, TRANS ("Unauthorized access to the cloud. Please re-login to TAV and try again!") };
    if (status == 404)
        return { false, failedTitle, TRANS ("An error occurred while uploading attachment(s) to the Cloud!") };
    if (status == 409)
        return { false, failedTitle, TRANS ("Failed to send the request. Please update TAV and try again!") };
    return { false, failedTitle, TRANS ("An exception occurred while sending your request to the Hovrin Support Team!") };
}
} // namespace cloud
