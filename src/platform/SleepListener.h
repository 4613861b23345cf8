#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GDBusConnection GDBusConnection;

namespace platform
{
// Tells when the system is about to sleep and when it woke, from logind's PrepareForSleep
// signal on the system bus. While it listens it holds a delay inhibitor, so the system waits
// for the program to get ready; the handler's owner calls releaseSleepDelay once it is.
// Without a system bus (or logind) it logs one line and tells nothing.
class SleepListener
{
public:
    // `handler` runs on the listener's own thread: true before sleep, false after waking.
    explicit SleepListener (std::function<void (bool goingToSleep)> handler);
    // Stops and joins the listener's thread; releases the inhibitor.
    ~SleepListener();

    // Lets the pending sleep go on. Any thread; nothing happens when no inhibitor is held.
    void releaseSleepDelay();

    SleepListener (const SleepListener&) = delete;
    SleepListener& operator= (const SleepListener&) = delete;

private:
    void run();
    void takeSleepDelay();
    void onPrepareForSleep (bool goingToSleep);

    std::function<void (bool)> handler;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    std::mutex inhibitorMutex;   // leaf lock over inhibitorFd
    int inhibitorFd = -1;
    std::thread thread;
};
} // namespace platform
