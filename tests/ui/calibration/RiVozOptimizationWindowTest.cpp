#include "calibration/LocalResults.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/JsonText.h"
#include "sim/SimRoom.h"
#include "sim/SimThreewayGen2.h"
#include "sim/SimWooferExtensionGen2.h"
#include "support/ScopedPauseScale.h"
#include "support/cloud/FitOra2ServiceRig.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/ScriptedPrompts.h"
#include "support/ui/PageRig.h"
#include "support/ui/RecordingCalibrationOwner.h"
#include "ui/calibration/RiVozOptimizationProgressWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using uitest::ScriptedPrompts;
using Lock = std::lock_guard<NodeListLock>;

// The same ids key the room entries, the started devices and the node lookups, so a device and its
// acoustics stay matched.
constexpr uint32_t kMain = 0x30A001, kUnit = 0x30A002;
constexpr int kWooferMode = 2;

// Scans /proc, so it works on Linux only. It compares the first command line argument with the
// full path, so a program started by a relative path would not be found. A process that ends
// during the scan, or one with an empty command line, fails the read and is passed over.
bool programRuns (const juce::File& program)
{
    const std::string path = program.getFullPathName().toStdString();
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        // /proc also holds directories such as "sys"; only those named by digits alone are
        // processes.
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;
        std::ifstream cmdline (entry.getChildFile ("cmdline").getFullPathName().toStdString());
        std::string programPath;
        // The arguments in cmdline are separated by NUL bytes, so reading up to the first one
        // gives the program path without its arguments.
        if (std::getline (cmdline, programPath, '\0') && programPath == path)
            return true;
    }
    return false;
}

