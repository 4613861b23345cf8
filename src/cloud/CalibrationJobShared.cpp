/*
 * Holds steps that cloud jobs share: replacing a cancel token, making sure a user is known,
 * looking up a country and writing the upload archive and the error file. The functions keep no
 * state between calls; the token is the one shared object, and its mutex guards each access.
 */
#include "CalibrationJobShared.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"

namespace cloud
{
void RenewableCancelToken::trip()
{
    const std::lock_guard<std::mutex> lock (mutex);
    token->trip();
}

void RenewableCancelToken::renew()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Requests that hold the earlier token keep it, so a cancel already given stays in force for
    // them.
    token = std::make_shared<platform::HttpCancelToken>();
}

std::shared_ptr<platform::HttpCancelToken> RenewableCancelToken::current()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return token;
}

bool knowsJobUser (MainController& controller, bool& loginChecked, const std::shared_ptr<platform::HttpCancelToken>& token)
{
    if ((controller.userName().isEmpty() || controller.userId().isEmpty()) && ! loginChecked)
    {
        // Set before the check, so that a failed login is not tried again with the same flag.
        loginChecked = true;
        controller.checkCloudLogin (token);   // Cancel in the window ends it too
    }
    // Read again, because the login check may have filled them in.
    const juce::String userName = controller.userName();
    const juce::String userId = controller.userId();
    if (userName.isNotEmpty() && userId.isNotEmpty())
        return true;
    juce::Logger::writeToLog ("Username or user ID is empty. User name: " + cloudrequest::oneLine (userName)
                              + ", User ID: " + cloudrequest::oneLine (userId));
    return false;
}

juce::String lookUpJobCountry (platform::HttpTransport& transport, const juce::String& address, int timeoutMs,
                               const std::shared_ptr<platform::HttpCancelToken>& token)
{
    platform::HttpRequest request;
    request.address = address;
    request.timeoutMs = timeoutMs;
    request.allowPlainHttp = true;
    request.cancel = token;
    const cloudrequest::Reply reply = cloudrequest::send (transport, request);
    if (reply.isObject() && reply.value ("status") == "success")
        return reply.value ("country");
    // A failed request and an unsuccessful answer both end here, so the caller gets a text in
    // either case.
    return "NotDetected";
}

bool packUploadArchive (const juce::File& archive, const juce::Array<juce::File>& files)
{
    juce::ZipFile::Builder builder;
    // Level 0 stores the files uncompressed. The folders are dropped from the entry names, so the
    // file names have to differ.
    for (const auto& file : files)
        builder.addFile (file, 0, "DSP_Cloud\\" + file.getFileName());

    (void) archive.deleteFile();
    {
        // The inner block closes the stream before the size is looked at below.
        juce::FileOutputStream out (archive);
        // A half-written archive is not sent.
        if (out.openedOk() && ! builder.writeToStream (out, nullptr))
        {
            // Cut to zero length, so that the size check below rejects and deletes it.
            out.setPosition (0);
            (void) out.truncate();
        }
    }
    if (archive.existsAsFile() && archive.getSize() > 0)
        return true;
    (void) archive.deleteFile();
    return false;
}

void writeJobErrorFile (const juce::File& errorFile, const juce::String& text)
{
    (void) errorFile.deleteFile();
    // The stream appends to an existing file, hence the deletion first.
    juce::FileOutputStream out (errorFile);
    if (out.openedOk())
        (void) out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace cloud
