#pragma once

#include "ui/common/DelayedCall.h"

#include <functional>
#include <vector>

namespace uitest
{
// Delayed calls kept instead of timed, installed while the object lives; the test runs them
// when it chooses.
class DelayedCallQueue
{
public:
    struct Call
    {
        int milliseconds;
        std::function<void()> call;
    };

    DelayedCallQueue()
    {
        uicommon::setDelayedCallRunner ([this] (int ms, std::function<void()> call) { calls.push_back ({ ms, std::move (call) }); });
    }
    ~DelayedCallQueue() { uicommon::setDelayedCallRunner (nullptr); }

    DelayedCallQueue (const DelayedCallQueue&) = delete;
    DelayedCallQueue& operator= (const DelayedCallQueue&) = delete;

    // Runs every queued call in order (calls queued meanwhile too) and empties the queue.
    void runAll()
    {
        while (! calls.empty())
        {
            auto call = std::move (calls.front().call);
            calls.erase (calls.begin());
            if (call)
                call();
        }
    }

    std::vector<Call> calls;
};
} // namespace uitest
