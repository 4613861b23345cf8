#pragma once

#include <csignal>

#include <sys/resource.h>

namespace testsupport
{
// Limits the size of every file the process writes, as `ulimit -f` does, for as long as the
// object lives. A write past the limit comes up short, then fails, instead of ending the
// process (SIGXFSZ is ignored meanwhile).
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes) : previousHandler (std::signal (SIGXFSZ, SIG_IGN))
    {
        rlimit limited {};
        active = ::getrlimit (RLIMIT_FSIZE, &previous) == 0;
        limited = previous;
        limited.rlim_cur = bytes;
        active = active && ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        if (active)
            (void) ::setrlimit (RLIMIT_FSIZE, &previous);
        (void) std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    bool isActive() const { return active; }

private:
    void (*previousHandler) (int);
    rlimit previous {};
    bool active = false;
};
} // namespace testsupport