// A woofer system in a simulated room: a flat main loudspeaker and its woofer extension with a
// +9 dB, Q 4 room mode at the 39 Hz tone, measured in mode 2 with the crossover at 250 Hz; the
// page stands in as a recording owner and the stand-in engine as the working folder's
// "wext_cal.exe".
class RiVozOptimizationWindow : public ::testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running. The takes come after the devices
    // have started and the woofer system is linked, since they work on the nodes' models.
    void SetUp() override
    {
        auto room = std::make_shared<sim::SimRoom>();
        room->setEntry (kMain, { 4.0, -20.0, {} });
        room->setEntry (kUnit, { 4.0, -20.0, { { 39.0625, 9.0, 4.0 } } });
        rig.controllerRig.network().setRoom (room);
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter,
                                { { kMain, "V845B", 1, 0, true }, { kUnit, "N920A", 1, 1, true } }));
        {
            // The block gives the lock back before take() is called, which locks the same mutex
            // itself.
            const Lock lock (controller().nodeListMutex);
            unitModel().setWooferSystemSerial (node (kMain).serialText());
            // Of the range 150 to 250, the upper end is the crossover the tests later expect on
            // the extension.
            controller().getActiveGroup()->setBassExtensionRange (kWooferMode, 150, 250);
        }
        controller().calibrationMicSerial.set ("000001");
        take (kMain, "_0X0");
        take (kUnit, "_2W0");
        // Index 0 and -10 dB match the values take() prepares the measurement with.
        controller().writeZudovaVuzConfig (node (kUnit), 0, -10.0);
        controller().writeZudovaVuzInput (node (kUnit), 0, -10.0);
        ASSERT_TRUE (juce::File (WEXT_STANDIN).copyFileTo (engine()));
        // The copy is started as a program, so it needs the execute bit whatever its name ends in.
        ASSERT_TRUE (engine().setExecutePermission (true));
        ASSERT_TRUE (setups().createDirectory());
    }

    // A take of the device at -10 dB, named by its serial and the stub.
    void take (uint32_t id, const juce::String& stub)
    {
        NodeRecord& device = node (id);
        // The capture file is named before the measurement is prepared: for the stub "_0X0" it is
        // the serial followed by "_0X0.wav" in the working folder.
        rig.controllerRig.engine().setCaptureFile (working().getChildFile (device.serialText() + stub + ".wav").getFullPathName());
        const Lock lock (controller().nodeListMutex);
        ASSERT_TRUE (device.model()->prepareMeasurement (-10.0f, 0, false, false, false));
        device.model()->sweepLevelDb = -10.0;
    }

    MainController& controller() { return rig.controller(); }
    // Takes only ids that SetUp started, since the result is dereferenced at once.
    NodeRecord& node (uint32_t id) { return *rig.controllerRig.node (id); }
    DeviceModel& unitModel() { return *node (kUnit).model(); }
    juce::File working() const { return juce::File (rig.controllerRig.controller->workingFolder); }
    juce::File engine() const { return working().getChildFile ("wext_cal.exe"); }
    juce::File setups() const { return rig.controllerRig.folders.at ("S"); }
    // Result files are told apart by the serial in front: the suffix "_WS.txt" goes with the
    // extension, "_Main.txt" with the main loudspeaker.
    juce::File resultOf (uint32_t id, const char* suffix) { return working().getChildFile (node (id).serialText() + suffix); }
    // Replaces the whole file, so switches from an earlier call do not add up. It has to be called
    // before the window is launched.
    void setSwitches (const juce::String& text) { ASSERT_TRUE (working().getChildFile ("standin.cfg").replaceWithText (text)); }
    // Gives the setup a file of its own. The tests that let a launched run reach its end call this
    // first; the one that cancels does without.
    void nameTheSetup() { ASSERT_TRUE (controller().WriteSetup (setups().getChildFile ("Named.rux").getFullPathName(), false)); }

    sim::SimWooferExtensionGen2& simUnit()
    {
        // The cast to a reference throws if the device is of another type, so a wrong model fails
        // the test instead of having foreign settings read.
        return dynamic_cast<sim::SimWooferExtensionGen2&> (rig.controllerRig.device (kUnit));
    }
    sim::SimThreewayGen2& simMain() { return dynamic_cast<sim::SimThreewayGen2&> (rig.controllerRig.device (kMain)); }

    RiVozOptimizationProgressWindow* makeWindow (bool local = true)
    {
        // Nothing here owns the window: it deletes itself at the end of a run, and a test that
        // never launches it has to delete it. With `local` true the engine in the working folder
        // is used, with false the cloud service.
        auto* window = new RiVozOptimizationProgressWindow (controller(), owner, 1, kWooferMode, local);
        alive = window;
        return window;
    }

    // Launches it and runs the message loop until it has deleted itself; in step mode the
    // engine is let on whenever it waits, after `whileWaiting` ran once.
    ::testing::AssertionResult runToCompletion (RiVozOptimizationProgressWindow* window,
                                                std::function<void()> whileWaiting = {})
    {
        window->launchThread();
        const juce::File next = working().getChildFile ("standin.next");
        const juce::File progress = working().getChildFile ("wext_cal_progress.txt");
        const bool done = uitest::pumpUntil (
            [&] {
                // A progress file without standin.next counts as waiting. The switches are not
                // looked at, so the file is also created in runs without step mode. The next step
                // is let on only after standin.next has gone again.
                if (alive != nullptr && progress.existsAsFile() && ! next.existsAsFile())
                {
                    if (whileWaiting)
                        std::exchange (whileWaiting, {}) ();
                    (void) next.create();
                }
                return alive == nullptr;
            },
            60000);
        return done ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the window is still there";
    }

    // Comparing the whole list checks the number and order of the prompts at once.
    std::vector<juce::String> shownTitles() const
    {
        std::vector<juce::String> titles;
        for (const auto& box : rig.prompts.shown)
            titles.push_back (box.title);
        return titles;
    }

    // The extension's mode and crossover as its model keeps them.
    std::pair<int, int> unitBassExtension()
    {
        const Lock lock (controller().nodeListMutex);
        // The -1 start values can never match an expected pair such as (2, 250), so a getter that
        // left them alone would be noticed.
        int mode = -1, xo = -1;
        unitModel().getBassExtension (&mode, &xo);
        return { mode, xo };
    }

    uitest::PageRig rig;
    uitest::RecordingCalibrationOwner owner;
    // Does not own the window; it turns null when the window is deleted, which is what the waiting
    // loops test for.
    juce::Component::SafePointer<juce::Component> alive;
};

