/*
 * Runs an engine as a child process and blocks the calling thread until it ends, then turns the
 * working folder's files into an outcome. A failed start and an end by signal are written to the
 * error file and read back, so they take the same path as an error the engine reports itself. A
 * stop request alone skips the files.
 */
#include "EngineRunner.h"

#include "core/ProgramFolders.h"
#include "platform/ChildProcess.h"
#include "platform/Pause.h"

namespace calibration
{
namespace
{
constexpr const char* kErrorFileName = "error.txt";

void call (const std::function<void()>& callback)
{
    // Calling an empty std::function would throw, so a run without a progress timer may leave both
    // callbacks unset.
    if (callback)
        callback();
}
} // namespace

EngineOutcome readEngineOutcome (const juce::File& workingFolder)
{
    const juce::File errorFile = workingFolder.getChildFile (kErrorFileName);
    if (! errorFile.existsAsFile())
        return {};
    return { EngineOutcome::Kind::failed, programfolders::readTextFile (errorFile) };
}

EngineOutcome runEngine (const EngineRun& run)
{
    if (! run.workingFolder.isDirectory())
        return readEngineOutcome (run.workingFolder);

    juce::StringArray arguments { run.workingFolder.getChildFile (run.engineName).getFullPathName() };
    for (const int value : run.arguments)
        arguments.add (juce::String (value));

    platform::ChildProcess engine;
    if (! engine.start (arguments, run.workingFolder))
    {
        juce::Logger::writeToLog ("Calibration engine not started: " + engine.errorText());
        (void) run.workingFolder.getChildFile (kErrorFileName).replaceWithText (run.startFailureText + "\n");
        return readEngineOutcome (run.workingFolder);
    }

    call (run.startProgressTimer);
    bool stopped = false;
    // An engine that ends during a pause is noticed only after it, so up to kEnginePollMs (500 ms)
    // late.
    while (engine.isRunning())
    {
        // Checked before every wait, so that no wait begins after a stop request.
        if (juce::Thread::currentThreadShouldExit() || ! platform::pauseInterruptible (kEnginePollMs))
        {
            stopped = true;
            break;
        }
        (void) engine.discardWaitingOutput();   // a full pipe would stall the engine
    }
    // Placed before the stop check so that the timer is stopped on both ways out of the loop.
    call (run.stopProgressTimer);

    if (stopped)
    {
        engine.kill();
        return { EngineOutcome::Kind::stopped, {} };
    }
    // A crashed engine may have left some members' results: none of them counts.
    if (engine.endedBySignal())
    {
        // Replaces any message the engine wrote before it crashed.
        juce::Logger::writeToLog ("Calibration engine ended by a signal");
        (void) run.workingFolder.getChildFile (kErrorFileName).replaceWithText (juce::String (kEngineCrashedText) + "\n");
    }
    return readEngineOutcome (run.workingFolder);
}
} // namespace calibration
