/*
 * Tests the CloudFitora client, and the LegacyJobDriver that runs it as a whole job, against a
 * simulated server answering the first-generation scripts. A fixture starts that server, lays
 * measurement files in the working folder and builds a client; the tests then arrange server
 * replies, run job steps and compare the returned words with the request log, the status reports
 * and the text left in error.txt. The client carries session id, waiting number and waited seconds
 * from step to step, so a full job runs InitTasks, WaitForTurn, TasksBeforeUpload,
 * UploadMeasurementData, RunCloudFitOra, DownloadCalData, ExtractCalData and StopAndDestroySession
 * in that order. A derived fixture drives the same flow through the driver and collects statuses,
 * progress and pauses in one event list. The global cloudFitoraInstance outlives a single test, so
 * it has to be null again at tear-down.
 */
#include "cloud/CloudFitora.h"
#include "cloud/LegacyJobDriver.h"
#include "core/StoredLogin.h"
#include "sim/cloud/CloudLegacyCalibrationService.h"
#include "support/CraftedZip.h"
#include "support/ScopedPauseScale.h"
#include "support/cloud/FakeFitOra2Client.h"
#include "support/core/CloudLoginRig.h"
#include "support/ui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Legacy = sim::CloudLegacyCalibrationService;
using LegacyTexts = std::vector<std::string>;
using LegacyFields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kLegacyRoot = sim::CloudServer::kFitoraRootPath;
const std::string kLegacyTakeA = "RIFF-a-take";
const std::string kLegacyTakeB = "RIFF-b-take";
// One tab-separated line pairing the two takes above, so the packing step finds both the wav files
// and the text that names them.
const std::string kLegacyDuet = "a.wav\tb.wav\n";

const juce::String kExtractFailedText = "An error occurred while extracting calibration data to your computer.";
const juce::String kDownloadFailedText = "Failed to download calibration data from the Cloud.";

// A reply that never arrives whole, which the rows use for "no answer". Its body stays empty, so
// only the drop flag tells it apart from a real empty text such as Legacy::text (""), and the
// client treats the two differently.
Legacy::Reply legacyDropped()
{
    Legacy::Reply reply;
    reply.drop = true;
    return reply;
}

// The compression method of every local header of an archive, in order (0: stored).
std::vector<int> legacyUploadMethods (const juce::File& archive)
{
    juce::MemoryBlock block;
    (void) archive.loadFileAsData (block);
    // Built with an explicit length because zip data holds zero bytes, which would end a C-style
    // string early.
    const std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
    std::vector<int> methods;
    // Scans for the local header signature instead of using the central directory, since the test
    // wants what the local headers say. A local header has 30 fixed bytes with the two-byte method
    // at offset 8; the size test keeps that read inside the buffer. The search goes on 4 bytes
    // later, just past the signature. Entry data that contained the signature would be counted
    // too, which the short texts packed here do not.
    for (size_t at = bytes.find ("PK\x03\x04"); at != std::string::npos && at + 30 <= bytes.size(); at = bytes.find ("PK\x03\x04", at + 4))
        methods.push_back ((int) testsupport::crafted::le (bytes, at + 8, 2));
    return methods;
}

// Counts the progress notifications the client sends to its owner, so a test can tell how many
// progress callbacks got through to it.
struct LegacyProgressOwner : CloudFitoraOwner
{
    void updateProgress() override { ++updates; }
    int updates = 0;
};

// The controller on the cloud stand-in with the first-generation scripts, the working folder
// holding two takes and "duet.txt" as a measurement pass leaves them, and a client whose
// requests go through a recording transport.
class LegacyJob : public uitest::GuiFixture
{
protected:
    void SetUp() override
    {
        // The server has to be up before the rest: the service is installed on it, and the
        // recording transport wraps the transport of the controller that belongs to it.
        ASSERT_TRUE (cloud.start());
        ASSERT_TRUE (working().getChildFile ("a.wav").replaceWithText (kLegacyTakeA));
        ASSERT_TRUE (working().getChildFile ("b.wav").replaceWithText (kLegacyTakeB));
        ASSERT_TRUE (working().getChildFile ("duet.txt").replaceWithText (kLegacyDuet));
        service = std::make_unique<Legacy> (cloud.server());
        recording = std::make_unique<platform::RecordingHttpTransport> (cloud.controller().cloudTransport());
        // The client gets raw pointers to the owner and the recorder, so both must outlive it.
        // Tests that pass no transport get the controller's own, and their requests then show up
        // in the server's log but not in the recorder's.
        client = std::make_unique<CloudFitora> (&owner, cloud.controller(), recording.get());
        client->param1 = "3";
        client->param2 = "1";
        // Last, so that the counts and orders the tests check start from their own requests.
        cloud.server().clearRequests();
    }

    void TearDown() override
    {
        // The client goes first, while the owner, the recorder and the server it refers to still
        // exist; the next line then checks that no instance stays registered.
        client.reset();
        EXPECT_EQ (cloud::cloudFitoraInstance, nullptr);
        // After a failed expectation this still frees the leftover instance and clears the global,
        // so one failing test does not upset the next. With nothing registered it deletes null,
        // which does nothing.
        delete cloud::cloudFitoraInstance.exchange (nullptr);
    }

