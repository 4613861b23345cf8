#pragma once

#include "platform/Pause.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport
{
// Holds the next group switch off the test thread in its silence: its silence pause waits until
// release(). It counts the switches off the test thread that reach their silence meanwhile, the
// held one included. The state is shared with the observer, which may still run as the hold goes.
class SwitchSilenceHold
{
public:
    SwitchSilenceHold() : state (std::make_shared<State>())
    {
        platform::setPauseObserver ([held = state, testThread = std::this_thread::get_id()] (int ms) {
            if (ms != kSilenceMs || std::this_thread::get_id() == testThread)
                return;
            std::unique_lock<std::mutex> lock (held->mutex);
            ++held->silences;
            if (held->reached)
                return;
            held->reached = true;
            held->changed.notify_all();
            held->changed.wait (lock, [&held] { return held->released; });
        });
    }

    ~SwitchSilenceHold()
    {
        release();
        platform::setPauseObserver (nullptr);
    }

    SwitchSilenceHold (const SwitchSilenceHold&) = delete;
    SwitchSilenceHold& operator= (const SwitchSilenceHold&) = delete;

    // Waits until the switch stands in its silence; false when it did not come (a harness that
    // would otherwise wait for ever).
    bool reached()
    {
        std::unique_lock<std::mutex> lock (state->mutex);
        return state->changed.wait_for (lock, std::chrono::seconds (30), [this] { return state->reached; });
    }

    int silences() const
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        return state->silences;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (state->mutex);
            state->released = true;
        }
        state->changed.notify_all();
    }

private:
    static constexpr int kSilenceMs = 150;   // a group switch's pause in its silence
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool released = false;
        int silences = 0;
    };
    std::shared_ptr<State> state;
};
} // namespace testsupport