TEST_F (RiVozOptimizationWindow, ReadsTheProgressFile)
{
    // The window is never launched here, so readProgressFile() runs only when the test calls it.
    auto* window = makeWindow();
    EXPECT_EQ (window->getAlertWindow()->getName(), "ZudovaVuz - Optimizing");
    EXPECT_EQ (window->getStatusText(), "Preparing...");
    const juce::File progress = working().getChildFile ("wext_cal_progress.txt");

    ASSERT_TRUE (progress.replaceWithText (R"({"CurrentStep": "3", "TotalSteps": "8", "StepString": "T", "StepPercent": 37.5})"));
    window->readProgressFile();
    EXPECT_EQ (window->getStatusText(), "Step  3/8 : T");
    // The file gives percent and the bar takes a fraction: 37.5 becomes 0.375.
    EXPECT_DOUBLE_EQ (window->getProgressValue(), 0.375);

    // Without a usable CurrentStep the text falls back to "Initializing..." and the bar keeps its
    // last value. The 90 percent in the first two rows must therefore not show up, and 0.375 stays
    // throughout.
    const struct
    {
        const char* what;
        const char* text;   // nullptr: no file
    } rows[] = {
        { "no CurrentStep", R"({"TotalSteps": "8", "StepString": "T", "StepPercent": 90})" },
        { "empty CurrentStep", R"({"CurrentStep": "", "StepPercent": 90})" },
        { "not JSON", "Step 4 of 8" },
        { "no file", nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        if (row.text == nullptr)
            ASSERT_TRUE (progress.deleteFile());
        else
            ASSERT_TRUE (progress.replaceWithText (row.text));
        window->readProgressFile();
        EXPECT_EQ (window->getStatusText(), "Initializing...");
        EXPECT_DOUBLE_EQ (window->getProgressValue(), 0.375);
    }
    // A window that was not launched does not delete itself.
    delete window;
}

// The stand-in's result applied on the simulated network after "Save".
TEST_F (RiVozOptimizationWindow, SavedResultsReachTheDevices)
{
    nameTheSetup();
    const testsupport::ScopedPauseScale shortPauses (0.01);
    // Answers are queued before the run because the question comes up inside it; true stands for
    // the first button, "Save", and false for "Cancel".
    rig.prompts.answers.push_back (true);
    ASSERT_TRUE (runToCompletion (makeWindow()));

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    const auto& question = rig.prompts.shown[0];
    EXPECT_EQ (question.kind, ScriptedPrompts::Kind::question);
    EXPECT_EQ (question.title, "Calibration Completed");
    EXPECT_EQ (question.text, "Save acoustic settings to the Group preset?");
    EXPECT_EQ (question.firstButton, "Save");
    EXPECT_EQ (question.secondButton, "Cancel");
    EXPECT_EQ (owner.wooferConfirmations, 1);
    EXPECT_EQ (owner.confirmations, 0);

    juce::var result;
    ASSERT_TRUE (platform::parseExternalJsonFile (resultOf (kUnit, "_WS.txt"), result).wasOk());
    const juce::var filter = result["filtergroups"][0]["filters"][0];
    // Fatal, because the comparison below reads band 16 of the device and would mean nothing for a
    // filter with another index.
    ASSERT_EQ ((int) filter["ndx"], 16);
    const auto& band = simUnit().settings.biquadBands[16];
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (band[(size_t) i], (float) (double) filter["coeffs"][i], 1e-6) << i;
    EXPECT_EQ (unitBassExtension(), std::make_pair (kWooferMode, 250));
    EXPECT_EQ (simMain().settings.bassExtensionXO, 250u);
    EXPECT_TRUE (juce::File (controller().getCurrentGroupFolder()).getChildFile ("toZudovaVuz.json").existsAsFile());

    // "Cancel" changes nothing.
    rig.prompts.shown.clear();
    rig.prompts.answers.push_back (false);
    ASSERT_TRUE (runToCompletion (makeWindow()));
    EXPECT_EQ (shownTitles(), std::vector<juce::String> { "Calibration Completed" });
    // The counter is not reset between the runs, so 1 is still the confirmation from the "Save"
    // run.
    EXPECT_EQ (owner.wooferConfirmations, 1);
}

// An extension without its "_WS.txt" still takes mode and crossover, and its main loudspeaker
// its "_Main.txt".
TEST_F (RiVozOptimizationWindow, AMissingExtensionResultStillSetsModeAndCrossover)
{
    // The results are applied directly, without a window or an engine run, so this is the only
    // result file the test supplies.
    ASSERT_TRUE (resultOf (kMain, "_Main.txt").replaceWithText (R"({"targetuid": "m", "XO_to_main": 180})"));
    const testsupport::ScopedPauseScale shortPauses (0.01);
    const auto applied = controller().applyZudovaVuzResults();
    EXPECT_TRUE (applied.completed);
    // A result file that does not exist is not reported as unreadable; only one that is there and
    // cannot be taken is.
    EXPECT_TRUE (applied.unreadableFiles.isEmpty());
    EXPECT_EQ (unitBassExtension(), std::make_pair (kWooferMode, 250));
    // The main loudspeaker follows the 180 in its own file while the extension stays at 250, so
    // the two values come from different places.
    EXPECT_EQ (simMain().settings.bassExtensionXO, 180u);
}

// Files that are there but cannot be taken (no result object, larger than any result) are
// named; the rest applies and the page confirms.
TEST_F (RiVozOptimizationWindow, UnreadableResultFilesAreNamed)
{
    nameTheSetup();
    setSwitches ("exit=0");   // the engine ends at once and leaves the files below as they are
    // Valid JSON, but an array where an object is needed.
    ASSERT_TRUE (resultOf (kUnit, "_WS.txt").replaceWithText ("[1, 2]"));
    const juce::File oversized = resultOf (kMain, "_Main.txt");
    ASSERT_TRUE (oversized.replaceWithText (R"({"XO_to_main": 180})"));
    // Growing the file keeps its readable start and pads it with zero bytes to one byte over the
    // limit. A crossover of 180 on the device would thus show that the file had been read after
    // all.
    std::filesystem::resize_file (oversized.getFullPathName().toStdString(), MainController::kLargestResultFileBytes + 1);
    const testsupport::ScopedPauseScale shortPauses (0.01);
    rig.prompts.answers.push_back (true);
    ASSERT_TRUE (runToCompletion (makeWindow()));

    // The first prompt is the save question, the second the message about the files.
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[1].kind, ScriptedPrompts::Kind::modalBox);
    EXPECT_EQ (rig.prompts.shown[1].title, "Woofer system calibration");
    EXPECT_EQ (rig.prompts.shown[1].text, "These result files could not be read: " + node (kUnit).serialText()
                                              + "_WS.txt, " + node (kMain).serialText() + "_Main.txt");
    EXPECT_EQ (owner.wooferConfirmations, 1);
    EXPECT_EQ (unitBassExtension(), std::make_pair (kWooferMode, 250));
    EXPECT_NE (simMain().settings.bassExtensionXO, 180u);   // the oversized file was not read
}

