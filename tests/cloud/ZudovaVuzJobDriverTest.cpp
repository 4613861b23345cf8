/*
 * Tests a cloud calibration job from the queue to the end of its session. Each test scripts the
 * server's replies, runs the driver, then checks two records: the ordered events the driver
 * produced and the requests the server received. Running clients are reached through the global
 * cloudZudovaVuzInstance, which has to be null again when a test ends. Where one test runs the
 * driver twice, the request log is cleared in between, so that later counts and indexes cover the
 * second run only.
 */
#include "support/cloud/FakeFitOra2Client.h"
#include "support/cloud/FitOra2ServiceRig.h"
#include "cloud/ZudovaVuzJobDriver.h"
#include "support/ScopedPauseScale.h"
#include "support/ui/GuiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using cloudtest::dropped;
using cloudtest::json;

const char* const kWooferRetrieving = "status Retrieving calibration data from the Cloud";
const char* const kWooferStillRunning = "status Retrieving calibration data from the Cloud...";

// The word goes into the JSON without escaping, so it must hold no quotes or backslashes.
cloudtest::ServiceReply messageReply (const char* word)
{
    return json (200, std::string (R"({"message":")") + word + "\"}");
}

// The woofer-extension driver over the real job client and the stand-in's calibration service:
// two pair takes in woofer mode 2, its reports, display texts and pauses in one list of events.
class ZudovaVuzDriverOnTheService : public uitest::GuiFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // service that did not start.
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (rig.working().getChildFile ("wext_cal_config.txt").replaceWithText (R"({"Measurement":[]})"));
    }

    void TearDown() override
    {
        // The pointer is global to the process, so a client left behind would reach the next test.
        // The check reports it, then the exchange sets the pointer to null and the client is
        // deleted while the rig it was built on still exists. Deleting null does nothing.
        EXPECT_EQ (cloud::cloudZudovaVuzInstance, nullptr);
        delete cloud::cloudZudovaVuzInstance.exchange (nullptr);
    }

    bool run()
    {
        // Both objects act until this function returns. The second one puts pauses into the same
        // list as the reports, which is why tests can expect entries such as "pause 5000".
        const testsupport::ScopedPauseScale noWaits;
        const cloudtest::PauseEvents pauses (events);
        return driver.run();
    }

    juce::StringArray eventsStartingWith (const juce::String& prefix) const { return events.startingWith (prefix); }

    int requests (const std::string& script) const { return (int) rig.cloud.requestsTo (script).size(); }

    // The declaration order matters: the driver is given the reporter and lambdas that use the
    // events and the rig. Members are destroyed from the bottom up, so the driver goes before the
    // things it uses.
    cloudtest::FitOra2ServiceRig rig;
    cloudtest::JobEvents events;
    cloudtest::EventReporter reporter { events };
    cloud::ZudovaVuzJobDriver driver { reporter,
                                       [this] (const juce::String& text, int seconds) { events.add ("display " + text + " " + juce::String (seconds)); },
                                       [this] { return std::make_unique<CloudZudovaVuz> (nullptr, rig.controller()); }, 2, 2 };
};

TEST_F (ZudovaVuzDriverOnTheService, AFreeJobGoesThroughEveryStepAndExtractsTheResult)
{
    EXPECT_TRUE (run());

    // Each prefix is compared as a whole list, so a missing, extra or reordered entry fails. The
    // order between different prefixes is not checked.
    EXPECT_EQ (eventsStartingWith ("status "),
               (juce::StringArray { "status Initializing tasks...", "status Preparing to upload...",
                                    "status Uploading measurement data to the Hovrin Cloud...", "status ZudovaVuz is running in the Hovrin Cloud...",
                                    "status Downloading calibration data from Hovrin Cloud...", "status Extracting files..." }));
    EXPECT_EQ (eventsStartingWith ("progress "),
               (juce::StringArray { "progress 0.00", "progress 0.20", "progress 0.40", "progress 0.60", "progress 0.80", "progress 1.00" }));
    const juce::String wait = "display Optimizing, please wait... ";
    EXPECT_EQ (eventsStartingWith ("display "),
               (juce::StringArray { wait + "10", wait + "20", wait + "20", wait + "20", wait + "10", wait + "20", wait + "10" }));
    const auto start = rig.cloud.requestsTo ("start-session.php");
    // This has to be fatal, because start[0] below would read past the end of an empty list.
    ASSERT_EQ (start.size(), 1u);
    EXPECT_EQ (start[0].field ("param1"), "2");
    EXPECT_EQ (start[0].field ("param2"), "3");
    EXPECT_EQ (start[0].field ("cal_type"), "RiVoz");
    ASSERT_EQ (requests ("download-caldata.php"), 1);
    EXPECT_EQ (rig.cloud.requestsTo ("download-caldata.php")[0].field ("file_to_download"), "ToDownload.zip");
    EXPECT_EQ (requests ("destroy-session.php"), 1);
    EXPECT_FALSE (rig.working().getChildFile ("error.txt").exists());
}

