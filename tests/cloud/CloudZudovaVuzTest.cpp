/*
 * Runs CloudZudovaVuz against a scripted calibration service and checks what it sends, answers and
 * leaves in the working folder. The fixture starts a job, writes a configuration and builds the
 * client; the tests then call its steps in order: InitTasks, TasksBeforeUpload,
 * UploadMeasurementData, RunCloudZudovaVuz. A step's result shows in the text it returns, in the
 * status words sent to the service and, for some failures, in error.txt. The tests share no state,
 * since the fixture builds a new job and client for each.
 */
#include "support/cloud/FitOra2ServiceRig.h"
#include "cloud/CloudZudovaVuz.h"
#include "core/GroupRecord.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "support/core/CloudLoginRig.h"
#include "support/ui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using Texts = std::vector<std::string>;
using cloudtest::dropped;
using cloudtest::json;

// Four measurements that probe the search for the adapter model: no adapter, an adapter that is a
// plain string, one that is an object, and a second object. Only a search that skips the first two
// and stops at the third yields Z120A; taking any adapter would give Z999, and running on to the
// end would give "later".
constexpr const char* kConfig = R"({"Measurement":[{"pos":1},{"adapter":"Z999"},{"adapter":{"model":"Z120A"}},{"adapter":{"model":"later"}}]})";
const std::string kWooferDataMissing = "Part of measurement data is missing. Please measure the RUX system again!";

