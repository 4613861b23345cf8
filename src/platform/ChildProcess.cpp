/*
 * Runs one child program at a time through posix_spawn and collects its output and its end without
 * blocking, except in kill, which waits for the child. A pid above 0 means a child that has not
 * been reaped yet; reap alone turns that into an exit status or a signal mark, and the state
 * queries call it first. The pipe has a life of its own: output left by an ended child can still
 * be read until end of file, the next start or destruction.
 */
#include "ChildProcess.h"

#include "ArgumentVector.h"
#include "SpawnAttributes.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


extern char** environ;

namespace platform
{
namespace
{
juce::String describe (int errorNumber)
{
    return juce::String (std::strerror (errorNumber));
}

// The spawn's file actions: standard input from /dev/null, output and error into the pipe,
// nothing else of ours inherited, the working directory changed in the child only.
class SpawnActions
{
public:
    SpawnActions() { ok = posix_spawn_file_actions_init (&actions) == 0; }
    ~SpawnActions()
    {
        if (ok)
            posix_spawn_file_actions_destroy (&actions);
    }
    SpawnActions (const SpawnActions&) = delete;
    SpawnActions& operator= (const SpawnActions&) = delete;

    // The actions run in the child in the order added. Both copies of the write end must be made
    // before everything from descriptor 3 up is closed, which includes the original.
    bool prepare (int writeEnd, const char* folder)
    {
        return ok && posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0
               && posix_spawn_file_actions_adddup2 (&actions, writeEnd, 1) == 0
               && posix_spawn_file_actions_adddup2 (&actions, writeEnd, 2) == 0
               && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0
               && posix_spawn_file_actions_addchdir_np (&actions, folder) == 0;
    }

    posix_spawn_file_actions_t* get() { return &actions; }

private:
    posix_spawn_file_actions_t actions {};
    bool ok = false;
};

} // namespace

ChildProcess::~ChildProcess()
{
    kill();
    closePipe();
}

bool ChildProcess::start (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    error.clear();
    // start does not reap, so a child that has ended counts as running here until isRunning or
    // another state query has collected it.
    if (pid > 0)
    {
        error = "a child process runs already";
        return false;
    }
    // Output of the previous child that was not read by now is lost.
    closePipe();
    status = -1;
    signalled = false;
    if (arguments.isEmpty() || ! juce::File::isAbsolutePath (arguments[0]))
    {
        error = "the program is not named by an absolute path";
        return false;
    }
    if (! workingDirectory.isDirectory())
    {
        error = "the folder " + workingDirectory.getFullPathName() + " does not exist";
        return false;
    }

    int fds[2];
    // Close-on-exec keeps both ends out of other programs that are started meanwhile; the copies
    // made by dup2 do not carry the flag.
    if (pipe2 (fds, O_CLOEXEC) != 0)
    {
        error = describe (errno);
        return false;
    }

    ArgumentVector argv (arguments);

    SpawnActions actions;
    SpawnAttributes attributes;
    const std::string folder = workingDirectory.getFullPathName().toStdString();
    // Stands as the reported error when the preparation fails and posix_spawn is not reached.
    // posix_spawn returns its error number, so errno is not consulted.
    int result = EINVAL;
    if (actions.prepare (fds[1], folder.c_str()) && attributes.isReady())
        result = posix_spawn (&pid, argv.program(), actions.get(), attributes.get(), argv.get(), environ);
    ::close (fds[1]);
    if (result != 0)
    {
        // A failed spawn leaves the pid unspecified, and a stray positive value would later be
        // signalled by kill.
        pid = -1;
        ::close (fds[0]);
        error = arguments[0] + ": " + describe (result);
        return false;
    }
    // Only the read end becomes non-blocking. The child's writes still block, so it waits while
    // the pipe is full.
    outputPipe = fds[0];
    (void) fcntl (outputPipe, F_SETFL, fcntl (outputPipe, F_GETFL) | O_NONBLOCK);
    return true;
}

void ChildProcess::reap (bool wait)
{
    if (pid <= 0)
        return;
    int childStatus = 0;
    pid_t result;
    do
        result = waitpid (pid, &childStatus, wait ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);
    // With WNOHANG, 0 means that the child still runs.
    if (result == 0)
        return;
    // An exit with 3 gives status 3; a crash gives -1 and sets signalled. If waitpid itself fails,
    // status is -1 without the signal mark and the child is given up.
    status = (result == pid && WIFEXITED (childStatus)) ? WEXITSTATUS (childStatus) : -1;
    signalled = result == pid && WIFSIGNALED (childStatus);
    pid = -1;
}

bool ChildProcess::isRunning()
{
    reap (false);
    return pid > 0;
}

int64_t ChildProcess::drainPipe (const std::function<void (const char*, size_t)>& sink)
{
    if (outputPipe < 0)
        return 0;
    int64_t total = 0;
    char buffer[65536];
    // Bounded, so that a child that writes without pause cannot hold the caller here.
    while (total < kMostBytesPerRead)
    {
        // 16 full reads of 65536 bytes reach the limit of 1048576 and end the loop.
        const ssize_t got = ::read (outputPipe, buffer, sizeof (buffer));
        if (got > 0)
        {
            sink (buffer, (size_t) got);
            total += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            closePipe();   // every writer has gone
        // An empty pipe (EAGAIN) also ends here, with the pipe kept open for the next call.
        break;
    }
    return total;
}

int64_t ChildProcess::readWaitingOutput (juce::MemoryBlock& output)
{
    return drainPipe ([&output] (const char* bytes, size_t size) { output.append (bytes, size); });
}

int64_t ChildProcess::discardWaitingOutput()
{
    return drainPipe ([] (const char*, size_t) {});
}

void ChildProcess::kill()
{
    if (pid <= 0)
        return;
    (void) ::kill (pid, SIGKILL);
    // Until this wait the pid cannot be reused, even if the child has already ended, so the signal
    // cannot hit another process.
    reap (true);
    // The child may have exited on its own just before the signal; its status is dropped so that a
    // kill reads as -1 in every case.
    status = -1;
}

int ChildProcess::exitStatus()
{
    reap (false);
    return pid > 0 ? -1 : status;
}

bool ChildProcess::endedBySignal()
{
    reap (false);
    return pid <= 0 && signalled;
}

void ChildProcess::closePipe()
{
    if (outputPipe >= 0)
        ::close (outputPipe);
    outputPipe = -1;
}
} // namespace platform
