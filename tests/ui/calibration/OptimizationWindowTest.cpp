#include "calibration/EngineRunner.h"
#include "calibration/LocalResults.h"
#include "cloud/CloudFitora.h"
#include "core/StoredLogin.h"
#include "sim/SimTwowayGen2.h"
#include "sim/cloud/CloudLegacyCalibrationService.h"
#include "support/core/CloudStandInRig.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/MeasurementPoint.h"
#include "core/NodeListLock.h"
#include "node/NodeRecord.h"
#include "sim/SimRoom.h"
#include "support/ScopedPauseScale.h"
#include "support/core/CalibrationTakes.h"
#include "support/ui/PageRig.h"
#include "support/ui/RecordingCalibrationOwner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using uitest::ScriptedPrompts;

// The room entries, the simulated devices and the node records are all keyed by these ids. The
// 999999 used in later tests lies outside this set on purpose.
constexpr uint32_t kLeft = 0x20A001, kRight = 0x20A002, kCentre = 0x20A003;

// Whether a process runs that was started as the program.
bool programRuns (const juce::File& program)
{
    // The match is on the full path in a process's argument zero, so a program started through a
    // relative path would not be found.
    const juce::String path = program.getFullPathName();
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        // Processes are the directories of /proc with a number for a name; the others, such as
        // "self" or "sys", are passed over.
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;
        // Files of /proc report no size: read them as streams.
        std::ifstream cmdline (entry.getChildFile ("cmdline").getFullPathName().toStdString());
        // The arguments in cmdline are separated by NUL characters, so reading up to the first one
        // gives argument zero alone. A process that has ended in the meantime, or has ended and is
        // not yet reaped, yields nothing here and counts as not running.
        std::string programPath;
        if (std::getline (cmdline, programPath, '\0') && programPath == path.toStdString())
            return true;
    }
    return false;
}

