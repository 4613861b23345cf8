#include "CloudStandInProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace apptest
{
namespace
{
constexpr int kReadyWithinMs = 30000;
}

CloudStandInProcess::CloudStandInProcess (const juce::File& program, const juce::File& standInFolder) : folder (standInFolder)
{
    int input[2] { -1, -1 };
    int output[2] { -1, -1 };
    // O_CLOEXEC keeps the pipes' original descriptors out of the child; the copies made by dup2
    // stay open. Otherwise the child would hold the writing end of its own input and never see it
    // close.
    if (! folder.createDirectory() || ::pipe2 (input, O_CLOEXEC) != 0)
        return;
    if (::pipe2 (output, O_CLOEXEC) != 0)
    {
        ::close (input[0]);
        ::close (input[1]);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, input[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, output[1], 1);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string path = program.getFullPathName().toStdString();
    const std::string where = folder.getFullPathName().toStdString();
    char* arguments[] { const_cast<char*> (path.c_str()), const_cast<char*> (where.c_str()), nullptr };
    const bool spawned = ::posix_spawn (&pid, path.c_str(), &actions, nullptr, arguments, environ) == 0;
    // With the parent's copy of the writing end closed, a child that ends early shows up as end of
    // file.
    posix_spawn_file_actions_destroy (&actions);
    ::close (input[0]);
    ::close (output[1]);
    if (! spawned)
    {
        pid = -1;
        ::close (input[1]);
        ::close (output[0]);
        return;
    }
    inputFd = input[1];
    // The settings file is looked at only after the ready line has come.
    ready = waitForReadyLine (output[0]) && cloudSettings().getSize() > 0;
    ::close (output[0]);
}

CloudStandInProcess::~CloudStandInProcess()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        (void) ::waitpid (pid, &status, 0);
    }
    if (inputFd >= 0)
        ::close (inputFd);
}

bool CloudStandInProcess::waitForReadyLine (int outputFd)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kReadyWithinMs;
    std::string line;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // Waits 100 ms at most, so the deadline is checked even when nothing is printed.
        pollfd readable { outputFd, POLLIN, 0 };
        if (::poll (&readable, 1, 100) <= 0)
            continue;
        char character = 0;
        if (::read (outputFd, &character, 1) != 1)
            return false;   // it ended before it was ready
        // The first line decides; later ones are not read.
        if (character == '\n')
            return juce::String (line).startsWith ("cloud-standin ready");
        line += character;
    }
    return false;
}

juce::var CloudStandInProcess::account() const
{
    return juce::JSON::parse (folder.getChildFile ("account.json"));
}

juce::String CloudStandInProcess::emailAddress() const
{
    return account().getProperty ("emailAddress", {}).toString();
}

juce::String CloudStandInProcess::password() const
{
    return account().getProperty ("password", {}).toString();
}
} // namespace apptest
