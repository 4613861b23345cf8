// How long a user's volume or mute change waits while the controller's own thread polls a full
// network: 123 two-way devices behind a USB adapter, every report taking 1 ms on the simulated
// link. Each iteration times one setVolume or setMute from this thread at a moment unrelated to
// the passes, with the poll thread running ("Polled") and stopped ("Idle"); the difference is
// the wait for the node-list lock. A mute walks every device itself, so its own time is long;
// only its wait is compared. Target: the worst wait at most one node step plus 5 ms (a known
// device's step is one exchange, below 20 ms here). The same is timed for setVolume while the
// whole network is stored into the devices' memories on another thread (its real 50 ms pauses,
// during which it lets the lock go): the worst wait at most one store node step (a device's
// settings and its store command) plus 5 ms.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target StepLockBench && build/bench/bench/StepLockBench
#include "PolledNetwork.h"
#include "QuietLog.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
constexpr int kDevices = 123;

using Clock = std::chrono::steady_clock;

// The controller on its simulated network of two-way devices.
struct PolledNetwork : benchsupport::PolledNetwork
{
    PolledNetwork()
        : benchsupport::PolledNetwork ("StepLockBench", [] (sim::SimNetwork& devices) {
              for (int i = 0; i < kDevices; ++i)
                  (void) devices.addNode (0x600000 + (uint32_t) i, "V830A");
          })
    {
    }

    size_t nodeCount()
    {
        std::vector<std::shared_ptr<NodeRecord>> list;
        return controller->copyNodeList (list).size();
    }

    // Every device into the active group, as the store walks only its members.
    void joinGroup()
    {
        std::vector<std::shared_ptr<NodeRecord>> list;
        const std::lock_guard<NodeListLock> lock (controller->nodeListMutex);
        for (const auto& node : controller->copyNodeList (list))
            node->setInGroup (true);
    }
};

PolledNetwork& polledNetwork()
{
    static PolledNetwork instance;
    return instance;
}

// Times one call per iteration; the gaps between calls fall anywhere in the passes.
template <class Change>
void timeWhilePolled (benchmark::State& state, Change&& change)
{
    PolledNetwork& net = polledNetwork();
    if (net.nodeCount() != (size_t) kDevices)
    {
        state.SkipWithError ("not every device was taken in");
        return;
    }
    double worstMs = 0.0;
    int i = 0;
    for (auto _ : state)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (3 + (i * 7) % 23));
        const auto start = Clock::now();
        change (*net.controller, i++);
        const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        worstMs = std::max (worstMs, ms);
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
}

void setVolume (MainController& controller, int i)
{
    controller.setVolume (i % 2 == 0 ? -20.0f : -30.0f, "tav");
}

void setMute (MainController& controller, int i)
{
    controller.setMute (i % 2 == 0, "tav");
}

void BM_SetVolume (benchmark::State& state)
{
    polledNetwork().setPolling (state.range (0) != 0);
    timeWhilePolled (state, setVolume);
}

// Stores the group again and again on a thread of its own until the benchmark ends, and tells
// whether it is in its second pass, where each node step sends a device its settings.
class RepeatedStore
{
public:
    explicit RepeatedStore (MainController& controller)
        : worker ([this, &controller] {
              const auto setup = controller.currentSetup();
              while (! stop.load())
                  (void) setup->storeSettingsToDevices ([this] (int done, int total) {
                      secondPass.store (done >= total / 2 && done < total);
                      return ! stop.load();
                  });
          })
    {
    }
    ~RepeatedStore()
    {
        stop.store (true);
        worker.join();
    }

    bool inSecondPass() const { return secondPass.load(); }

private:
    std::atomic<bool> stop { false };
    std::atomic<bool> secondPass { false };
    std::thread worker;
};

// Each setVolume timed only while the store walks its second pass.
void BM_SetVolumeDuringStore (benchmark::State& state)
{
    PolledNetwork& net = polledNetwork();
    net.setPolling (state.range (0) != 0);
    net.joinGroup();
    platform::setPauseScale (1.0);
    {
        const RepeatedStore store (*net.controller);
        double worstMs = 0.0;
        int i = 0;
        for (auto _ : state)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (3 + (i * 7) % 23));
            while (! store.inSecondPass())
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            const auto start = Clock::now();
            setVolume (*net.controller, i++);
            const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            worstMs = std::max (worstMs, ms);
            state.SetIterationTime (ms / 1000.0);
        }
        state.counters["worst_ms"] = worstMs;
    }
    platform::setPauseScale (0.0);
}

void BM_SetMute (benchmark::State& state)
{
    polledNetwork().setPolling (state.range (0) != 0);
    timeWhilePolled (state, setMute);
}
} // namespace

BENCHMARK (BM_SetVolume)->ArgName ("Polled")->Arg (0)->Arg (1)->UseManualTime()->Iterations (300)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SetVolumeDuringStore)->ArgName ("Polled")->Arg (0)->Arg (1)->UseManualTime()->Iterations (100)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SetMute)->ArgName ("Polled")->Arg (0)->Arg (1)->UseManualTime()->Iterations (60)->Unit (benchmark::kMillisecond);

TAV_BENCHMARK_MAIN()