// The local optimisation window on three monitors of a simulated room (left and right a
// mirrored pair with a room mode, the centre flat), with the calibration page standing in as a
// recording owner and the stand-in engine as the working folder's "duet.exe".
class OptimizationWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto room = std::make_shared<sim::SimRoom>();
        // Left and right have the same mode but differ in their first two values, so the pair is
        // not given identical input; the centre's list of modes is empty.
        room->setEntry (kLeft, { 4.0, -18.0, { { 62.5, 8.0, 5.0 } } });
        room->setEntry (kRight, { 4.5, -22.0, { { 62.5, 8.0, 5.0 } } });
        room->setEntry (kCentre, { 3.0, -2.0, {} });
        rig.controllerRig.network().setRoom (room);
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, { { kLeft, "V830A", 1, 1, true },
                                                                          { kRight, "V830A", 1, 5, true },
                                                                          { kCentre, "V820A", 1, 0, true } }));
        {
            // The node list is shared with the controller's other threads, so the names are set
            // under its lock, and the block releases it before the set-up goes on. The window's
            // status text shows these names, as in "Optimizing Left (1/3)".
            const std::lock_guard<NodeListLock> lock (controller().nodeListMutex);
            rig.controllerRig.node (kLeft)->setName ("Left");
            rig.controllerRig.node (kRight)->setName ("Right");
            rig.controllerRig.node (kCentre)->setName ("Centre");
        }
        controller().calibrationMicSerial.set ("000001");
        // The copy has to be at this very path: the window starts the engine from the working
        // folder, and programRuns looks for the same full path. The execute permission is set
        // explicitly, so that starting it does not depend on what the copy took over.
        ASSERT_TRUE (juce::File (DUET_STANDIN).copyFileTo (engine()));
        ASSERT_TRUE (engine().setExecutePermission (true));
        ASSERT_TRUE (setups().createDirectory());
    }

    MainController& controller() { return rig.controller(); }
    juce::File working() const { return juce::File (rig.controllerRig.controller->workingFolder); }
    juce::File engine() const { return working().getChildFile ("duet.exe"); }
    juce::File setups() const { return rig.controllerRig.folders.at ("S"); }

    // Has to come before a window is launched, since the engine works on the recordings and the
    // duet.txt that a measurement leaves in the working folder.
    void measure() { ASSERT_TRUE (controllertest::measureForCalibration (rig.controllerRig, { kLeft, kRight, kCentre }, false)); }
    // Replaces the whole file, so switches do not add up: "exit=3" after "fail=Mic clipped" leaves
    // only "exit=3".
    void setSwitches (const juce::String& text) { ASSERT_TRUE (working().getChildFile ("standin.cfg").replaceWithText (text)); }

    // The window as the measurement run makes it: new, three loudspeakers at one position.
    OptimizationProgressWindow* makeWindow()
    {
        // Nobody deletes this pointer here, because the window deletes itself at the end of its
        // run. A test must not use it once alive has become null. As alive holds one window only,
        // the next may be made only after the last has gone.
        auto* window = new OptimizationProgressWindow (controller(), owner, 1, 3, OptimizationProgressWindow::kLocalMethod);
        alive = window;
        return window;
    }

    // Launches it and runs the message loop until it has deleted itself; in step mode the
    // engine is let on whenever it waits.
    ::testing::AssertionResult runToCompletion (OptimizationProgressWindow* window)
    {
        window->launchThread();
        return finish();
    }

    ::testing::AssertionResult finish()
    {
        // The pumped condition does two jobs: it tells whether the window is gone, and it creates
        // standin.next once fitora.txt exists, and again whenever that file has disappeared.
        // Without this an engine in step mode would wait until the 60 seconds are over.
        const juce::File next = working().getChildFile ("standin.next");
        const bool done = uitest::pumpUntil (
            [&] {
                if (alive != nullptr && working().getChildFile ("fitora.txt").existsAsFile() && ! next.existsAsFile())
                    (void) next.create();
                return alive == nullptr;
            },
            60000);
        // The << binds more tightly than the ?:, so the text is added to the failure only.
        return done ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the window is still there";
    }

    juce::String calibratedText()
    {
        // The group is read under the node list lock, as the run changes it from elsewhere. Of the
        // two texts only the second is returned; it starts with "Calibrated " once results have
        // been applied.
        const std::lock_guard<NodeListLock> lock (controller().nodeListMutex);
        juce::String user, date;
        controller().getActiveGroup()->getCalibrationTexts (user, date);
        return date;
    }

    std::vector<juce::String> shownTitles() const
    {
        // Keeps the order in which the boxes came up. Comparing the whole list therefore also
        // proves that no further box was shown.
        std::vector<juce::String> titles;
        for (const auto& box : rig.prompts.shown)
            titles.push_back (box.title);
        return titles;
    }

    void expectNothingApplied()
    {
        // The owner's count is not reset between runs, so this check fits only before the first
        // successful run of a test. EXPECT rather than ASSERT lets one failure report all the
        // signs of applied results.
        EXPECT_EQ (owner.confirmations, 0);
        EXPECT_FALSE (calibratedText().contains ("Calibrated"));
        for (const auto& box : rig.prompts.shown)
            EXPECT_NE (box.title, "Calibration Completed");
    }

    // Declared first and so destroyed last, after the owner and the pointer to the window. Being a
    // base class member, it also exists before the cloud fixture's members, which take their
    // folder from it.
    uitest::PageRig rig;
    uitest::RecordingCalibrationOwner owner;
    // Becomes null when the component is deleted; this is how the tests learn that a run has
    // ended.
    juce::Component::SafePointer<juce::Component> alive;
};

const ResponseCurve* curveNamed (FrequencyGraphComponent& graph, const juce::String& name)
{
    // Gives the first curve of that name, or null if there is none. The curve belongs to the
    // graph, so look it up again after a refresh instead of keeping the pointer.
    for (const auto* curve : graph.shownCurves())
        if (curve->name() == name)
            return curve;
    return nullptr;
}

