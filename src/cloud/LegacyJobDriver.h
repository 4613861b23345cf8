#pragma once

#include "CloudFitora.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace cloud
{
// Runs one first-generation cloud FitOra job on the calling (worker) thread: init tasks, the
// queue, the session and packing, upload, run, download and extraction. It reports only through
// a ProgressReporter. Every end of the job ends the session and lets the client go (to
// `endClient`, or deleted), except a queue time-out (the client goes without ending the
// session) and a stop request (the client stays in cloudFitoraInstance for the completion step).
class LegacyJobDriver
{
public:
    using ClientMaker = std::function<std::unique_ptr<CloudFitora>()>;
    // Takes the client at the end of the job (a component: the message thread deletes it);
    // without one the worker deletes it at once.
    using ClientEnd = std::function<void (std::unique_ptr<CloudFitora> client)>;

    static constexpr int kQueuePauseMs = 5000;

    struct Outcome
    {
        // ExtractCalData answered "ExtractOK".
        bool resultExtracted = false;
    };

    // `measuredCount` and `positionValue` go to the service as param1 and param2.
    LegacyJobDriver (platform::ProgressReporter& reporter, ClientMaker makeClient, int measuredCount, int positionValue,
                     ClientEnd endClient = {});

    Outcome run();

    // Any thread: the job stops at its next step, and the request in flight ends at once.
    void cancel();

private:
    [[nodiscard]] bool goOn() const;
    [[nodiscard]] bool pauseUnlessStopped (int milliseconds) const;
    void status (const juce::String& text);
    void adopt (std::unique_ptr<CloudFitora> client);
    // A step did not give its success word: the job ends unless a stop request caused it.
    void stopAfterFailure();
    // The job ends: the session goes (unless the queue wait timed out), then the client.
    void finish (bool destroySession);
    [[nodiscard]] bool waitForTurn (CloudFitora& client);
    // The file to fetch after the run: "ToDownload.zip", "error.txt" or an empty name.
    [[nodiscard]] static juce::String fileToDownload (const juce::String& runResult);

    platform::ProgressReporter& reporter;
    const ClientMaker makeClient;
    const int measuredCount;
    const int positionValue;
    const ClientEnd endClient;

    std::mutex cancelLock;   // leaf lock: the running client while a cancel may reach it
    CloudFitora* cancellable = nullptr;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (LegacyJobDriver)
};
} // namespace cloud
