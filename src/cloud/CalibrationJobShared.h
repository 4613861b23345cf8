#pragma once

#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

class MainController;

namespace cloud
{
// What both generations of cloud calibration client share.

// The cancel token a client's requests carry: tripped from any thread, renewed once the cancelled
// worker has stopped.
class RenewableCancelToken
{
public:
    // Ends the request in flight at once; it and every later one count as unanswered until renew.
    void trip();
    void renew();
    [[nodiscard]] std::shared_ptr<platform::HttpCancelToken> current();

private:
    std::mutex mutex;
    std::shared_ptr<platform::HttpCancelToken> token = std::make_shared<platform::HttpCancelToken>();
};

// The job needs the cloud user's name and id: when either is missing the login is checked once
// per client (`loginChecked`), on `token`. False, logged, when they are still missing.
[[nodiscard]] bool knowsJobUser (MainController& controller, bool& loginChecked,
                                 const std::shared_ptr<platform::HttpCancelToken>& token);

// The country the location service places the machine in, over plain HTTP; "NotDetected"
// without an answer.
[[nodiscard]] juce::String lookUpJobCountry (platform::HttpTransport& transport, const juce::String& address, int timeoutMs,
                                           const std::shared_ptr<platform::HttpCancelToken>& token);

// Packs `files` as "DSP_Cloud\<name>" entries into `archive`, replacing it; a half-written
// archive is not kept. True when a non-empty archive is there.
[[nodiscard]] bool packUploadArchive (const juce::File& archive, const juce::Array<juce::File>& files);

// Replaces the job's "error.txt" with the failure's text.
void writeJobErrorFile (const juce::File& errorFile, const juce::String& text);
} // namespace cloud
