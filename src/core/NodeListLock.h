#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The controller's node-list lock: first in the program's lock order. Re-entrant, because the
// setup model's operations run both inside a poll step that already holds it and on their own
// on the message thread, and they call one another.
//
// It is held for one step at a time: one node's exchanges in the poll, one whole user action
// (volume, mute, dim, a setter), one member of a long operation. Threads get it in the order
// they asked for it, so a thread that releases it between steps and asks again lets every
// waiting thread in first; a user's action waits at most one step.
class NodeListLock
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard (state);
        if (owner == std::this_thread::get_id())
        {
            ++depth;
            return;
        }
        retake (guard, 1);
    }

    void unlock()
    {
        std::unique_lock<std::mutex> guard (state);
        if (--depth > 0)
            return;
        owner = std::thread::id();
        ++serving;
        guard.unlock();
        turn.notify_all();
    }

    bool try_lock()
    {
        const auto me = std::this_thread::get_id();
        const std::lock_guard<std::mutex> guard (state);
        if (owner == me)
        {
            ++depth;
            return true;
        }
        if (depth != 0 || serving != nextTicket)
            return false;
        ++nextTicket;
        owner = me;
        depth = 1;
        return true;
    }

    // Between two steps of a long operation: when another thread waits, the calling thread lets
    // it (and everyone queued before it) have the lock, however deep it holds it, and takes it
    // back at the same depth. Whatever the caller read under the lock may have changed
    // afterwards. Nothing when the calling thread does not hold the lock or nobody waits.
    void letWaitersIn()
    {
        std::unique_lock<std::mutex> guard (state);
        if (owner != std::this_thread::get_id() || nextTicket == serving + 1)
            return;
        const int heldDepth = releaseAll();
        retake (guard, heldDepth);
    }

    // Runs `wait` (a pause between two frames) with the lock released, however deep the calling
    // thread holds it, and takes it back at the same depth afterwards. Without the lock held it
    // only runs `wait`.
    template <class Wait>
    void whileReleased (Wait&& wait)
    {
        std::unique_lock<std::mutex> guard (state);
        if (owner != std::this_thread::get_id())
        {
            guard.unlock();
            wait();
            return;
        }
        const int heldDepth = releaseAll();
        guard.unlock();
        wait();
        guard.lock();
        retake (guard, heldDepth);
    }

private:
    // With `state` held by the owner: gives the lock up whole; the depth it was held at.
    int releaseAll()
    {
        const int heldDepth = depth;
        depth = 0;
        owner = std::thread::id();
        ++serving;
        turn.notify_all();
        return heldDepth;
    }

    // With `state` held: queues for the lock and takes it at the given depth.
    void retake (std::unique_lock<std::mutex>& guard, int heldDepth)
    {
        const uint64_t ticket = nextTicket++;
        turn.wait (guard, [&] { return depth == 0 && serving == ticket; });
        owner = std::this_thread::get_id();
        depth = heldDepth;
    }

    std::mutex state;
    std::condition_variable turn;
    std::thread::id owner;
    int depth = 0;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
};