    juce::File working() const { return juce::File (cloud.rig.controller->workingFolder); }
    juce::File errorFile() const { return working().getChildFile ("error.txt"); }
    juce::String errorText() const { return errorFile().loadFileAsString(); }

    // The first-generation scripts asked, in order, the status reports left out.
    LegacyTexts scripts()
    {
        LegacyTexts names;
        // Keeps requests whose path begins with the root (rfind at position 0 is a prefix test)
        // and cuts the root off. Geolocation requests fall outside the root. Status reports are
        // dropped because they come between the job's steps and would hide which step was the
        // last.
        for (const auto& request : cloud.server().requests())
            if (request.path.rfind (kLegacyRoot, 0) == 0)
                if (const std::string name = request.path.substr (std::string (kLegacyRoot).size()); name != "DbUpdateStatus.php")
                    names.push_back (name);
        return names;
    }

    // The words reported through DbUpdateStatus.php in the order sent. They are the server's view
    // of the job and can say more than the client's return value, as the packing test shows.
    LegacyTexts statusWords() const
    {
        LegacyTexts words;
        for (const auto& request : cloud.requestsTo ("DbUpdateStatus.php"))
            words.push_back (request.field ("current_status"));
        return words;
    }

    int requests (const std::string& script) const { return (int) cloud.requestsTo (script).size(); }

    // Members are destroyed in reverse order, so the client goes before the owner, the service,
    // the recorder and the rig. Keep the client last and the rig first.
    controllertest::CloudLoginRig cloud;
    std::unique_ptr<platform::RecordingHttpTransport> recording;
    std::unique_ptr<Legacy> service;
    LegacyProgressOwner owner;
    std::unique_ptr<CloudFitora> client;
};

TEST_F (LegacyJob, EveryRequestHasItsVerbFieldsInOrderAndTimeOut)
{
    // A busy server makes InitTasks take a waiting number, without which the queue scripts would
    // not be asked. One turn ahead means the first poll is told to wait, which also brings the
    // place request, and the second ends the wait.
    service->setServerState ("BUSY", "2");
    service->setTurnsBeforeMyTurn (1);
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    client->WaitForTurn (client->waitingNumber);
    client->WaitForTurn (client->waitingNumber);
    ASSERT_FALSE (client->waitingForTurn);
    ASSERT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (client->UploadMeasurementData(), "UploadOK");
    // Called by hand, because the test does not wait for the timers to fire. It is the one
    // progress update counted at the end.
    client->timerCallback (CloudFitora::kProgressTimerId);
    client->timerCallback (CloudFitora::kKeepAliveTimerId);
    ASSERT_EQ (client->RunCloudFitOra(), "FitoraDone");
    ASSERT_EQ (client->DownloadCalData ("ToDownload.zip"), "DownloadOK");
    ASSERT_EQ (client->ExtractCalData(), "ExtractOK");
    client->StopAndDestroySession();

    // What one script must look like on the wire: verb, field names in order, and the time-out
    // given to the transport.
    struct Row
    {
        const char* script;
        const char* verb;
        LegacyTexts fields;
        int timeoutMs;
    };
    const LegacyTexts session { "session_id" };
    const Row rows[] = {
        { "qserverstatus.php", "GET", {}, 10000 },
        { "qnumberofrequests.php", "GET", {}, 10000 },
        { "DbUpsertMachineAndCloudSession.php", "POST",
          { "user_id", "mac_address", "computer", "tav_version", "cloud_version", "location", "param1", "param2", "cal_type" }, 10000 },
        { "qgetwaitingnumber.php", "GET", session, 10000 },
        { "qisitmyturn.php", "GET", { "waiting_number" }, 10000 },
        { "qplaceinlist.php", "GET", { "waiting_number" }, 5000 },
        { "sessionstart.php", "POST",
          { "session_id", "mac_address", "computer", "location", "param1", "param2", "user_id", "login_status", "login_id",
            "user_name", "cal_type" }, 10000 },
        { "qdeletewaitingnumber.php", "GET", { "waiting_number", "session_id", "waiting_time" }, 5000 },
        { "createfolder.php", "GET", session, 10000 },
        { "DbUpdateStatus.php", "GET", { "session_id", "current_status" }, 5000 },
        { "uploaduserdata.php", "POST", session, 300000 },
        { "fitoratxt.php", "GET", session, 2000 },
        { "keepalive_sess.php", "GET", session, 3000 },
        { "fitorarun.php", "GET", session, 1200000 },
        { "DbUpdateFitoraDuration.php", "GET", session, 5000 },
        { "fitoraDownload.php", "GET", { "session_id", "file_to_download" }, 300000 },
        { "sessiondestroy.php", "GET", session, 3000 },
    };
    // Ties the table to the service's own script list: a script added there without a row here
    // fails at this point instead of going unchecked.
    ASSERT_EQ (std::size (rows), std::size (Legacy::kScripts));

    const juce::String root = cloud.controller().cloudFitoraUrl;
    const auto sent = recording->entries();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.script);
        // Verb and fields come from what the server received, while the time-out can only be seen
        // on the sending side, so each row is checked in both logs. Where a script was asked more
        // than once, the first request is the one compared.
        const auto received = cloud.requestsTo (row.script);
        ASSERT_FALSE (received.empty());
        EXPECT_EQ (received[0].method, row.verb);
        LegacyTexts names;
        for (const auto& field : received[0].fields)
            names.push_back (field.first);
        EXPECT_EQ (names, row.fields);
        const auto entry = std::find_if (sent.begin(), sent.end(), [&] (const auto& e) { return e.address == root + row.script; });
        ASSERT_NE (entry, sent.end());
        EXPECT_EQ (entry->method, row.verb);
        EXPECT_EQ (entry->timeoutMs, row.timeoutMs);
    }
    // Geolocation is no job script, so the table does not cover it; it is found by the end of its
    // address and has its own, shorter time-out.
    const auto geolocation = std::find_if (sent.begin(), sent.end(), [] (const auto& e) { return e.address.endsWith ("/json/"); });
    ASSERT_NE (geolocation, sent.end());
    EXPECT_EQ (geolocation->timeoutMs, 3000);
    EXPECT_TRUE (geolocation->address.startsWith ("http://"));

    const auto upsert = cloud.requestsTo ("DbUpsertMachineAndCloudSession.php").at (0);
    EXPECT_EQ (upsert.fields, (LegacyFields { { "user_id", "42" }, { "mac_address", "001A2B3C4D5E" }, { "computer", "" },
                                        { "tav_version", "5.1.1" }, { "cloud_version", "v1" }, { "location", "Testland" },
                                        { "param1", "3" }, { "param2", "1" }, { "cal_type", "FitOra" } }));
    const auto start = cloud.requestsTo ("sessionstart.php").at (0);
    EXPECT_EQ (start.field ("session_id"), "L-1");
    EXPECT_EQ (start.field ("login_status"), "nonlogged");
    EXPECT_EQ (start.field ("user_name"), "ada");
    // The waited time is counted in steps of 5 seconds per poll, so the two polls above report 10,
    // although no real time passed.
    EXPECT_EQ (cloud.requestsTo ("qdeletewaitingnumber.php").at (0).fields,
               (LegacyFields { { "waiting_number", "5" }, { "session_id", "L-1" }, { "waiting_time", "10" } }));
    const auto upload = cloud.requestsTo ("uploaduserdata.php").at (0);
    // The upload is a multipart form of two parts, with the archive second under the name "file".
    ASSERT_EQ (upload.parts.size(), 2u);
    EXPECT_EQ (upload.parts[1].name, "file");
    EXPECT_EQ (upload.parts[1].fileName, "ToUpload.zip");
    EXPECT_EQ (upload.parts[1].contentType, "application/zip");
    // One word per finished stage: folder creation in TasksBeforeUpload, packing and sending in
    // UploadMeasurementData, then the run, the download and the extraction. Polling, keep-alive
    // and session end report nothing.
    EXPECT_EQ (statusWords(), (LegacyTexts { "FolderCreated", "DataZipped", "Uploaded", "Calibrating...", "Downloaded", "Completed" }));
    for (const auto& request : cloud.server().requests())
        EXPECT_TRUE (request.headerValues ("Authorization").empty()) << request.path;
    EXPECT_EQ (working().getChildFile ("result.txt").loadFileAsString(), "FitOra result");
    EXPECT_EQ (owner.updates, 1);
}

