#include "platform/Pause.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
class PauseObserverTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::setPauseScale (0.0); }
    void TearDown() override { platform::setPauseObserver (nullptr); }
};

TEST_F (PauseObserverTest, SeesEveryRequestedPauseInOrderWhateverTheScale)
{
    std::vector<int> seen;
    platform::setPauseObserver ([&seen] (int ms) { seen.push_back (ms); });

    platform::pause (20);
    platform::pause (0);
    platform::pause (100);
    platform::pause (-5);

    EXPECT_EQ (seen, (std::vector<int> { 20, 0, 100, -5 })) << "requested values, not the scaled ones";
}

TEST_F (PauseObserverTest, RemovedObserverHearsNothingMore)
{
    int calls = 0;
    platform::setPauseObserver ([&calls] (int) { ++calls; });
    platform::pause (20);
    platform::setPauseObserver (nullptr);
    platform::pause (20);
    EXPECT_EQ (calls, 1);
}
} // namespace

namespace
{
// A framework thread that makes one hour-long interruptible pause and keeps its answer.
class PausingThread : public juce::Thread
{
public:
    PausingThread() : juce::Thread ("pausing") {}
    void run() override
    {
        (void) go.wait (60000);
        answer = platform::pauseInterruptible (3600 * 1000) ? 1 : 0;
    }

    juce::WaitableEvent go;
    std::atomic<int> answer { -1 };
};

class InterruptiblePause : public ::testing::Test
{
protected:
    void SetUp() override { platform::setPauseScale (1.0); }
    void TearDown() override
    {
        platform::setPauseObserver (nullptr);
        platform::setPauseScale (0.0);
    }
};
} // namespace

TEST_F (InterruptiblePause, AStopRequestEndsAnHourAtOnce)
{
    std::vector<int> seen;
    std::mutex seenLock;
    juce::WaitableEvent inPause;
    platform::setPauseObserver ([&] (int ms) {
        {
            const std::lock_guard<std::mutex> lock (seenLock);
            seen.push_back (ms);
        }
        inPause.signal();
    });

    for (const bool before : { true, false })
    {
        SCOPED_TRACE (before ? "asked before" : "asked during");
        inPause.reset();
        PausingThread thread;
        thread.startThread();
        if (before)
            thread.signalThreadShouldExit();
        thread.go.signal();
        if (! before)
        {
            ASSERT_TRUE (inPause.wait (60000));
        }
        EXPECT_TRUE (thread.stopThread (-1)) << "joined";
        EXPECT_EQ (thread.answer.load(), 0);
    }
    const std::lock_guard<std::mutex> lock (seenLock);
    EXPECT_EQ (seen, (std::vector<int> { 3600000, 3600000 }));
}

TEST_F (InterruptiblePause, OtherThreadsWaitTheWholeScaledTime)
{
    platform::setPauseScale (0.0);
    EXPECT_TRUE (platform::pauseInterruptible (50));
}
} // namespace
} // namespace TAV_FILE_ID
