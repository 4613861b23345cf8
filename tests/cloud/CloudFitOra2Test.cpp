/*
 * Drives a CloudFitOra2 client through a cloud calibration against a simulated server and checks
 * its return texts, the requests it sends and the files it leaves in the working folder. A job
 * goes from InitTasks through the queue polls to packing, upload, run, download and extraction,
 * and ends with the destroyed session. The fixtures own the server rig, the service and the
 * client, and single replies can be scripted, dropped or held back to force a failure at a chosen
 * step. The tests share the server's request log and the working folder, so the table-driven ones
 * clear the log before the calls whose requests or status words they compare.
 */
#include "support/cloud/FitOra2ServiceRig.h"
#include "cloud/CloudFitOra2.h"
#include "core/GroupRecord.h"
#include "core/NodeListLock.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudFitOra2Jobs.h"
#include "support/CraftedZip.h"
#include "support/core/CalibrationTakes.h"
#include "support/core/CloudLoginRig.h"
#include "support/ui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using controllertest::CloudLoginRig;
using Reply = sim::CloudCalibrationService::Reply;
using Texts = std::vector<std::string>;

constexpr const char* kRoot = sim::CloudServer::kFitoraRootPath;
// Compared as part of a whole JSON message in waitTexts, so it has to match the client's wording
// character for character.
constexpr const char* kWaitText = "Optimizing, please wait...";
using cloudtest::dropped;
using cloudtest::json;
const std::string kWavA = cloudtest::FitOra2ServiceRig::kWavA;
const std::string kWavB = cloudtest::FitOra2ServiceRig::kWavB;
const std::string kInput = cloudtest::FitOra2ServiceRig::kInput;

// These three texts are expected both as return values and as the content of error.txt, so a
// change of wording in the client has to be repeated here.
const juce::String kDataMissing = "Part of measurement data is missing. Please measure the RUX system again!";
const juce::String kDownloadFailed = "Failed to download calibration data from the Cloud.";
const juce::String kExtractFailed = "An error occurred while extracting calibration data to your computer.";

// Stands in for the owner that the client reports to. The members are atomic because some tests
// run the client on a worker thread while the test thread reads them.
struct RecordingOwner : CloudFitOra2Owner
{
    void updateProgressFromStatusFile() override { ++progressReads; }
    // Keeps the last byte count and drops the total. The start value of -1 tells a transfer that
    // was never reported from one reported with 0 bytes.
    void transferProgress (int64_t done, int64_t) override { lastTransfer = done; }
    std::atomic<int> progressReads { 0 };
    std::atomic<int64_t> lastTransfer { -1 };
};

// Builds an answer that is not JSON under a chosen status, to show which steps look at the body as
// well as at the status code.
Reply html (int status)
{
    return { status, "<html><body>Not here</body></html>", "text/html", false };
}