TEST_F (LegacyJob, TheServerStateFollowsItsFourRules)
{
    struct Row
    {
        std::vector<Legacy::Reply> state;
        std::vector<Legacy::Reply> count;
        const char* expected;
    };
    // A count of "FULL" wins over the state, even over "BUSY". Otherwise the state must be exactly
    // "FREE" or "BUSY" and the count digits only, or the answer is "NoResponse"; nothing is
    // trimmed and case matters, so "FREE\n" and "free" both fail. The server is free only for
    // "FREE" with "0": "FREE" with "12" is busy, and so is an empty count, which passes the digit
    // check without being zero.
    const Row rows[] = {
        { { Legacy::text ("FREE") }, { Legacy::text ("0") }, "ServerFree" },
        { { Legacy::text ("FREE") }, { Legacy::text ("12") }, "ServerBusy" },
        { { Legacy::text ("BUSY") }, { Legacy::text ("0") }, "ServerBusy" },
        { { Legacy::text ("FREE") }, { Legacy::text ("") }, "ServerBusy" },
        { { Legacy::text ("FREE") }, { Legacy::text ("FULL") }, "ServerFull" },
        { { Legacy::text ("BUSY") }, { Legacy::text ("FULL") }, "ServerFull" },
        { { Legacy::text ("free") }, { Legacy::text ("0") }, "NoResponse" },
        { { Legacy::text ("FREE") }, { Legacy::text ("1a") }, "NoResponse" },
        { { Legacy::text ("FREE\n") }, { Legacy::text ("0") }, "NoResponse" },
        { { Legacy::text ("FREE") }, { legacyDropped() }, "NoResponse" },
        { { legacyDropped() }, { Legacy::text ("0") }, "NoResponse" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.state[0].body + " / " + row.count[0].body);
        service->script ("qserverstatus.php", row.state);
        service->script ("qnumberofrequests.php", row.count);
        EXPECT_EQ (client->GetServerStatus(), row.expected);
    }

    // The two that end the job, each with its text in "error.txt".
    service->script ("qserverstatus.php", Legacy::text ("BUSY"));
    // Both replies are valid, so it is the "FULL" count alone that ends the job here; the "x"
    // further down makes the count unreadable instead.
    service->script ("qnumberofrequests.php", Legacy::text ("FULL"));
    const juce::String full = "Currently Cloud server is full of requests, please try to calibrate a few minutes later!";
    EXPECT_EQ (client->InitTasks(), full);
    EXPECT_EQ (errorText(), full);
    service->script ("qnumberofrequests.php", Legacy::text ("x"));
    const juce::String noState = "Failed to get Cloud server status. Please check your Internet connection and try to calibrate again!";
    EXPECT_EQ (client->InitTasks(), noState);
    EXPECT_EQ (errorText(), noState);
}

