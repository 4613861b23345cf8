/*
 * Hands a file or address to xdg-open, or to an installed launcher in its place, and returns
 * without waiting for the program. A started program is cut off from this one's streams and
 * descriptors and is reaped by a detached thread.
 */
#include "DefaultProgram.h"

#include "ArgumentVector.h"
#include "SpawnAttributes.h"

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
} // namespace

// A thread of its own reaps the program whenever it ends, so the caller never waits for the
// viewer and leaves no zombie.
bool startDetached (const juce::StringArray& arguments)
{
    ArgumentVector argv (arguments);
    SpawnAttributes attributes (SpawnAttributes::Session::own);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return false;
    pid_t pid = -1;
    // Reported if a preparation step fails before posix_spawn is reached.
    int result = EINVAL;
    // Descriptor 1 has to be open on /dev/null before it is copied to 2.
    if (posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0
        && posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0) == 0
        && posix_spawn_file_actions_adddup2 (&actions, 1, 2) == 0
        && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0 && attributes.isReady())
        result = posix_spawn (&pid, argv.program(), &actions, attributes.get(), argv.get(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
    {
        juce::Logger::writeToLog ("Could not start " + arguments[0] + ": " + juce::String (std::strerror (result)));
        return false;
    }
    // The pid is captured by value, because this function has usually returned by the time the
    // program ends.
    std::thread ([pid] {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    // True means only that the program was started; its exit status is not looked at.
    return true;
}

bool openWithDefaultProgram (const juce::String& fileOrAddress)
{
    if (fileOrAddress.isEmpty())
        return false;
    const juce::StringArray arguments { kOpener, fileOrAddress };
    // Copied under the lock and called outside it, so a launcher may itself call
    // setProgramLauncher without a deadlock.
    ProgramLauncher launcher;
    {
        const std::lock_guard<std::mutex> lock (launcherLock);
        launcher = installedLauncher;
    }
    if (launcher)
        return launcher (arguments);
    return startDetached (arguments);
}

void setProgramLauncher (ProgramLauncher launcher)
{
    const std::lock_guard<std::mutex> lock (launcherLock);
    installedLauncher = std::move (launcher);
}
} // namespace platform
