#include "core/NodeListLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Starts a thread that takes the lock once and records that it got in; returns when the thread
// is queued (it cannot take the lock while the caller holds it).
class Waiter
{
public:
    explicit Waiter (NodeListLock& lock) : thread ([this, &lock] {
        asked.store (true);
        const std::lock_guard<NodeListLock> guard (lock);
        gotIn.store (true);
    })
    {
        while (! asked.load())
            std::this_thread::yield();
    }
    ~Waiter() { thread.join(); }

    std::atomic<bool> asked { false };
    std::atomic<bool> gotIn { false };
    std::thread thread;
};
} // namespace

TEST (NodeListLock, AHolderLetsAWaitingThreadInAndKeepsItsDepth)
{
    NodeListLock lock;
    lock.lock();
    lock.lock();
    Waiter waiter (lock);
    // Nothing happens until the waiter has queued; then letWaitersIn returns after it ran.
    while (! waiter.gotIn.load())
        lock.letWaitersIn();
    const auto anotherThreadGetsIt = [&lock] {
        bool got = false;
        std::thread other ([&] {
            got = lock.try_lock();
            if (got)
                lock.unlock();
        });
        other.join();
        return got;
    };
    lock.unlock();
    EXPECT_FALSE (anotherThreadGetsIt()) << "still held at the depth it had";
    lock.unlock();
    EXPECT_TRUE (anotherThreadGetsIt());
}

TEST (NodeListLock, APauseRunsWithTheLockReleased)
{
    NodeListLock lock;
    const std::lock_guard<NodeListLock> outer (lock);
    const std::lock_guard<NodeListLock> inner (lock);
    bool otherThreadGotIn = false;
    lock.whileReleased ([&] {
        std::thread other ([&] {
            const std::lock_guard<NodeListLock> guard (lock);
            otherThreadGotIn = true;
        });
        other.join();
    });
    EXPECT_TRUE (otherThreadGotIn);
}
} // namespace
} // namespace TAV_FILE_ID
