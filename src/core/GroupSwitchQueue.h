#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs the group switches that the reference controller's group key asks for, one after another
// on a thread of its own, in the order they were asked for. The poll goes on meanwhile, so the
// controller's keys pressed during a switch's silence are read while it stands, as they are for a
// switch asked on the message thread.
class GroupSwitchQueue
{
public:
    GroupSwitchQueue() = default;
    ~GroupSwitchQueue() { stop(); }

    GroupSwitchQueue (const GroupSwitchQueue&) = delete;
    GroupSwitchQueue& operator= (const GroupSwitchQueue&) = delete;

    // Queues a switch; the thread starts with the first. Dropped once stopped.
    void ask (std::function<void()> switchGroup);
    // True while a switch runs or waits.
    bool busy() const;
    // Drops the switches still waiting, lets the running one end and joins the thread. For good:
    // later requests are dropped.
    void stop();

private:
    void runSwitches();

    mutable std::mutex mutex;
    std::condition_variable asked;
    std::deque<std::function<void()>> waiting;
    bool running = false;
    bool stopped = false;
    std::thread worker;
};
