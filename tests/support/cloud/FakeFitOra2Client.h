/*
 * Stands in for the cloud service in tests of a calibration job, with no network. The test fills a
 * script with replies and hooks, the fake client answers the job's calls from it, and the calls,
 * pauses and reporter messages land in one ordered event list for the test to compare. The script
 * and the events belong to the test and must outlive the client, which the job deletes. The job's
 * thread and the test's thread meet at the gate, where a run can be held until the test opens it
 * or the cancel token trips.
 */
#pragma once

#include "cloud/FitOra2JobClient.h"
#include "platform/HttpClient.h"
#include "platform/Pause.h"
#include "platform/ProgressReporter.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace cloudtest
{
// Everything a job did, in order, from every thread: client calls, pauses, display texts,
// status texts and progress values.
class JobEvents
{
public:
    void add (const juce::String& event)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.add (event);
    }
    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on adding.
    juce::StringArray all() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return events;
    }
    // The events that start with `prefix`, in order.
    juce::StringArray startingWith (const juce::String& prefix) const
    {
        juce::StringArray found;
        // Works on the copy from all() and takes no lock itself: the mutex is not recursive, and
        // locking it here as well would hang.
        for (const auto& event : all())
            if (event.startsWith (prefix))
                found.add (event);
        return found;
    }
    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.clear();
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    juce::StringArray events;
};

inline juce::String progressEvent (double progress)
{
    char text[32];
    // Two decimals give a text that can be compared exactly: 0.5 becomes "progress 0.50". An
    // overlong number is cut to fit the buffer.
    std::snprintf (text, sizeof (text), "progress %.2f", progress);
    return text;
}

// Notes every pause as "pause <ms>" while it lives.
class PauseEvents
{
public:
    explicit PauseEvents (JobEvents& events)
    {
        // The observer keeps a reference to the events, so they must outlive this object.
        platform::setPauseObserver ([&events] (int ms) { events.add ("pause " + juce::String (ms)); });
    }
    // Clears the observer instead of bringing back an earlier one, so two of these should not
    // overlap.
    ~PauseEvents() { platform::setPauseObserver (nullptr); }
    // A copy's destructor would silence the original, hence no copies.
    PauseEvents (const PauseEvents&) = delete;
    PauseEvents& operator= (const PauseEvents&) = delete;
};

// A reporter that notes into the events; `requestExit` plays the user's cancel.
class EventReporter : public platform::ProgressReporter
{
public:
    explicit EventReporter (JobEvents& jobEvents) : events (jobEvents) {}
    void setProgress (double progress) override { events.add (progressEvent (progress)); }
    void setStatusMessage (const juce::String& message) override { events.add ("status " + message); }
    bool exitRequested() const override { return exit.load(); }
    void requestExit() { exit.store (true); }

private:
    JobEvents& events;
    // Atomic, since the test may cancel from another thread than the one on which the job asks.
    std::atomic<bool> exit { false };
};

// What the fake service answers; the test keeps it, the job deletes its client.
struct FitOra2Script
{
    juce::String serverStatus = "FREE";   // "BUSY": the job waits for `turnsBeforeMine` "NO" replies
    int turnsBeforeMine = 0;
    bool turnCheckFails = false;
    // For this and the other step replies, a text other than the default is returned as it is and,
    // except for the run's, also written to error.txt.
    juce::String initReply = "InitTasksOK";
    juce::String packReply = "TasksBeforeUploadOK";
    juce::String uploadReply = "UploadOK";
    int64_t uploadBytes = 0;                 // reported in four equal steps
    juce::String runReply = "FitoraDone";
    bool holdRun = false;                    // the run waits for openGate() or a tripped token
    // One is used up per RetrieveCalibration call, from the front; when none is left the reply is
    // empty.
    std::deque<juce::String> retrieveReplies;
    juce::String downloadReply = "DownloadOK";
    juce::String extractReply = "ExtractOK";
    // Files the steps leave in it, as the real client does: the failure text of a failed step
    // in error.txt, the downloaded error text, the extracted totav.json.
    juce::File workingFolder;
    juce::String errorText = "Step failed";
    juce::String resultText = "{\"speaker\":[]}";