// Runs that end without a result show the reason and apply nothing.
TEST_F (RiVozOptimizationWindow, AFailedRunShowsItsFirstLine)
{
    nameTheSetup();
    // Taken before the runs, so the check at the end covers both rows together.
    const uint32_t mainCrossover = simMain().settings.bassExtensionXO;
    const struct
    {
        const char* what;
        const char* switches;
        bool local;
        juce::String message;
    } rows[] = {
        { "engine failed", "fail=Mic clipped", true, "Mic clipped" },
        { "no results", "exit=0", true, calibration::kNoWooferResultsText },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Both rows share one fixture. The old prompts and error.txt are removed so that the
        // message of the first row cannot pass for that of the second.
        rig.prompts.shown.clear();
        (void) working().getChildFile ("error.txt").deleteFile();
        setSwitches (row.switches);
        ASSERT_TRUE (runToCompletion (makeWindow (row.local)));
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        const auto& box = rig.prompts.shown[0];
        EXPECT_EQ (box.kind, ScriptedPrompts::Kind::modalBox);
        EXPECT_EQ (box.title, "Cloud calibration failed");
        EXPECT_EQ (box.text, row.message);
        EXPECT_EQ (box.firstButton, "OK");
        EXPECT_EQ (owner.wooferConfirmations, 0);
    }
    EXPECT_EQ (simMain().settings.bassExtensionXO, mainCrossover);
}

