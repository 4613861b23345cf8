#pragma once

#include <functional>
#include <thread>

namespace platform
{
// Turns SIGTERM, SIGINT and SIGHUP (the hang-up of the terminal the program runs in) into a call
// of `onQuit` on a thread of its own (never inside the signal handler), so the caller can hand
// it to its message thread; and ignores SIGPIPE, so a write to a pipe whose reader has gone (a
// closed terminal's `tee`) fails instead of ending the program. A SIGHUP or SIGTERM that was
// ignored when the program started (nohup) stays ignored. One instance at a time; the
// destructor joins the thread and puts the previous handlers back, unless told to ignore.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals();

    // From now on the quit signals are ignored, and SIGPIPE stays ignored, for the rest of the
    // process (and by what it starts later; ChildProcess gives its children SIGPIPE's default):
    // a program that has begun to shut down finishes it, whatever else is sent (Ctrl+C pressed
    // again, a kill on top of it, its terminal closed). Ignored, they cut no wait or read short.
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