TEST_F (OptimizationWindow, ShowsTheLoudspeakerTheEngineWorksOnAndItsCurve)
{
    measure();
    // In step mode the engine stops after the first loudspeaker's curve, which keeps the status at
    // 1/3 for as long as the checks take.
    setSwitches ("step=1");
    const testsupport::ScopedPauseScale shortPolls (0.01);
    auto* window = makeWindow();
    EXPECT_EQ (window->getStatusText(), "Preparing...");

    // Before the engine wrote its progress file: no loudspeaker yet, a flat curve.
    window->timerCallback (1);
    // The name and the count are still empty, which leaves the blank at the end of the text.
    EXPECT_EQ (window->getStatusText(), "Optimizing ");
    const ResponseCurve* measured = curveNamed (window->getGraph(), "Measurement");
    ASSERT_NE (measured, nullptr);
    ASSERT_EQ (measured->points().size(), kGraphFrequencyCount);
    EXPECT_TRUE (std::all_of (measured->points().begin(), measured->points().end(), [] (const auto& p) { return p.level == 0.0f; }));

    // The engine waits after writing the first loudspeaker's curve.
    const juce::File progress = working().getChildFile ("fitora.txt");
    window->launchThread();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return progress.existsAsFile(); }, 60000));
    window->timerCallback (1);
    EXPECT_EQ (window->getStatusText(), "Optimizing Left (1/3)");
    // The first line of the progress file names the loudspeaker and each further line is one
    // point, so a file of 101 lines gives 100 points. Empty lines are removed first, or the line
    // end that closes the file could count as a point.
    juce::StringArray lines;
    lines.addLines (progress.loadFileAsString());
    lines.removeEmptyStrings();
    measured = curveNamed (window->getGraph(), "Measurement");
    ASSERT_NE (measured, nullptr);
    ASSERT_EQ ((int) measured->points().size(), lines.size() - 1);
    juce::StringArray firstRow;
    // The columns are separated by tabs, the first being the frequency and the second the level.
    // Row 1 is the first point, as row 0 holds the name.
    firstRow.addTokens (lines[1], "\t", "");
    EXPECT_FLOAT_EQ (measured->points()[0].frequency, firstRow[0].getFloatValue());
    EXPECT_FLOAT_EQ (measured->points()[0].level, firstRow[1].getFloatValue());
    EXPECT_TRUE (uitest::saveScreenshot (*window->getAlertWindow(), "optimizing"));

    // A progress file that names no member of the group.
    ASSERT_TRUE (progress.replaceWithText ("999999.ttd\n100\t1\t0\t1\n"));
    // The file has a well-formed row, so only the unknown name can cause this text. The waiting
    // engine does not overwrite it meanwhile.
    window->timerCallback (1);
    EXPECT_EQ (window->getStatusText(), "Initializing optimization algorithm...");

    // The setup has no file yet, so the completed run will ask for one; without a queued answer it
    // could not end as planned. The thread is already running, hence finish() and not
    // runToCompletion().
    rig.prompts.files.push_back (setups().getChildFile ("Room.rux"));
    ASSERT_TRUE (finish());
}

