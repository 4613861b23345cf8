/*
 * Checks the cloud optimization job by comparing everything it does, in order, with a written
 * list. The fake client, the progress reporter, the display callback and the pauses append to the
 * one JobEvents list, so an expectation covers calls, texts, progress and waits together. A test
 * sets the script's replies first, then runs the driver, then compares the list or its tail. The
 * client in use is held in the global cloud::cloudFitOra2Instance, which a job that ends by itself
 * leaves null and a stopped one leaves set. The status file test at the end needs no driver.
 */
#include "support/cloud/FakeFitOra2Client.h"
#include "cloud/FitOra2JobDriver.h"
#include "cloud/FitOra2StatusFile.h"
#include "support/RecordingProgressReporter.h"
#include "support/ScopedPauseScale.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using cloudtest::FitOra2Script;
using cloudtest::JobEvents;

// The fixture's display callback joins the text and its seconds with a space, so the 10 is a
// duration and not part of the text.
const char* const kOptimizing = "display Optimizing, please wait... 10";
// How every job that got a result ends.
const juce::StringArray kResultDownloaded {
    "status Downloading calibration data from Hovrin Cloud...",
    "DownloadCalData ToDownload.zip",
    "progress 0.80",
    "status Extracting files...",
    "ExtractCalData",
    "progress 1.00",
    "StopAndDestroySession",
    "deleted",
};

// The driver over the fake client, three loudspeakers measured at two positions, reporting and
// pausing into one list of events.
class FitOra2Driver : public ::testing::Test
{
protected:
    // A stopped job leaves its client behind, and destroying it adds "deleted" to events, so it
    // has to go while the fixture's members still exist. The exchange leaves null for the next
    // test; after a finished job the pointer is already null and the delete does nothing.
    void TearDown() override
    {
        delete cloud::cloudFitOra2Instance.exchange (nullptr);
    }

    // Both guards last for this one run: the first scales the pauses, the second lists them in
    // events, which gives entries such as "pause 5000".
    cloud::FitOra2JobDriver::Outcome run()
    {
        const testsupport::ScopedPauseScale noWaits;
        const cloudtest::PauseEvents pauses (events);
        return driver.run();
    }

    juce::StringArray eventsFrom (const juce::String& first) const
    {
        const auto all = events.all();
        juce::StringArray tail;
        // Starts at the first occurrence. An event that never came has index -1, which ends the
        // loop at once and gives an empty list.
        for (int i = all.indexOf (first); i >= 0 && i < all.size(); ++i)
            tail.add (all[i]);
        return tail;
    }

    // Held by pointer so that a test with several runs can replace the whole script. The factory
    // below dereferences it when a client is made, so the same driver picks up the new one.
    std::unique_ptr<FitOra2Script> script = std::make_unique<FitOra2Script>();
    JobEvents events;
    cloudtest::EventReporter reporter { events };
    // Declared last, because it uses the reporter, and its callbacks use events and script; it is
    // therefore destroyed before them. The 3 and 2 come back in the event "setParams 3 2".
    cloud::FitOra2JobDriver driver {
        reporter, [this] (const juce::String& text, int seconds) { events.add ("display " + text + " " + juce::String (seconds)); },
        [this] { return std::make_unique<cloudtest::FakeFitOra2Client> (*script, events); }, 3, 2
    };
};

TEST_F (FitOra2Driver, AFreeServerRunsEveryStageOnce)
{
    script->uploadBytes = 1 << 20;
    // Passes the fake's byte counts to the driver. Without it the upload would show no steps
    // between its start and its end.
    script->onTransfer = [this] (int64_t done, int64_t total) { driver.reportTransfer (done, total); };

    EXPECT_TRUE (run().resultExtracted);

    // The upload fills the bar from 0.20 to 0.40, and four equal parts of the data arrive: 0.20 +
    // 0.20 * 1/4 = 0.25, then 0.30, 0.35 and 0.40. The second 0.40 is the stage's own value when
    // the upload is over.
    juce::StringArray expected {
        kOptimizing,
        "setParams 3 2",
        "progress 0.00",
        "status Initializing tasks...",
        "InitTasks",
        "status Preparing to upload...",
        "TasksBeforeUpload",
        "progress 0.20",
        "status Uploading measurement data to the Hovrin Cloud...",
        "UploadMeasurementData",
        "progress 0.25",
        "progress 0.30",
        "progress 0.35",
        "progress 0.40",
        "progress 0.40",
        "status FitOra is running in the Hovrin Cloud...",
        "RunCloudFitOra",
        kOptimizing,
        "progress 0.60",
    };
    expected.addArray (kResultDownloaded);
    EXPECT_EQ (events.all(), expected);
    EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
}