TEST_F (LegacyJob, InitTasksTakesTheSessionAndTheWaitingNumberAsTheServerWritesThem)
{
    const juce::String numberFailed = "An error occurred while getting waiting number from the Cloud, please try to calibrate again!";
    struct Row
    {
        const char* what;
        std::vector<Legacy::Reply> upsert;
        std::vector<Legacy::Reply> number;
        juce::String result;
        juce::String sessionId;
        juce::String waitingNumber;
    };
    // The session id is the upsert reply with the marker text removed wherever it occurs, so
    // "sessionid:L-sessionid:2" becomes "L-2"; a reply without the marker is an upsert failure.
    // The number goes through a digit check that an empty text passes. On a failure the client
    // keeps its initial "0" as waiting number, and the session id stays if the upsert had already
    // succeeded.
    const Row rows[] = {
        { "digits", { Legacy::text ("sessionid:L-1") }, { Legacy::text ("17") }, "InitTasksOK", "L-1", "17" },
        { "every marker goes", { Legacy::text ("sessionid:L-sessionid:2") }, { Legacy::text ("3") }, "InitTasksOK", "L-2", "3" },
        { "an empty number passes", { Legacy::text ("sessionid:L-1") }, { Legacy::text ("") }, "InitTasksOK", "L-1", "" },
        { "a letter", { Legacy::text ("sessionid:L-1") }, { Legacy::text ("5a") }, numberFailed, "L-1", "0" },
        { "no number", { Legacy::text ("sessionid:L-1") }, { legacyDropped() }, numberFailed, "L-1", "0" },
        { "no marker", { Legacy::text ("L-1") }, { Legacy::text ("5") }, "An error occurred during database upsert in the Cloud.", "", "0" },
        { "no upsert", { legacyDropped() }, { Legacy::text ("5") }, "An error occurred during database upsert in the Cloud.", "", "0" },
    };
    // The waiting number is requested only when the server is not free, so a free server would
    // leave the number column of the table untested.
    service->setServerState ("BUSY", "1");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        (void) errorFile().deleteFile();
        // A new client per row, so that the "" and "0" expected after a failure are its starting
        // values and not left over from the row before.
        client = std::make_unique<CloudFitora> (&owner, cloud.controller(), recording.get());
        service->script ("DbUpsertMachineAndCloudSession.php", row.upsert);
        service->script ("qgetwaitingnumber.php", row.number);

        EXPECT_EQ (client->InitTasks(), row.result);
        EXPECT_EQ (client->sessionId, row.sessionId);
        EXPECT_EQ (client->waitingNumber, row.waitingNumber);
        EXPECT_TRUE (client->waitingForTurn);
        EXPECT_EQ (errorFile().existsAsFile(), row.result != "InitTasksOK");
        EXPECT_EQ (errorText(), row.result == "InitTasksOK" ? juce::String() : row.result);
    }
}

TEST_F (LegacyJob, TheMachineAddressIsTheStoredOneElseTheDetectedOneStoredAndTheLocationMayBeUnknown)
{
    // The first InitTasks has no stored address to use, so it detects one and writes it to the
    // stored login, where later jobs find it.
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    EXPECT_EQ (client->macAddress, "001A2B3C4D5E");
    EXPECT_EQ (cloud.stored (storedlogin::kMacAddress), "001A2B3C4D5E");
    EXPECT_EQ (client->location, "Testland");

    // A stored address goes out as it is, even one the detection would never give.
    storedlogin::write (storedlogin::kMacAddress, "aa-bb-cc");
    auto hosts = cloud.cloud.hosts();
    hosts.geolocationBase = "https://" + cloud.server().tlsHost() + "/geo/";
    cloud.controller().setCloudHosts (hosts);
    // The script addresses are derived from the hosts, so they are configured again after the
    // hosts change and before a client uses them.
    cloud.controller().configureCloudUrls();
    sim::CloudRoute failed;
    // The body still names a country, so the expected "NotDetected" proves that the status decides
    // and the country is ignored when it says "fail".
    failed.body = R"({"status":"fail","country":"Testland"})";
    cloud.server().setRoute ("GET", "/geo/", failed);
    cloud.server().clearRequests();
    // The new hosts came with a new transport: the client takes the controller's.
    client = std::make_unique<CloudFitora> (&owner, cloud.controller());
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    const auto upsert = cloud.requestsTo ("DbUpsertMachineAndCloudSession.php").at (0);
    EXPECT_EQ (upsert.field ("mac_address"), "aa-bb-cc");
    EXPECT_EQ (upsert.field ("location"), "NotDetected");
}

