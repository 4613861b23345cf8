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

// The quit signals, then SIGPIPE, which is ignored while an instance lives.
constexpr int kQuitSignals[] = { SIGTERM, SIGINT, SIGHUP };
constexpr int kQuitCount = 3;
constexpr int kHandledCount = 4;
constexpr int kHandled[kHandledCount] = { SIGTERM, SIGINT, SIGHUP, SIGPIPE };
struct sigaction previous[kHandledCount] {};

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

// A hang-up or SIGTERM the program came in ignoring (nohup ignores SIGHUP) stays ignored. SIGINT
// is taken whatever it came in with: the framework puts its own handler in place before this
// runs, so that action is no longer known here, and an ignored one is what any background job of
// a script starts with (the launch script's program too).
bool keptIgnored (int signalNumber, const struct sigaction& cameInWith)
{
    return signalNumber != SIGINT && cameInWith.sa_handler == SIG_IGN;
}

void ignore (int signalNumber)
{
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset (&ignored.sa_mask);
    ::sigaction (signalNumber, &ignored, nullptr);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> quit) : onQuit (std::move (quit))
{
    if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return;
    signalPipe.store (pipeFds[1]);

    for (int i = 0; i < kHandledCount; ++i)
        ::sigaction (kHandled[i], nullptr, &previous[i]);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kQuitCount; ++i)
        if (! keptIgnored (kHandled[i], previous[i]))
            ::sigaction (kHandled[i], &action, nullptr);
    ignore (SIGPIPE);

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
    for (const int quitSignal : kQuitSignals)
        ignore (quitSignal);
    ignoring = true;
}

QuitSignals::~QuitSignals()
{
    if (pipeFds[0] < 0)
        return;
    if (! ignoring)
        for (int i = 0; i < kHandledCount; ++i)
            ::sigaction (kHandled[i], &previous[i], nullptr);
    signalPipe.store (-1);
    (void) ! ::write (pipeFds[1], &kStop, 1);
    thread.join();
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
}
} // namespace platform
