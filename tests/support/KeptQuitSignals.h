#pragma once

#include <csignal>

namespace testsupport
{
// The process's own SIGTERM and SIGINT actions, noted when made and put back by `restore` and
// when gone: a program run in the test's process ignores both from its shut-down on, and the
// tests after it, and the programs they start, take them as before.
class KeptQuitSignals
{
public:
    KeptQuitSignals()
    {
        (void) ::sigaction (SIGTERM, nullptr, &term);
        (void) ::sigaction (SIGINT, nullptr, &interrupt);
    }

    ~KeptQuitSignals() { restore(); }

    void restore() const
    {
        (void) ::sigaction (SIGTERM, &term, nullptr);
        (void) ::sigaction (SIGINT, &interrupt, nullptr);
    }

    KeptQuitSignals (const KeptQuitSignals&) = delete;
    KeptQuitSignals& operator= (const KeptQuitSignals&) = delete;

private:
    struct sigaction term {};
    struct sigaction interrupt {};
};
} // namespace testsupport
