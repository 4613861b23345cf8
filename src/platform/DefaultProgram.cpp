#include "DefaultProgram.h"

#include "ArgumentVector.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform
{
namespace
{
constexpr const char* kOpener = "/usr/bin/xdg-open";

std::mutex launcherLock;   // leaf lock
ProgramLauncher installedLauncher;

// Started in a session of its own with no standard streams of ours; a thread of its own reaps
// it whenever it ends, so the program never waits for the viewer and leaves no zombie.
bool spawnDetached (const juce::StringArray& arguments)
{
    ArgumentVector argv (arguments);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return false;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init (&attributes) != 0)
    {
        posix_spawn_file_actions_destroy (&actions);
        return false;
    }
    pid_t pid = -1;
    int result = EINVAL;
    if (posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0
        && posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0) == 0
        && posix_spawn_file_actions_adddup2 (&actions, 1, 2) == 0
        && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0
        && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID) == 0)
        result = posix_spawn (&pid, argv.program(), &actions, &attributes, argv.get(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
    {
        juce::Logger::writeToLog (juce::String ("Could not start ") + kOpener + ": " + juce::String (std::strerror (result)));
        return false;
    }
    std::thread ([pid] {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}
} // namespace

bool openWithDefaultProgram (const juce::String& fileOrAddress)
{
    if (fileOrAddress.isEmpty())
        return false;
    const juce::StringArray arguments { kOpener, fileOrAddress };
    ProgramLauncher launcher;
    {
        const std::lock_guard<std::mutex> lock (launcherLock);
        launcher = installedLauncher;
    }
    if (launcher)
        return launcher (arguments);
    return spawnDetached (arguments);
}

void setProgramLauncher (ProgramLauncher launcher)
{
    const std::lock_guard<std::mutex> lock (launcherLock);
    installedLauncher = std::move (launcher);
}
} // namespace platform
