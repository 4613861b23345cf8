#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace platform
{
// A program of our own started as a child process: from an argument list (no shell, no search
// of $PATH), in a working directory that is the child's alone, with its standard output and
// error joined in one pipe that is read without ever blocking.
class ChildProcess
{
public:
    ChildProcess() = default;
    // Ends a child that still runs (killed and reaped), so none outlives its owner.
    ~ChildProcess();
    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    // arguments[0] is the program's absolute path. False, with errorText() saying why, when the
    // folder or the program is missing or cannot be run, or a child runs already.
    [[nodiscard]] bool start (const juce::StringArray& arguments, const juce::File& workingDirectory);

    bool isRunning();
    // Reads whatever output waits in the pipe (at most 1 MiB) without blocking and drops it;
    // the bytes read.
    int64_t discardWaitingOutput();
    // Reads as discardWaitingOutput does and appends what it read.
    int64_t readWaitingOutput (juce::MemoryBlock& output);
    // Ends the child at once and reaps it.
    void kill();
    // The exit status once the child ended on its own; -1 while it runs, after a signal or kill.
    int exitStatus();
    // True once the child was ended by a signal (its own crash, or kill()).
    bool endedBySignal();

    juce::String errorText() const { return error; }

private:
    static constexpr int64_t kMostBytesPerRead = 1 << 20;

    void reap (bool wait);
    int64_t drainPipe (const std::function<void (const char*, size_t)>& sink);
    void closePipe();

    pid_t pid = -1;
    int outputPipe = -1;
    int status = -1;
    bool signalled = false;
    juce::String error;
};
} // namespace platform