TEST_F (OptimizationWindow, CancelEndsTheEngineAndAppliesNothing)
{
    measure();
    // Step mode keeps the engine alive and waiting, so that it cannot end by itself before Cancel
    // is clicked.
    setSwitches ("step=1");
    const testsupport::ScopedPauseScale shortPolls (0.01);
    auto* window = makeWindow();
    window->launchThread();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return working().getChildFile ("fitora.txt").existsAsFile(); }, 60000));
    // Gives the last check of this test its meaning: the engine did run, so its absence later is
    // due to the cancel.
    ASSERT_TRUE (programRuns (engine()));

    juce::Button* cancel = nullptr;
    // The button is found by its text among the alert window's direct children, so renaming it in
    // the window breaks this search.
    for (auto* child : window->getAlertWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Cancel")
            cancel = button;
    ASSERT_NE (cancel, nullptr);
    // The click is only posted as a message, so nothing happens until the loop below is pumped.
    cancel->triggerClick();
    // Not finish(), which would create standin.next and let the engine go on; here the cancel
    // alone has to end it.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; }, 10000));

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[0].title, "Progress");
    EXPECT_EQ (rig.prompts.shown[0].text, "Optimization Aborted!");
    expectNothingApplied();
    // Checked without further pumping: the engine must already have ended by the time the window
    // is gone.
    EXPECT_FALSE (programRuns (engine()));
}

TEST_F (OptimizationWindow, AFailingEngineShowsItsFirstLineAndAppliesNothing)
{
    struct Row
    {
        const char* switches;
        const char* message;
    };
    const Row rows[] = {
        { "fail=Mic clipped", "Mic clipped" },
        // An engine that ended without its error file and without any result.
        { "exit=3", calibration::kNoLocalResultsText },
        // An engine killed by a signal once the first loudspeaker's results were out.
        { "crashAfter=1", calibration::kEngineCrashedText },
    };
    // One measurement serves all rows, as the failing runs apply nothing and each of them starts
    // the engine anew.
    measure();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.switches);
        // The rows share one fixture, so what the last one left is removed. An error.txt from the
        // "fail" row would give the "exit" row the very error file its case must do without.
        rig.prompts.shown.clear();
        (void) working().getChildFile ("error.txt").deleteFile();
        setSwitches (row.switches);
        ASSERT_TRUE (runToCompletion (makeWindow()));

        // Exactly one box: a failed run asks neither for a file name nor whether to save.
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        const auto& box = rig.prompts.shown[0];
        EXPECT_EQ (box.kind, ScriptedPrompts::Kind::modalBox);
        EXPECT_EQ (box.title, "Local calibration failed");
        EXPECT_EQ (box.text, row.message);
        // Compared to the letter: the local box says "Ok", whereas the cloud box says "OK".
        EXPECT_EQ (box.firstButton, "Ok");
        expectNothingApplied();
    }
}

TEST_F (OptimizationWindow, AnUnnamedSetupIsSavedUnderAValidNameBeforeTheResultsApply)
{
    measure();
    const testsupport::ScopedPauseScale shortPolls (0.01);

    // A name with a trailing blank is refused: nothing written, nothing applied.
    rig.prompts.files.push_back (setups().getChildFile ("My Room .rux"));
    ASSERT_TRUE (runToCompletion (makeWindow()));
    // First the file chooser, then the refusal. The name is checked only after the user has chosen
    // it, and the run ends there without asking again.
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[0].kind, ScriptedPrompts::Kind::saveChooser);
    EXPECT_EQ (rig.prompts.shown[0].title, "TAV - Save As...");
    EXPECT_EQ (rig.prompts.shown[0].text, "*.rux");
    EXPECT_EQ (rig.prompts.shown[0].folder, juce::File (controller().getSetupFilesFolder()));
    EXPECT_TRUE (rig.prompts.shown[0].warnAboutOverwriting);
    EXPECT_EQ (rig.prompts.shown[1].kind, ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[1].title, "Error");
    // The whole text is compared, line break and character list included, so any change to the
    // window's wording has to be made here as well.
    EXPECT_EQ (rig.prompts.shown[1].text,
               "Setup name contains invalid charaters, please type in a name without special characters.\n"
               "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `");
    EXPECT_FALSE (setups().getChildFile ("My Room .rux").exists());
    expectNothingApplied();

    // A good name: written, then the results applied and the page confirmed.
    rig.prompts.shown.clear();
    const juce::File chosen = setups().getChildFile ("Room.rux");
    rig.prompts.files.push_back (chosen);
    ASSERT_TRUE (runToCompletion (makeWindow()));
    // Only the chooser appears. Giving the setup a name counts as agreeing to the results, so the
    // question for named setups does not follow.
    EXPECT_EQ (shownTitles(), std::vector<juce::String> { "TAV - Save As..." });
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (controller().getCurrentSetupPath(), chosen.getFullPathName());
    EXPECT_TRUE (calibratedText().startsWith ("Calibrated ")) << calibratedText();
    EXPECT_EQ (owner.confirmations, 1);
    // The levels file in the group's folder is a further trace of applied results, apart from the
    // calibration text and the owner's count.
    EXPECT_TRUE (juce::File (controller().getCurrentGroupFolder()).getChildFile ("fitora_levels.txt").existsAsFile());
}