TEST_F (LegacyJob, TheQueueWaitsOnUnknownRepliesAndTimesOutAtItsHundredAndFirstPoll)
{
    service->setServerState ("BUSY", "4");
    // One reply for each of the three polls below: a known "not yet", an unknown word and no reply
    // at all. None of them ends the wait.
    service->script ("qisitmyturn.php", { Legacy::text ("NotYet"), Legacy::text ("MAYBE"), legacyDropped() });
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    client->WaitForTurn (client->waitingNumber);
    EXPECT_EQ (client->placeInList, "2");
    // Set so that a second place request would change placeInList to "9". The place staying "2"
    // and the count of one request show that only "NotYet" asks for the place.
    service->script ("qplaceinlist.php", Legacy::text ("9"));
    client->WaitForTurn (client->waitingNumber);   // "MAYBE"
    client->WaitForTurn (client->waitingNumber);   // no reply
    EXPECT_TRUE (client->waitingForTurn);
    EXPECT_EQ (client->placeInList, "2");
    EXPECT_EQ (requests ("qplaceinlist.php"), 1);
    // Each poll counts 5 seconds whatever the reply, so 3 polls make 15. An unanswered poll
    // therefore still moves the job towards its time-out.
    EXPECT_EQ (client->waitedSeconds, 15);

    // The end of the wait as the driver runs it, from the 98th poll on: the 100th (500 s counted)
    // still asks, the 101st gives up without a session end.
    client.reset();
    service->setTurnsBeforeMyTurn (1000);
    // An empty list takes the scripted replies away, so the service answers from its own queue
    // again, now with 1000 turns ahead.
    service->script ("qisitmyturn.php", std::vector<Legacy::Reply> {});
    cloud.server().clearRequests();
    cloudtest::JobEvents events;
    cloudtest::EventReporter reporter { events };
    const auto lateClient = [this] {
        auto made = std::make_unique<CloudFitora> (&owner, cloud.controller());
        // 97 polls of 5 seconds. The next three count to 490, 495 and 500 and still ask the
        // server; the one after counts to 505, is over the limit and gives up without asking.
        // Hence 3 poll requests and a reported waiting time of 505.
        made->waitedSeconds = 485;
        return made;
    };
    cloud::LegacyJobDriver driver (reporter, lateClient, 3, 1);
    {
        // Scales the driver's pauses between polls to nothing, so the end of the queue is reached
        // at once. The counted seconds are unaffected, since the client adds them per poll and
        // does not read a clock.
        const testsupport::ScopedPauseScale noWaits (0.0);
        EXPECT_FALSE (driver.run().resultExtracted);
    }
    EXPECT_EQ (requests ("qisitmyturn.php"), 3);
    const auto deleted = cloud.requestsTo ("qdeletewaitingnumber.php");
    ASSERT_EQ (deleted.size(), 1u);
    EXPECT_EQ (deleted[0].field ("waiting_time"), "505");
    EXPECT_EQ (statusWords(), LegacyTexts { "QueueTimeout" });
    // The job never got its turn, so no session was started and none is ended; giving the waiting
    // number back is the only clean-up.
    EXPECT_EQ (requests ("sessiondestroy.php"), 0);
    EXPECT_EQ (requests ("sessionstart.php"), 0);
    EXPECT_EQ (errorText(), "Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!");
}

TEST_F (LegacyJob, TheSessionCheckIsExactAndTheKeepAliveRunsUntilTheSessionEnds)
{
    // The reply has to equal the client's session id "L-1" exactly. The extra newline makes it
    // invalid, and the step stops before it starts the keep-alive or asks for a folder.
    service->script ("sessionstart.php", Legacy::text ("L-1\n"));
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    EXPECT_EQ (client->TasksBeforeUpload(), "Invalid session ID found in the Cloud. Please try to calibrate again!");
    EXPECT_FALSE (client->isTimerRunning (CloudFitora::kKeepAliveTimerId));
    EXPECT_EQ (requests ("createfolder.php"), 0);

    // Clears the scripted reply, so the session check passes this time and the folder creation
    // becomes the step that fails.
    service->script ("sessionstart.php", std::vector<Legacy::Reply> {});
    service->script ("createfolder.php", Legacy::text ("0"));
    EXPECT_EQ (client->TasksBeforeUpload(), "Could not create working folder for user in the Cloud. Please try to calibrate again!");
    // The keep-alive starts once the session is accepted, before the folder is made, and a later
    // failure in the same step does not stop it. A caller that gives up here must still call
    // StopAndDestroySession.
    EXPECT_TRUE (client->isTimerRunning (CloudFitora::kKeepAliveTimerId));
    EXPECT_EQ (requests ("qdeletewaitingnumber.php"), 0);   // a free server gave no ticket
    client->StopAndDestroySession();
    EXPECT_FALSE (client->isTimerRunning (CloudFitora::kKeepAliveTimerId));
    EXPECT_EQ (cloud.requestsTo ("sessiondestroy.php").at (0).field ("session_id"), "L-1");
}

