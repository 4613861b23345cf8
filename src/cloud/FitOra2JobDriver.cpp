/*
 * Takes one job client through a fixed chain of blocking steps on the worker thread, comparing
 * each answer with the word that lets the job go on and testing for a stop between steps. The
 * client sits in cloudFitOra2Instance from adopt() until finish() takes it out; a stop seen by
 * goOn() returns without finish(), so the client stays there. A run that gave no reply is followed
 * by result polling, and the outcome word then picks the file to download. The atomic `stage`
 * links transferring() with reportTransfer(), so byte counts move the bar only while a transfer
 * step is running.
 */
#include "FitOra2JobDriver.h"

#include <algorithm>

namespace cloud
{
std::atomic<FitOra2JobClient*> cloudFitOra2Instance { nullptr };

namespace
{
const char* const kOptimizing = "Optimizing, please wait...";
constexpr int kOptimizingSeconds = 10;
const char* const kRetrieving = "Retrieving calibration data from the Cloud";

// Exact, case-sensitive match. "FitoraRunException" is not among these words, because it says
// nothing about the outcome and leads to polling instead.
bool isFailureWord (const juce::String& outcome)
{
    return outcome == "PreCalibrationFailed" || outcome == "FitoraFailed" || outcome == "FitoraCrashed";
}
} // namespace

FitOra2JobDriver::FitOra2JobDriver (platform::ProgressReporter& progressReporter, DisplayMessage displayMessage,
                                    ClientMaker clientMaker, int measured, int positions, ClientEnd clientEnd)
    : JobDriverBase (progressReporter, cloudFitOra2Instance, std::move (clientEnd)),
      display (std::move (displayMessage)),
      makeClient (std::move (clientMaker)),
      measuredCount (measured),
      positionCount (positions)
{
}

FitOra2JobDriver::Outcome FitOra2JobDriver::run()
{
    display (kOptimizing, kOptimizingSeconds);
    // adopt() ignores a null client, so a missing maker and a maker that returns null both end in
    // the check below.
    adopt (makeClient ? makeClient() : nullptr);
    if (cloudFitOra2Instance == nullptr)
    {
        juce::Logger::writeToLog ("Cloud optimisation: no job client.");
        return {};
    }
    FitOra2JobClient& client = *cloudFitOra2Instance.load();
    client.setParams (juce::String (measuredCount), juce::String (positionCount));
    if (! goOn())
        return {};

    reporter.setProgress (0.0);
    status (TRANS ("Initializing tasks..."));
    if (client.InitTasks() != "InitTasksOK")
    {
        // finish() takes the client out of the instance and hands it on or deletes it, so the
        // `client` reference must not be used after this call.
        finish (true);
        return {};
    }
    if (! goOn())
        return {};

    if (client.isWaiting())
    {
        status (TRANS ("Cloud server is busy, please wait..."));
        while (client.isWaiting())
        {
            // Sent again each round: the text's 10 s outlast the 5 s pause, so it stays up as long
            // as the poll itself takes less than 5 s.
            display (kOptimizing, kOptimizingSeconds);
            client.CheckTurnStatus (client.getSessionId(), client.getWaitingNumber());
            if (client.hasFailed())
            {
                finish (false);
                return {};
            }
            if (! goOn())
                return {};
            // Tested again right after the poll, so a turn that has come starts the upload without
            // another 5 s pause.
            if (! client.isWaiting())
                break;
            if (! pauseUnlessStopped (kPollPauseMs))
                return {};
            // This is the place reported by the poll before the pause, so the first one appears
            // about 5 s after that poll.
            status (TRANS ("Your place in the queue: " + client.getPlaceInQueue()));
        }
    }

    status (TRANS ("Preparing to upload..."));
    if (client.TasksBeforeUpload() != "TasksBeforeUploadOK")
    {
        finish (true);
        display ("Failed to upload", 2);
        return {};
    }
    if (! goOn())
        return {};

    reporter.setProgress (0.2);
    status (TRANS ("Uploading measurement data to the Hovrin Cloud..."));
    if (transferring (Stage::upload, [&] { return client.UploadMeasurementData(); }) != "UploadOK")
    {
        finish (true);
        return {};
    }
    if (! goOn())
        return {};

    reporter.setProgress (0.4);
    status (TRANS ("FitOra is running in the Hovrin Cloud..."));
    juce::String outcome = client.RunCloudFitOra();
    if (! goOn())
        return {};
    display (kOptimizing, kOptimizingSeconds);
    reporter.setProgress (0.6);

    // No reply to the run request does not mean that the run failed, so its outcome is fetched by
    // polling and then handled like a direct answer.
    if (outcome == "FitoraRunException")
    {
        outcome = retrieveUntilKnown (client);
        if (! goOn())
            return {};
    }
    // An empty name stands for an outcome that is neither success nor a known failure: there is
    // nothing to fetch and the job ends here.
    const juce::String fileName = fileToDownload (outcome);
    if (fileName.isEmpty())
    {
        finish (true);
        return {};
    }

    status (TRANS ("Downloading calibration data from Hovrin Cloud..."));
    // "ErrorTXTDownloaded" ends the job here too: a fetched error.txt is no archive, so it must
    // not reach ExtractCalData.
    if (transferring (Stage::download, [&] { return client.DownloadCalData (fileName); }) != "DownloadOK")
    {
        finish (true);
        return {};
    }
    if (! goOn())
        return {};

    reporter.setProgress (0.8);
    status (TRANS ("Extracting files..."));
    Outcome result;
    result.resultExtracted = client.ExtractCalData() == "ExtractOK";
    if (result.resultExtracted)
        reporter.setProgress (1.0);
    finish (true);
    return result;
}

// Polls until the client clears its retrieving flag, with no limit on the number of rounds. After
// a stop the reply may be stale or empty, so the caller tests goOn() before using it.
juce::String FitOra2JobDriver::retrieveUntilKnown (FitOra2JobClient& client)
{
    juce::String reply;
    // Must come before the loop: with the flag down no poll would be made, and the empty reply
    // would end the job without a download.
    client.setRetrieving (true);
    while (client.isRetrieving())
    {
        status (TRANS (kRetrieving));
        reply = client.RetrieveCalibration (client.getSessionId());
        if (! goOn() || ! client.isRetrieving())
            break;
        // Two pauses per round let both status texts be read, so polls are at least 10 s apart.
        if (! pauseUnlessStopped (kPollPauseMs))
            break;
        // While the flag is still up, a reply other than "CalibrationRunning" is shown as a lost
        // connection, and polling goes on.
        status (reply == "CalibrationRunning" ? TRANS (juce::String (kRetrieving) + "...")
                                              : TRANS ("Cannot connect to the cloud!"));
        if (! pauseUnlessStopped (kPollPauseMs))
            break;
    }
    return reply;
}

juce::String FitOra2JobDriver::fileToDownload (const juce::String& outcome)
{
    if (outcome == "FitoraDone")
        return "ToDownload.zip";
    if (isFailureWord (outcome))
        return "error.txt";
    return {};
}

juce::String FitOra2JobDriver::transferring (Stage transferStage, const std::function<juce::String()>& step)
{
    // Set before the step and reset after it, so a late byte count cannot pull the bar back into a
    // finished stage.
    stage.store (transferStage);
    juce::String result = step();
    stage.store (Stage::other);
    return result;
}

void FitOra2JobDriver::reportTransfer (int64_t done, int64_t total)
{
    const Stage current = stage.load();
    if (current == Stage::other || total <= 0)
        return;
    // Each transfer fills a fifth of the bar, up to the value run() sets next. For a download, 5
    // of 20 bytes give 0.6 + 0.2 * 0.25 = 0.65; an upload at the same point gives 0.25.
    const double start = current == Stage::upload ? 0.2 : 0.6;
    const double share = std::clamp ((double) done / (double) total, 0.0, 1.0);
    reporter.setProgress (start + 0.2 * share);
}

} // namespace cloud
