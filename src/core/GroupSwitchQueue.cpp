#include "GroupSwitchQueue.h"

void GroupSwitchQueue::ask (std::function<void()> switchGroup)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (stopped)
        return;
    waiting.push_back (std::move (switchGroup));
    if (! worker.joinable())
        worker = std::thread ([this] { runSwitches(); });
    asked.notify_one();
}

bool GroupSwitchQueue::busy() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return running || ! waiting.empty();
}

void GroupSwitchQueue::stop()
{
    std::thread ending;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopped = true;
        waiting.clear();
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
        asked.wait (lock, [this] { return stopped || ! waiting.empty(); });
        if (stopped)
            return;
        auto next = std::move (waiting.front());
        waiting.pop_front();
        running = true;
        lock.unlock();
        next();
        lock.lock();
        running = false;
    }
}