TEST_F (OptimizationWindow, ANamedSetupAsksBeforeTheResultsApply)
{
    measure();
    // Writing the setup first gives it a path, which makes the window ask a question instead of
    // opening the file chooser.
    ASSERT_TRUE (controller().WriteSetup (setups().getChildFile ("Named.rux").getFullPathName(), false));
    const testsupport::ScopedPauseScale shortPolls (0.01);

    // The answer false stands for the second button, "Cancel": the engine's run was successful,
    // yet its results must not be applied.
    rig.prompts.answers.push_back (false);
    ASSERT_TRUE (runToCompletion (makeWindow()));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    const auto& question = rig.prompts.shown[0];
    EXPECT_EQ (question.kind, ScriptedPrompts::Kind::question);
    EXPECT_EQ (question.title, "Calibration Completed");
    EXPECT_EQ (question.text, "Save acoustic settings to the Group preset?");
    EXPECT_EQ (question.firstButton, "Save");
    EXPECT_EQ (question.secondButton, "Cancel");
    EXPECT_EQ (owner.confirmations, 0);
    EXPECT_FALSE (calibratedText().contains ("Calibrated"));

    // The same setup again, this time with "Save". The refused run left the count at 0, so exactly
    // 1 shows that this run confirmed once.
    rig.prompts.answers.push_back (true);
    ASSERT_TRUE (runToCompletion (makeWindow()));
    EXPECT_EQ (owner.confirmations, 1);
    EXPECT_TRUE (calibratedText().startsWith ("Calibrated ")) << calibratedText();
}

// The level, delay and band words a calibration sets in a simulated monitor.
struct CloudLegacyMonitorWords
{
    uint32_t levelWord = 0;
    uint32_t delaySamples = 0;
    std::array<std::array<float, 5>, sim::SimGen2Settings::kBandCount> bands {};

    bool operator== (const CloudLegacyMonitorWords& other) const
    {
        // The floats are compared exactly, without a tolerance, since both methods are expected to
        // give the very same words.
        return levelWord == other.levelWord && delaySamples == other.delaySamples && bands == other.bands;
    }
    bool operator!= (const CloudLegacyMonitorWords& other) const { return ! (*this == other); }
};