TEST_F (FitOra2Driver, ABusyServerShowsThePlaceInTheQueueBetweenTurnChecks)
{
    script->serverStatus = "BUSY";
    // Two checks find that the turn has not come and the third lets the job go on. That makes
    // three checks but only two pauses, and the place in the queue is shown after each pause.
    script->turnsBeforeMine = 2;

    EXPECT_TRUE (run().resultExtracted);

    const juce::StringArray expected {
        "InitTasks",
        "status Cloud server is busy, please wait...",
        kOptimizing,
        "CheckTurnStatus S-1 7",
        "pause 5000",
        "status Your place in the queue: 3",
        kOptimizing,
        "CheckTurnStatus S-1 7",
        "pause 5000",
        "status Your place in the queue: 3",
        kOptimizing,
        "CheckTurnStatus S-1 7",
        "status Preparing to upload...",
    };
    const auto tail = eventsFrom ("InitTasks");
    EXPECT_EQ (juce::StringArray (tail.begin(), expected.size()), expected);
    // The stages after the queue are those of a free server, so only the end is looked at here.
    EXPECT_EQ (tail[tail.size() - 1], "deleted");
    EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
}

TEST_F (FitOra2Driver, ADroppedRunIsFollowedByResultPollsUntilTheOutcomeIsKnown)
{
    script->runReply = "FitoraRunException";
    // Each RetrieveCalibration takes the next reply. "CalibrationRunning" and the empty reply both
    // lead to another poll, with two pauses of 5000 between polls and a different status in the
    // middle; "FitoraDone" goes on to the download.
    script->retrieveReplies = { "CalibrationRunning", "", "FitoraDone" };

    EXPECT_TRUE (run().resultExtracted);

    juce::StringArray expected {
        "RunCloudFitOra",
        kOptimizing,
        "progress 0.60",
        "status Retrieving calibration data from the Cloud",
        "RetrieveCalibration S-1",
        "pause 5000",
        "status Retrieving calibration data from the Cloud...",
        "pause 5000",
        "status Retrieving calibration data from the Cloud",
        "RetrieveCalibration S-1",
        "pause 5000",
        "status Cannot connect to the cloud!",
        "pause 5000",
        "status Retrieving calibration data from the Cloud",
        "RetrieveCalibration S-1",
    };
    expected.addArray (kResultDownloaded);
    EXPECT_EQ (eventsFrom ("RunCloudFitOra"), expected);
}

