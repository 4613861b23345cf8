#pragma once

#include <csignal>
#include <spawn.h>

namespace platform
{
// The spawn attributes of every program this one starts: SIGPIPE back to its default action,
// which the program ignores for itself (QuitSignals) and an ignored action would pass on through
// the exec to the started program and all it starts; optionally a session of its own.
class SpawnAttributes
{
public:
    enum class Session
    {
        ours,
        own
    };

    explicit SpawnAttributes (Session session = Session::ours)
    {
        ok = posix_spawnattr_init (&attributes) == 0;
        sigset_t defaults;
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGPIPE);
        const auto flags = static_cast<short> (POSIX_SPAWN_SETSIGDEF | (session == Session::own ? POSIX_SPAWN_SETSID : 0));
        ready = ok && posix_spawnattr_setsigdefault (&attributes, &defaults) == 0
                && posix_spawnattr_setflags (&attributes, flags) == 0;
    }
    ~SpawnAttributes()
    {
        if (ok)
            posix_spawnattr_destroy (&attributes);
    }
    SpawnAttributes (const SpawnAttributes&) = delete;
    SpawnAttributes& operator= (const SpawnAttributes&) = delete;

    bool isReady() const { return ready; }
    posix_spawnattr_t* get() { return &attributes; }

private:
    posix_spawnattr_t attributes {};
    bool ok = false;
    bool ready = false;
};
} // namespace platform