// A missing file reads as an empty string, the same as an empty file, so tests that care about the
// difference also ask whether the file exists.
std::string text (const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

// The entries of a zip archive: names, and whether each is stored without compression.
struct ArchiveEntry
{
    std::string name;
    int method = -1;
    std::string data;
};

// Walks the local file headers from the start of the archive and stops at the first bytes that are
// not such a header, which in a plain zip is the central directory. It takes the data size from
// the local header, so it suits archives that fill in that field before the data. Compressed data
// would be returned as it is, without unpacking.
std::vector<ArchiveEntry> readArchive (const std::string& bytes)
{
    std::vector<ArchiveEntry> entries;
    // The cast to uint8_t comes first because char may be signed, and a byte such as 0xFF would
    // otherwise count as -1. The bytes 34 12 give 0x1234.
    const auto le16 = [&bytes] (size_t at) { return (int) (uint8_t) bytes[at] | ((int) (uint8_t) bytes[at + 1] << 8); };
    // Both halves are widened to size_t before the shift, so a high half of 0x8000 or more does
    // not overflow an int.
    const auto le32 = [&] (size_t at) { return (size_t) le16 (at) | ((size_t) le16 (at + 2) << 16); };
    size_t at = 0;
    // A local header has 30 fixed bytes before the name, so a shorter rest cannot hold one and the
    // fields below are not read.
    while (at + 30 <= bytes.size() && bytes.compare (at, 4, "PK\x03\x04") == 0)
    {
        ArchiveEntry entry;
        entry.method = le16 (at + 8);
        const size_t size = le32 (at + 18);
        const size_t nameLength = (size_t) le16 (at + 26);
        const size_t extraLength = (size_t) le16 (at + 28);
        entry.name = bytes.substr (at + 30, nameLength);
        entry.data = bytes.substr (at + 30 + nameLength + extraLength, size);
        entries.push_back (entry);
        // Moves past header, name, extra field and data to the next header. With the 15-byte name
        // DSP_Cloud\a.wav, no extra field and 6 bytes of data, the data starts at 45 and the next
        // header at 51.
        at += 30 + nameLength + extraLength + size;
    }
    return entries;
}

// Base fixture with one client per test on a running rig. Tests can replace the service's answers
// before or between the client's steps, since the client asks the server anew at each step.
struct FitOra2Job : uitest::GuiFixture
{
    void SetUp() override { startWith (6); }

    // Split from SetUp so that derived fixtures can choose the adapter generation or prepare the
    // rig first. The rig has to run before the client is built on its controller.
    void startWith (int adapterGeneration)
    {
        ASSERT_TRUE (job.start (adapterGeneration));
        client = std::make_unique<CloudFitOra2> (&owner, cloud.controller());
        client->param1 = "6";
        client->param2 = "2";
        // Forgets the requests from the start of the rig, so that the lists compared in the tests
        // begin with the client's own first request.
        cloud.server().clearRequests();
        if (auto* controller = referenceController())
            controller->messages.clear();
    }

    void TearDown() override
    {
        // The client goes before the service it talks to. Both have to be gone before the rig is
        // destroyed with the fixture.
        client.reset();
        service.reset();
    }

    juce::File working() const { return job.working(); }
    juce::File input() const { return working().getChildFile ("tofitora.json"); }
    juce::File errorFile() const { return working().getChildFile ("error.txt"); }
    juce::File resultFile() const { return working().getChildFile ("totav.json"); }
    std::string errorText() const { return text (errorFile()); }

    // Gives null when the first device is of another kind, as with adapter generation 5. Callers
    // test the pointer before they use it.
    sim::SimReferenceController* referenceController()
    {
        return dynamic_cast<sim::SimReferenceController*> (&cloud.rig.network().device (0));
    }

    // Counts the messages equal to the complete display command, with its duration and key order.
    // A message that only contains the text does not count, and without a reference controller the
    // result is 0.
    int waitTexts()
    {
        int count = 0;
        if (auto* controller = referenceController())
            for (const auto& message : controller->messages)
                count += message == R"({"display": {"dur": 10, "msg": ")" + std::string (kWaitText) + R"("}})" ? 1 : 0;
        return count;
    }

    // The scripts asked, in order, without the status reports.
    Texts scripts (bool withStatus = false)
    {
        Texts names;
        // A search with rfind from position 0 can match at the very start only, so this is a
        // prefix test that passes over requests to other paths.
        for (const auto& request : cloud.server().requests())
            if (request.path.rfind (kRoot, 0) == 0)
            {
                const std::string name = request.path.substr (std::string (kRoot).size());
                if (withStatus || name != "db-update-status.php")
                    names.push_back (name);
            }
        return names;
    }

    // The words come from the recorded requests: after a clearRequests the tests expect just the
    // words reported since then.
    Texts statusWords() const { return job.statusWords(); }

    // Runs the job up to the end of the queue wait.
    void startSession()
    {
        ASSERT_EQ (client->InitTasks(), "InitTasksOK");
        // A job that is free at once has no wait to do and skips the loop. An unanswered poll
        // changes neither flag, so the loop simply asks again, while a failure ends it.
        while (client->waiting.load() && ! client->failed.load())
            client->CheckTurnStatus (client->sessionId, client->waitingNumber);
    }

    // The two references below point into this rig, so it has to be declared before them. The
    // client is declared last and is therefore destroyed before the owner whose address it was
    // given.
    cloudtest::FitOra2ServiceRig job;
    CloudLoginRig& cloud = job.cloud;
    std::unique_ptr<sim::CloudCalibrationService>& service = job.service;
    RecordingOwner owner;
    std::unique_ptr<CloudFitOra2> client;
};

// The reference run without any scripted answer: the order of requests and status words here is
// what the failure tests cut short.
TEST_F (FitOra2Job, AFreeJobRunsFromTheStatusQueryToTheDestroyedSession)
{
    startSession();
    EXPECT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    EXPECT_EQ (client->UploadMeasurementData(), "UploadOK");
    EXPECT_EQ (client->RunCloudFitOra(), "FitoraDone");
    EXPECT_EQ (client->DownloadCalData ("ToDownload.zip"), "DownloadOK");
    EXPECT_EQ (client->ExtractCalData(), "ExtractOK");
    client->StopAndDestroySession();

    EXPECT_EQ (statusWords(), (Texts { "DataZipped", "Uploaded", "Calibrating...", "Downloaded", "Completed" }));
    // A free server gives no ticket, so neither q-get-waitingnumber.php nor q-check-turnstatus.php
    // may appear between the session start and the upload.
    EXPECT_EQ (scripts(), (Texts { "server-status.php", "start-session.php", "db-upsert-machine-cloudsession.php", "upload-measdata.php",
                                   "run-fo2.php", "db-update-fitoraduration.php", "download-caldata.php", "destroy-session.php" }));
    const auto destroy = cloud.requestsTo ("destroy-session.php");
    ASSERT_EQ (destroy.size(), 1u);
    EXPECT_EQ (destroy[0].method, "DELETE");
    EXPECT_NE (destroy[0].rawPath.find ("?session_id=S-1"), std::string::npos) << destroy[0].rawPath;
    // Destroying the session on the server leaves the id in the client and in the active group,
    // where later code can still read it.
    EXPECT_EQ (client->sessionId, "S-1");
    EXPECT_EQ (cloud.controller().getActiveGroup()->getSessionId(), "S-1");
    EXPECT_EQ (text (resultFile()), sim::CloudCalibrationService::defaultResultText());
    EXPECT_FALSE (errorFile().exists());
    // The count covers the whole run, so a step that shows the text once more or once less changes
    // it.
    EXPECT_EQ (waitTexts(), 9);

    for (const auto& request : cloud.server().requests())
        EXPECT_TRUE (request.headerValues ("Authorization").empty()) << request.path;

    const auto start = cloud.requestsTo ("start-session.php");
    ASSERT_EQ (start.size(), 1u);
    // A vector of pairs is compared in order, so this fixes the sequence of the form fields as
    // well as their values. The session_id is still empty because the reply to this request brings
    // the id, S-1.
    const std::vector<std::pair<std::string, std::string>> fields {
        { "session_id", "" },          { "mac_address", "001A2B3C4D5E" },
        { "computer", "" },            { "location", "Testland" },
        { "param1", "6" },             { "param2", "2" },
        { "user_id", "42" },           { "login_status", "nonlogged" },
        { "login_id", "" },            { "user_name", "ada" },
        { "os_name", juce::SystemStats::getOperatingSystemName().toStdString() },
        { "tav_version", "5.1.1" },    { "cloud_version", "v1" },
        { "cloud_environment", "prod" }, { "cal_type", "FitOra2" },
        { "adapter_model", "Z120A" },
    };
    EXPECT_EQ (start[0].fields, fields);

    const auto upload = cloud.requestsTo ("upload-measdata.php");
    ASSERT_EQ (upload.size(), 1u);
    ASSERT_EQ (upload[0].parts.size(), 2u);
    EXPECT_EQ (upload[0].parts[0].name, "session_id");
    EXPECT_EQ (upload[0].parts[0].data, "S-1");
    const auto& file = upload[0].parts[1];
    EXPECT_EQ (file.name, "file");
    EXPECT_EQ (file.fileName, "ToUpload.zip");
    EXPECT_EQ (file.contentType, "application/zip");
    const auto entries = readArchive (file.data);
    ASSERT_EQ (entries.size(), 3u);
    // The order of the two recordings is left open, so they are compared through a map sorted by
    // name. The optimiser input, however, has to be the third entry.
    std::map<std::string, std::string> wavs { { entries[0].name, entries[0].data }, { entries[1].name, entries[1].data } };
    EXPECT_EQ (wavs, (std::map<std::string, std::string> { { "DSP_Cloud\\a.wav", kWavA }, { "DSP_Cloud\\b.wav", kWavB } }));
    EXPECT_EQ (entries[2].name, "DSP_Cloud\\tofitora.json");
    EXPECT_EQ (entries[2].data, kInput);
    // Method 0 in a zip header means stored without compression. This is also what allows the data
    // above to be compared without unpacking it.
    for (const auto& entry : entries)
        EXPECT_EQ (entry.method, 0) << entry.name;
    EXPECT_TRUE (service->lastCalibration().has_value()) << "the job that went through is the user's last calibration";
}

// With one turn ahead, the first poll reports place 3 and keeps the job waiting, and the second
// one lets it through. The test polls by hand instead of using the loop in startSession, to see
// the state between the two.
TEST_F (FitOra2Job, ABusyJobWaitsItsTurnBeforeTheUpload)
{
    service->setServerStatus ("BUSY");
    service->setTurnsBeforeMyTurn (1);
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    EXPECT_TRUE (client->waiting.load());
    EXPECT_EQ (client->waitingNumber, "7");

    client->CheckTurnStatus (client->sessionId, client->waitingNumber);
    EXPECT_EQ (client->placeInQueue, "3");
    EXPECT_TRUE (client->waiting.load());
    client->CheckTurnStatus (client->sessionId, client->waitingNumber);
    EXPECT_FALSE (client->waiting.load());
    EXPECT_FALSE (client->failed.load());

    const auto polls = cloud.requestsTo ("q-check-turnstatus.php");
    ASSERT_EQ (polls.size(), 2u);
    EXPECT_EQ (polls[0].method, "GET");
    EXPECT_EQ (polls[0].fields, (std::vector<std::pair<std::string, std::string>> { { "session_id", "S-1" }, { "waiting_number", "7" } }));

    EXPECT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    // Two polls were made, yet Waiting appears once: polling the queue reports no further status
    // word.
    EXPECT_EQ (statusWords(), (Texts { "Waiting", "DataZipped" }));
}

// Each row breaks one step and expects three things to agree: the returned text, the same text in
// error.txt and a list of requests that ends at the broken step.
TEST_F (FitOra2Job, InitTasksEndsAtItsFirstFailureWithTheTextInErrorTxt)
{
    const juce::String full = "Currently Cloud server is full of requests, please try to calibrate a few minutes later!";
    const juce::String noStatus = "Failed to get Cloud status. Please check your Internet connection and try to calibrate again!";
    const juce::String conflict = "Cloud FitOra is not supported in this version. Please update TAV and try again!";
    const juce::String noSession = "Session ID is not valid. Please try to calibrate again!";
    struct Row
    {
        const char* what;
        std::function<void (sim::CloudCalibrationService&)> script;
        juce::String result;
        Texts lastScripts;   // the scripts asked, the status reports left out
        Texts statusWords;
    };
    const Texts upToSession { "server-status.php", "start-session.php" };
    const Texts upToUpsert { "server-status.php", "start-session.php", "db-upsert-machine-cloudsession.php" };
    // The body counts as well as the status. A 500 is refused although its body says FREE, and a
    // 409 means an outdated version only when its body is JSON, while the HTML one ends as an
    // invalid session.
    const Row rows[] = {
        { "full", [] (auto& s) { s.setServerStatus ("FULL"); }, full, { "server-status.php" }, {} },
        { "status 500", [] (auto& s) { s.script ("server-status.php", json (500, R"({"server_status":"FREE"})")); }, noStatus, { "server-status.php" }, {} },
        { "not JSON", [] (auto& s) { s.script ("server-status.php", html (200)); }, noStatus, { "server-status.php" }, {} },
        { "dropped", [] (auto& s) { s.script ("server-status.php", dropped()); }, noStatus, { "server-status.php" }, {} },
        { "409 JSON", [] (auto& s) { s.script ("start-session.php", json (409, R"({"message":"old"})")); }, conflict, upToSession, {} },
        { "409 HTML", [] (auto& s) { s.script ("start-session.php", html (409)); }, noSession, upToSession, {} },
        { "empty id", [] (auto& s) { s.script ("start-session.php", json (200, R"({"session_id":""})")); }, noSession, upToSession, {} },
        { "upsert fail",
          [] (auto& s) { s.script ("db-upsert-machine-cloudsession.php", json (200, R"({"status":"fail"})")); },
          "An error occurred during database upsert in the Cloud.",
          upToUpsert,
          {} },
        { "ticket 0",
          [] (auto& s) {
              // A ticket is asked for only when the server is busy, so the refused ticket number 0
              // needs this status to be reached at all.
              s.setServerStatus ("BUSY");
              s.script ("q-get-waitingnumber.php", json (200, R"({"waiting_number":"0"})"));
          },
          "An error occurred while getting waiting number from the Cloud, please try to calibrate again!",
          { "server-status.php", "start-session.php", "db-upsert-machine-cloudsession.php", "q-get-waitingnumber.php" },
          { "WaitingFailed" } },
    };
    for (const auto& row : rows)
    {
        // A fresh service and a fresh client per row keep a scripted answer or a session id from
        // reaching the next row.
        sim::CloudCalibrationService rowService (cloud.server());
        row.script (rowService);
        CloudFitOra2 rowClient (&owner, cloud.controller());
        cloud.server().clearRequests();
        const juce::String result = rowClient.InitTasks();
        EXPECT_EQ (result, row.result) << row.what;
        // The file is not deleted between the rows, so a failure has to replace the text of the
        // one before it.
        EXPECT_EQ (errorText(), row.result.toStdString()) << row.what;
        EXPECT_EQ (scripts(), row.lastScripts) << row.what;
        EXPECT_EQ (statusWords(), row.statusWords) << row.what;
    }
}

// Two inputs that are tolerated rather than refused. A ticket reply without its key gives an empty
// number, unlike the number 0, which ends InitTasks, and an unreadable input merely leaves the
// adapter model empty in the session request.
TEST_F (FitOra2Job, InitTasksTakesATicketWithoutItsKeyAndAnInputThatIsNoJson)
{
    service->setServerStatus ("BUSY");
    service->script ("q-get-waitingnumber.php", json (200, R"({"status":"queued"})"));
    input().replaceWithText ("adapter: Z120A");
    EXPECT_EQ (client->InitTasks(), "InitTasksOK");
    EXPECT_EQ (client->waitingNumber, "");
    EXPECT_EQ (client->adapterModel, "");
    EXPECT_EQ (cloud.requestsTo ("start-session.php").at (0).field ("adapter_model"), "");
}

TEST_F (FitOra2Job, InitTasksNeedsAMacAddressAndAUser)
{
    // The address is taken away in all three places the test knows of: the adapter list, the
    // stored setting and the user state.
    cloud.adapters.clear();
    cloud.settings().removeValue ("MacAddress");
    cloud.controller().cloudUser.update ([] (CloudUserState& user) { user.macAddress = "NoMacAddress"; });
    EXPECT_EQ (client->InitTasks(), "User mac address could not be detected.");
    EXPECT_EQ (errorText(), "User mac address could not be detected.");
    EXPECT_TRUE (cloud.requestsTo ("start-session.php").empty());

    // Without a user the login is checked once; the machine has no logon name to register.
    cloud.logonName = {};
    cloud.controller().cloudUser.update ([] (CloudUserState& user) {
        user.userName = {};
        user.userId = "stale";
    });
    // A new client is needed because the login check runs once per client, and the next lines
    // count on it being still to come.
    CloudFitOra2 other (&owner, cloud.controller());
    const juce::String expected = "Username or user ID is empty. Please restart TAV and try to calibrate again!";
    EXPECT_EQ (other.InitTasks(), expected);
    EXPECT_EQ (errorText(), expected.toStdString());
    EXPECT_EQ (cloud.controller().userId(), "") << "the login check ran";
    // The first call replaced the stale id with an empty one. Putting it back and calling the same
    // client again shows that the check is not repeated, since the id then stays.
    cloud.controller().cloudUser.update ([] (CloudUserState& user) { user.userId = "stale"; });
    EXPECT_EQ (other.InitTasks(), expected);
    EXPECT_EQ (cloud.controller().userId(), "stale") << "and only once";
}

TEST_F (FitOra2Job, CheckTurnStatusFailsOnlyOnAnAnswerThatSaysSo)
{
    service->setServerStatus ("BUSY");
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    (void) errorFile().deleteFile();

    // A lost connection says nothing about the place in the queue, so the job stays in it and the
    // next poll can still succeed.
    service->script ("q-check-turnstatus.php", dropped());
    client->CheckTurnStatus (client->sessionId, client->waitingNumber);
    EXPECT_TRUE (client->waiting.load());
    EXPECT_FALSE (client->failed.load());
    EXPECT_EQ (client->placeInQueue, "");
    EXPECT_FALSE (errorFile().exists());

    struct Row
    {
        Reply reply;
        std::string written;
    };
    // A 401 has a fixed text of its own, even with an empty body. For the 500 the server's message
    // is passed on behind the common prefix.
    const Row rows[] = {
        { json (401, ""), "Error occurred: Invalid Session ID detected during waiting." },
        { json (500, R"({"message":"Queue closed"})"), "Error occurred: Queue closed" },
    };
    for (const auto& row : rows)
    {
        // The failed flag has to start unset for each row, hence the new client. It never ran
        // InitTasks, which shows that the poll relies on the session id and ticket passed to it.
        CloudFitOra2 waiter (&owner, cloud.controller());
        service->script ("q-check-turnstatus.php", row.reply);
        waiter.CheckTurnStatus ("S-1", "7");
        EXPECT_TRUE (waiter.failed.load()) << row.written;
        EXPECT_EQ (errorText(), row.written);
    }
}

TEST_F (FitOra2Job, PackingNeedsRecordingsAndTheOptimiserInput)
{
    const juce::File upload = working().getChildFile ("ToUpload.zip");
    // A recording one level down must not count: it neither satisfies the check for recordings in
    // the rows without any nor ends up in the archive.
    working().getChildFile ("sub").createDirectory();
    working().getChildFile ("sub").getChildFile ("c.wav").replaceWithText ("RIFF-c");
    struct Row
    {
        bool wavs;
        bool input;
        const char* status;
    };
    // The status word names what is missing, whereas the user gets the same text in all three
    // cases.
    const Row rows[] = { { true, false, "ToFitoraMissing" }, { false, true, "WavMissing" }, { false, false, "AllMeasDataMissing" } };
    for (const auto& row : rows)
    {
        for (const char* name : { "a.wav", "b.wav" })
            row.wavs ? (void) working().getChildFile (name).replaceWithText ("RIFF") : (void) working().getChildFile (name).deleteFile();
        row.input ? (void) input().replaceWithText (kInput) : (void) input().deleteFile();
        // Puts an old archive in place to show that a failed packing removes it, so that a later
        // upload cannot send the data of an earlier measurement.
        upload.replaceWithText ("an older archive");
        cloud.server().clearRequests();

        EXPECT_EQ (client->TasksBeforeUpload(), kDataMissing) << row.status;
        EXPECT_EQ (errorText(), kDataMissing.toStdString()) << row.status;
        EXPECT_EQ (statusWords(), (Texts { row.status }));
        EXPECT_FALSE (upload.exists()) << row.status;
    }

    // The last row deleted both recordings, and only a.wav comes back. The archive therefore holds
    // two entries, with the input last.
    working().getChildFile ("a.wav").replaceWithText (kWavA);
    input().replaceWithText (kInput);
    ASSERT_EQ (client->CopyAndZipMeasData(), "DataZipped");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (upload.loadFileAsData (bytes));
    const auto entries = readArchive (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    ASSERT_EQ (entries.size(), 2u) << "the recording in the sub-folder stays out";
    EXPECT_EQ (entries[0].name, "DSP_Cloud\\a.wav");
    EXPECT_EQ (entries[1].name, "DSP_Cloud\\tofitora.json");
}

TEST_F (FitOra2Job, UploadFailuresLeaveTheirReason)
{
    startSession();
    ASSERT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    const std::string exception = "An exception occurred while uploading data to the cloud. Please check your Internet connection and try to calibrate again!";
    struct Row
    {
        Reply reply;
        std::string result;
    };
    // A 200 can still carry a failure in its status field, and as that reply has no message, the
    // returned reason is empty. The 401 and the lost connection have fixed texts, and the 500
    // hands on the server's own.
    const Row rows[] = {
        { json (200, R"({"status":"fail"})"), "" },
        { json (401, ""), "Invalid Session ID detected during upload." },
        { json (500, R"({"message":"Disk full"})"), "Disk full" },
        { dropped(), exception },
    };
    for (const auto& row : rows)
    {
        service->script ("upload-measdata.php", row.reply);
        cloud.server().clearRequests();
        EXPECT_EQ (client->UploadMeasurementData(), juce::String (row.result));
        // Needed beside the comparison below: for the empty reason a missing file would read the
        // same as the empty file that is expected.
        EXPECT_TRUE (errorFile().existsAsFile()) << row.result;
        EXPECT_EQ (errorText(), row.result);
        EXPECT_EQ (statusWords(), (Texts { "UploadFailed" })) << row.result;
    }
    EXPECT_GT (owner.lastTransfer.load(), 0) << "the upload reported its bytes";
}

// Holding the reply keeps the upload under way until the cancel arrives. The later calls show that
// a cancelled client can be used again after renewCancelToken.
TEST_F (FitOra2Job, ACancelEndsAHeldUploadAsUnanswered)
{
    startSession();
    ASSERT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    service->hold ("upload-measdata.php");
    juce::String result;
    std::thread worker ([&] { result = client->UploadMeasurementData(); });
    // Waits until the request has reached the server, so that the cancel hits a running upload and
    // not one still to start. The check must not leave the function, because destroying a joinable
    // std::thread ends the process.
    EXPECT_TRUE (service->waitForRequests ("upload-measdata.php", 1));
    client->cancelRequests();
    // The result is written by the worker, so it may be read only after the join.
    worker.join();
    // A cancel is no failure: no error text, no failed upload reported, and the log says so.
    EXPECT_EQ (result, "UploadCancelled");
    EXPECT_FALSE (errorFile().exists());
    const Texts words = statusWords();
    EXPECT_EQ (std::count (words.begin(), words.end(), "UploadFailed"), 0);
    EXPECT_TRUE (cloud.rig.capturedLog.has ("In CloudFitora.UploadMeasurementData(): cancelled by the user."));

    // The calls after the worker has stopped go out again.
    client->renewCancelToken();
    cloud.server().clearRequests();
    client->StopAndDestroySession();
    EXPECT_EQ (cloud.requestsTo ("destroy-session.php").size(), 1u);
}

// The held run stands for a long calculation, during which a timer is to fetch the progress. The
// test calls the timer callback itself, so the fetches can be counted one by one.
TEST_F (FitOra2Job, TheRunFetchesProgressUntilItsReplyArrives)
{
    startSession();
    service->hold ("run-fo2.php");
    juce::String outcome;
    std::thread worker ([&] { outcome = client->RunCloudFitOra(); });
    ASSERT_TRUE (service->waitForRequests ("run-fo2.php", 1));

    EXPECT_TRUE (client->isTimerRunning (CloudFitOra2::kProgressTimerId));
    EXPECT_EQ (client->getTimerInterval (CloudFitOra2::kProgressTimerId), 1000);
    client->timerCallback (CloudFitOra2::kProgressTimerId);
    // The progress reply goes unchanged into totav.json, the same file that receives the final
    // result after the extraction.
    EXPECT_EQ (text (resultFile()), R"({"status":{"description":"Step 3 of 5","currentstate":"3"}})");
    EXPECT_EQ (owner.progressReads.load(), 1);
    // Neither the status nor the content type is judged here: the body of a 500 is stored and the
    // owner is told as usual.
    service->setProgressReply ({ 500, "not yet", "text/plain", false });
    client->timerCallback (CloudFitOra2::kProgressTimerId);
    EXPECT_EQ (text (resultFile()), "not yet");
    // A callback with another timer id must do nothing. The count goes from 1 to 2 with the second
    // fetch and stays there.
    client->timerCallback (2);
    EXPECT_EQ (owner.progressReads.load(), 2);

    service->release ("run-fo2.php");
    worker.join();
    EXPECT_EQ (outcome, "FitoraDone");
    EXPECT_FALSE (client->isTimerRunning (CloudFitOra2::kProgressTimerId));
    EXPECT_EQ (service->requestCount ("db-update-fitoraduration.php"), 1);
    // A callback may still come in after the timer was stopped, so the client also has to ignore
    // the call itself.
    client->timerCallback (CloudFitOra2::kProgressTimerId);
    EXPECT_EQ (owner.progressReads.load(), 2) << "no fetch after the run";
}

// Losing the reply does not mean that the calculation failed, so no error.txt is written and the
// job can be followed with RetrieveCalibration instead.
TEST_F (FitOra2Job, ARunWithoutReplyGoesOnWithRetrievePolls)
{
    startSession();
    service->script ("run-fo2.php", dropped());
    EXPECT_EQ (client->RunCloudFitOra(), "FitoraRunException");
    EXPECT_EQ (service->requestCount ("db-update-fitoraduration.php"), 0);
    EXPECT_EQ (statusWords(), (Texts { "Calibrating...", "FitoraRunException" }));
    EXPECT_FALSE (errorFile().exists());

    // The three answers are used up in order. Running and unanswered both leave the retrieving
    // flag set, so the caller goes on polling, and only the third one clears it and reports the
    // duration.
    service->script ("retrieve-calibration.php",
                     std::vector<Reply> { json (200, R"({"message":"CalibrationRunning"})"), dropped(), json (200, R"({"message":"FitoraDone"})") });
    client->retrieving = true;
    EXPECT_EQ (client->RetrieveCalibration (client->sessionId), "CalibrationRunning");
    EXPECT_TRUE (client->retrieving.load());
    EXPECT_EQ (client->RetrieveCalibration (client->sessionId), "");
    EXPECT_TRUE (client->retrieving.load());
    EXPECT_EQ (client->RetrieveCalibration (client->sessionId), "FitoraDone");
    EXPECT_FALSE (client->retrieving.load());
    EXPECT_EQ (service->requestCount ("db-update-fitoraduration.php"), 1);
}

TEST_F (FitOra2Job, DownloadsAreJudgedByWhatTheyStored)
{
    startSession();
    const juce::File archive = working().getChildFile ("ToDownload.zip");

    // Without result entries the download counts as failed, although no reply was scripted to
    // fail.
    service->setResultEntries ({});
    EXPECT_EQ (client->DownloadCalData ("ToDownload.zip"), kDownloadFailed);
    EXPECT_EQ (errorText(), kDownloadFailed.toStdString());
    service->script ("download-caldata.php", html (404));
    EXPECT_EQ (client->DownloadCalData ("ToDownload.zip"), kDownloadFailed);
    EXPECT_EQ (statusWords(), (Texts { "DownloadFailed", "DownloadFailed" }));
    service->script ("download-caldata.php", dropped());
    EXPECT_EQ (client->DownloadCalData ("error.txt"), kDownloadFailed);

    // An empty list takes the dropped reply out of force, so the service answers by itself again
    // and can deliver the error text set below.
    service->script ("download-caldata.php", std::vector<Reply> {});
    service->setErrorText ("The room is too loud.");
    cloud.server().clearRequests();
    EXPECT_EQ (client->DownloadCalData ("error.txt"), "ErrorTXTDownloaded");
    EXPECT_EQ (errorText(), "The room is too loud.");
    EXPECT_TRUE (statusWords().empty());

    // A file that could not be fetched gives an empty result and must leave nothing new behind.
    // Counting the folder's content before and after shows that, while the request itself did go
    // out.
    const auto before = working().findChildFiles (juce::File::findFilesAndDirectories, false).size();
    EXPECT_EQ (client->DownloadCalData ("fitora.txt"), "");
    EXPECT_EQ (working().findChildFiles (juce::File::findFilesAndDirectories, false).size(), before);
    EXPECT_EQ (cloud.requestsTo ("download-caldata.php").back().field ("file_to_download"), "fitora.txt");
    (void) archive;
}

TEST_F (FitOra2Job, ExtractionWritesOnlyResultFilesInsideTheWorkingFolder)
{
    startSession();
    const std::string result = R"({"f":[100]})";
    using Entry = sim::CloudCalibrationService::ZipEntry;
    struct Row
    {
        const char* what;
        std::vector<Entry> entries;
        juce::String outcome;
        const char* status;
    };
    // Entries with a path or an unexpected name are passed over and the job still completes. A
    // link makes the whole extraction fail, and an archive without totav.json is a failure of its
    // own kind.
    const Row rows[] = {
        { "a way out", { { "totav.json", result, {} }, { "../evil.txt", "evil", {} } }, "ExtractOK", "Completed" },
        { "a sub-folder", { { "totav.json", result, {} }, { "Microphones/HovrinU720A000001.txt", "evil", {} } },
          "ExtractOK", "Completed" },
        { "a backslash", { { "totav.json", result, {} }, { "Microphones\\HovrinU720A000001.txt", "evil", {} } },
          "ExtractOK", "Completed" },
        { "a link", { { "totav.json", result, {} }, { "evil.txt", {}, ".." } }, kExtractFailed, "UnzippingFailed" },
        { "another file", { { "totav.json", result, {} }, { "duet", "x", {} } }, "ExtractOK", "Completed" },
        { "no result", { { "fitora.txt", "curves", {} } }, kExtractFailed, "ToTAVJsonMissing" },
    };
    // The working folder has a file at the very path that two of the archives name. Its text has
    // to survive, which shows that the entry is skipped and not written over it.
    const juce::File correction = working().getChildFile ("Microphones").getChildFile ("HovrinU720A000001.txt");
    ASSERT_TRUE (correction.getParentDirectory().createDirectory());
    ASSERT_TRUE (correction.replaceWithText ("the microphone's own correction"));
    for (const auto& row : rows)
    {
        service->setResultEntries (row.entries);
        ASSERT_EQ (client->DownloadCalData ("ToDownload.zip"), "DownloadOK") << row.what;
        // Leaves progress text where the result belongs, as a real run does. In the row without a
        // result this old file must not be taken for one.
        resultFile().replaceWithText (R"({"status":{"description":"progress"}})");
        cloud.server().clearRequests();
        EXPECT_EQ (client->ExtractCalData(), row.outcome) << row.what;
        EXPECT_EQ (statusWords(), (Texts { row.status })) << row.what;
        if (row.outcome != "ExtractOK")
        {
            EXPECT_EQ (errorText(), row.outcome.toStdString()) << row.what;
        }
        EXPECT_FALSE (working().getParentDirectory().getChildFile ("evil.txt").exists()) << row.what;
        EXPECT_FALSE (working().getChildFile ("evil.txt").exists()) << row.what;
        EXPECT_FALSE (working().getChildFile ("duet").exists()) << row.what;
        EXPECT_EQ (text (correction), "the microphone's own correction") << row.what;
        // Where the backslash is no path separator, the entry could appear as a single file with
        // this odd name, so that is checked too.
        EXPECT_FALSE (working().getChildFile ("Microphones\\HovrinU720A000001.txt").exists()) << row.what;
        // The row without a result has nothing to compare. In the link row totav.json was complete
        // before the failing entry came, so it is kept even though the extraction fails.
        if (std::string (row.status) != "ToTAVJsonMissing")
        {
            EXPECT_EQ (text (resultFile()), result) << row.what << ": entries before the failing one stay";
        }
        (void) errorFile().deleteFile();
    }
}

// Archives a server could send to fill the disk or to make the client read past a name.
TEST_F (FitOra2Job, ExtractionIsBoundedAndSkipsNamesThatAreNotUtf8)
{
    startSession();
    const std::string result = R"({"f":[100]})";
    const juce::File archive = working().getChildFile ("ToDownload.zip");
    struct Row
    {
        const char* what;
        std::string bytes;
        juce::String outcome;
        const char* status;
    };
    // The second entry has 67,108,865 bytes, one more than 64 MiB, which puts it just over the
    // limit.
    std::string oversized = testsupport::buildZip ({ { "a.txt", "kept?" }, { "totav.json", {}, 64 * 1024 * 1024 + 1 } });
    std::string liar = testsupport::buildZip ({ { "totav.json", {}, 100 * 1024 * 1024 } });
    // The headers now promise 10 bytes while the entry unpacks to 104,857,600, so a check of the
    // declared size alone would let it through.
    testsupport::declareSize (liar, "totav.json", 10);
    std::string lone = testsupport::buildZip ({ { "X", "x" }, { "totav.json", result } });
    // The byte C3 opens a two-byte UTF-8 sequence whose second byte is missing. The new name is as
    // long as the old one, so the lengths stored in the archive stay right.
    testsupport::replaceStoredName (lone, "X", "\xC3");
    std::string trailing = testsupport::buildZip ({ { "totav.jsonX", "x" }, { "totav.json", result } });
    // E3 opens a three-byte sequence, so a decoder that trusted it would read two bytes beyond the
    // name. Old and new name both have 11 bytes.
    testsupport::replaceStoredName (trailing, "totav.jsonX", "totav.json\xE3");
    const Row rows[] = {
        { "an entry beyond 64 MiB", oversized, kExtractFailed, "UnzippingFailed" },
        { "an entry larger than its headers say", liar, kExtractFailed, "UnzippingFailed" },
        { "a name of one cut-off sequence", lone, "ExtractOK", "Completed" },
        { "a name ending in a cut-off sequence", trailing, "ExtractOK", "Completed" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Writes the archive straight into the working folder, since ExtractCalData works on the
        // file there and needs no download before it.
        ASSERT_TRUE (archive.replaceWithData (row.bytes.data(), row.bytes.size()));
        cloud.server().clearRequests();
        EXPECT_EQ (client->ExtractCalData(), row.outcome);
        EXPECT_EQ (statusWords(), (Texts { row.status }));
        if (row.outcome == "ExtractOK")
        {
            EXPECT_EQ (text (resultFile()), result);
        }
        else
        {
            EXPECT_FALSE (resultFile().exists()) << "what the extraction wrote is removed";
            EXPECT_FALSE (working().getChildFile ("a.txt").exists());
        }
        (void) errorFile().deleteFile();
    }
    // The pattern asks for at least one character after totav.json, so it finds a file made from
    // the cut-off name but not the result itself.
    EXPECT_EQ (working().findChildFiles (juce::File::findFiles, false, "totav.json?*").size(), 0);
}

// The same job on adapter generation 5, where the first device is not a reference controller and
// no wait text can be recorded through it.
struct FitOra2JobOnUsbAdapter : FitOra2Job
{
    void SetUp() override { startWith (5); }
};

TEST_F (FitOra2JobOnUsbAdapter, ShowsNoWaitText)
{
    ASSERT_EQ (referenceController(), nullptr);
    // Remembers the length of the log, so that the frames sent while the rig started are left out
    // of the check.
    const auto logged = cloud.rig.network().plainLog().size();
    startSession();
    EXPECT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    client->StopAndDestroySession();
    const auto frames = cloud.rig.network().plainLog();
    for (size_t i = logged; i < frames.size(); ++i)
        EXPECT_NE (frames[i].rfind ("01 70", 0), 0u) << frames[i];
}

// The cloud's own job runs the optimiser stand-in on the room's takes of two monitors.
struct FitOra2JobInTheRoom : FitOra2Job
{
    static constexpr uint32_t kIds[] = { 1001, 1002 };

    // Replaces the base SetUp completely. The devices and the room have to be in the network
    // before startWith brings up the rig, and the measurement needs both devices in the group.
    void SetUp() override
    {
        auto room = std::make_shared<sim::SimRoom>();
        for (int i = 0; i < 2; ++i)
        {
            cloud.rig.addDevice (kIds[i], "V810A");
            sim::SimRoomEntry entry;
            // Gives the monitors different values, 3.0 ms and -20 dB for the first and 4.5 ms and
            // -22 dB for the second, so their takes differ.
            entry.timeOfFlightMs = 3.0 + 1.5 * i;
            entry.sensitivityDb = -20.0 - 2.0 * i;
            room->setEntry (kIds[i], entry);
        }
        cloud.rig.network().setRoom (room);
        startWith (6);
        cloud.rig.untilFullPass();
        cloud.controller().calibrationMicSerial.set ("000001");
        {
            // Joining a group changes nodes of the shared list, so the lock is held for both joins
            // and released before the measurement starts.
            const std::lock_guard<NodeListLock> lock (cloud.controller().nodeListMutex);
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE (cloud.rig.joinGroup (*cloud.rig.node (kIds[i]), i + 1));
        }
        // Removes the recordings and input that the rig provides, so that the upload consists of
        // what the measurement writes.
        for (const char* name : { "a.wav", "b.wav" })
            (void) working().getChildFile (name).deleteFile();
        (void) input().deleteFile();
        ASSERT_TRUE (controllertest::measureForCalibration (cloud.rig, { std::begin (kIds), std::end (kIds) }, true));
        service->setJobRunner (sim::makeFitOra2JobRunner (jobs.getFile(), juce::File (FITORA2_STANDIN)));
    }

    // The folder in which the job runner works on the first upload of a test. The name DSP_Cloud
    // is the folder part of the archive's entry names.
    juce::File job() const { return jobs.getFile().getChildFile ("job-1").getChildFile ("DSP_Cloud"); }

    // Supplies a unique path that the job runner uses as a folder. Deleting it as a plain file
    // does not remove a folder with content, so the tests delete it recursively at their end.
    juce::TemporaryFile jobs;
};

// Compares the file the optimiser wrote on the server side with the one the client extracted, so
// packing, upload, download and extraction all have to keep the data intact.
TEST_F (FitOra2JobInTheRoom, TheCloudsOptimiserCalibratesTheRoom)
{
    startSession();
    ASSERT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (client->UploadMeasurementData(), "UploadOK");
    EXPECT_EQ (client->RunCloudFitOra(), "FitoraDone");
    EXPECT_EQ (client->DownloadCalData ("ToDownload.zip"), "DownloadOK");
    EXPECT_EQ (client->ExtractCalData(), "ExtractOK");
    const std::string written = text (job().getChildFile ("totav.json"));
    // The search text has no closing quote, so it matches any key that begins with speaker.
    EXPECT_NE (written.find ("\"speaker"), std::string::npos) << written;
    EXPECT_EQ (text (resultFile()), written);
    (void) jobs.getFile().deleteRecursively();
}

TEST_F (FitOra2JobInTheRoom, AnInputTheOptimiserRefusesBringsItsErrorText)
{
    // Swaps the measured input for the rig's fixed one before it is packed. The recordings stay,
    // so packing and upload succeed and the refusal comes from the optimiser.
    input().replaceWithText (kInput);
    startSession();
    ASSERT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (client->UploadMeasurementData(), "UploadOK");
    // A refused input is an answer and not a lost connection, so the run returns FitoraFailed and
    // the reason is fetched with a separate download of error.txt.
    EXPECT_EQ (client->RunCloudFitOra(), "FitoraFailed");
    EXPECT_EQ (client->DownloadCalData ("error.txt"), "ErrorTXTDownloaded");
    const std::string refused = text (job().getChildFile ("error.txt"));
    EXPECT_NE (refused.find ("speakers"), std::string::npos) << refused;
    EXPECT_EQ (errorText(), refused);
    (void) jobs.getFile().deleteRecursively();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
