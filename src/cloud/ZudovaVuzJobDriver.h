#pragma once

#include "CloudZudovaVuz.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace cloud
{
// Runs one cloud woofer-extension job on the calling (worker) thread: init tasks, the queue,
// packing and upload, the run with its fallback polling for the result, download and
// extraction. It reports only through a ProgressReporter and the reference controller's
// display. Every end of the job destroys the session and lets the client go (to `endClient`, or
// deleted), except a failed queue wait (the client goes without ending the session) and a stop
// request (the client stays in cloudZudovaVuzInstance for endCancelledJob).
class ZudovaVuzJobDriver
{
public:
    using ClientMaker = std::function<std::unique_ptr<CloudZudovaVuz>()>;
    // A short text on the reference controller's display for `seconds`.
    using DisplayMessage = std::function<void (const juce::String& text, int seconds)>;
    // Takes the client at the end of the job; without one the worker deletes it at once.
    using ClientEnd = std::function<void (std::unique_ptr<CloudZudovaVuz> client)>;

    static constexpr int kPollPauseMs = 5000;

    ZudovaVuzJobDriver (platform::ProgressReporter& reporter, DisplayMessage display, ClientMaker makeClient,
                        int pairTakeCount, int wooferModeIndex, ClientEnd endClient = {});

    // True when the result archive was extracted ("ExtractOK").
    bool run();

    // Any thread: the job stops at its next step, and the request in flight ends at once.
    void cancel();

    // After a cancelled run's worker ended: the client left in cloudZudovaVuzInstance, if any,
    // reports "WaitingCanceled" (queued) or "CalCanceled", ends its session on a fresh cancel
    // token and goes (to `endClient`, or deleted).
    static void endCancelledJob (const ClientEnd& endClient = {});

private:
    [[nodiscard]] bool goOn() const;
    [[nodiscard]] bool pauseUnlessStopped (int milliseconds) const;
    void status (const juce::String& text);
    void adopt (std::unique_ptr<CloudZudovaVuz> client);
    // The job ends: the session goes (unless the queue wait failed), then the client.
    void finish (bool destroySession);
    [[nodiscard]] bool waitForTurn (CloudZudovaVuz& client);
    // The file to fetch after the run ("ToDownload.zip", "error.txt" or none).
    [[nodiscard]] static juce::String fileToDownload (const juce::String& outcome);
    [[nodiscard]] juce::String retrieveUntilKnown (CloudZudovaVuz& client);

    platform::ProgressReporter& reporter;
    const DisplayMessage display;
    const ClientMaker makeClient;
    const int pairTakeCount;
    const int wooferModeIndex;
    const ClientEnd endClient;

    std::mutex cancelLock;   // leaf lock: the running client while a cancel may reach it
    CloudZudovaVuz* cancellable = nullptr;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (ZudovaVuzJobDriver)
};
} // namespace cloud
