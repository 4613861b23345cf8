#pragma once

#include "CalibrationJobShared.h"
#include "platform/HttpClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class MainController;

namespace cloud
{
// What tells one kind of cloud calibration job from another; the session protocol is the same.
struct SessionClientValues
{
    juce::String calType;            // start-session field cal_type
    juce::String runScript;          // the script that runs the optimiser
    int runTimeoutMs = 0;
    int progressPeriodMs = 0;        // progress fetches while the run request is out
    juce::String requiredInput;      // the optimiser input the upload cannot go without
    juce::String optionalInput;      // packed after it when present; empty: none
    juce::String progressFileName;   // receives the progress replies
    juce::String resultFileName;     // must exist after extraction; empty: nothing checked
    juce::String inputMissingWord;   // status word for a missing required input
    juce::String runExceptionWord;   // status and answer of a run request without reply
    juce::String downloadExceptionText;   // result of a download without reply
    juce::String logName;            // "In <logName>.Operation()" log lines
    juce::String logSeparator;       // after the operation's name in those lines
    // The adapter model comes from the first "Measurement" element with an "adapter" object of
    // the required input, rather than from that input's top-level "adapter".
    bool adapterFromMeasurements = false;
    bool conflictOn409 = true;            // a 409 from the session start means an outdated program
    bool storesSessionInGroup = true;     // the active group keeps the session id
    bool showsWaitText = true;            // the reference controller shows "Optimizing, please wait..."
};

[[nodiscard]] const SessionClientValues& fitOra2ClientValues();
[[nodiscard]] const SessionClientValues& zudovaVuzClientValues();

// One job of the cloud calibration service, from the server status to the download of the
// result, for the client values it was made with. Every operation blocks its thread in its
// request and is called by the driving window's worker, one after the other; only
// timerCallback runs on the message thread. The component shows nothing.
class CloudSessionJob : public juce::Component, public juce::MultiTimer
{
public:
    static constexpr int kProgressTimerId = 1;

    CloudSessionJob (const SessionClientValues& values, MainController& controller);
    ~CloudSessionJob() override;

    juce::String param1;
    juce::String param2;
    std::atomic<bool> waiting { false };
    std::atomic<bool> failed { false };
    juce::String placeInQueue;
    juce::String waitingNumber { "0" };
    std::atomic<bool> retrieving { false };
    juce::String sessionId;
    juce::File workingFolder;
    juce::File uploadZip;
    juce::File downloadZip;
    juce::File inputFile;
    juce::File optionalInputFile;
    juce::File errorFile;
    juce::File progressFile;
    juce::File resultFile;
    juce::String location;
    juce::String computer;
    juce::String osName;
    juce::String calType;
    juce::String adapterModel;

    // Message thread, inside a progress fetch: the progress file was fetched anew.
    std::function<void()> onProgressFetched;
    // The job's worker: bytes moved by the upload or a download so far (total 0 while unknown).
    std::function<void (int64_t done, int64_t total)> onTransfer;

    juce::String InitTasks();
    void CheckTurnStatus (const juce::String& session, const juce::String& ticket);
    juce::String TasksBeforeUpload();
    [[nodiscard]] juce::String CopyAndZipMeasData();
    // "UploadOK"; kUploadCancelled when the user's cancel ended it (no error file, no failure
    // reported to the server); otherwise the reason, also written into the error file.
    juce::String UploadMeasurementData();
    static constexpr const char* kUploadCancelled = "UploadCancelled";
    juce::String RunJob();
    juce::String RetrieveCalibration (const juce::String& session);
    juce::String DownloadCalData (const juce::String& fileName);
    juce::String ExtractCalData();
    // Virtual so that a FitOra 2 client's override also sees the reports the job makes itself.
    virtual void UpdateStatus (const juce::String& word);
    void UpdateDuration();
    void DestroySession (const juce::String& session);
    void StopAndDestroySession();
    void DownloadProgressFile();
    void timerCallback (int timerId) override;
    void WriteErrorFile (const juce::String& text);
    [[nodiscard]] juce::String GetServerStatus();
    [[nodiscard]] juce::String StartSession();
    [[nodiscard]] juce::String UpsertMachineCloudSession();
    [[nodiscard]] juce::String GetWaitingNumber();
    [[nodiscard]] juce::String GetLocation();
    [[nodiscard]] juce::String GetOsName();

    void setParams (const juce::String& first, const juce::String& second);
    // Ends the request in flight at once (any thread); it and every later one count as
    // unanswered until renewCancelToken.
    void cancelRequests();
    // For the calls that follow once the cancelled worker has stopped.
    void renewCancelToken();

private:
    struct Request;
    [[nodiscard]] platform::HttpReply sendRequest (const Request& request);
    void showWaitText();
    [[nodiscard]] juce::String fail (const juce::String& text);
    [[nodiscard]] juce::String logPrefix (const char* operation) const;
    void readAdapterModel();

    const SessionClientValues& values;
    MainController& controller;
    RenewableCancelToken cancelToken;
    // Held by a progress fetch; taken once timer 1 is stopped so that no fetch outlives the run.
    std::mutex progressMutex;
    bool progressWanted = false;   // under progressMutex
    bool loginChecked = false;

    JUCE_DECLARE_NON_COPYABLE (CloudSessionJob)
};
} // namespace cloud