TEST_F (LegacyJob, PackingTakesTheFolderTakesAndDuetTxtStoredOrNamesWhatIsMissing)
{
    ASSERT_TRUE (working().getChildFile ("old").createDirectory());
    // A take in a subfolder, which must neither be packed now nor count as a take in the rows
    // below, where "WavMissing" is expected while this file is still there.
    ASSERT_TRUE (working().getChildFile ("old").getChildFile ("c.wav").replaceWithText ("RIFF-old"));
    EXPECT_EQ (client->CopyAndZipMeasData(), "DataZipped");
    juce::ZipFile zip (working().getChildFile ("ToUpload.zip"));
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        names.add (zip.getEntry (i)->filename);
        EXPECT_FALSE (zip.getEntry (i)->isSymbolicLink);
    }
    // Sorted because the order of entries in the archive is not part of what is checked.
    names.sort (false);
    // The folder is joined to the name with a backslash inside the entry name, not with the
    // forward slash usual in zip files. The text must match exactly.
    EXPECT_EQ (names, (juce::StringArray { "DSP_Cloud\\a.wav", "DSP_Cloud\\b.wav", "DSP_Cloud\\duet.txt" }));
    EXPECT_EQ (legacyUploadMethods (working().getChildFile ("ToUpload.zip")), std::vector<int> (3, 0));

    struct Row
    {
        bool takes;
        bool duet;
        const char* word;
    };
    // The message for the user is the same in the three cases; only the status word sent to the
    // server tells which part is missing.
    const Row rows[] = { { true, false, "duetTXTMissing" }, { false, true, "WavMissing" }, { false, false, "AllMeasDataMissing" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.word);
        cloud.server().clearRequests();
        for (const char* take : { "a.wav", "b.wav" })
        {
            // deleteFile also returns true for a file that is already gone, so the last row can
            // delete the takes again after the second row removed them.
            ASSERT_TRUE (row.takes ? working().getChildFile (take).replaceWithText ("RIFF") : working().getChildFile (take).deleteFile());
        }
        ASSERT_TRUE (row.duet ? working().getChildFile ("duet.txt").replaceWithText (kLegacyDuet) : working().getChildFile ("duet.txt").deleteFile());
        EXPECT_EQ (client->CopyAndZipMeasData(), "Part of measurement data is missing. Please measure the RUX system again!");
        EXPECT_EQ (statusWords(), LegacyTexts { row.word });
        // The successful packing above left an archive, so this also checks that a failed one does
        // not leave the old archive to be uploaded.
        EXPECT_FALSE (working().getChildFile ("ToUpload.zip").exists());
    }
}

TEST_F (LegacyJob, TheRunReplyIsTrimmedAndAnUnknownOneAsksForNoFile)
{
    const juce::String noValue = "There is no ToDownload.zip nor error.txt in server after FitOra.";
    struct Row
    {
        Legacy::Reply reply;
        const char* result;
        LegacyTexts words;
        juce::String error;
    };
    // Spaces and line ends around the reply are trimmed, but case counts: "fitoradone" is unknown.
    // Unknown and empty replies are returned as they are, with "FitoraRunNoValue" reported and a
    // text in error.txt, while "FitoraCrashed" is a known word and writes none. A dropped reply
    // also returns an empty text, and only its status word and error text set it apart.
    const Row rows[] = {
        { Legacy::text (" FitoraDone\r\n"), "FitoraDone", { "Calibrating..." }, {} },
        { Legacy::text ("FitoraCrashed\n"), "FitoraCrashed", { "Calibrating..." }, {} },
        { Legacy::text (""), "", { "Calibrating...", "FitoraRunNoValue" }, noValue },
        { Legacy::text ("fitoradone"), "fitoradone", { "Calibrating...", "FitoraRunNoValue" }, noValue },
        { legacyDropped(), "", { "Calibrating...", "FitoraRunException" }, "Exception occurred calling RunFitora function!" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.reply.body);
        cloud.server().clearRequests();
        (void) errorFile().deleteFile();
        service->script ("fitorarun.php", row.reply);
        EXPECT_EQ (client->RunCloudFitOra(), row.result);
        EXPECT_EQ (statusWords(), row.words);
        EXPECT_EQ (errorText(), row.error);
        EXPECT_FALSE (client->isTimerRunning (CloudFitora::kProgressTimerId));
        // The duration is reported for a reply of whatever content, but not when the run request
        // itself got no answer.
        EXPECT_EQ (requests ("DbUpdateFitoraDuration.php"), row.reply.drop ? 0 : 1);
    }

    // The empty name: asked for, never written, and a failure.
    cloud.server().clearRequests();
    EXPECT_EQ (client->DownloadCalData (""), kDownloadFailedText);
    EXPECT_EQ (cloud.requestsTo ("fitoraDownload.php").at (0).field ("file_to_download"), "");
    EXPECT_EQ (statusWords(), LegacyTexts { "DownloadFailed" });
    // The last row left its own text in error.txt. Comparing the whole file shows that the new
    // message replaces the old one and is not appended.
    EXPECT_EQ (errorText(), kDownloadFailedText);
}

