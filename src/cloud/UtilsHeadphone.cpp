// The headphone correction of the reference controller: downloaded from the cloud into the
// System folder and loaded into the controller and the active group.
#include "Utils.h"

#include "DownloadToFile.h"
#include "adapter/Adapter.h"
#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "platform/SafeName.h"

#include <exception>
#include <optional>

namespace
{
constexpr int kHeadphoneDownloadTimeoutMs = 10000;
// A shorter reply is no correction file.
constexpr int64_t kSmallestCorrectionBytes = 10;

// serial + ".json" in the System folder; nothing (and a log line) for a serial that would leave it.
std::optional<juce::File> headphoneFile (const MainController& controller, const juce::String& serial)
{
    // The same helper names the file for downloading and for loading, so both steps agree on where
    // a serial's correction lies.
    const juce::String name = serial + ".json";
    std::optional<juce::File> file;
    // An empty serial would give the name ".json", so it is tested apart from the file name check.
    if (serial.isNotEmpty() && platform::isSafeFileName (name.toStdString()))
        file = platform::childInside (controller.systemFolder, name);
    if (! file.has_value())
        juce::Logger::writeToLog ("Headphone serial refused, it names no file: \"" + cloudrequest::oneLine (serial) + "\"");
    return file;
}

// Builds a result with its user texts. The title and text arrive untranslated and serve as lookup
// keys, so the serial is appended after the translation; joined earlier, it would keep the text
// from matching.
cloud::HeadphoneEqLoad told (cloud::HeadphoneEqLoad::Outcome outcome, bool warning, const juce::String& title,
                             const juce::String& text, const juce::String& serial)
{
    return { outcome, warning, TRANS (title), TRANS (text) + " [" + serial + "]" };
}

// Shared by a refused serial, a failed download and a file that is not there, so the user reads
// the same advice in each case.
cloud::HeadphoneEqLoad missingFile (const juce::String& serial)
{
    return told (cloud::HeadphoneEqLoad::Outcome::missing, true, "Error",
                 "Failed to find correction data for the given serial number from the cloud, please check the serial number and your internet connection.",
                 serial);
}
} // namespace

bool Utils::DownloadHPFileFromCloud (MainController& controller, const juce::String& serial,
                                     std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const auto target = headphoneFile (controller, serial);
    // A call cancelled before it starts sends no request and creates no folder.
    if (! target.has_value() || (cancel != nullptr && cancel->tripped()))
        return false;
    try
    {
        platform::HttpRequest request;
        request.address = controller.cloudFitoraUrl + "download-hp.php";
        request.fields = { { "hp_serial", serial } };
        request.timeoutMs = kHeadphoneDownloadTimeoutMs;
        request.cancel = cancel;
        // The System folder may not exist yet, and the download needs a place to write to; a
        // folder already there counts as success.
        if (! controller.systemFolder.createDirectory().wasOk())
        {
            juce::Logger::writeToLog ("DownloadHPFileFromCloud call failed!");
            return false;
        }
        const platform::HttpReply reply = cloud::downloadToFile (controller, request, *target, true);
        // Tested ahead of the status, so a cancelled download is not logged as a failed address.
        if (cancel != nullptr && cancel->tripped())
            return false;
        if (! reply.opened || reply.status != 200)
        {
            juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
            return false;
        }
        // A 9-byte reply is deleted, a 10-byte one kept. Left in place, a stub would be found by
        // LoadHeadphoneEqFromCloud at the next call and keep it from downloading again.
        if (target->getSize() < kSmallestCorrectionBytes)
        {
            (void) target->deleteFile();
            return false;
        }
        return target->existsAsFile();
    }
    catch (const std::exception&)
    {
        // Exceptions of the standard kind end here as a plain false, so callers need no handler
        // for them.
        juce::Logger::writeToLog ("DownloadHPFileFromCloud call failed!");
        return false;
    }
}

cloud::HeadphoneEqLoad Utils::LoadHeadphoneEqFromCloud (MainController& controller, const juce::String& serial,
                                                        std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const auto file = headphoneFile (controller, serial);
    // A file already in the System folder is used without a request. A refused serial skips the
    // download as well and gets its message from LoadHeadphoneEqFile.
    if (file.has_value() && ! file->existsAsFile() && ! DownloadHPFileFromCloud (controller, serial, cancel))
    {
        // A cancelled load tells nothing.
        if (cancel != nullptr && cancel->tripped())
            return {};
        return missingFile (serial);
    }
    return LoadHeadphoneEqFile (controller, serial);
}

cloud::HeadphoneEqLoad Utils::LoadHeadphoneEqFile (MainController& controller, const juce::String& serial)
{
    const auto file = headphoneFile (controller, serial);
    if (! file.has_value() || ! file->existsAsFile())
        return missingFile (serial);

    // Without an adapter there is nothing to load into; the call then ends with the failure
    // message at the bottom.
    Adapter* adapter = controller.getAdapter();
    if (adapter != nullptr)
        adapter->loadHeadphoneEqFile (*file);
    // Success is read back from the active group: its serial must equal the requested one exactly,
    // whatever the load call did.
    if (adapter != nullptr && adapter->currentGroupHeadphoneSettings().sn == serial)
        return told (cloud::HeadphoneEqLoad::Outcome::loaded, false, "Headphone EQ", "The headphone EQ loaded to Hovrin Z120A.", serial);
    return told (cloud::HeadphoneEqLoad::Outcome::otherName, true, "Headphone EQ", "Failed to load the headphone EQ to Hovrin Z120A!", serial);
}
