#include "QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{
std::atomic<int> signalPipe { -1 };
struct sigaction previousTerm {};
struct sigaction previousInt {};

constexpr char kQuit = 'q';
constexpr char kStop = 's';

void onQuitSignal (int)
{
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0)
        (void) ! ::write (fd, &kQuit, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> quit) : onQuit (std::move (quit))
{
    if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return;
    signalPipe.store (pipeFds[1]);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, &previousTerm);
    ::sigaction (SIGINT, &action, &previousInt);

    thread = std::thread ([this] {
        char c = 0;
        for (;;)
        {
            const ssize_t n = ::read (pipeFds[0], &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == kStop)
                return;
            if (onQuit)
                onQuit();
        }
    });
}

void QuitSignals::ignoreFromNow()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    ::sigaction (SIGTERM, &ignore, nullptr);
    ::sigaction (SIGINT, &ignore, nullptr);
    ignoring = true;
}

QuitSignals::~QuitSignals()
{
    if (pipeFds[0] < 0)
        return;
    if (! ignoring)
    {
        ::sigaction (SIGTERM, &previousTerm, nullptr);
        ::sigaction (SIGINT, &previousInt, nullptr);
    }
    signalPipe.store (-1);
    (void) ! ::write (pipeFds[1], &kStop, 1);
    thread.join();
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
}
} // namespace platform
