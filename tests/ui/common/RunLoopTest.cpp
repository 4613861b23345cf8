#include "support/ui/GuiFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// A pipe with one byte waiting: its read end is due in the run loop's next pass.
struct ReadyPipe
{
    ReadyPipe()
    {
        if (::pipe2 (ends.data(), O_NONBLOCK) == 0)
            ready = ::write (ends[1], "x", 1) == 1;
    }
    ~ReadyPipe()
    {
        juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
        ::close (ends[0]);
        ::close (ends[1]);
    }
    ReadyPipe (const ReadyPipe&) = delete;
    ReadyPipe& operator= (const ReadyPipe&) = delete;

    static void drain (int fd)
    {
        char byte = 0;
        while (::read (fd, &byte, 1) == 1)
        {
        }
    }

    std::array<int, 2> ends { -1, -1 };
    bool ready = false;
};

class RunLoop : public uitest::GuiFixture
{
};

// A click that opens a modal dialog is a callback of the run loop that runs the loop again. When
// more callbacks are due in the inner passes than in the outer one, the outer pass must still
// finish its own walk: the callback due after the opener's (the address sanitizer reports a read
// of freed memory otherwise).
TEST_F (RunLoop, ACallbackThatRunsTheLoopAgainLeavesTheOuterPassWhole)
{
    // Due in one pass, the opener's first (the loop walks its files in the order of their numbers).
    ReadyPipe opener;
    ReadyPipe follower;
    std::vector<std::unique_ptr<ReadyPipe>> others;
    for (int i = 0; i < 24; ++i)
        others.push_back (std::make_unique<ReadyPipe>());
    ASSERT_TRUE (opener.ready && follower.ready);
    ASSERT_LT (opener.ends[0], follower.ends[0]);

    int othersCalled = 0;
    bool nestedLoopRan = false;
    juce::LinuxEventLoop::registerFdCallback (opener.ends[0], [&] (int fd) {
        ReadyPipe::drain (fd);
        if (nestedLoopRan)
            return;
        nestedLoopRan = true;
        for (auto& other : others)
        {
            ASSERT_TRUE (other->ready);
            juce::LinuxEventLoop::registerFdCallback (other->ends[0], [&] (int otherFd) {
                ReadyPipe::drain (otherFd);
                ++othersCalled;
            });
        }
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (othersCalled < (int) others.size() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    });

    bool followerCalled = false;
    juce::LinuxEventLoop::registerFdCallback (follower.ends[0], [&] (int fd) {
        ReadyPipe::drain (fd);
        followerCalled = true;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! (nestedLoopRan && followerCalled) && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_TRUE (nestedLoopRan);
    EXPECT_TRUE (followerCalled);
    EXPECT_EQ (othersCalled, (int) others.size());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
