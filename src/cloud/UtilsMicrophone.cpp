// The measurement microphone's correction and filter files from the cloud, with the copy on the
// user's desktop as the fallback.
#include "Utils.h"

#include "DownloadToFile.h"
#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "core/MicrophoneSerial.h"
#include "platform/KnownFolders.h"
#include "platform/SafeName.h"

#include <exception>
#include <optional>

namespace
{
constexpr int kCheckTimeoutMs = 5000;
constexpr int kMicrophoneDownloadTimeoutMs = 10000;

bool tripped (const std::shared_ptr<platform::HttpCancelToken>& cancel)
{
    return cancel != nullptr && cancel->tripped();
}

// The file of the type for the serial in the Microphones folder: a filter's name by the
// serial's value, the correction's for every other type. Nothing (and a log line) for a serial
// that would leave the folder: it comes from the adapter, a setup file or the user.
std::optional<juce::File> microphoneFile (const MainController& controller, const juce::String& serial, const juce::String& type)
{
    const juce::String name = type == "filter" ? microphoneserial::filterFileName (serial)
                                               : microphoneserial::correctionFileName (serial);
    std::optional<juce::File> file;
    if (platform::isSafeFileName (name.toStdString()))
        file = platform::childInside (controller.microphonesFolder, name);
    if (! file.has_value())
        juce::Logger::writeToLog ("Microphone serial refused, it names no file: \"" + cloudrequest::oneLine (serial) + "\"");
    return file;
}

platform::HttpRequest micRequest (const MainController& controller, const char* script, const char* serialField,
                                  const juce::String& serial, const juce::String& type, int timeoutMs,
                                  std::shared_ptr<platform::HttpCancelToken> cancel)
{
    platform::HttpRequest request;
    request.address = controller.cloudFitoraUrl + script;
    request.fields = { { serialField, serial }, { "file_type", type } };
    request.timeoutMs = timeoutMs;
    request.cancel = std::move (cancel);
    return request;
}
} // namespace

juce::String Utils::CheckMicFileInCloud (MainController& controller, const juce::String& serial, const juce::String& type,
                                         std::shared_ptr<platform::HttpCancelToken> cancel)
{
    if (! microphoneFile (controller, serial, type).has_value())
        return {};
    const platform::HttpRequest request
        = micRequest (controller, "check-mic.php", "mic_serial", serial, type, kCheckTimeoutMs, std::move (cancel));
    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), request);
    if (! reply.opened)
    {
        if (! tripped (request.cancel))
            juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
        return {};
    }
    // The body is judged whatever the status.
    if (! reply.isObject())
        return {};
    return reply.value ("message") == "MicFileExists" ? "MicFoundInCloud" : "NotFoundInCloud";
}

bool Utils::DownloadMicFileFromCloud (MainController& controller, const juce::String& serial, const juce::String& type,
                                      std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const auto target = microphoneFile (controller, serial, type);
    if (! target.has_value() || tripped (cancel))
        return false;
    try
    {
        if (! controller.microphonesFolder.createDirectory().wasOk())
        {
            juce::Logger::writeToLog ("DownloadMicFileFromCloud call failed!");
            return false;
        }
        const platform::HttpRequest request
            = micRequest (controller, "download-mic.php", "mic_sn", serial, type, kMicrophoneDownloadTimeoutMs, cancel);
        // Only a whole reply of status 200 takes the target's place: a cut transfer or an error
        // page leaves an earlier file as it was.
        const platform::HttpReply reply = cloud::downloadToFile (controller, request, *target, true);
        if (tripped (cancel))
            return false;
        if (! reply.opened)
        {
            juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
            return CopyMicFileToDspFolder (controller, serial);
        }
        if (reply.status != 200)
            return CopyMicFileToDspFolder (controller, serial);
        return target->existsAsFile();
    }
    catch (const std::exception&)
    {
        juce::Logger::writeToLog ("DownloadMicFileFromCloud call failed!");
        return false;
    }
}

bool Utils::CopyMicFileToDspFolder (MainController& controller, const juce::String& serial)
{
    const auto target = microphoneFile (controller, serial, "correction");
    if (! target.has_value())
        return false;
    try
    {
        if (target->existsAsFile())
            return true;
        const juce::File source = platform::knownFolder (platform::KnownFolder::desktop).getChildFile (target->getFileName());
        if (source.existsAsFile() && source != *target)
        {
            (void) controller.microphonesFolder.createDirectory();
            (void) source.copyFileTo (*target);
        }
        return target->existsAsFile();
    }
    catch (const std::exception&)
    {
        juce::Logger::writeToLog ("Tried to copy a mic cal file " + cloudrequest::oneLine (serial) + " from the desktop failed!");
        return false;
    }
}