// Each failing step ends the job at once; the session is destroyed except after a failed turn check.
TEST_F (FitOra2Driver, AFailingStepEndsTheJob)
{
    struct Row
    {
        const char* name;
        std::function<void (FitOra2Script&)> arrange;
        // Only the last events are given, so a row need not repeat the stages that went well
        // before the failure.
        juce::StringArray endsWith;
    };
    // The rows differ in how they end. The failed turn check deletes the client without destroying
    // the session, the failed run fetches error.txt first, and packing alone shows a message after
    // the client is gone.
    const Row rows[] = {
        { "init", [] (FitOra2Script& s) { s.initReply = "Session ID is not valid. Please try to calibrate again!"; },
          { "InitTasks", "StopAndDestroySession", "deleted" } },
        { "turn check", [] (FitOra2Script& s) { s.serverStatus = "BUSY"; s.turnCheckFails = true; },
          { "CheckTurnStatus S-1 7", "deleted" } },
        { "packing", [] (FitOra2Script& s) { s.packReply = "Failed to copy/compress measurement data."; },
          { "TasksBeforeUpload", "StopAndDestroySession", "deleted", "display Failed to upload 2" } },
        { "upload", [] (FitOra2Script& s) { s.uploadReply = "Invalid Session ID detected during upload."; },
          { "UploadMeasurementData", "StopAndDestroySession", "deleted" } },
        { "unknown run reply", [] (FitOra2Script& s) { s.runReply = "Whatever"; },
          { kOptimizing, "progress 0.60", "StopAndDestroySession", "deleted" } },
        { "failed run", [] (FitOra2Script& s) { s.runReply = "FitoraFailed"; },
          { "DownloadCalData error.txt", "StopAndDestroySession", "deleted" } },
        { "download", [] (FitOra2Script& s) { s.downloadReply = "Failed to download calibration data from the Cloud."; },
          { "DownloadCalData ToDownload.zip", "StopAndDestroySession", "deleted" } },
        { "extract", [] (FitOra2Script& s) { s.extractReply = "An error occurred while extracting calibration data to your computer."; },
          { "status Extracting files...", "ExtractCalData", "StopAndDestroySession", "deleted" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new script per row keeps the failure of one row out of the next; the events are
        // cleared for the same reason.
        script = std::make_unique<FitOra2Script>();
        events.clear();
        row.arrange (*script);

        EXPECT_FALSE (run().resultExtracted);

        const auto all = events.all();
        // The next comparison steps back from the end of the list by this many entries, so a
        // shorter list has to stop the test here.
        ASSERT_GE (all.size(), row.endsWith.size());
        EXPECT_EQ (juce::StringArray (all.end() - row.endsWith.size(), row.endsWith.size()), row.endsWith);
        // Looks through the whole list, since the message must also be missing from the middle of
        // the other rows, the failed upload included.
        EXPECT_EQ (all.contains ("display Failed to upload 2"), juce::String (row.name) == "packing");
        EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
    }
}

TEST_F (FitOra2Driver, AStopRequestWhileQueuedLeavesTheWaitingClient)
{
    script->serverStatus = "BUSY";
    script->turnsBeforeMine = 5;
    // The exit is asked for during the first turn check, with five turns still to go, so the
    // driver has to notice it before it pauses or checks again.
    script->onCall = [this] (const juce::String& call) {
        if (call.startsWith ("CheckTurnStatus"))
            reporter.requestExit();
    };

    EXPECT_FALSE (run().resultExtracted);

    const auto all = events.all();
    // Nothing follows the check: no pause, no StopAndDestroySession and no "deleted". Ending the
    // session is left to whoever asked for the stop, and isWaiting() still tells that the job was
    // in the queue.
    EXPECT_EQ (all[all.size() - 1], "CheckTurnStatus S-1 7");
    ASSERT_NE (cloud::cloudFitOra2Instance, nullptr);
    EXPECT_TRUE (cloud::cloudFitOra2Instance.load()->isWaiting());
}

TEST_F (FitOra2Driver, CancelEndsTheRunRequestInFlight)
{
    script->holdRun = true;
    cloud::FitOra2JobDriver::Outcome outcome;
    std::thread worker ([&] { outcome = driver.run(); });
    // Waits until the request is really held. An earlier stop would end the job in a stage before
    // RunCloudFitOra and leave other events at the end of the list.
    while (! script->runHeld())
        std::this_thread::yield();

    // The exit flag is set before the request is cancelled, so it is already there when the
    // request returns and the driver cannot take that return for a dropped run and start polling.
    reporter.requestExit();
    driver.cancel();
    // The worker writes outcome, so it may be read only after the join.
    worker.join();

    EXPECT_FALSE (outcome.resultExtracted);
    const auto all = events.all();
    EXPECT_EQ (all[all.size() - 2], "RunCloudFitOra");
    EXPECT_EQ (all[all.size() - 1], "run request ended");
    ASSERT_NE (cloud::cloudFitOra2Instance, nullptr);
    // The fixture's factory makes nothing but fake clients, which is what makes this static_cast
    // valid.
    EXPECT_TRUE (static_cast<cloudtest::FakeFitOra2Client*> (cloud::cloudFitOra2Instance.load())->requestsCancelled());
    EXPECT_FALSE (cloud::cloudFitOra2Instance.load()->isWaiting());
}

TEST_F (FitOra2Driver, TransfersMoveTheBarOnlyWithinTheirStage)
{
    // Outside a transfer nothing moves.
    driver.reportTransfer (5, 10);
    // The driver has not run yet, so there is no stage whose share of the bar the 5 of 10 bytes
    // could fill.
    EXPECT_TRUE (events.all().isEmpty());

    // The download's bytes, and a server that sends more than it announced.
    script->onTransfer = {};
    script->runReply = "FitoraDone";
    cloud::FitOra2JobDriver* self = &driver;
    script->onCall = [self] (const juce::String& call) {
        if (call.startsWith ("DownloadCalData"))
        {
            // The download fills the bar from 0.60 to 0.80. 50 of 100 gives 0.60 + 0.20 * 0.5 =
            // 0.70, 300 of 100 is held at 0.80, and a total of 0 offers nothing to take a share
            // of.
            self->reportTransfer (50, 100);
            self->reportTransfer (300, 100);
            self->reportTransfer (7, 0);
        }
    };
    (void) run();
    const auto all = events.all();
    const int download = all.indexOf ("DownloadCalData ToDownload.zip");
    ASSERT_GE (download, 0);
    EXPECT_EQ (all[download + 1], "progress 0.70");
    EXPECT_EQ (all[download + 2], "progress 0.80");
    EXPECT_EQ (all[download + 3], "progress 0.80");   // the stage's own value after it
}

// The status file the client stores while the run request is in flight.
TEST (FitOra2StatusFile, SetsTheTextAndTheKnownStates)
{
    const juce::File folder = testsupport::makeUniqueTempFolder ("fitora2-status");
    ASSERT_TRUE (folder.isDirectory());
    const juce::File file = folder.getChildFile ("totav.json");
    struct Row
    {
        const char* name;
        const char* contents;   // nullptr: no file
        const char* text;
        // Empty when the file must leave the bar where it is.
        std::vector<double> progress;
    };
    // States 1, 4 and 5 give 0.43, 0.53 and 0.56, all between the upload's 0.40 and the 0.60 after
    // the run. States 0 and 6 lie outside the known range and change only the text. The state may
    // be a string or a number. A file without a usable description gives an empty text, while a
    // missing file gives "Initializing...".
    const Row rows[] = {
        { "state 4", R"({"status":{"description":"Step 4 of 5","currentstate":"4"}})", "Step 4 of 5", { 0.53 } },
        { "state as number", R"({"status":{"description":"Step 1 of 5","currentstate":1}})", "Step 1 of 5", { 0.43 } },
        { "state 5", R"({"status":{"description":"","currentstate":"5"}})", "", { 0.56 } },
        { "state 6", R"({"status":{"description":"Six","currentstate":"6"}})", "Six", {} },
        { "state 0", R"({"status":{"description":"Zero","currentstate":"0"}})", "Zero", {} },
        { "no state", R"({"status":{"description":"None"}})", "None", {} },
        { "no status", R"({"message":"x"})", "", {} },
        { "no JSON", "<html>502 Bad Gateway</html>", "", {} },
        { "no file", nullptr, "Initializing...", {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        (void) file.deleteFile();
        // The file of the row before was just deleted, so a null here really means that no file
        // exists.
        if (row.contents != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (row.contents));
        }
        testsupport::RecordingProgressReporter reporter;
        cloud::showFitOra2Status (file, reporter);
        // Exactly one status message is expected in each row, even where its text is empty.
        EXPECT_EQ (reporter.statusMessages(), juce::StringArray (row.text));
        EXPECT_EQ (reporter.progress(), row.progress);
    }
    (void) folder.deleteRecursively();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