// The optimisation window with method 2 on the same studio, the cloud stand-in serving the
// first-generation scripts, whose runs are duet stand-in jobs of their own; the user is known
// to the cloud and the machine's address stored.
class CloudLegacyOptimizationWindow : public OptimizationWindow
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the cloud is connected to the controller it
        // starts.
        OptimizationWindow::SetUp();
        ASSERT_TRUE (cloud.started);
        cloud.connect (controller());
        service = std::make_unique<sim::CloudLegacyCalibrationService> (*cloud.server);
        // The jobs get a folder of their own, so their files do not mix with those in the working
        // folder.
        service->runJobsIn (rig.controllerRig.folders.root.getChildFile ("legacy-jobs"));
        controller().cloudUser.update ([] (CloudUserState& user) {
            user.userName = "ada";
            user.userId = "42";
            user.loginStatus = "nonlogged";
        });
        storedlogin::write (storedlogin::kMacAddress, "001A2B3C4D5E");
    }

    // Runs after every cloud test, whether its run succeeded, failed or was cancelled, so each of
    // these ways out has to leave the global instance cleared.
    void TearDown() override { EXPECT_EQ (cloud::cloudFitoraInstance, nullptr); }

    OptimizationProgressWindow* makeCloudWindow()
    {
        // Differs from makeWindow() only in the method. It sets alive as well, so
        // runToCompletion() and finish() work for cloud windows too.
        auto* window = new OptimizationProgressWindow (controller(), owner, 1, 3, OptimizationProgressWindow::kCloudLegacyMethod);
        alive = window;
        return window;
    }

    std::map<uint32_t, CloudLegacyMonitorWords> monitorWords()
    {
        std::map<uint32_t, CloudLegacyMonitorWords> words;
        for (const uint32_t id : { kLeft, kRight, kCentre })
        {
            // Takes copies, so a snapshot stays as it was when a later run changes the monitors.
            // The cast to a reference throws if a device is of another type.
            const auto& settings = dynamic_cast<const sim::SimTwowayGen2&> (rig.controllerRig.device (id)).settings;
            words[id] = { settings.levelWord, settings.delaySamples, settings.bands };
        }
        return words;
    }

    std::vector<std::string> cloudStatusWords() const
    {
        std::vector<std::string> words;
        // Keeps the requests whose path ends in the script's name, which has 18 characters:
        // "/DbUpdateStatus.php" has 19, so the comparison starts at index 1. The words stay in the
        // order of the requests.
        for (const auto& request : cloud.server->requests())
            if (request.path.size() > 18 && request.path.compare (request.path.size() - 18, 18, "DbUpdateStatus.php") == 0)
                words.push_back (request.field ("current_status"));
        return words;
    }

    // Declared before the service, which is built on this rig's server, and therefore destroyed
    // after it.
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    std::unique_ptr<sim::CloudLegacyCalibrationService> service;
};

