#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace cloud
{
// One cloud FitOra 2 job as the optimisation window's worker drives it: each step answers its
// fixed success word ("InitTasksOK", "TasksBeforeUploadOK", "UploadOK", "FitoraDone",
// "DownloadOK", "ExtractOK"...) or, having written error.txt, the failure text. The worker
// calls every step; the completion handler, after a cancel, only UpdateStatus and
// StopAndDestroySession on a fresh cancel token.
class FitOra2JobClient
{
public:
    virtual ~FitOra2JobClient() = default;

    // Before InitTasks: the start-session counts (loudspeakers measured, positions done).
    virtual void setParams (const juce::String& param1, const juce::String& param2) = 0;

    [[nodiscard]] virtual juce::String InitTasks() = 0;
    // One queue poll: updates waiting, failed and the place in the queue.
    virtual void CheckTurnStatus (const juce::String& sessionId, const juce::String& waitingNumber) = 0;
    [[nodiscard]] virtual juce::String TasksBeforeUpload() = 0;
    [[nodiscard]] virtual juce::String UploadMeasurementData() = 0;
    // The run outcome: "FitoraDone", a failure word, "FitoraRunException" without a reply.
    [[nodiscard]] virtual juce::String RunCloudFitOra() = 0;
    // One result poll: "CalibrationRunning", an outcome, or empty; clears retrieving at an end.
    [[nodiscard]] virtual juce::String RetrieveCalibration (const juce::String& sessionId) = 0;
    // "DownloadOK" or "ErrorTXTDownloaded" on success.
    [[nodiscard]] virtual juce::String DownloadCalData (const juce::String& fileName) = 0;
    [[nodiscard]] virtual juce::String ExtractCalData() = 0;
    virtual void UpdateStatus (const juce::String& word) = 0;
    virtual void StopAndDestroySession() = 0;

    [[nodiscard]] virtual bool isWaiting() const = 0;
    [[nodiscard]] virtual bool hasFailed() const = 0;
    [[nodiscard]] virtual bool isRetrieving() const = 0;
    virtual void setRetrieving (bool retrieving) = 0;
    [[nodiscard]] virtual juce::String getSessionId() const = 0;
    [[nodiscard]] virtual juce::String getWaitingNumber() const = 0;
    [[nodiscard]] virtual juce::String getPlaceInQueue() const = 0;

    // Any thread: ends the request in flight, which then counts as no reply, and fails every
    // later one until renewCancelToken.
    virtual void cancelRequests() = 0;
    // The requests from now on carry a new, untripped token (after the worker stopped).
    virtual void renewCancelToken() = 0;
};

// The client of the running job; set and cleared by the worker (which owns the client while it
// runs), read by the completion handler only after the worker ended. Null between jobs.
extern std::atomic<FitOra2JobClient*> cloudFitOra2Instance;
} // namespace cloud
