// How long one tick of a two-box loudspeaker's information popup takes while the controller's
// own thread polls a full network: StepLockBench's 123 devices behind a USB adapter (here 121
// V830A and the two halves of a V870), every report taking 1 ms on the simulated link. A tick
// of the upper half's popup reads its status and walks the node list for the lower half; a
// V830A's popup asks its device for the stored switch instead (one exchange); each in one hold
// of the node-list lock. Timed with the poll thread running ("Polled") and stopped ("Idle").
// Target: the worst polled tick at most one node step (one exchange, below 20 ms here) plus
// 5 ms above the idle one. Run it under a display (xvfb-run -a).
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target InfoPopupTickBench && build/bench/bench/InfoPopupTickBench
#include "PolledNetwork.h"
#include "QuietLog.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/device/PopupDeviceControl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
constexpr int kMonitors = 121;
constexpr uint32_t kTopHalf = 0x6F0001;
constexpr uint32_t kBottomHalf = 0x6F0002;

using Clock = std::chrono::steady_clock;

// The network with the popups the benchmark ticks, which go before the controller.
struct PolledNetwork : benchsupport::PolledNetwork
{
    PolledNetwork()
        : benchsupport::PolledNetwork ("InfoPopupTickBench", [] (sim::SimNetwork& devices) {
              for (int i = 0; i < kMonitors; ++i)
                  (void) devices.addNode (0x600000 + (uint32_t) i, "V830A");
              (void) devices.addNode (kTopHalf, "RIDU870Z");
              (void) devices.addNode (kBottomHalf, "DUZI870D");
          })
    {
        pairHalves();
    }

    ~PolledNetwork()
    {
        popup.reset();
        monitorPopup.reset();
    }

    std::unique_ptr<PopupDeviceControl> popup;
    std::unique_ptr<PopupDeviceControl> monitorPopup;

private:
    // The upper half names its lower half as woofer-system partner; the popup shows both.
    void pairHalves()
    {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        std::shared_ptr<NodeRecord> top, bottom;
        for (auto& node : controller->copyNodeList (nodes))
        {
            if (monitorPopup == nullptr && node->modelCode() == "V830A")
            {
                monitorPopup = std::make_unique<PopupDeviceControl> (*controller, node, nullptr);
                monitorPopup->stopTimer();
            }
            if (node->uniqueId() == kTopHalf)
                top = node;
            if (node->uniqueId() == kBottomHalf)
                bottom = node;
        }
        if (top == nullptr || bottom == nullptr || top->model() == nullptr || bottom->model() == nullptr)
            return;
        {
            const std::lock_guard<NodeListLock> lock (controller->nodeListMutex);
            top->model()->setWooferSystemSerial (bottom->model()->getSerialText());
            bottom->model()->setWooferSystemSerial (top->serialText());
        }
        popup = std::make_unique<PopupDeviceControl> (*controller, top, nullptr);
        popup->stopTimer();   // the benchmark ticks it
    }
};

PolledNetwork& polledNetwork()
{
    static PolledNetwork instance;
    return instance;
}

void timeTicks (benchmark::State& state, PopupDeviceControl* popup)
{
    PolledNetwork& net = polledNetwork();
    if (popup == nullptr)
    {
        state.SkipWithError ("the devices were not taken in");
        return;
    }
    net.setPolling (state.range (0) != 0);
    double worstMs = 0.0;
    int i = 0;
    for (auto _ : state)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (3 + (i++ * 7) % 23));
        const auto start = Clock::now();
        popup->timerCallback();
        const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        worstMs = std::max (worstMs, ms);
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
}

void BM_TwoBoxPopupTick (benchmark::State& state)
{
    timeTicks (state, polledNetwork().popup.get());
}

void BM_StoredSwitchPopupTick (benchmark::State& state)
{
    timeTicks (state, polledNetwork().monitorPopup.get());
}
} // namespace

BENCHMARK (BM_TwoBoxPopupTick)->ArgName ("Polled")->Arg (0)->Arg (1)->UseManualTime()->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StoredSwitchPopupTick)->ArgName ("Polled")->Arg (0)->Arg (1)->UseManualTime()->Iterations (200)->Unit (benchmark::kMillisecond);

TAV_BENCHMARK_MAIN()
