#include "support/cloud/FakeFitOra2Client.h"
#include "support/cloud/FitOra2ServiceRig.h"
#include "ui/cloud/FitOra2ProgressWindow.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/GroupRecord.h"
#include "core/SetupModel.h"
#include "sim/SimDevice.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"
#include "sim/SimTwowayGen2.h"
#include "sim/cloud/CloudFitOra2Jobs.h"
#include "support/ScopedPauseScale.h"
#include "support/core/CalibrationTakes.h"
#include "support/ui/PageRig.h"
#include "support/ui/RecordingCalibrationOwner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using cloudtest::FitOra2Script;
using cloudtest::JobEvents;
using uitest::ScriptedPrompts;

::testing::AssertionResult gone (const juce::Component::SafePointer<juce::Component>& window)
{
    return uitest::pumpUntil ([&] { return window == nullptr; }, 20000) ? ::testing::AssertionSuccess()
                                                                        : ::testing::AssertionFailure() << "the window is still there";
}

juce::Button* cancelButton (FitOra2ProgressWindow& window)
{
    juce::Button* found = nullptr;
    for (auto* child : window.getAlertWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            found = button;
    return found;
}

// The one box after a cancel, and nothing confirmed.
void expectAborted (const ScriptedPrompts& prompts, const uitest::RecordingCalibrationOwner& owner)
{
    ASSERT_EQ (prompts.shown.size(), 1u);
    EXPECT_EQ (prompts.shown[0].kind, ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (prompts.shown[0].title, "Progress");
    EXPECT_EQ (prompts.shown[0].text, "Optimization Aborted!");
    EXPECT_EQ (owner.confirmations, 0);
    EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
}

// The window on the controller of a simulated network, its job run by the fake client.
class FitOra2Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, { { 0x20A001, "V830A", 1, 1, true } }));
        ASSERT_TRUE (setups().createDirectory());
        script.workingFolder = juce::File (controller().workingFolder);
    }

    void TearDown() override
    {
        delete cloud::cloudFitOra2Instance.exchange (nullptr);
    }

    MainController& controller() { return rig.controller(); }
    juce::File setups() const { return rig.controllerRig.folders.at ("S"); }

    FitOra2ProgressWindow* launch()
    {
        auto* window = new FitOra2ProgressWindow (controller(), owner, 2, 3, [this] (FitOra2ProgressWindow& progressWindow) {
            script.onTransfer = [&progressWindow] (int64_t done, int64_t total) { progressWindow.transferProgress (done, total); };
            return std::make_unique<cloudtest::FakeFitOra2Client> (script, events);
        });
        alive = window;
        window->launchThread();
        return window;
    }

    // The events from `first` on.
    juce::StringArray eventsFrom (const juce::String& first) const
    {
        auto all = events.all();
        all.removeRange (0, all.indexOf (first));
        return all;
    }

    uitest::PageRig rig;
    uitest::RecordingCalibrationOwner owner;
    FitOra2Script script;
    JobEvents events;
    juce::Component::SafePointer<juce::Component> alive;
};

TEST_F (FitOra2Window, AFinishedJobSavesTheUnnamedSetupAndConfirmsThePage)
{
    const testsupport::ScopedPauseScale noWaits;
    script.uploadBytes = 1 << 20;
    script.resultText = R"({"speaker":[{"uid":"2138113","levelcorrdb":-1}]})";   // 0x20A001
    const juce::File chosen = setups().getChildFile ("Room.rux");
    rig.prompts.files.push_back (chosen);

    (void) launch();
    ASSERT_TRUE (gone (alive));

    EXPECT_TRUE (events.all().contains ("setParams 3 2"));
    EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, ScriptedPrompts::Kind::saveChooser);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (controller().getCurrentSetupPath(), chosen.getFullPathName());
    EXPECT_EQ (owner.confirmations, 1);
    // The result went with the run's files into the group's folder of the saved setup.
    EXPECT_TRUE (juce::File (controller().getCurrentGroupFolder()).getChildFile ("totav.json").existsAsFile());
}