    std::function<void (int64_t, int64_t)> onTransfer;
    std::function<void (const juce::String& call)> onCall;   // after the call is noted

    // The flag changes under the lock, so a run between its check and its wait cannot miss it. The
    // gate stays open: later held runs pass straight through.
    void openGate()
    {
        {
            const std::lock_guard<std::mutex> lock (gateLock);
            gateOpen = true;
        }
        gateChanged.notify_all();
    }
    // Lets a test wait until the run is really blocked before it opens the gate or cancels.
    bool runHeld() const { return runWaiting.load(); }

    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    std::atomic<bool> runWaiting { false };
};

// Plays the service's side of a job from the script. The state the job polls (waiting, failed,
// retrieving) moves as the calls come in, and failing steps leave their text in error.txt.
class FakeFitOra2Client : public cloud::FitOra2JobClient
{
public:
    FakeFitOra2Client (FitOra2Script& jobScript, JobEvents& jobEvents) : script (jobScript), events (jobEvents) {}
    ~FakeFitOra2Client() override { events.add ("deleted"); }

    void setParams (const juce::String& param1, const juce::String& param2) override
    {
        note ("setParams " + param1 + " " + param2);
    }

    juce::String InitTasks() override
    {
        note ("InitTasks");
        if (script.initReply != "InitTasksOK")
            return failWith (script.initReply);
        // Set on success alone: after a failed start the session id stays empty.
        sessionId = "S-1";
        waiting = script.serverStatus == "BUSY";
        if (waiting)
            waitingNumber = "7";
        return script.initReply;
    }
    void CheckTurnStatus (const juce::String& session, const juce::String& number) override
    {
        note ("CheckTurnStatus " + session + " " + number);
        if (script.turnCheckFails)
        {
            // The one place where hasFailed() becomes true; this call returns nothing, so the flag
            // has to tell of the failure.
            failed = true;
            (void) failWith ("Error occurred: Queue closed");
            return;
        }
        placeInQueue = "3";
        // With turnsBeforeMine at 2, the first two calls see 0 and 1 and keep waiting; the third
        // sees 2 and ends the wait.
        if (turnsSeen++ >= script.turnsBeforeMine)
            waiting = false;
    }
    juce::String TasksBeforeUpload() override
    {
        note ("TasksBeforeUpload");
        return script.packReply == "TasksBeforeUploadOK" ? script.packReply : failWith (script.packReply);
    }
    juce::String UploadMeasurementData() override
    {
        note ("UploadMeasurementData");
        // Integer division: 10 bytes are reported as 2, 5, 7 and 10, so the last report is the
        // full size. The reports come even when the scripted reply is a failure.
        if (script.onTransfer && script.uploadBytes > 0)
            for (int step = 1; step <= 4; ++step)
                script.onTransfer (script.uploadBytes * step / 4, script.uploadBytes);
        return script.uploadReply == "UploadOK" ? script.uploadReply : failWith (script.uploadReply);
    }
    juce::String RunCloudFitOra() override
    {
        note ("RunCloudFitOra");
        if (script.holdRun)
        {
            // Shared with the waker, so the flag stays valid for as long as the token keeps that
            // callable.
            auto tripped = std::make_shared<std::atomic<bool>> (false);
            token->registerWaker (this, [this, tripped] {
                {
                    const std::lock_guard<std::mutex> lock (script.gateLock);   // no wake-up lost
                    tripped->store (true);
                }
                script.gateChanged.notify_all();
            });
            {
                std::unique_lock<std::mutex> lock (script.gateLock);
                script.runWaiting.store (true);
                // The token is asked as well as the flag, so a cancel that came before the waker
                // was registered also ends the wait.
                script.gateChanged.wait (lock, [&] { return script.gateOpen || tripped->load() || token->tripped(); });
                script.runWaiting.store (false);
            }
            // Done after the gate's lock is released, because the waker takes that lock itself.
            token->unregisterWaker (this);
            events.add ("run request ended");
            // A cancel wins over the scripted reply, even if the gate was opened too.
            if (token->tripped())
                return "FitoraRunException";   // a cancelled request has no reply
        }
        return script.runReply;
    }
    juce::String RetrieveCalibration (const juce::String& session) override
    {
        note ("RetrieveCalibration " + session);
        juce::String reply;
        if (! script.retrieveReplies.empty())
        {
            reply = script.retrieveReplies.front();
            script.retrieveReplies.pop_front();
        }
        // An empty reply or "CalibrationRunning" keeps the job asking; any other text ends the
        // retrieval, whether it means success or failure.
        if (reply.isNotEmpty() && reply != "CalibrationRunning")
            retrieving = false;
        return reply;
    }
    juce::String DownloadCalData (const juce::String& fileName) override
    {
        note ("DownloadCalData " + fileName);
        if (script.downloadReply != "DownloadOK")
            return failWith (script.downloadReply);
        // The error text is answered with a word of its own, so the job can tell it from
        // calibration data.
        if (fileName == "error.txt")
        {
            write ("error.txt", script.errorText);
            return "ErrorTXTDownloaded";
        }
        return script.downloadReply;
    }
    juce::String ExtractCalData() override
    {
        note ("ExtractCalData");
        if (script.extractReply != "ExtractOK")
            return failWith (script.extractReply);
        write ("totav.json", script.resultText);
        return script.extractReply;
    }
    void UpdateStatus (const juce::String& word) override { note ("UpdateStatus " + word); }
    void StopAndDestroySession() override
    {
        // The event shows whether the session was closed with a token already tripped or with a
        // renewed one.
        note (token->tripped() ? "StopAndDestroySession (tripped token)" : "StopAndDestroySession");
    }

