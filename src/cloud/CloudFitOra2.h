#pragma once

#include "FitOra2JobClient.h"
#include "platform/HttpClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class MainController;

// What the window that drives a cloud FitOra 2 job hears from its client.
class CloudFitOra2Owner
{
public:
    virtual ~CloudFitOra2Owner() = default;
    // The progress file (totav.json in the working folder) was fetched anew; message thread,
    // inside the client's progress fetch, so it must not wait for the job's worker.
    virtual void updateProgressFromStatusFile() = 0;
    // Bytes moved by the upload or a download so far (total 0 while unknown); the job's worker.
    virtual void transferProgress (int64_t done, int64_t total) = 0;
};

// One cloud FitOra 2 optimisation of the measurements in the working folder: a session of the
// cloud calibration service from the server status to the download of the result. Every
// operation blocks its thread in its request and is called by the driving window's worker, one
// after the other; only timerCallback runs on the message thread. The component shows nothing.
class CloudFitOra2 : public juce::Component, public juce::MultiTimer, public cloud::FitOra2JobClient
{
public:
    static constexpr int kProgressTimerId = 1;
    static constexpr int kProgressPeriodMs = 1000;

    CloudFitOra2 (CloudFitOra2Owner* owner, MainController& controller);
    ~CloudFitOra2() override;

    juce::String param1;
    juce::String param2;
    std::atomic<bool> waiting { false };
    std::atomic<bool> failed { false };
    juce::String placeInQueue;
    juce::String waitingNumber { "0" };
    std::atomic<bool> retrieving { false };
    juce::String sessionId;
    CloudFitOra2Owner* owner = nullptr;
    juce::File workingFolder;
    juce::File uploadZip;
    juce::File downloadZip;
    juce::File inputFile;
    juce::File errorFile;
    juce::File resultFile;
    juce::String location;
    juce::String computer;
    juce::String osName;
    juce::String calType { "FitOra2" };
    juce::String adapterModel;

    juce::String InitTasks() override;
    void CheckTurnStatus (const juce::String& session, const juce::String& ticket) override;
    juce::String TasksBeforeUpload() override;
    [[nodiscard]] juce::String CopyAndZipMeasData();
    juce::String UploadMeasurementData() override;
    juce::String RunCloudFitOra() override;
    juce::String RetrieveCalibration (const juce::String& session) override;
    juce::String DownloadCalData (const juce::String& fileName) override;
    juce::String ExtractCalData() override;
    void UpdateStatus (const juce::String& word) override;
    void UpdateDuration();
    void DestroySession (const juce::String& session);
    void StopAndDestroySession() override;
    void DownloadProgressFile();
    void timerCallback (int timerId) override;
    void WriteErrorFile (const juce::String& text);
    [[nodiscard]] juce::String GetServerStatus();
    [[nodiscard]] juce::String StartSession();
    [[nodiscard]] juce::String UpsertMachineCloudSession();
    [[nodiscard]] juce::String GetWaitingNumber();
    [[nodiscard]] juce::String GetLocation();
    [[nodiscard]] juce::String GetOsName();

    // The job driver's view of the members above.
    void setParams (const juce::String& measured, const juce::String& positions) override;
    bool isWaiting() const override { return waiting.load(); }
    bool hasFailed() const override { return failed.load(); }
    bool isRetrieving() const override { return retrieving.load(); }
    void setRetrieving (bool isRetrievingNow) override { retrieving.store (isRetrievingNow); }
    juce::String getSessionId() const override { return sessionId; }
    juce::String getWaitingNumber() const override { return waitingNumber; }
    juce::String getPlaceInQueue() const override { return placeInQueue; }

    // Ends the request in flight at once (any thread); it and every later one count as
    // unanswered until renewCancelToken.
    void cancelRequests() override;
    // For the calls that follow once the cancelled worker has stopped.
    void renewCancelToken() override;

private:
    struct Request;
    [[nodiscard]] platform::HttpReply sendRequest (const Request& request);
    void showWaitText();
    [[nodiscard]] juce::String fail (const juce::String& text);

    MainController& controller;
    std::mutex tokenMutex;
    std::shared_ptr<platform::HttpCancelToken> cancelToken = std::make_shared<platform::HttpCancelToken>();
    // Held by a progress fetch; taken once timer 1 is stopped so that no fetch outlives the run.
    std::mutex progressMutex;
    bool progressWanted = false;   // under progressMutex
    bool loginChecked = false;

    JUCE_DECLARE_NON_COPYABLE (CloudFitOra2)
};