// The program's client, noting when its run request ended and what the completion asked of it.
class NotingClient : public CloudFitOra2
{
public:
    NotingClient (FitOra2ProgressWindow& window, MainController& mainController, JobEvents& jobEvents)
        : CloudFitOra2 (&window, mainController), events (jobEvents)
    {
    }
    juce::String RunCloudFitOra() override
    {
        const juce::String outcome = CloudFitOra2::RunCloudFitOra();
        events.add ("run request ended " + outcome);
        return outcome;
    }
    void renewCancelToken() override
    {
        events.add ("renewCancelToken");
        CloudFitOra2::renewCancelToken();
    }
    void UpdateStatus (const juce::String& word) override
    {
        events.add ("UpdateStatus " + word);
        CloudFitOra2::UpdateStatus (word);
    }

private:
    JobEvents& events;
};

// The window over the program's job client and the stand-in's calibration service.
class FitOra2WindowOnTheService : public uitest::GuiFixture
{
protected:
    FitOra2ProgressWindow* launch (int positionCount, FitOra2ProgressWindow::ClientMaker makeClient = {},
                                   const OpenedGroup* measured = nullptr)
    {
        auto* window = new FitOra2ProgressWindow (job.controller(), owner, positionCount, 3, std::move (makeClient), measured);
        alive = window;
        window->launchThread();
        return window;
    }

    ::testing::AssertionResult requested (const char* script, int count)
    {
        return uitest::pumpUntil ([&] { return job.service->requestCount (script) >= count; }, 20000)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << script << " was not asked";
    }

    int requests (const std::string& script) const { return (int) job.cloud.requestsTo (script).size(); }

    // The group's calibration user and date, as "user|date".
    juce::String texts (int group)
    {
        const std::lock_guard<NodeListLock> lock (job.controller().nodeListMutex);
        juce::String user, date;
        job.cloud.rig.setup().groupRecord (group)->getCalibrationTexts (user, date);
        return user + "|" + date;
    }

    cloudtest::FitOra2ServiceRig job;
    ScriptedPrompts prompts;
    uitest::RecordingCalibrationOwner owner;
    JobEvents events;
    juce::Component::SafePointer<juce::Component> alive;
};

TEST_F (FitOra2WindowOnTheService, CancelDuringTheRunEndsTheRequestAndTheSession)
{
    ASSERT_TRUE (job.start());
    job.service->hold ("run-fo2.php");
    auto* window = launch (2, [this] (FitOra2ProgressWindow& progressWindow) {
        return std::make_unique<NotingClient> (progressWindow, job.controller(), events);
    });
    ASSERT_TRUE (requested ("run-fo2.php", 1));

    auto* dialog = window->getAlertWindow();
    EXPECT_EQ (dialog->getName(), "FitOra - Optimizing");
    int bars = 0, buttons = 0;
    for (auto* child : dialog->getChildren())
    {
        bars += dynamic_cast<juce::ProgressBar*> (child) != nullptr ? 1 : 0;
        buttons += dynamic_cast<juce::Button*> (child) != nullptr ? 1 : 0;
    }
    EXPECT_EQ (bars, 1);
    EXPECT_EQ (buttons, 1);
    juce::Button* cancel = cancelButton (*window);
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "Cancel");
    uitest::pump (600);   // the framework copies the status text over, the bar catches up
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "fitora2-progress"));

    cancel->triggerClick();
    ASSERT_TRUE (gone (alive));

    // The worker ended by itself (the held request gave up at once) before the session went.
    // Its own report of the dropped run found the token tripped and never left.
    auto calls = events.all();
    calls.removeRange (0, calls.indexOf ("UpdateStatus Calibrating..."));
    const juce::StringArray expected { "UpdateStatus Calibrating...", "UpdateStatus FitoraRunException", "run request ended FitoraRunException",
                                       "renewCancelToken", "UpdateStatus CalCanceled" };
    EXPECT_EQ (calls, expected) << calls.joinIntoString (" | ");
    EXPECT_EQ (job.statusWords(), (std::vector<std::string> { "DataZipped", "Uploaded", "Calibrating...", "CalCanceled" }));
    EXPECT_EQ (requests ("destroy-session.php"), 1);
    EXPECT_EQ (requests ("download-caldata.php"), 0);
    expectAborted (prompts, owner);
}

