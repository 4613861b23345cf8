#include "platform/HidBackend.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
// Several backends (the transport and the knob reader each own one) share hidapi's process-wide
// state from several threads: one initialisation, and every call returns.
TEST (HidapiBackend, BackendsShareTheLibraryAcrossThreads)
{
    auto first = platform::makeHidapiBackend();
    ASSERT_TRUE (first->init());
    first->exit();   // after a successful init the library stays up for the others

    std::vector<std::thread> threads;
    std::vector<int> initialised (4, 0);
    for (size_t t = 0; t < initialised.size(); ++t)
        threads.emplace_back ([&initialised, t]
        {
            auto backend = platform::makeHidapiBackend();
            for (int round = 0; round < 20; ++round)
            {
                initialised[t] += backend->init() ? 1 : 0;
                (void) backend->enumerate (0x1234, 0x5678);
                EXPECT_EQ (backend->openPath ("/nonexistent/hidraw"), nullptr);
            }
        });
    for (auto& thread : threads)
        thread.join();

    for (int count : initialised)
        EXPECT_EQ (count, 20);
    EXPECT_TRUE (first->init());
}
} // namespace
} // namespace TAV_FILE_ID