TEST_F (RiVozOptimizationWindow, AnotherGroupActiveAtTheEndGetsNothing)
{
    nameTheSetup();
    // Step mode holds the engine at its first wait, which gives the callback a moment in the
    // middle of the run to switch groups.
    setSwitches ("step=1");
    const uint32_t mainCrossover = simMain().settings.bassExtensionXO;
    const testsupport::ScopedPauseScale shortPauses (0.01);
    ASSERT_TRUE (runToCompletion (makeWindow(), [&] {
        const Lock lock (controller().nodeListMutex);
        rig.controllerRig.setup().addGroup();   // the second group, active
    }));
    // No answer is queued, as the save question must not appear: the message about the group is
    // the only prompt.
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Calibration");
    EXPECT_TRUE (rig.prompts.shown[0].text.contains ("is no longer active")) << rig.prompts.shown[0].text;
    EXPECT_EQ (owner.wooferConfirmations, 0);
    EXPECT_EQ (simMain().settings.bassExtensionXO, mainCrossover);
}

// The progress window's own Cancel button; null when it has none.
juce::Button* cancelButtonOf (RiVozOptimizationProgressWindow& window)
{
    // Looks at direct children only and goes by the button's text.
    for (auto* child : window.getAlertWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Cancel")
            return button;
    return nullptr;
}

TEST_F (RiVozOptimizationWindow, CancelEndsTheEngine)
{
    // In step mode the engine waits for standin.next, which this test never creates. It therefore
    // cannot finish by itself, and only the cancel can end it. runToCompletion() would let it on
    // and is not used for that reason.
    setSwitches ("step=1");
    const testsupport::ScopedPauseScale shortPauses (0.01);
    auto* window = makeWindow();
    window->launchThread();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return working().getChildFile ("wext_cal_progress.txt").existsAsFile(); }, 60000));
    // Without this check the last expectation would also hold if the engine had never been
    // started.
    ASSERT_TRUE (programRuns (engine()));

    juce::Button* cancel = cancelButtonOf (*window);
    ASSERT_NE (cancel, nullptr);
    // triggerClick() only posts the click; it takes effect while the message loop is pumped below.
    cancel->triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; }, 10000));

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[0].title, "Progress Window");
    EXPECT_EQ (rig.prompts.shown[0].text, "You pressed cancel!");
    EXPECT_EQ (owner.wooferConfirmations, 0);
    // Checked as soon as the window is gone, so the engine has to be ended before the window
    // deletes itself.
    EXPECT_FALSE (programRuns (engine()));
}

// The window's cloud method over the program's job client and the stand-in's calibration service.
class RiVozCloudWindow : public uitest::GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (job.start());
        // An empty measurement list is enough here, as the service's answers are scripted.
        ASSERT_TRUE (job.working().getChildFile ("wext_cal_config.txt").replaceWithText (R"({"Measurement":[]})"));
    }

    void launch()
    {
        auto* window = new RiVozOptimizationProgressWindow (job.controller(), owner, 2, kWooferMode, false);
        alive = window;
        window->launchThread();
    }

    ::testing::AssertionResult ended()
    {
        // Pumps the message loop while waiting, which the window needs in order to finish and
        // delete itself.
        return uitest::pumpUntil ([&] { return alive == nullptr; }, 30000) ? ::testing::AssertionSuccess()
                                                                          : ::testing::AssertionFailure() << "the window is still there";
    }

    int requests (const std::string& script) const { return (int) job.cloud.requestsTo (script).size(); }

    cloudtest::FitOra2ServiceRig job;
    ScriptedPrompts prompts;
    uitest::RecordingCalibrationOwner owner;
    juce::Component::SafePointer<juce::Component> alive;
};

