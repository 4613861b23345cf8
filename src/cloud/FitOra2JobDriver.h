#pragma once

#include "FitOra2JobClient.h"
#include "JobDriverBase.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace cloud
{
// Runs one cloud FitOra 2 job on the calling (worker) thread: init tasks, the queue, packing
// and upload, the run with its fallback polling for the result, download and extraction. It
// reports only through a ProgressReporter and the reference controller's display, so it runs
// without a window. Every end of the job destroys the session and lets the client go (to
// `endClient`, or deleted), except a failed queue wait (the client goes without ending the
// session) and a stop request (the client stays in cloudFitOra2Instance for the completion
// handler).
class FitOra2JobDriver : private JobDriverBase<FitOra2JobClient>
{
public:
    using ClientMaker = std::function<std::unique_ptr<FitOra2JobClient>()>;
    // A short text on the reference controller's display for `seconds`.
    using DisplayMessage = std::function<void (const juce::String& text, int seconds)>;
    // Takes the client at the end of the job; without one the worker deletes it at once.
    using ClientEnd = JobDriverBase::ClientEnd;

    static constexpr int kPollPauseMs = 5000;

    struct Outcome
    {
        // ExtractCalData answered "ExtractOK": totav.json is the result, not a status file.
        bool resultExtracted = false;
    };

    FitOra2JobDriver (platform::ProgressReporter& reporter, DisplayMessage display, ClientMaker makeClient,
                      int measuredCount, int positionCount, ClientEnd endClient = {});

    Outcome run();

    using JobDriverBase::cancel;

    // From the client, on the worker: bytes moved by the upload or download in flight move the
    // bar within that stage. Ignored outside those two stages.
    void reportTransfer (int64_t done, int64_t total);

private:
    enum class Stage
    {
        other,
        upload,
        download,
    };

    // The file to fetch after the run ("ToDownload.zip", "error.txt" or none).
    [[nodiscard]] static juce::String fileToDownload (const juce::String& outcome);
    [[nodiscard]] juce::String retrieveUntilKnown (FitOra2JobClient& client);
    // A step with transfer progress between `stage`'s bounds.
    juce::String transferring (Stage stage, const std::function<juce::String()>& step);

    const DisplayMessage display;
    const ClientMaker makeClient;
    const int measuredCount;
    const int positionCount;
    std::atomic<Stage> stage { Stage::other };

    JUCE_DECLARE_NON_COPYABLE (FitOra2JobDriver)
};
} // namespace cloud
