#include "platform/Pause.h"

#include <gtest/gtest.h>

#include <vector>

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
