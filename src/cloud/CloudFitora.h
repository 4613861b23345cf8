#pragma once

#include "CalibrationJobShared.h"
#include "platform/HttpClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

class MainController;

// The window that shows a first-generation cloud job.
class CloudFitoraOwner
{
public:
    virtual ~CloudFitoraOwner() = default;
    // "fitora.txt" in the working folder was fetched anew: draw its curve. Message thread,
    // inside the client's progress fetch, so it must not wait for the job's worker.
    virtual void updateProgress() = 0;
};

// One FitOra optimisation of the takes and "duet.txt" in the working folder with the
// first-generation cloud service: plain script names, text replies compared word for word, and
// a keep-alive while the session lasts. Every step blocks its thread in its requests and is
// called by the driving window's worker, one after the other; only timerCallback runs on the
// message thread. The component shows nothing.
class CloudFitora : public juce::Component, public juce::MultiTimer
{
public:
    static constexpr int kProgressTimerId = 1;
    static constexpr int kProgressPeriodMs = 2000;
    static constexpr int kKeepAliveTimerId = 2;
    static constexpr int kKeepAlivePeriodMs = 20000;
    // Each queue poll counts this many seconds; past the limit the wait ends.
    static constexpr int kSecondsPerPoll = 5;
    static constexpr int kMaxWaitedSeconds = 500;

    // Without `transport` the requests go through the controller's cloud transport.
    CloudFitora (CloudFitoraOwner* owner, MainController& controller, platform::HttpTransport* transport = nullptr);
    ~CloudFitora() override;

    juce::String param1;
    juce::String param2;
    std::atomic<bool> waitingForTurn { false };
    std::atomic<bool> queueTimedOut { false };
    juce::String placeInList;
    juce::String waitingNumber { "0" };
    juce::String calType { "FitOra" };
    CloudFitoraOwner* owner = nullptr;
    juce::File workingFolder;
    juce::File uploadZip;
    juce::File downloadZip;
    juce::File duetFile;
    juce::File errorFile;
    juce::File progressFile;
    juce::String location;
    juce::String macAddress;
    juce::String computer;
    juce::String sessionId;
    int waitedSeconds = 0;

    // The job's steps, in the order the driver calls them.
    [[nodiscard]] juce::String InitTasks();
    void WaitForTurn (const juce::String& number);
    [[nodiscard]] juce::String TasksBeforeUpload();
    [[nodiscard]] juce::String UploadMeasurementData();
    [[nodiscard]] juce::String RunCloudFitOra();
    [[nodiscard]] juce::String DownloadCalData (const juce::String& fileName);
    [[nodiscard]] juce::String ExtractCalData();
    void StopAndDestroySession();
    void UpdateStatus (const juce::String& word);

    // The requests and helpers behind the steps.
    [[nodiscard]] juce::String GetServerStatus();
    [[nodiscard]] juce::String GetLocation();
    [[nodiscard]] juce::String UpsertMachineAndCloudSession();
    [[nodiscard]] juce::String GetWaitingNumber (const juce::String& session);
    void DeleteWaitingNumber (const juce::String& number);
    [[nodiscard]] juce::String StartSession();
    [[nodiscard]] juce::String CreateFolder();
    [[nodiscard]] juce::String CopyAndZipMeasData();
    void DownloadProgressFile();
    void UpdateDuration();
    void KeepAlive();
    void DestroySession (const juce::String& id);
    void WriteErrorFile (const juce::String& text);

    void timerCallback (int timerId) override;

    // Any thread: ends the request in flight at once; it and every later one count as
    // unanswered until renewCancelToken.
    void cancelRequests();
    // For the calls that follow once the cancelled worker has stopped.
    void renewCancelToken();

private:
    struct Request;
    struct Answer
    {
        bool replied = false;
        juce::String text;
    };
    [[nodiscard]] platform::HttpRequest httpRequestFor (const Request& request);
    [[nodiscard]] Answer ask (const Request& request);
    // The body goes to `target` (the old file deleted first), and only when it arrived whole.
    [[nodiscard]] bool fetchInto (const Request& request, const juce::File& target);
    [[nodiscard]] juce::String fail (const juce::String& text);

    MainController& controller;
    platform::HttpTransport& transport;
    cloud::RenewableCancelToken cancelToken;
    std::mutex keepAliveMutex;   // held by a keep-alive under way
    bool loginChecked = false;

    JUCE_DECLARE_NON_COPYABLE (CloudFitora)
};

namespace cloud
{
// The first-generation job that runs; set and cleared by the driving worker, which owns the
// client while it runs, and read by the completion step only after the worker ended. Null
// between jobs.
extern std::atomic<CloudFitora*> cloudFitoraInstance;
// Held by the progress timer around its fetch and the owner's update, and by the client's
// destructor, so no fetch outlives the client.
extern std::mutex cloudFitoraMutex;
} // namespace cloud
