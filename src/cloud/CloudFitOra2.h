#pragma once

#include "CloudSessionJob.h"
#include "FitOra2JobClient.h"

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

// One cloud FitOra 2 optimisation of the measurements in the working folder: the session job
// with the FitOra 2 values, driven as a cloud::FitOra2JobClient.
class CloudFitOra2 : public cloud::CloudSessionJob, public cloud::FitOra2JobClient
{
public:
    static constexpr int kProgressPeriodMs = 1000;

    CloudFitOra2 (CloudFitOra2Owner* owner, MainController& controller);

    CloudFitOra2Owner* const owner;

    juce::String InitTasks() override { return CloudSessionJob::InitTasks(); }
    void CheckTurnStatus (const juce::String& session, const juce::String& ticket) override { CloudSessionJob::CheckTurnStatus (session, ticket); }
    juce::String TasksBeforeUpload() override { return CloudSessionJob::TasksBeforeUpload(); }
    juce::String UploadMeasurementData() override { return CloudSessionJob::UploadMeasurementData(); }
    juce::String RunCloudFitOra() override { return RunJob(); }
    juce::String RetrieveCalibration (const juce::String& session) override { return CloudSessionJob::RetrieveCalibration (session); }
    juce::String DownloadCalData (const juce::String& fileName) override { return CloudSessionJob::DownloadCalData (fileName); }
    juce::String ExtractCalData() override { return CloudSessionJob::ExtractCalData(); }
    void UpdateStatus (const juce::String& word) override { CloudSessionJob::UpdateStatus (word); }
    void StopAndDestroySession() override { CloudSessionJob::StopAndDestroySession(); }

    // The job driver's view of the members.
    void setParams (const juce::String& measured, const juce::String& positions) override { CloudSessionJob::setParams (measured, positions); }
    bool isWaiting() const override { return waiting.load(); }
    bool hasFailed() const override { return failed.load(); }
    bool isRetrieving() const override { return retrieving.load(); }
    void setRetrieving (bool isRetrievingNow) override { retrieving.store (isRetrievingNow); }
    juce::String getSessionId() const override { return sessionId; }
    juce::String getWaitingNumber() const override { return waitingNumber; }
    juce::String getPlaceInQueue() const override { return placeInQueue; }
    void cancelRequests() override { CloudSessionJob::cancelRequests(); }
    void renewCancelToken() override { CloudSessionJob::renewCancelToken(); }

    JUCE_DECLARE_NON_COPYABLE (CloudFitOra2)
};
