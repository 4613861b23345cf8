/*
 * Carries out group switches one at a time on a worker thread and remembers only the newest
 * request. ask() puts it in `waiting`, and runSwitches() moves it to `running` and calls the
 * switch with the mutex released, so new requests are accepted meanwhile. The switch has to call
 * begin() and go no further on false; until then a newer request can still displace it.
 */
#include "GroupSwitchQueue.h"

#include <utility>

GroupSwitchQueue::GroupSwitchQueue (Switch switchGroup) : runSwitch (std::move (switchGroup))
{
}

bool GroupSwitchQueue::sameSwitch (const Ask& a, const Ask& b)
{
    // Neither pointer ordering before the other means both share one owner. This also works after
    // the setup is gone, when lock() would give null for any of them.
    return a.group == b.group && ! a.setup.owner_before (b.setup) && ! b.setup.owner_before (a.setup);
}

void GroupSwitchQueue::ask (Ask press)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (stopped)
        return;
    if (running.has_value() && ! runningGaveWay && sameSwitch (*running, press))
    {
        // The running switch takes the studio there: a further switch would only silence it again.
        waiting.reset();
        return;
    }
    waiting = std::move (press);
    // Not yet begun, the running switch leaves its place to the newer press.
    if (running.has_value() && ! runningBegun)
        runningGaveWay = true;
    if (! worker.joinable())
        worker = std::thread ([this] { runSwitches(); });
    asked.notify_one();
}

void GroupSwitchQueue::drop()
{
    const std::lock_guard<std::mutex> lock (mutex);
    waiting.reset();
    runningGaveWay = running.has_value();
}

bool GroupSwitchQueue::begin()
{
    const std::lock_guard<std::mutex> lock (mutex);
    runningBegun = ! runningGaveWay;
    return runningBegun;
}

bool GroupSwitchQueue::busy() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return running.has_value() || waiting.has_value();
}

void GroupSwitchQueue::stop()
{
    std::thread ending;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopped = true;
        waiting.reset();
        runningGaveWay = running.has_value();
        // Taken out under the lock but joined after it is released, since the worker needs the
        // mutex to finish.
        ending = std::move (worker);
    }
    asked.notify_all();
    if (ending.joinable())
        ending.join();
}

void GroupSwitchQueue::runSwitches()
{
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        asked.wait (lock, [this] { return stopped || waiting.has_value(); });
        if (stopped)
            return;
        running = std::exchange (waiting, std::nullopt);
        runningBegun = false;
        runningGaveWay = false;
        const Ask next = *running;
        lock.unlock();
        runSwitch (next);
        lock.lock();
        running.reset();
    }
}