TEST_F (ZudovaVuzDriverOnTheService, ADroppedRunPollsUntilDoneAndACrashFetchesTheErrorText)
{
    // With the run request dropped, the driver learns the outcome by polling. The three replies
    // are served in order, so the status texts alternate between retrieving and still running
    // until the third poll reports the end.
    rig.service->script ("run-rivoz.php", dropped());
    rig.service->script ("retrieve-calibration.php",
                         { messageReply ("CalibrationRunning"), messageReply ("CalibrationRunning"), messageReply ("ZudovavuzDone") });
    EXPECT_TRUE (run());
    const auto statuses = eventsStartingWith ("status ");
    const int first = statuses.indexOf (kWooferRetrieving);
    // A missing text gives -1, and the pointer arithmetic below would then start before the array.
    ASSERT_GE (first, 0);
    EXPECT_EQ (juce::StringArray (statuses.begin() + first, 6),
               (juce::StringArray { kWooferRetrieving, kWooferStillRunning, kWooferRetrieving, kWooferStillRunning, kWooferRetrieving,
                                    "status Downloading calibration data from Hovrin Cloud..." }));
    EXPECT_EQ (eventsStartingWith ("pause "), (juce::StringArray { "pause 5000", "pause 5000", "pause 5000", "pause 5000" }));
    EXPECT_EQ (rig.statusWords().at (3), "ZudovavuzRunException");
    EXPECT_EQ (rig.cloud.requestsTo ("download-caldata.php").at (0).field ("file_to_download"), "ToDownload.zip");

    rig.cloud.server().clearRequests();
    rig.service->script ("run-rivoz.php", messageReply ("ZudovavuzCrashed"));
    rig.service->setErrorText ("The optimiser crashed.\nDetails follow");
    EXPECT_FALSE (run());
    // Results and error text come through the same script; the requested file name is what tells a
    // crash from a success.
    EXPECT_EQ (rig.cloud.requestsTo ("download-caldata.php").at (0).field ("file_to_download"), "error.txt");
    EXPECT_EQ (rig.working().getChildFile ("error.txt").loadFileAsString(), "The optimiser crashed.\nDetails follow");
    EXPECT_EQ (requests ("destroy-session.php"), 1);
}

TEST_F (ZudovaVuzDriverOnTheService, AFailedQueueWaitLeavesTheSessionAndACancelWhileQueuedEndsIt)
{
    // A busy server sends the job to the turn check, where the 500 reply ends it. The run fails
    // before any upload and sends no destroy request, yet the global pointer is null again.
    rig.service->setServerStatus ("BUSY");
    rig.service->script ("q-check-turnstatus.php", json (500, R"({"message":"Queue closed"})"));
    EXPECT_FALSE (run());
    EXPECT_EQ (requests ("destroy-session.php"), 0);
    EXPECT_EQ (requests ("upload-measdata.php"), 0);
    EXPECT_EQ (cloud::cloudZudovaVuzInstance, nullptr);

    // Cancel while the turn check is out: the request ends, the client stays for the end step.
    rig.cloud.server().clearRequests();
    rig.service->script ("q-check-turnstatus.php", json (200, R"({"is_my_turn":"NO","place_in_queue":"4"})"));
    rig.service->hold ("q-check-turnstatus.php");
    // Read before the worker starts, so that the wait below needs a new turn check and is not
    // satisfied by the one from the failed run.
    const int checksBefore = rig.service->requestCount ("q-check-turnstatus.php");
    bool extracted = true;
    // Calls the driver directly and not through run(), so the pause recording and scaling set up
    // there do not apply here.
    std::thread worker ([&] { extracted = driver.run(); });
    ASSERT_TRUE (rig.service->waitForRequests ("q-check-turnstatus.php", checksBefore + 1));
    driver.cancel();
    // The join comes before extracted is read, so the two threads never touch it at once. It
    // started as true, so false can only come from the driver.
    worker.join();
    EXPECT_FALSE (extracted);
    ASSERT_NE (cloud::cloudZudovaVuzInstance, nullptr);

    rig.cloud.server().clearRequests();
    cloud::ZudovaVuzJobDriver::endCancelledJob();
    EXPECT_EQ (rig.statusWords(), (std::vector<std::string> { "WaitingCanceled" }));
    EXPECT_EQ (requests ("destroy-session.php"), 1);
    EXPECT_EQ (cloud::cloudZudovaVuzInstance, nullptr);
    // The reply is held up to this point, which shows that the cancel and the end step both finish
    // without an answer to the turn check.
    rig.service->release ("q-check-turnstatus.php");
}
} // namespace
} // namespace TAV_FILE_ID