// Without a user id (the cloud was out of reach at start-up) the job checks the login first;
// its record of the user is held for good. Cancel ends the worker while it is still held, so the
// framework never has to kill it (which would end the program by a signal).
TEST_F (FitOra2WindowOnTheService, CancelDuringTheLoginCheckEndsTheWorkerAndTheProgramRuns)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            const bool started = job.start();
            const std::string record = std::string (sim::CloudServer::kFitoraRootPath) + "db-insert-nonlogged-user.php";
            sim::CloudRoute held;
            held.held = true;
            job.cloud.server().setRoute ("POST", record, held);
            job.controller().cloudUser.update ([] (CloudUserState& user) { user.userId = {}; });
            const size_t before = job.cloud.requestsTo ("db-insert-nonlogged-user.php").size();
            auto* window = launch (2);
            const bool asked = uitest::pumpUntil (
                [&] { return job.cloud.requestsTo ("db-insert-nonlogged-user.php").size() > before; }, 20000);
            juce::Button* cancel = started && asked ? cancelButton (*window) : nullptr;
            if (cancel != nullptr)
                cancel->triggerClick();
            const bool ended = cancel != nullptr && gone (alive);
            std::_Exit (ended ? 0 : 3);
        },
        ::testing::ExitedWithCode (0), "");
}

// The run's result belongs to the group it measured: when another group becomes active while the
// job runs, the result goes nowhere and the user is told which group it was for.
TEST_F (FitOra2WindowOnTheService, AGroupPickedDuringTheRunGetsNothing)
{
    ASSERT_TRUE (job.start());
    juce::String measuredName;
    {
        const std::lock_guard<NodeListLock> lock (job.controller().nodeListMutex);
        job.cloud.rig.setup().addGroupCopy();
        job.cloud.rig.setup().activateGroup (1);
        measuredName = job.controller().getActiveGroup()->name();
    }
    const juce::String before1 = texts (1), before2 = texts (2);
    prompts.answers = { true };
    job.service->hold ("run-fo2.php");
    (void) launch (2);
    ASSERT_TRUE (requested ("run-fo2.php", 1));

    // Another group becomes active as a remote key or the reference controller's pick makes it.
    job.controller().activateGroup (2);
    {
        const std::lock_guard<NodeListLock> lock (job.controller().nodeListMutex);
        EXPECT_EQ (job.cloud.rig.setup().getActiveGroupIndex(), 2);
    }
    job.service->release ("run-fo2.php");
    ASSERT_TRUE (gone (alive));

    ASSERT_FALSE (prompts.shown.empty());
    EXPECT_EQ (prompts.shown.back().text,
               "The group " + measuredName + " is no longer active: the calibration result was not applied.");
    EXPECT_EQ (owner.confirmations, 0);
    EXPECT_EQ (texts (1), before1);
    EXPECT_EQ (texts (2), before2);
    for (const auto& box : prompts.shown)
        EXPECT_NE (box.title, "Calibration Completed");
}

// The measurement hands over the group it measured: a run opened after another group became
// active still belongs to the measured one, and the group active now gets nothing.
TEST_F (FitOra2WindowOnTheService, ARunForTheMeasuredGroupAppliesNothingToTheGroupActiveAtItsOpening)
{
    ASSERT_TRUE (job.start());
    {
        const std::lock_guard<NodeListLock> lock (job.controller().nodeListMutex);
        job.cloud.rig.setup().addGroupCopy();
        job.cloud.rig.setup().activateGroup (1);
    }
    const OpenedGroup measured (job.controller());
    job.controller().activateGroup (2);
    const juce::String before1 = texts (1), before2 = texts (2);
    prompts.answers = { true };

    (void) launch (2, {}, &measured);
    ASSERT_TRUE (gone (alive));

    ASSERT_FALSE (prompts.shown.empty());
    EXPECT_EQ (prompts.shown.back().text,
               "The group " + measured.name() + " is no longer active: the calibration result was not applied.");
    EXPECT_EQ (owner.confirmations, 0);
    EXPECT_EQ (texts (1), before1);
    EXPECT_EQ (texts (2), before2);
}