TEST_F (LegacyJob, ExtractionStopsAtErrorTxtAndFailsWithoutEntries)
{
    const juce::File archive = working().getChildFile ("ToDownload.zip");
    struct Row
    {
        const char* what;
        std::string archiveBytes;
        const char* result;
        LegacyTexts words;
    };
    // An archive without entries fails just like bytes that are no archive. In the last row one
    // entry of three is written: the one in a subfolder and the one named "run.sh" are skipped,
    // and skipping them does not make the step fail.
    const Row rows[] = {
        { "no entries", sim::CloudCalibrationService::buildArchive ({}), "", { "UnzippingFailed" } },
        { "not a zip", "plain text", "", { "UnzippingFailed" } },
        { "safe names only", sim::CloudCalibrationService::buildArchive ({ { "000001.txt", "filters", {} }, { "sub/000002.txt", "x", {} },
                                                                           { "run.sh", "x", {} } }),
          "ExtractOK", { "Completed" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Both are reset per row: the log so that the status words belong to this row, and in the
        // next line error.txt, whose presence alone would make ExtractCalData return
        // "ErrorTXTExists" without opening the archive.
        cloud.server().clearRequests();
        (void) errorFile().deleteFile();
        ASSERT_TRUE (archive.replaceWithData (row.archiveBytes.data(), row.archiveBytes.size()));
        const juce::String expected = juce::String (row.result).isEmpty() ? kExtractFailedText : juce::String (row.result);
        EXPECT_EQ (client->ExtractCalData(), expected);
        EXPECT_EQ (statusWords(), row.words);
    }
    EXPECT_EQ (working().getChildFile ("000001.txt").loadFileAsString(), "filters");
    EXPECT_FALSE (working().getChildFile ("sub").exists());
    EXPECT_FALSE (working().getChildFile ("run.sh").exists());

    // With "error.txt" there the archive is not even looked at.
    cloud.server().clearRequests();
    // With the archive gone, a call that tried to open it would fail and report "UnzippingFailed";
    // the empty status list rules that out.
    ASSERT_TRUE (archive.deleteFile());
    ASSERT_TRUE (errorFile().replaceWithText ("Mic clipped"));
    EXPECT_EQ (client->ExtractCalData(), "ErrorTXTExists");
    EXPECT_TRUE (statusWords().empty());
    EXPECT_EQ (errorText(), "Mic clipped");
}

TEST_F (LegacyJob, DownloadsAndTheProgressFileReplaceTheirFileOnlyWhenWhole)
{
    const juce::File progress = working().getChildFile ("fitora.txt");
    // The second text is shorter than the first, so writing over the old file without replacing it
    // would leave a tail behind "short". The dropped third reply must leave the file as it was.
    service->script ("fitoratxt.php", { Legacy::text ("a long first progress text"), Legacy::text ("short"), legacyDropped() });
    client->timerCallback (CloudFitora::kProgressTimerId);
    client->timerCallback (CloudFitora::kProgressTimerId);
    EXPECT_EQ (progress.loadFileAsString(), "short");
    client->timerCallback (CloudFitora::kProgressTimerId);
    EXPECT_EQ (progress.loadFileAsString(), "short");
    // The owner is notified on each callback, including the one whose request failed and changed
    // nothing on disk.
    EXPECT_EQ (owner.updates, 3);

    // A result archive cut short leaves no archive, and the step fails.
    const juce::File archive = working().getChildFile ("ToDownload.zip");
    // Unlike the progress file, an old result archive is not kept when the download fails;
    // otherwise the extraction could unpack the results of an earlier job.
    ASSERT_TRUE (archive.replaceWithText ("an old job's archive"));
    service->script ("fitoraDownload.php", legacyDropped());
    EXPECT_EQ (client->DownloadCalData ("ToDownload.zip"), kDownloadFailedText);
    EXPECT_FALSE (archive.exists());

    // The server's error text arrives as "error.txt" and counts as downloaded.
    service->script ("fitoraDownload.php", Legacy::text ("Too few takes."));
    EXPECT_EQ (client->DownloadCalData ("error.txt"), "DownloadOK");
    EXPECT_EQ (errorText(), "Too few takes.");
}

// The driver over the client on the stand-in, its reports and pauses in one list of events.
class LegacyDriverOnTheService : public LegacyJob
{
protected:
    // Runs one job with the pauses scaled to nothing and still recorded. Both helpers are local,
    // so they apply only while the driver runs.
    cloud::LegacyJobDriver::Outcome run()
    {
        const testsupport::ScopedPauseScale noWaits (0.0);
        const cloudtest::PauseEvents pauses (events);
        return driver.run();
    }

    juce::StringArray eventsStartingWith (const juce::String& prefix) const { return events.startingWith (prefix); }

    // Declared before the reporter and the driver, which refer to it and are initialised in this
    // order.
    cloudtest::JobEvents events;
    cloudtest::EventReporter reporter { events };
    // These members are initialised before SetUp has started the server, so the driver gets a
    // function that makes the client later and not a finished client. The numbers 3 and 2 go out
    // as param1 and param2.
    cloud::LegacyJobDriver driver { reporter, [this] { return std::make_unique<CloudFitora> (&owner, cloud.controller()); }, 3, 2 };
};

TEST_F (LegacyDriverOnTheService, AQueuedJobGoesThroughEveryStepWithTheFitOra2Texts)
{
    service->setServerState ("BUSY", "1");
    // A leftover error.txt would stop the extraction with "ErrorTXTExists", so a successful run
    // depends on the driver removing it first.
    ASSERT_TRUE (errorFile().replaceWithText ("an earlier job's failure"));

    EXPECT_TRUE (run().resultExtracted);

    EXPECT_EQ (eventsStartingWith ("status "),
               (juce::StringArray { "status Initializing tasks...", "status Cloud server is busy, please wait...",
                                    "status Your place in the queue: 2", "status Your place in the queue: 2",
                                    "status Preparing to upload...", "status Uploading measurement data to the Hovrin Cloud...",
                                    "status FitOra is running in the Hovrin Cloud...",
                                    "status Downloading calibration data from Hovrin Cloud...", "status Extracting files..." }));
    // Five steps of 0.2, from 0.00 to 1.00, with no progress reported while the job waits in the
    // queue.
    EXPECT_EQ (eventsStartingWith ("progress "),
               (juce::StringArray { "progress 0.00", "progress 0.20", "progress 0.40", "progress 0.60", "progress 0.80", "progress 1.00" }));
    EXPECT_EQ (eventsStartingWith ("pause "), (juce::StringArray { "pause 5000", "pause 5000" }));
    EXPECT_EQ (cloud.requestsTo ("sessionstart.php").at (0).field ("param1"), "3");
    EXPECT_EQ (cloud.requestsTo ("sessionstart.php").at (0).field ("param2"), "2");
    EXPECT_EQ (requests ("sessiondestroy.php"), 1);
    EXPECT_FALSE (errorFile().exists());
}

TEST_F (LegacyDriverOnTheService, EveryStopEndsTheSessionAndLeavesTheMessage)
{
    struct Row
    {
        const char* what;
        const char* script;
        Legacy::Reply reply;
        juce::String error;
        LegacyTexts lastScripts;
    };
    // Each row breaks one step through its reply and names the last two scripts expected. After
    // "FitoraFailed" the driver still asks for a download, and the server's own text ends up in
    // error.txt. After an empty run reply it also asks, but that download fails and its message
    // replaces the one written by the run step. The "full" row ends with sessiondestroy.php
    // although no session was started.
    const Row rows[] = {
        { "full", "qnumberofrequests.php", Legacy::text ("FULL"),
          "Currently Cloud server is full of requests, please try to calibrate a few minutes later!",
          { "qnumberofrequests.php", "sessiondestroy.php" } },
        { "upload refused", "uploaduserdata.php", Legacy::text ("Quota exceeded"), "Quota exceeded",
          { "uploaduserdata.php", "sessiondestroy.php" } },
        { "optimisation failed", "fitorarun.php", Legacy::text ("FitoraFailed"), "The optimisation failed.",
          { "fitoraDownload.php", "sessiondestroy.php" } },
        { "no run reply word", "fitorarun.php", Legacy::text (""), kDownloadFailedText,
          { "fitoraDownload.php", "sessiondestroy.php" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        cloud.server().clearRequests();
        // A new service per row, so the reply scripted for the row before does not break this one
        // as well.
        service = std::make_unique<Legacy> (cloud.server());
        service->script (row.script, row.reply);

        EXPECT_FALSE (run().resultExtracted);

        EXPECT_EQ (errorText(), row.error);
        const LegacyTexts asked = scripts();
        // Guards the next line, where stepping back two from the end needs at least two names.
        ASSERT_GE (asked.size(), 2u);
        EXPECT_EQ (LegacyTexts (asked.end() - 2, asked.end()), row.lastScripts);
        // After a failure the driver leaves no client behind, in contrast to a cancel, which hands
        // it on as the next test shows.
        EXPECT_EQ (cloud::cloudFitoraInstance, nullptr);
    }
}

TEST_F (LegacyDriverOnTheService, ACancelLeavesTheClientForTheCompletionStep)
{
    service->setServerState ("BUSY", "1");
    // Holds back the answer to the poll, which keeps the worker inside WaitForTurn until the test
    // acts.
    service->hold ("qisitmyturn.php");
    std::thread worker ([this] { (void) run(); });
    // Waits until the poll has reached the server, so the cancel falls in the middle of a request
    // and not before the queue is entered.
    ASSERT_TRUE (service->waitForRequests ("qisitmyturn.php", 1));
    driver.cancel();
    // The reply is still held at this point, so the join returns only if the cancel ends the run
    // without it.
    worker.join();

    // Taking the pointer out of the global takes over ownership: the test has to delete the client
    // itself, and the global is null again as TearDown expects.
    CloudFitora* left = cloud::cloudFitoraInstance.exchange (nullptr);
    ASSERT_NE (left, nullptr);
    // The client is left as the cancel found it, still waiting and with its session not ended;
    // that is up to whoever picks it up.
    EXPECT_TRUE (left->waitingForTurn);
    EXPECT_EQ (requests ("sessiondestroy.php"), 0);
    service->release ("qisitmyturn.php");
    delete left;
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
