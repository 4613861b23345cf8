#pragma once

#include "CloudFitora.h"
#include "JobDriverBase.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace cloud
{
// Runs one first-generation cloud FitOra job on the calling (worker) thread: init tasks, the
// queue, the session and packing, upload, run, download and extraction. It reports only through
// a ProgressReporter. Every end of the job ends the session and lets the client go (to
// `endClient`, or deleted), except a queue time-out (the client goes without ending the
// session) and a stop request (the client stays in cloudFitoraInstance for the completion step).
class LegacyJobDriver : private JobDriverBase<CloudFitora>
{
public:
    using ClientMaker = std::function<std::unique_ptr<CloudFitora>()>;
    // Takes the client at the end of the job (a component: the message thread deletes it);
    // without one the worker deletes it at once.
    using ClientEnd = JobDriverBase::ClientEnd;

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

    using JobDriverBase::cancel;

private:
    // A step did not give its success word: the job ends unless a stop request caused it.
    void stopAfterFailure();
    [[nodiscard]] bool waitForTurn (CloudFitora& client);
    // The file to fetch after the run: "ToDownload.zip", "error.txt" or an empty name.
    [[nodiscard]] static juce::String fileToDownload (const juce::String& runResult);

    const ClientMaker makeClient;
    const int measuredCount;
    const int positionValue;

    JUCE_DECLARE_NON_COPYABLE (LegacyJobDriver)
};
} // namespace cloud
