/*
 * Runs FitOra2JobDriver with the real CloudFitOra2 client against the scripted calibration
 * service. The driver's reports and pauses go into one list of events as text with a prefix such
 * as status, progress or pause, and the tests filter that list by prefix. The recorded requests
 * show what reached the service. Each test scripts the service, calls run and compares the events,
 * the requests and the global client pointer, which must be null again after a run.
 */
#include "support/cloud/FakeFitOra2Client.h"
#include "support/cloud/FitOra2ServiceRig.h"
#include "cloud/CloudFitOra2.h"
#include "cloud/FitOra2JobDriver.h"
#include "support/ScopedPauseScale.h"
#include "support/ui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using cloudtest::dropped;
using cloudtest::json;

// The first two differ only in the trailing dots: the plain text marks a poll, the dotted one that
// the calibration is still running.
const char* const kRetrieving = "status Retrieving calibration data from the Cloud";
const char* const kStillRunning = "status Retrieving calibration data from the Cloud...";
const char* const kNoConnection = "status Cannot connect to the cloud!";

// The job client's owner in a headless job: passes the bytes moved on to the driver.
struct TransferRelay : CloudFitOra2Owner
{
    void updateProgressFromStatusFile() override {}
    // Needs the pointer below to be set, which SetUp does before a test can run a job.
    void transferProgress (int64_t done, int64_t total) override { driver->reportTransfer (done, total); }
    cloud::FitOra2JobDriver* driver = nullptr;
};

// The driver over the real job client and the stand-in's calibration service, three
// loudspeakers measured at two positions, its reports and pauses in one list of events.
class FitOra2DriverOnTheService : public uitest::GuiFixture
{
protected:
    void SetUp() override
    {
        relay.driver = &driver;
        ASSERT_TRUE (rig.start());
    }

    void TearDown() override
    {
        // A finished run must leave no client behind. If one is left, the check fails here, and
        // the next line deletes it and resets the pointer so that the next test does not inherit
        // it.
        EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
        delete cloud::cloudFitOra2Instance.exchange (nullptr);
    }

    bool run()
    {
        // Both objects last for this one run: the first takes away the real waiting, the second
        // puts each pause into the event list, where its length can still be checked.
        const testsupport::ScopedPauseScale noWaits;
        const cloudtest::PauseEvents pauses (events);
        return driver.run().resultExtracted;
    }

    juce::StringArray eventsStartingWith (const juce::String& prefix) const { return events.startingWith (prefix); }

    std::vector<double> progressValues() const
    {
        std::vector<double> values;
        for (const auto& event : eventsStartingWith ("progress "))
            values.push_back (event.fromFirstOccurrenceOf (" ", false, false).getDoubleValue());
        return values;
    }

    // The statuses from `first` up to, not including, `end`.
    juce::StringArray statusesBetween (const juce::String& first, const juce::String& end) const
    {
        const auto statuses = eventsStartingWith ("status ");
        juce::StringArray part;
        // A missing first status gives index -1 and so an empty list. If the end status never
        // comes, the part runs to the last status.
        for (int i = statuses.indexOf (first); i >= 0 && i < statuses.size() && statuses[i] != end; ++i)
            part.add (statuses[i]);
        return part;
    }

    int requests (const std::string& script) const { return (int) rig.cloud.requestsTo (script).size(); }
    int destroyedSessions() const { return requests ("destroy-session.php"); }

    // The driver comes last because it is built from the others: the reporter writes to the
    // events, and the factory uses the relay and the rig. The factory makes a new client when the
    // driver asks for one. The final 3 and 2 are the loudspeakers and positions.
    cloudtest::FitOra2ServiceRig rig;
    cloudtest::JobEvents events;
    cloudtest::EventReporter reporter { events };
    TransferRelay relay;
    cloud::FitOra2JobDriver driver { reporter, [] (const juce::String&, int) {},
                                     [this] { return std::make_unique<CloudFitOra2> (&relay, rig.controller()); }, 3, 2 };
};

TEST_F (FitOra2DriverOnTheService, AFreeJobGoesThroughEveryStageWithTheUploadMovingTheBar)
{
    // One take of 1 << 20 bytes, 1048576, so that the upload is reported in steps and not just at
    // its end.
    ASSERT_TRUE (rig.working().getChildFile ("a.wav").replaceWithText (juce::String::repeatedString ("x", 1 << 20)));

    EXPECT_TRUE (run());

    EXPECT_EQ (eventsStartingWith ("status "),
               (juce::StringArray { "status Initializing tasks...", "status Preparing to upload...",
                                    "status Uploading measurement data to the Hovrin Cloud...", "status FitOra is running in the Hovrin Cloud...",
                                    "status Downloading calibration data from Hovrin Cloud...", "status Extracting files..." }));
    const auto values = progressValues();
    // The bar may stand still but must not go back.
    EXPECT_TRUE (std::is_sorted (values.begin(), values.end()));
    for (const double stage : { 0.0, 0.2, 0.4, 0.6, 0.8, 1.0 })
        EXPECT_NE (std::find (values.begin(), values.end(), stage), values.end()) << stage;
    // The upload fills the range from 0.2 to 0.4. A value strictly between them can only come from
    // the bytes reported through the relay.
    EXPECT_TRUE (std::any_of (values.begin(), values.end(), [] (double value) { return value > 0.2 && value < 0.4; }));
    // A free server means no queue, and the run gets its reply at once, so there is nothing to
    // wait for.
    EXPECT_TRUE (eventsStartingWith ("pause ").isEmpty());
    EXPECT_EQ (rig.cloud.requestsTo ("start-session.php").at (0).field ("param1"), "3");
    EXPECT_EQ (rig.cloud.requestsTo ("start-session.php").at (0).field ("param2"), "2");
    EXPECT_EQ (destroyedSessions(), 1);
}