TEST_F (FitOra2WindowOnTheService, CancelWhileQueuedReportsTheWaitingJob)
{
    const testsupport::ScopedPauseScale realWaits (1.0);
    ASSERT_TRUE (job.start());
    job.service->setServerStatus ("BUSY");
    job.service->setTurnsBeforeMyTurn (100);
    auto* window = launch (2);
    ASSERT_TRUE (requested ("q-check-turnstatus.php", 1));
    juce::Button* cancel = cancelButton (*window);
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (gone (alive));

    EXPECT_EQ (job.statusWords(), (std::vector<std::string> { "Waiting", "WaitingCanceled" }));
    EXPECT_EQ (requests ("destroy-session.php"), 1);
    EXPECT_EQ (requests ("upload-measdata.php"), 0);
    expectAborted (prompts, owner);
}

// Three monitors of the active group in a room, at different distances and levels, measured as
// a calibration does, in the saved setup "S/Room.rux"; the stand-in's optimiser runs the job.
TEST_F (FitOra2WindowOnTheService, SavingTheCloudResultAlignsTheRoomAndKeepsTheRunsFiles)
{
    constexpr uint32_t kIds[] = { 1001, 1002, 1003 };
    auto room = std::make_shared<sim::SimRoom>();
    for (int i = 0; i < 3; ++i)
    {
        job.cloud.rig.addDevice (kIds[i], "V810A");
        sim::SimRoomEntry entry;
        entry.timeOfFlightMs = 3.0 + 1.5 * i;
        entry.sensitivityDb = -20.0 - 2.0 * i;
        room->setEntry (kIds[i], entry);
    }
    job.cloud.rig.network().setRoom (room);
    ASSERT_TRUE (job.start());
    job.cloud.rig.untilFullPass();
    job.controller().calibrationMicSerial.set ("000001");
    {
        const std::lock_guard<NodeListLock> lock (job.controller().nodeListMutex);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (job.cloud.rig.joinGroup (*job.cloud.rig.node (kIds[i]), i + 1));
    }
    for (const char* name : { "a.wav", "b.wav", "tofitora.json" })
        (void) job.working().getChildFile (name).deleteFile();
    ASSERT_TRUE (controllertest::measureForCalibration (job.cloud.rig, { std::begin (kIds), std::end (kIds) }, true));
    juce::TemporaryFile jobs;
    job.service->setJobRunner (sim::makeFitOra2JobRunner (jobs.getFile(), juce::File (FITORA2_STANDIN)));
    const juce::File setup = job.cloud.rig.folders.at ("S").getChildFile ("Room.rux");
    ASSERT_TRUE (setup.getParentDirectory().createDirectory());
    ASSERT_TRUE (job.controller().WriteSetup (setup.getFullPathName(), false));
    prompts.answers = { true };

    (void) launch (1);
    ASSERT_TRUE (gone (alive));
    (void) jobs.getFile().deleteRecursively();

    ASSERT_EQ (prompts.shown.size(), 1u);
    EXPECT_EQ (prompts.shown[0].title, "Calibration Completed");
    EXPECT_EQ (owner.confirmations, 1);
    std::vector<int> arrivals;
    std::vector<double> heardDb;
    for (const uint32_t id : kIds)
    {
        const auto playback = sim::SimPlayback::of (job.cloud.rig.device (id));
        arrivals.push_back (room->evaluate (id, playback).arrivalSamples);
        heardDb.push_back (20.0 * std::log10 (playback.gain) + room->entry (id).sensitivityDb);
    }
    const auto [earliest, latest] = std::minmax_element (arrivals.begin(), arrivals.end());
    EXPECT_LE (*latest - *earliest, 1) << arrivals[0] << " " << arrivals[1] << " " << arrivals[2];
    const auto [quietest, loudest] = std::minmax_element (heardDb.begin(), heardDb.end());
    EXPECT_LT (*loudest - *quietest, 0.3) << heardDb[0] << " " << heardDb[1] << " " << heardDb[2];
    // The result went with the run's files into the group's folder beside the setup.
    const juce::File groupFolder (job.controller().getCurrentGroupFolder());
    EXPECT_EQ (groupFolder.getParentDirectory(), setup.getParentDirectory().getChildFile ("_Room"));
    EXPECT_TRUE (groupFolder.getChildFile ("totav.json").existsAsFile());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
