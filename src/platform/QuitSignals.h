#pragma once

#include <functional>
#include <thread>

namespace platform
{
// Turns SIGTERM and SIGINT into a call of `onQuit` on a thread of its own (never inside the
// signal handler), so the caller can hand it to its message thread. One instance at a time;
// the destructor puts the previous handlers back and joins the thread.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onQuit;
    int pipeFds[2] = { -1, -1 };
    std::thread thread;
};
} // namespace platform
