#include "calibration/EngineRunner.h"
#include "platform/Pause.h"
#include "sim/RoomRig.h"
#include "support/ScopedPauseScale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using calibration::EngineOutcome;

// One duet.txt line pair of a loudspeaker measured on its own.
juce::String duetLines (const juce::String& serial)
{
    const juce::String line = serial + ".wav\tV830A\t0001\t0001\t000001\t" + serial + ".ttd\t-10\tV810A_" + serial + "\t\r\n";
    // The line is written twice, so three loudspeakers give 3 x 2 = 6 lines, the number the engine
    // checks against its arguments.
    return line + line;
}

// True when a process still runs in the folder.
bool processRunsIn (const juce::File& folder)
{
    namespace fs = std::filesystem;
    // The kernel reports a process's cwd with symbolic links resolved, so a folder path that
    // contains one would not compare equal.
    const fs::path wanted = fs::path (folder.getFullPathName().toStdString());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator ("/proc", error))
    {
        // An entry that is no process, has just ended or may not be read sets this error and is
        // passed over.
        std::error_code ignored;
        const auto cwd = fs::read_symlink (entry.path() / "cwd", ignored);
        if (! ignored && cwd == wanted)
            return true;
    }
    return false;
}

// Three monitors measured in a room; the stand-in installed as the working folder's engine.
class EngineRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.connected && rig.placed);
        for (int i = 0; i < 3; ++i)
        {
            rig.room->setEntry (roomtest::kFirstId + (uint32_t) i, rig.flatRoom (-20.0, 3.0 + i));
            rig.select (i);
            (void) rig.measure (-10.0f, serial (i) + ".wav");
        }
        ASSERT_TRUE (juce::File (DUET_STANDIN).copyFileTo (file ("duet.exe")));
        // The permission goes on the copy, so it has to follow the copying; without it the engine
        // could not be started.
        ASSERT_TRUE (file ("duet.exe").setExecutePermission (true));
        ASSERT_TRUE (file ("duet.txt").replaceWithText (duetLines (serial (0)) + duetLines (serial (1)) + duetLines (serial (2))));
    }

    static juce::String serial (int i) { return juce::String ((int) (roomtest::kFirstId + (uint32_t) i)); }
    juce::File file (const juce::String& name) const { return rig.folder.getChildFile (name); }

    calibration::EngineRun engineRun (std::vector<int> arguments)
    {
        calibration::EngineRun run;
        run.workingFolder = rig.folder;
        run.engineName = "duet.exe";
        run.arguments = std::move (arguments);
        run.startProgressTimer = [this] { ++timerStarts; };
        run.stopProgressTimer = [this] { ++timerStops; };
        return run;
    }

    roomtest::RoomRig rig { 256, 3 };
    // Shortens the real waiting only: the pause observer in the stop test still gets the full
    // kEnginePollMs.
    testsupport::ScopedPauseScale shortPolls { 0.01 };
    int timerStarts = 0;
    int timerStops = 0;
};

TEST_F (EngineRunnerTest, TheEngineRunsInTheWorkingFolderWithItsArguments)
{
    const EngineOutcome outcome = calibration::runEngine (engineRun ({ 3, 1 }));
    EXPECT_EQ (outcome.kind, EngineOutcome::Kind::succeeded);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (file (serial (i) + ".txt").existsAsFile()) << i;
    EXPECT_EQ (timerStarts, 1);
    EXPECT_EQ (timerStops, 1);

    // Two loudspeakers at one position do not fit the file: the engine says so.
    const EngineOutcome misfit = calibration::runEngine (engineRun ({ 2, 1 }));
    // The arguments 2 and 1 call for 2 x 1 x 2 = 4 lines, while duet.txt still holds 6.
    EXPECT_EQ (misfit.kind, EngineOutcome::Kind::failed);
    EXPECT_TRUE (misfit.message.contains ("6 lines, not 4")) << misfit.message;
}

TEST_F (EngineRunnerTest, TheEnginesMessageIsTheOutcome)
{
    ASSERT_TRUE (file ("standin.cfg").replaceWithText ("fail=bad mic\n"));
    const EngineOutcome outcome = calibration::runEngine (engineRun ({ 3, 1 }));
    EXPECT_EQ (outcome.kind, EngineOutcome::Kind::failed);
    EXPECT_EQ (outcome.message, "bad mic");
}

