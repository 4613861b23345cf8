#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Runs one of the maker's optimisation engines in the working folder and waits for it on the
// calling (worker) thread. Everything passes through files there: the engine leaves "error.txt"
// with its message on the first line when it fails.
namespace calibration
{
// The progress windows' timer that reads the engine's progress file while it runs.
constexpr int kProgressTimerId = 1;
constexpr int kProgressTimerMs = 1000;
// What "error.txt" says when the engine was ended by a signal (a crash) rather than on its own.
constexpr const char* kEngineCrashedText = "The local calibration engine stopped unexpectedly.";
// How often the wait looks at the engine and empties its output pipe.
constexpr int kEnginePollMs = 500;

struct EngineRun
{
    juce::File workingFolder;
    juce::String engineName;          // a file of the working folder: "duet.exe", "wext_cal.exe"
    std::vector<int> arguments;       // passed as decimal integers
    // Start and stop the window's progress timer; each is called once when the engine started.
    std::function<void()> startProgressTimer;
    std::function<void()> stopProgressTimer;
    // What "error.txt" says when the engine cannot be started at all.
    juce::String startFailureText = "The local calibration engine could not be started.";
};

struct EngineOutcome
{
    enum class Kind
    {
        succeeded,   // no "error.txt" after the run
        failed,      // "error.txt": its first line is the message
        stopped,     // the calling thread was asked to stop; the engine was ended
    };
    Kind kind = Kind::succeeded;
    juce::String message;
};

// Starts the engine (its full path, then the arguments) with the working folder as its own
// directory; nothing is started when the folder does not exist. Until the engine ends or the
// calling thread is asked to stop, it waits kEnginePollMs at a time and empties the engine's
// output. A stop request ends the engine. An engine ended by a signal fails with
// kEngineCrashedText whatever it left; a normal end's exit code is not looked at.
EngineOutcome runEngine (const EngineRun& run);

// The outcome the files of the working folder give: "error.txt" present or not.
EngineOutcome readEngineOutcome (const juce::File& workingFolder);
} // namespace calibration