    bool isWaiting() const override { return waiting; }
    bool hasFailed() const override { return failed; }
    bool isRetrieving() const override { return retrieving; }
    void setRetrieving (bool value) override { retrieving = value; }
    juce::String getSessionId() const override { return sessionId; }
    juce::String getWaitingNumber() const override { return waitingNumber; }
    juce::String getPlaceInQueue() const override { return placeInQueue; }

    // Tripping the token also wakes a run held at the gate, through the waker it registered.
    void cancelRequests() override { token->trip(); }
    [[nodiscard]] bool requestsCancelled() const { return token->tripped(); }
    void renewCancelToken() override
    {
        note ("renewCancelToken");
        // The new token starts untripped, so requests made after a cancel, such as closing the
        // session, can go out.
        token = std::make_shared<platform::HttpCancelToken>();
    }

private:
    // Noted first, then the hook: the hook finds its call in the events and, as the step methods
    // read the script afterwards, can still change the reply to this very call.
    void note (const juce::String& call)
    {
        events.add (call);
        if (script.onCall)
            script.onCall (call);
    }
    // Returns the text it wrote, so a failing step can leave its file and answer in one statement.
    juce::String failWith (const juce::String& text)
    {
        write ("error.txt", text);
        return text;
    }
    void write (const juce::String& name, const juce::String& text)
    {
        // Without a working folder nothing is written, and the replies alone drive the job.
        if (script.workingFolder != juce::File())
            (void) script.workingFolder.getChildFile (name).replaceWithText (text);
    }

    FitOra2Script& script;
    JobEvents& events;
    std::shared_ptr<platform::HttpCancelToken> token = std::make_shared<platform::HttpCancelToken>();
    bool waiting = false, failed = false, retrieving = false;
    int turnsSeen = 0;
    // The number stays "0" unless the server was busy at the start; the place in the queue is
    // empty until the first successful turn check.
    juce::String sessionId, waitingNumber = "0", placeInQueue;
};
} // namespace cloudtest