// An engine ended by a signal fails, whatever results it left; a normal end's exit code is not read.
TEST_F (EngineRunnerTest, AnEngineEndedByASignalFails)
{
    ASSERT_TRUE (file ("standin.cfg").replaceWithText ("crashAfter=1\n"));
    const EngineOutcome crashed = calibration::runEngine (engineRun ({ 3, 1 }));
    EXPECT_TRUE (file (serial (0) + ".txt").existsAsFile()) << "the first loudspeaker's result was out";
    EXPECT_EQ (crashed.kind, EngineOutcome::Kind::failed);
    EXPECT_EQ (crashed.message.trim(), "The local calibration engine stopped unexpectedly.");
    // The failure stays in the folder, so reading the outcome again without a run has to agree.
    EXPECT_EQ (calibration::readEngineOutcome (rig.folder).kind, EngineOutcome::Kind::failed);

    // Removed so that the failure left by the crash cannot be taken for the outcome of the next
    // run.
    ASSERT_TRUE (file ("error.txt").deleteFile());
    ASSERT_TRUE (file ("standin.cfg").replaceWithText ("exit=3\n"));
    EXPECT_EQ (calibration::runEngine (engineRun ({ 3, 1 })).kind, EngineOutcome::Kind::succeeded);
}

TEST_F (EngineRunnerTest, NothingStartsWithoutTheFolderAndAMissingEngineLeavesItsMessage)
{
    auto run = engineRun ({ 3, 1 });
    run.workingFolder = rig.folder.getChildFile ("gone");
    // A missing folder yields the success kind with nothing done, so the kind alone does not tell
    // that an engine ran.
    EXPECT_EQ (calibration::runEngine (run).kind, EngineOutcome::Kind::succeeded);
    EXPECT_EQ (timerStarts, 0);
    EXPECT_FALSE (run.workingFolder.exists());

    ASSERT_TRUE (file ("duet.exe").deleteFile());
    const EngineOutcome outcome = calibration::runEngine (engineRun ({ 3, 1 }));
    EXPECT_EQ (outcome.kind, EngineOutcome::Kind::failed);
    EXPECT_EQ (outcome.message, "The local calibration engine could not be started.");
    EXPECT_EQ (timerStarts, 0);
}

// The runner's thread is asked to stop from within a wait once the engine shows progress.
class RunnerThread : public juce::Thread
{
public:
    RunnerThread (calibration::EngineRun toRun, juce::File progress)
        : juce::Thread ("engine runner"), engineRun (std::move (toRun)), progressFile (std::move (progress))
    {
    }

    // The outcome is written on this thread without a lock, so it may be read only after the
    // thread has been joined.
    void run() override { outcome = calibration::runEngine (engineRun); }

    calibration::EngineRun engineRun;
    juce::File progressFile;
    EngineOutcome outcome;
};

TEST_F (EngineRunnerTest, AStopRequestEndsTheWaitAndTheEngine)
{
    ASSERT_TRUE (file ("standin.cfg").replaceWithText ("step=1\n"));
    RunnerThread thread (engineRun ({ 3, 1 }), file ("fitora.txt"));

    std::atomic<int> pauses { 0 };
    std::atomic<int> pausesAtStop { -1 };
    // The observer refers to locals of this test, so it is installed before the thread starts and
    // cleared once the thread has ended.
    platform::setPauseObserver ([&] (int ms) {
        // Pauses of other threads or of another length are not polls of this run and must not
        // count.
        if (juce::Thread::getCurrentThread() != &thread || ms != calibration::kEnginePollMs)
            return;
        ++pauses;
        // The stand-in now waits for its next step, which never comes.
        if (pausesAtStop.load() < 0 && thread.progressFile.existsAsFile())
        {
            pausesAtStop = pauses.load();
            thread.signalThreadShouldExit();
        }
    });
    ASSERT_TRUE (thread.startThread());
    EXPECT_TRUE (thread.waitForThreadToExit (-1));
    platform::setPauseObserver ({});

    EXPECT_EQ (thread.outcome.kind, EngineOutcome::Kind::stopped);
    // Equal counts mean that no further poll was waited for once the stop had been requested.
    EXPECT_EQ (pauses.load(), pausesAtStop.load());
    EXPECT_FALSE (processRunsIn (rig.folder));
    EXPECT_EQ (timerStarts, 1);
    EXPECT_EQ (timerStops, 1);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
