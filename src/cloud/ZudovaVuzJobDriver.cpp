/*
 * Takes one job from session start to extracted result by calling the client step by step on the
 * calling thread; the word each step answers decides whether the next one runs. Between steps
 * goOn() is asked, and when it says no, run() returns without finish(), leaving the client in the
 * shared pointer for endCancelledJob() to take once the worker has ended. The other ends go
 * through finish(), after which the client may be gone and must not be touched.
 */
#include "ZudovaVuzJobDriver.h"

namespace cloud
{
namespace
{
const char* const kWooferOptimizing = "Optimizing, please wait...";
constexpr int kWooferShortDisplaySeconds = 10;
constexpr int kWooferLongDisplaySeconds = 20;
const char* const kWooferRetrieving = "Retrieving calibration data from the Cloud";

bool isWooferFailureWord (const juce::String& outcome)
{
    return outcome == "PreCalibrationFailed" || outcome == "ZudovavuzFailed" || outcome == "ZudovavuzCrashed";
}
} // namespace

ZudovaVuzJobDriver::ZudovaVuzJobDriver (platform::ProgressReporter& progressReporter, DisplayMessage displayMessage,
                                        ClientMaker clientMaker, int pairTakes, int wooferMode, ClientEnd clientEnd)
    : JobDriverBase (progressReporter, cloudZudovaVuzInstance, std::move (clientEnd)),
      display (std::move (displayMessage)),
      makeClient (std::move (clientMaker)),
      pairTakeCount (pairTakes),
      wooferModeIndex (wooferMode)
{
}

bool ZudovaVuzJobDriver::run()
{
    display (kWooferOptimizing, kWooferShortDisplaySeconds);
    // An empty maker or one that returns null leaves the shared pointer null, and the job ends
    // below before any session exists.
    adopt (makeClient ? makeClient() : nullptr);
    CloudZudovaVuz* const current = cloudZudovaVuzInstance.load();
    if (current == nullptr)
    {
        juce::Logger::writeToLog ("Woofer-extension cloud optimisation: no job client.");
        return false;
    }
    CloudZudovaVuz& client = *current;
    client.param1 = juce::String (pairTakeCount);
    // The index counts from 0 but is sent counting from 1: index 0 goes out as "1".
    client.param2 = juce::String (wooferModeIndex + 1);
    if (! goOn())
        return false;

    reporter.setProgress (0.0);
    status (TRANS ("Initializing tasks..."));
    if (client.InitTasks() != "InitTasksOK")
    {
        finish (true);
        return false;
    }
    // waitForTurn() has already called finish() when the queue wait failed, and after a stop the
    // client has to stay, so nothing may be finished here.
    if (! goOn() || ! waitForTurn (client))
        return false;

    display (kWooferOptimizing, kWooferLongDisplaySeconds);
    status (TRANS ("Preparing to upload..."));
    const juce::String zipped = client.CopyAndZipMeasData();
    if (zipped != "DataZipped")
    {
        // Written before finish(), which lets the client go.
        client.WriteErrorFile (zipped);
        finish (true);
        return false;
    }
    if (! goOn())
        return false;

    display (kWooferOptimizing, kWooferLongDisplaySeconds);
    reporter.setProgress (0.2);
    status (TRANS ("Uploading measurement data to the Hovrin Cloud..."));
    const juce::String uploaded = client.UploadMeasurementData();
    // A cancel ends the upload at once; the window's end reports the cancel and ends the session.
    if (! goOn())
        return false;
    if (uploaded != "UploadOK")
    {
        finish (true);
        return false;
    }

    display (kWooferOptimizing, kWooferLongDisplaySeconds);
    reporter.setProgress (0.4);
    status (TRANS ("ZudovaVuz is running in the Hovrin Cloud..."));
    juce::String outcome = client.RunCloudZudovaVuz();
    if (! goOn())
        return false;
    display (kWooferOptimizing, kWooferShortDisplaySeconds);
    reporter.setProgress (0.6);

    // This word does not settle how the run ended, so the result is polled for and the last reply
    // takes the place of the outcome.
    if (outcome == "ZudovavuzRunException")
    {
        outcome = retrieveUntilKnown (client);
        if (! goOn())
            return false;
    }
    // A failure word leads to a download too: "error.txt" is fetched and passes through the same
    // download and extraction steps as a result archive. Any word that is not recognised gives no
    // name and ends the job.
    const juce::String fileName = fileToDownload (outcome);
    if (fileName.isEmpty())
    {
        finish (true);
        return false;
    }

    display (kWooferOptimizing, kWooferLongDisplaySeconds);
    status (TRANS ("Downloading calibration data from Hovrin Cloud..."));
    if (client.DownloadCalData (fileName) != "DownloadOK")
    {
        finish (true);
        return false;
    }
    if (! goOn())
        return false;

    display (kWooferOptimizing, kWooferShortDisplaySeconds);
    reporter.setProgress (0.8);
    status (TRANS ("Extracting files..."));
    // Kept in a local because finish() below lets the client go. When extraction fails, the
    // progress stays at 0.8.
    const bool extracted = client.ExtractCalData() == "ExtractOK";
    if (extracted)
        reporter.setProgress (1.0);
    finish (true);
    return extracted;
}

// Polls until the client stops waiting. True means the turn has come and the client is still in
// place; false means either that finish() has run or that a stop was requested, so the caller just
// returns.
bool ZudovaVuzJobDriver::waitForTurn (CloudZudovaVuz& client)
{
    if (! client.waiting.load())
        return true;
    status (TRANS ("Cloud server is busy, please wait..."));
    while (client.waiting.load())
    {
        // Shown for 10 seconds and renewed each round, so it normally outlasts the 5-second pause
        // between polls.
        display (kWooferOptimizing, kWooferShortDisplaySeconds);
        client.CheckTurnStatus (client.sessionId, client.waitingNumber);
        if (client.failed.load())
        {
            // False lets the client go without ending the session, unlike the finish (true) of the
            // other failed steps.
            finish (false);
            return false;
        }
        if (! goOn())
            return false;
        // Leaves at once when the turn has come, without sitting through another pause.
        if (! client.waiting.load())
            break;
        if (! pauseUnlessStopped (kPollPauseMs))
            return false;
        status (TRANS ("Your place in the queue: " + client.placeInQueue));
    }
    return true;
}

// Asks again until the client's retrieving flag is cleared, then gives the last reply. After a
// stop that reply may be empty or unsettled, so the caller checks goOn() before using it.
juce::String ZudovaVuzJobDriver::retrieveUntilKnown (CloudZudovaVuz& client)
{
    juce::String reply;
    // Set before the loop: with the flag false the body would not run, and the empty reply would
    // end the job as an unknown outcome.
    client.retrieving = true;
    while (client.retrieving.load())
    {
        display (kWooferOptimizing, kWooferShortDisplaySeconds);
        status (TRANS (kWooferRetrieving));
        reply = client.RetrieveCalibration (client.sessionId);
        if (! goOn() || ! client.retrieving.load())
            break;
        if (! pauseUnlessStopped (kPollPauseMs))
            break;
        // The dots are part of the looked-up text, so the translations need an entry with them and
        // one without. Together with the pause above, an unsettled round spends 10 seconds
        // waiting.
        status (reply == "CalibrationRunning" ? TRANS (juce::String (kWooferRetrieving) + "...")
                                              : TRANS ("Cannot connect to the cloud!"));
        if (! pauseUnlessStopped (kPollPauseMs))
            break;
    }
    return reply;
}

juce::String ZudovaVuzJobDriver::fileToDownload (const juce::String& outcome)
{
    if (outcome == "ZudovavuzDone")
        return "ToDownload.zip";
    if (isWooferFailureWord (outcome))
        return "error.txt";
    return {};
}

void ZudovaVuzJobDriver::endCancelledJob (const ClientEnd& giveClientTo)
{
    // The exchange takes the client out in one step, so a second call finds null and returns. The
    // worker must have ended first, because run() works through a plain reference to this object.
    std::unique_ptr<CloudZudovaVuz> client (cloudZudovaVuzInstance.exchange (nullptr));
    if (client == nullptr)
        return;
    // Renewed first, so that the status update and the end of the session do not run on the token
    // the cancel has tripped.
    client->renewCancelToken();
    // Sent while the session still exists. The waiting flag tells a job cancelled in the queue
    // from one cancelled later.
    client->UpdateStatus (client->waiting.load() ? "WaitingCanceled" : "CalCanceled");
    client->StopAndDestroySession();
    if (giveClientTo)
        giveClientTo (std::move (client));
}
} // namespace cloud