TEST_F (RiVozCloudWindow, ACrashedRunShowsTheFirstLineOfTheServersErrorText)
{
    // The request itself succeeds with status 200; the crash is told only by the message in the
    // body.
    job.service->script ("run-rivoz.php", cloudtest::json (200, R"({"message":"ZudovavuzCrashed"})"));
    job.service->setErrorText ("Room too noisy\nsecond line");
    launch();
    ASSERT_TRUE (ended());

    // at() throws if the download was never asked for, so a missing request fails the test.
    EXPECT_EQ (job.cloud.requestsTo ("download-caldata.php").at (0).field ("file_to_download"), "error.txt");
    ASSERT_EQ (prompts.shown.size(), 1u);
    EXPECT_EQ (prompts.shown[0].title, "Cloud calibration failed");
    EXPECT_EQ (prompts.shown[0].text, "Room too noisy");
    EXPECT_EQ (owner.wooferConfirmations, 0);
    // The session is closed exactly once, after a crash as well.
    EXPECT_EQ (requests ("destroy-session.php"), 1);
    EXPECT_EQ (cloud::cloudZudovaVuzInstance, nullptr);
}

// A cancel that ends the upload is a cancel, not a failed upload: nothing is reported as failed,
// no error text is left, and the cancel reaches the server.
TEST_F (RiVozCloudWindow, CancelDuringTheUploadIsLoggedAsCancelled)
{
    auto& log = job.cloud.rig.capturedLog;
    // The service counts the upload but keeps back its answer until release(), so the cancel is
    // sure to fall inside the upload.
    job.service->hold ("upload-measdata.php");
    launch();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return job.service->requestCount ("upload-measdata.php") >= 1; }, 20000));

    // The cast relies on launch() being the only place that sets `alive`, and on the held request
    // keeping the window open.
    juce::Button* cancel = cancelButtonOf (*static_cast<RiVozOptimizationProgressWindow*> (alive.getComponent()));
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (ended());

    EXPECT_TRUE (log.has ("In CloudZudovaVuz.UploadMeasurementData(), cancelled by the user.")) << log.lines().joinIntoString ("\n");
    for (const auto& line : log.lines())
    {
        EXPECT_FALSE (line.contains ("upload-measdata.php failed!")) << line;
        EXPECT_FALSE (line.contains ("UploadMeasurementData(), response from server")) << line;
    }
    const auto words = job.statusWords();
    EXPECT_EQ (std::count (words.begin(), words.end(), "UploadFailed"), 0);
    // Fatal, because back() must not be called on an empty list.
    ASSERT_FALSE (words.empty());
    EXPECT_EQ (words.back(), "CalCanceled");
    EXPECT_FALSE (job.working().getChildFile ("error.txt").exists());
    EXPECT_EQ (requests ("destroy-session.php"), 1);
    ASSERT_EQ (prompts.shown.size(), 1u);
    EXPECT_EQ (prompts.shown[0].text, "You pressed cancel!");
    EXPECT_EQ (cloud::cloudZudovaVuzInstance, nullptr);
    // Released only after the window has ended, so the cancel cannot have waited for the upload's
    // answer.
    job.service->release ("upload-measdata.php");
}

TEST_F (RiVozCloudWindow, CancelWhileQueuedEndsTheSession)
{
    // A busy server puts the job in the queue, where the client asks whether its turn has come;
    // that request is then held.
    job.service->setServerStatus ("BUSY");
    job.service->hold ("q-check-turnstatus.php");
    launch();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return job.service->requestCount ("q-check-turnstatus.php") >= 1; }, 20000));

    juce::Button* cancel = cancelButtonOf (*static_cast<RiVozOptimizationProgressWindow*> (alive.getComponent()));
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (ended());

    // The whole list is compared: a job cancelled in the queue ends with "WaitingCanceled", not
    // with the "CalCanceled" of a cancelled upload, and reports no other status.
    EXPECT_EQ (job.statusWords(), (std::vector<std::string> { "Waiting", "WaitingCanceled" }));
    EXPECT_EQ (requests ("destroy-session.php"), 1);
    ASSERT_EQ (prompts.shown.size(), 1u);
    EXPECT_EQ (prompts.shown[0].text, "You pressed cancel!");
    EXPECT_EQ (cloud::cloudZudovaVuzInstance, nullptr);
    job.service->release ("q-check-turnstatus.php");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