std::string fileText (const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

// The entry names of a stored zip archive, in order.
Texts entryNames (const std::string& bytes)
{
    Texts names;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    juce::ZipFile zip (in);
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.push_back (zip.getEntry (i)->filename.toStdString());
    return names;
}

// The client gets a null owner, so whatever it does here it does without one. It works on the
// controller and the folder of the rig.
struct ZudovaVuzJob : uitest::GuiFixture
{
    void SetUp() override
    {
        ASSERT_TRUE (job.start (6));
        (void) working().getChildFile ("tofitora.json").deleteFile();
        ASSERT_TRUE (config().replaceWithText (kConfig));
        client = std::make_unique<CloudZudovaVuz> (nullptr, job.controller());
        // The two values differ, so a swap of the fields in the start-session request would show.
        client->param1 = "2";
        client->param2 = "3";
        // Drops what was requested while the job started, so the tests can count requests and
        // index them from zero.
        job.cloud.server().clearRequests();
    }

    void TearDown() override
    {
        // The client goes first, so it never outlives the service that answers its requests.
        client.reset();
        job.service.reset();
    }

    juce::File working() const { return job.working(); }
    juce::File config() const { return working().getChildFile ("wext_cal_config.txt"); }
    // A failing step writes here the same text that it returns.
    juce::File errorFile() const { return working().getChildFile ("error.txt"); }

    // Declared before the client, which is built on this rig's controller and must be destroyed
    // before it.
    cloudtest::FitOra2ServiceRig job;
    std::unique_ptr<CloudZudovaVuz> client;
};

TEST_F (ZudovaVuzJob, PacksTheTakesAndTheConfigurationAndStartsARiVozSession)
{
    // An assertion, because the later steps mean nothing without a started session.
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    EXPECT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    EXPECT_EQ (client->UploadMeasurementData(), "UploadOK");

    const auto start = job.cloud.requestsTo ("start-session.php");
    ASSERT_EQ (start.size(), 1u);
    EXPECT_EQ (start[0].field ("cal_type"), "RiVoz");
    EXPECT_EQ (start[0].field ("adapter_model"), "Z120A") << "the first measurement whose adapter is an object";
    EXPECT_EQ (start[0].field ("param1"), "2");
    EXPECT_EQ (start[0].field ("param2"), "3");
    EXPECT_EQ (job.controller().getActiveGroup()->getSessionId(), "") << "the group keeps no woofer session";
    EXPECT_EQ (job.statusWords(), (Texts { "DataZipped", "Uploaded" }));

    const auto upload = job.cloud.requestsTo ("upload-measdata.php");
    ASSERT_EQ (upload.size(), 1u);
    ASSERT_EQ (upload[0].parts.size(), 2u);
    // The archive is the second of the two form parts.
    Texts names = entryNames (upload[0].parts[1].data);
    ASSERT_EQ (names.size(), 3u);
    // Only the two takes are sorted, since their order in the archive does not matter. The
    // configuration has to be third already; sorting all three names would hide a wrong place, as
    // it sorts last anyway.
    std::sort (names.begin(), names.begin() + 2);
    EXPECT_EQ (names, (Texts { "DSP_Cloud\\a.wav", "DSP_Cloud\\b.wav", "DSP_Cloud\\wext_cal_config.txt" }));

    // With the optimiser input it follows the configuration.
    ASSERT_TRUE (working().getChildFile ("toZudovaVuz.json").replaceWithText ("{}"));
    // Packs again without a new session or upload. The answer is the same word that the first
    // packing sent as a status.
    EXPECT_EQ (client->CopyAndZipMeasData(), "DataZipped");
    juce::MemoryBlock zipped;
    ASSERT_TRUE (client->uploadZip.loadFileAsData (zipped));
    const Texts withInput = entryNames (std::string (static_cast<const char*> (zipped.getData()), zipped.getSize()));
    ASSERT_EQ (withInput.size(), 4u);
    // The takes are not sorted this time, because only the last two places are compared.
    EXPECT_EQ (withInput[2], "DSP_Cloud\\wext_cal_config.txt");
    EXPECT_EQ (withInput[3], "DSP_Cloud\\toZudovaVuz.json");
}

// The stand-in's report service asks for the last calibration: a woofer-extension job that went
// through is one, named by its configuration's first measurement as the program packs it.
TEST_F (ZudovaVuzJob, AJobThatWentThroughIsTheLastCalibration)
{
    // Only the first measurement carries names, so they can't come from the second. Date and time
    // have no leading zeros and must come back as the same text, not reformatted.
    ASSERT_TRUE (config().replaceWithText (
        R"({"FileVersion":1,"Measurement":[{"setupname":"Studio","groupname":"Mix","date":"2026-3-4","time":"10:5:7","Pairs":[]},{"Positions":1}]})"));
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    ASSERT_EQ (client->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (client->UploadMeasurementData(), "UploadOK");
    EXPECT_FALSE (job.service->lastCalibration().has_value()) << "not before the run";
    ASSERT_EQ (client->RunCloudZudovaVuz(), "ZudovavuzDone");

    const auto last = job.service->lastCalibration();
    ASSERT_TRUE (last.has_value());
    EXPECT_EQ (last->setupName, "Studio");
    EXPECT_EQ (last->groupName, "Mix");
    EXPECT_EQ (last->date, "2026-3-4");
    EXPECT_EQ (last->time, "10:5:7");
}

TEST_F (ZudovaVuzJob, MissingTakesOrConfigurationNameWhatIsMissing)
{
    struct Row
    {
        bool takes;
        bool configuration;
        const char* word;
    };
    // The rows build on each other: the takes lie in the folder for the first, are moved aside for
    // the second and stay aside for the third. The moves below therefore run only when a file is
    // on the wrong side.
    const Row rows[] = { { true, false, "rivozTXTMissing" }, { false, true, "WavMissing" }, { false, false, "AllMeasDataMissing" } };
    // This folder lies inside the working folder, so the second and third rows also show that
    // takes in a subfolder do not count.
    const juce::File takes = working().getChildFile ("takes-aside");
    ASSERT_TRUE (takes.createDirectory());
    for (const auto& row : rows)
    {
        for (const char* name : { "a.wav", "b.wav" })
        {
            const juce::File inFolder = working().getChildFile (name), aside = takes.getChildFile (name);
            if (row.takes && aside.existsAsFile())
            {
                ASSERT_TRUE (aside.moveFileTo (inFolder));
            }
            if (! row.takes && inFolder.existsAsFile())
            {
                ASSERT_TRUE (inFolder.moveFileTo (aside));
            }
        }
        const bool prepared = row.configuration ? config().replaceWithText (kConfig) : config().deleteFile();
        ASSERT_TRUE (prepared);
        // The status words come from the recorded requests, so without this a row would also see
        // the words of the rows before it.
        job.cloud.server().clearRequests();
        // The returned text is the same for all three rows; only the status word tells which part
        // is missing.
        EXPECT_EQ (client->TasksBeforeUpload(), juce::String (kWooferDataMissing)) << row.word;
        EXPECT_EQ (fileText (errorFile()), kWooferDataMissing) << row.word;
        EXPECT_EQ (job.statusWords(), (Texts { row.word }));
        EXPECT_FALSE (client->uploadZip.exists()) << row.word;
    }
}

TEST_F (ZudovaVuzJob, AdapterOnlyAtTheTopLeavesTheModelEmptyAnd409IsAnInvalidSession)
{
    // The model stands outside the measurement list, where the search does not look, so the field
    // is sent empty rather than left out.
    ASSERT_TRUE (config().replaceWithText (R"({"adapter":{"model":"Z120A"},"Measurement":[{"pos":1}]})"));
    // The reply's own message is not passed on; a 409 gives the fixed text below.
    job.service->script ("start-session.php", json (409, R"({"message":"old"})"));
    const std::string invalid = "Session ID is not valid. Please try to calibrate again!";
    EXPECT_EQ (client->InitTasks().toStdString(), invalid);
    EXPECT_EQ (fileText (errorFile()), invalid);
    EXPECT_EQ (client->adapterModel, "");
    EXPECT_EQ (job.cloud.requestsTo ("start-session.php").at (0).field ("adapter_model"), "");
}

TEST_F (ZudovaVuzJob, ARunWithoutReplyAnswersItsExceptionWord)
{
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    // Scripted after InitTasks, so the session exists and only the run loses its connection.
    job.service->script ("run-rivoz.php", dropped());
    job.cloud.server().clearRequests();
    EXPECT_EQ (client->RunCloudZudovaVuz(), "ZudovavuzRunException");
    // The run announces itself before it sends the request, so the failure word comes second.
    EXPECT_EQ (job.statusWords(), (Texts { "Calibrating...", "ZudovavuzRunException" }));
    EXPECT_EQ (job.service->requestCount ("db-update-fitoraduration.php"), 0);
    // The progress timer has to stop on the failing path too, or it would go on asking about a run
    // that is over.
    EXPECT_FALSE (client->isTimerRunning (CloudZudovaVuz::kProgressTimerId));
}

TEST_F (ZudovaVuzJob, WithoutAnOwnerTheRunStillFetchesProgressEveryTwoSeconds)
{
    ASSERT_EQ (client->InitTasks(), "InitTasksOK");
    // Keeps the run's request unanswered, so the worker stays inside RunCloudZudovaVuz while the
    // timer is examined.
    job.service->hold ("run-rivoz.php");
    juce::String outcome;
    std::thread worker ([&] { outcome = client->RunCloudZudovaVuz(); });
    ASSERT_TRUE (job.service->waitForRequests ("run-rivoz.php", 1));
    EXPECT_TRUE (client->isTimerRunning (CloudZudovaVuz::kProgressTimerId));
    EXPECT_EQ (client->getTimerInterval (CloudZudovaVuz::kProgressTimerId), 2000);
    // Fires the timer by hand instead of waiting out its 2000 ms.
    client->timerCallback (CloudZudovaVuz::kProgressTimerId);
    EXPECT_EQ (job.service->requestCount ("download-calprogress-file.php"), 1);
    EXPECT_TRUE (working().getChildFile ("wext_cal_progress.txt").existsAsFile());
    EXPECT_FALSE (working().getChildFile ("totav.json").existsAsFile());

    job.service->release ("run-rivoz.php");
    worker.join();
    // The worker writes this variable, so it may be read only after the join.
    EXPECT_EQ (outcome, "ZudovavuzDone");
    EXPECT_FALSE (client->isTimerRunning (CloudZudovaVuz::kProgressTimerId));
}
} // namespace
} // namespace TAV_FILE_ID