TEST_F (CloudLegacyOptimizationWindow, TheMonitorsEndWithTheWordsTheLocalEngineGives)
{
    measure();
    const auto before = monitorWords();
    // The measurement's files, to hand the local engine the same input afterwards.
    const juce::File takes = rig.controllerRig.folders.root.getChildFile ("takes");
    ASSERT_TRUE (takes.createDirectory());
    // Saved before the first run, because the working folder is cleared between the two runs.
    for (const auto& file : working().findChildFiles (juce::File::findFiles, false, "*.wav;duet.txt"))
        ASSERT_TRUE (file.copyFileTo (takes.getChildFile (file.getFileName())));
    const testsupport::ScopedPauseScale shortPolls (0.01);

    // This answer gives the setup its name, so the second run below asks the "Save" question
    // instead of opening a chooser.
    rig.prompts.files.push_back (setups().getChildFile ("Room.rux"));
    ASSERT_TRUE (runToCompletion (makeCloudWindow()));
    EXPECT_EQ (shownTitles(), std::vector<juce::String> { "TAV - Save As..." });
    EXPECT_EQ (owner.confirmations, 1);
    EXPECT_TRUE (calibratedText().startsWith ("Calibrated ")) << calibratedText();
    EXPECT_EQ (service->requestCount ("sessiondestroy.php"), 1);
    const auto cloudWords = monitorWords();
    // Shows that the cloud run changed at least the left monitor; otherwise two runs without any
    // effect would also compare as equal.
    EXPECT_NE (cloudWords.at (kLeft), before.at (kLeft));

    // The local engine on the same takes and duet.txt.
    for (const auto& file : working().findChildFiles (juce::File::findFiles, false, "*.txt;*.tt;*.ttd;*.wav;*.zip"))
        ASSERT_TRUE (file.deleteFile());
    for (const auto& file : takes.findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (file.copyFileTo (working().getChildFile (file.getFileName())));
    rig.prompts.shown.clear();
    rig.prompts.answers.push_back (true);   // "Save"
    ASSERT_TRUE (runToCompletion (makeWindow()));
    EXPECT_EQ (shownTitles(), std::vector<juce::String> { "Calibration Completed" });
    const auto localWords = monitorWords();
    for (const uint32_t id : { kLeft, kRight, kCentre })
        EXPECT_EQ (cloudWords.at (id), localWords.at (id)) << id;
}

TEST_F (CloudLegacyOptimizationWindow, CancelWhileQueuedReportsWaitingCanceledAndEndsTheSession)
{
    measure();
    service->setServerState ("BUSY", "3");
    // Far more turns than the test will wait for, so the run is certain to be still in the queue
    // when it is cancelled.
    service->setTurnsBeforeMyTurn (1000);
    const testsupport::ScopedPauseScale shortPauses (0.01);
    auto* window = makeCloudWindow();
    window->launchThread();
    // A second request shows that the window was told to wait and asked again, so the cancel falls
    // into the waiting and not before it.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return service->requestCount ("qisitmyturn.php") >= 2; }, 30000));

    juce::Button* cancel = nullptr;
    for (auto* child : window->getAlertWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Cancel")
            cancel = button;
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; }, 10000));

    // The full list is compared: the cancel reports this one status and no other.
    EXPECT_EQ (cloudStatusWords(), std::vector<std::string> { "WaitingCanceled" });
    EXPECT_EQ (service->requestCount ("sessiondestroy.php"), 1);
    // The turn never came, so no session was started, and yet the clean-up request must be sent
    // once.
    EXPECT_EQ (service->requestCount ("sessionstart.php"), 0);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Progress");
    EXPECT_EQ (rig.prompts.shown[0].text, "Optimization Aborted!");
    expectNothingApplied();
}

TEST_F (CloudLegacyOptimizationWindow, AFailedJobShowsItsErrorTextAndAppliesNothing)
{
    struct Row
    {
        const char* what;
        // Prepares the service for the row. The same service serves all rows, so a later row has
        // to undo what an earlier one scripted.
        std::function<void (sim::CloudLegacyCalibrationService&)> script;
        juce::String message;
    };
    const Row rows[] = {
        { "the optimisation failed",
          [] (auto& scripts) {
              // The error text ends in a line break, while the expected message has none: the
              // window has to trim it before showing it.
              scripts.script ("fitorarun.php", sim::CloudLegacyCalibrationService::text ("FitoraFailed"));
              scripts.setErrorText ("Too few positions for FitOra.\r\n");
          },
          "Too few positions for FitOra." },
        { "a result for no member",
          [] (auto& scripts) {
              // The empty list replaces the failure reply of the row before, and the empty File
              // replaces the job folder. The result is then the single entry set below, whose
              // 999999 is no member's id, so there is nothing to apply.
              scripts.script ("fitorarun.php", std::vector<sim::CloudLegacyCalibrationService::Reply> {});
              scripts.runJobsIn (juce::File());
              scripts.setResultEntries ({ { "999999.txt", "filters", {} } });
          },
          calibration::kNoCloudResultsText },
    };
    measure();
    const testsupport::ScopedPauseScale shortPolls (0.01);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        rig.prompts.shown.clear();
        // Has to come before the window is made and launched, as the run starts sending its
        // requests right away.
        row.script (*service);
        ASSERT_TRUE (runToCompletion (makeCloudWindow()));

        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        const auto& box = rig.prompts.shown[0];
        EXPECT_EQ (box.kind, ScriptedPrompts::Kind::modalBox);
        EXPECT_EQ (box.title, "Cloud calibration failed");
        EXPECT_EQ (box.text, row.message);
        EXPECT_EQ (box.firstButton, "OK");
        expectNothingApplied();
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
