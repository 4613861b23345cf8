/*
 * Drives a CloudFitora client through its steps on the worker thread, reading the answer words and
 * the client's public queue fields. Each early exit returns an Outcome whose resultExtracted is
 * false. Failed steps go through stopAfterFailure(), which ends the job only if no stop was
 * requested; otherwise the client stays in cloudFitoraInstance.
 */
#include "LegacyJobDriver.h"

namespace cloud
{
LegacyJobDriver::LegacyJobDriver (platform::ProgressReporter& progressReporter, ClientMaker clientMaker, int measured,
                                  int position, ClientEnd clientEnd)
    : JobDriverBase (progressReporter, cloudFitoraInstance, std::move (clientEnd)),
      makeClient (std::move (clientMaker)),
      measuredCount (measured),
      positionValue (position)
{
}

LegacyJobDriver::Outcome LegacyJobDriver::run()
{
    adopt (makeClient ? makeClient() : nullptr);
    if (cloudFitoraInstance == nullptr)
    {
        juce::Logger::writeToLog ("Cloud optimisation: no job client.");
        return {};
    }
    // Valid only until finish() runs, which gives the client away or deletes it.
    CloudFitora& client = *cloudFitoraInstance.load();
    client.param1 = juce::String (measuredCount);
    client.param2 = juce::String (positionValue);
    // The message of an earlier failed job would otherwise end this one at extraction.
    (void) client.errorFile.deleteFile();
    reporter.setProgress (0.0);
    if (! goOn())
        return {};

    status (TRANS ("Initializing tasks..."));
    if (client.InitTasks() != "InitTasksOK")
    {
        stopAfterFailure();
        return {};
    }
    // False from waitForTurn() means either a time-out, with the client already gone, or a stop,
    // with the client left in place. Both need a return that does not touch `client`.
    if (! goOn() || ! waitForTurn (client))
        return {};

    status (TRANS ("Preparing to upload..."));
    if (client.TasksBeforeUpload() != "TasksBeforeUploadOK")
    {
        stopAfterFailure();
        return {};
    }
    if (! goOn())
        return {};

    reporter.setProgress (0.2);
    status (TRANS ("Uploading measurement data to the Hovrin Cloud..."));
    if (client.UploadMeasurementData() != "UploadOK")
    {
        stopAfterFailure();
        return {};
    }
    if (! goOn())
        return {};

    reporter.setProgress (0.4);
    status (TRANS ("FitOra is running in the Hovrin Cloud..."));
    const juce::String runResult = client.RunCloudFitOra();
    if (! goOn())
        return {};
    reporter.setProgress (0.6);

    status (TRANS ("Downloading calibration data from Hovrin Cloud..."));
    // The run result is not judged here; it only chooses the file name, and the answer to the
    // download decides whether the job goes on.
    if (client.DownloadCalData (fileToDownload (runResult)) != "DownloadOK")
    {
        stopAfterFailure();
        return {};
    }
    if (! goOn())
        return {};

    reporter.setProgress (0.8);
    status (TRANS ("Extracting files..."));
    Outcome outcome;
    outcome.resultExtracted = client.ExtractCalData() == "ExtractOK";
    if (outcome.resultExtracted)
        reporter.setProgress (1.0);
    finish (true);
    return outcome;
}

// True once the turn has come, at once if there was no queue. Otherwise WaitForTurn is called at
// least once, and the client's fields are read again after each call.
bool LegacyJobDriver::waitForTurn (CloudFitora& client)
{
    if (! client.waitingForTurn)
        return true;
    status (TRANS ("Cloud server is busy, please wait..."));
    while (client.waitingForTurn)
    {
        client.WaitForTurn (client.waitingNumber);
        if (client.queueTimedOut)
        {
            // Tested before the stop check, so a time-out lets the client go even when a stop was
            // requested during the same poll.
            finish (false);
            return false;
        }
        if (! goOn())
            return false;
        // Skips the 5 s pause once the turn has come.
        if (! client.waitingForTurn)
            break;
        if (! pauseUnlessStopped (kQueuePauseMs))
            return false;
        status (TRANS ("Your place in the queue: " + client.placeInList));
    }
    return true;
}

// Both success and the three known failures have a file to fetch; any other word gives an empty
// name.
juce::String LegacyJobDriver::fileToDownload (const juce::String& runResult)
{
    if (runResult == "FitoraDone")
        return "ToDownload.zip";
    if (runResult == "PreCalibrationFailed" || runResult == "FitoraFailed" || runResult == "FitoraCrashed")
        return "error.txt";
    return {};
}

void LegacyJobDriver::stopAfterFailure()
{
    // A step cut short by Cancel leaves the client to the completion step, which ends the
    // session on a token of its own.
    if (goOn())
        finish (true);
}
} // namespace cloud