TEST_F (FitOra2DriverOnTheService, ABusyServerShowsThePlaceInTheQueueBetweenTurnChecks)
{
    rig.service->setServerStatus ("BUSY");
    // Two checks find others still ahead and the third gives the turn, which makes three checks
    // with a pause of 5000 after each of the first two. The place is shown only for those two.
    rig.service->setTurnsBeforeMyTurn (2);

    EXPECT_TRUE (run());

    EXPECT_EQ (statusesBetween ("status Initializing tasks...", "status Uploading measurement data to the Hovrin Cloud..."),
               (juce::StringArray { "status Initializing tasks...", "status Cloud server is busy, please wait...",
                                    "status Your place in the queue: 3", "status Your place in the queue: 3",
                                    "status Preparing to upload..." }));
    EXPECT_EQ (eventsStartingWith ("pause "), (juce::StringArray { "pause 5000", "pause 5000" }));
    EXPECT_EQ (requests ("q-check-turnstatus.php"), 3);
    EXPECT_EQ (destroyedSessions(), 1);
}

TEST_F (FitOra2DriverOnTheService, ADroppedRunIsFollowedByResultPollsUntilTheOutcomeIsKnown)
{
    // Each row lists the replies to the result polls, the statuses expected between the lost run
    // and the download, and the number of pauses.
    struct Row
    {
        const char* what;
        std::vector<cloudtest::ServiceReply> replies;
        juce::StringArray statuses;
        int pauses;
    };
    const auto message = [] (const char* word) { return json (200, std::string (R"({"message":")") + word + "\"}"); };
    // Each poll without an outcome costs two pauses: two polls still running make four, one
    // dropped poll makes two. The poll that brings FitoraDone adds its status but no pause.
    const Row rows[] = {
        { "still running twice", { message ("CalibrationRunning"), message ("CalibrationRunning"), message ("FitoraDone") },
          { kRetrieving, kStillRunning, kRetrieving, kStillRunning, kRetrieving }, 4 },
        { "one dropped poll", { dropped(), message ("FitoraDone") }, { kRetrieving, kNoConnection, kRetrieving }, 2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        events.clear();
        rig.cloud.server().clearRequests();
        // Losing the reply to the run does not fail the job, since the calibration may go on in
        // the cloud; the driver asks for the result instead.
        rig.service->script ("run-fo2.php", dropped());
        rig.service->script ("retrieve-calibration.php", row.replies);

        EXPECT_TRUE (run());

        EXPECT_EQ (statusesBetween (kRetrieving, "status Downloading calibration data from Hovrin Cloud..."), row.statuses);
        // Comparing the two lists shows that no pause had another length.
        EXPECT_EQ (eventsStartingWith ("pause "), eventsStartingWith ("pause 5000"));
        EXPECT_EQ (eventsStartingWith ("pause 5000").size(), row.pauses);
        EXPECT_EQ (requests ("download-caldata.php"), 1);
        EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
    }
}

TEST_F (FitOra2DriverOnTheService, AFailedStartEndsTheSessionAFailedQueueWaitDoesNot)
{
    struct Row
    {
        const char* what;
        const char* serverStatus;
        bool turnCheckFails;
        int destroyed;
    };
    // A full server ends the job with its session destroyed. When the turn check fails while
    // waiting in the queue, no destroy request is sent.
    const Row rows[] = {
        { "server full", "FULL", false, 1 },
        { "queue closed", "BUSY", true, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The rows share one server and one driver, so the counts below would otherwise include
        // the row before.
        rig.cloud.server().clearRequests();
        rig.service->setServerStatus (row.serverStatus);
        if (row.turnCheckFails)
            rig.service->script ("q-check-turnstatus.php", json (500, R"({"message":"Queue closed"})"));

        EXPECT_FALSE (run());

        EXPECT_EQ (destroyedSessions(), row.destroyed);
        // Both failures come before the upload stage, so no measurement data is sent.
        EXPECT_EQ (requests ("upload-measdata.php"), 0);
        EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
