#pragma once

#include "CloudZudovaVuz.h"
#include "JobDriverBase.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace cloud
{
// Runs one cloud woofer-extension job on the calling (worker) thread: init tasks, the queue,
// packing and upload, the run with its fallback polling for the result, download and
// extraction. It reports only through a ProgressReporter and the reference controller's
// display. Every end of the job destroys the session and lets the client go (to `endClient`, or
// deleted), except a failed queue wait (the client goes without ending the session) and a stop
// request (the client stays in cloudZudovaVuzInstance for endCancelledJob).
class ZudovaVuzJobDriver : private JobDriverBase<CloudZudovaVuz>
{
public:
    using ClientMaker = std::function<std::unique_ptr<CloudZudovaVuz>()>;
    // A short text on the reference controller's display for `seconds`.
    using DisplayMessage = std::function<void (const juce::String& text, int seconds)>;
    // Takes the client at the end of the job; without one the worker deletes it at once.
    using ClientEnd = JobDriverBase::ClientEnd;

    static constexpr int kPollPauseMs = 5000;

    ZudovaVuzJobDriver (platform::ProgressReporter& reporter, DisplayMessage display, ClientMaker makeClient,
                        int pairTakeCount, int wooferModeIndex, ClientEnd endClient = {});

    // True when the result archive was extracted ("ExtractOK").
    bool run();

    using JobDriverBase::cancel;

    // After a cancelled run's worker ended: the client left in cloudZudovaVuzInstance, if any,
    // reports "WaitingCanceled" (queued) or "CalCanceled", ends its session on a fresh cancel
    // token and goes (to `giveClientTo`, or deleted).
    static void endCancelledJob (const ClientEnd& giveClientTo = {});

private:
    [[nodiscard]] bool waitForTurn (CloudZudovaVuz& client);
    // The file to fetch after the run ("ToDownload.zip", "error.txt" or none).
    [[nodiscard]] static juce::String fileToDownload (const juce::String& outcome);
    [[nodiscard]] juce::String retrieveUntilKnown (CloudZudovaVuz& client);

    const DisplayMessage display;
    const ClientMaker makeClient;
    const int pairTakeCount;
    const int wooferModeIndex;

    JUCE_DECLARE_NON_COPYABLE (ZudovaVuzJobDriver)
};
} // namespace cloud
