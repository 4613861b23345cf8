#pragma once

#include <csignal>

namespace testsupport
{
// The process's own actions for the quit signals (SIGTERM, SIGINT, SIGHUP) and SIGPIPE, noted
// when made and put back by `restore` and when gone: a program run in the test's process
// ignores them from its shut-down on, and the tests after it, and the programs they start,
// take them as before.
class KeptQuitSignals
{
public:
    KeptQuitSignals()
    {
        for (int i = 0; i < kCount; ++i)
            (void) ::sigaction (kSignals[i], nullptr, &actions[i]);
    }

    ~KeptQuitSignals() { restore(); }

    void restore() const
    {
        for (int i = 0; i < kCount; ++i)
            (void) ::sigaction (kSignals[i], &actions[i], nullptr);
    }

    KeptQuitSignals (const KeptQuitSignals&) = delete;
    KeptQuitSignals& operator= (const KeptQuitSignals&) = delete;

private:
    static constexpr int kCount = 4;
    static constexpr int kSignals[kCount] = { SIGTERM, SIGINT, SIGHUP, SIGPIPE };
    struct sigaction actions[kCount] {};
};
} // namespace testsupport
