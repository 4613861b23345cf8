#pragma once

#include <functional>
#include <thread>

namespace platform
{
// Turns SIGTERM and SIGINT into a call of `onQuit` on a thread of its own (never inside the
// signal handler), so the caller can hand it to its message thread. One instance at a time;
// the destructor joins the thread and puts the previous handlers back, unless told to ignore.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals();

    // From now on SIGTERM and SIGINT are ignored, for the rest of the process (and by what it
    // starts later): a program that has begun to shut down finishes it, whatever else is sent
    // (Ctrl+C pressed again, a kill on top of it). Ignored, they cut no wait or read short.
    void ignoreFromNow();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onQuit;
    int pipeFds[2] = { -1, -1 };
    std::thread thread;
    bool ignoring = false;
};
} // namespace platform
