// One room calibration of three monitors (left and right V830A with a room mode, a V820A
// centre) on a simulated network that answers at once (link latency 0, pauses off): the
// measurement pass, the stand-in engine and the results applied. What counts is the program's
// own share: the wall time less the stand-in engine's run and the room's time to make the
// measurement streams (timed alone, the same streams again), as a share of the takes' length at
// 48 kHz, which a real calibration spends listening. Target: below 5%.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target CalibrationBench && build/bench/bench/CalibrationBench
#include "QuietLog.h"
#include "StartedController.h"
#include "calibration/EngineRunner.h"
#include "calibration/MeasurementPass.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "platform/KnownFolders.h"
#include "platform/Pause.h"
#include "sim/SimCapture.h"
#include "sim/SimHidBackend.h"
#include "sim/SimNetworkJson.h"
#include "sim/SimRoom.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t kLeft = 0x20A001, kRight = 0x20A002, kCentre = 0x20A003;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// The pass reports nowhere and is never cancelled.
struct SilentReporter : platform::ProgressReporter
{
    void setProgress (double) override {}
    void setStatusMessage (const juce::String&) override {}
    [[nodiscard]] bool exitRequested() const override { return false; }
};

// The controller on the simulated studio, the three monitors placed in the active group.
class Studio
{
public:
    Studio()
    {
        root.createDirectory();
        platform::setKnownFolderRoot (root);
        platform::setPauseScale (0.0);

        room = std::make_shared<sim::SimRoom>();
        room->setEntry (kLeft, { 4.0, -18.0, { { 62.5, 8.0, 5.0 } } });
        room->setEntry (kRight, { 4.5, -22.0, { { 62.5, 8.0, 5.0 } } });
        room->setEntry (kCentre, { 3.0, -2.0, {} });
        sim::SimNetworkDescription description;
        description.network = std::make_shared<sim::SimNetwork>();
        (void) description.network->addAdapter (5);
        (void) description.network->addNode (kLeft, "V830A");
        (void) description.network->addNode (kRight, "V830A");
        (void) description.network->addNode (kCentre, "V820A");
        description.network->setRoom (room);
        network = description.network;
        auto backend = sim::makeSimHidBackend (description);
        backend->setSilentReadsReturnAtOnce (true);

        controller = benchsupport::startController (std::move (backend));
        controller->calibrationMicSerial.set ("000001");

        std::vector<std::shared_ptr<NodeRecord>> nodes;
        const std::lock_guard<NodeListLock> lock (controller->nodeListMutex);
        int index = 0;
        for (const auto& node : controller->copyNodeList (nodes))
        {
            node->placeInLayout (1, index++, 1, false);
            node->setInGroup (true);
        }
    }

    ~Studio()
    {
        controller.reset();
        platform::setKnownFolderRoot ({});
        root.deleteRecursively();
    }

    Studio (const Studio&) = delete;
    Studio& operator= (const Studio&) = delete;

    juce::File working() const { return juce::File (controller->workingFolder); }

    // The streams the room made for the last calibration's measurement requests, made again.
    double roomSecondsForLastTakes (int& takes)
    {
        takes = 0;
        const auto start = Clock::now();
        for (const auto& logged : network->log())
        {
            const sim::SimRequest request { logged.plain };
            if (! sim::SimCaptureStream::isMeasurementRequest (request))
                continue;
            ++takes;
            std::vector<sim::SimRoom::Player> players;
            for (const uint32_t id : { kLeft, kRight, kCentre })
            {
                const auto* device = network->findDevice (id);
                const bool plays = request.isBroadcast() || device->state.address == request.address();
                if (plays)
                    players.push_back ({ id, sim::SimPlayback::of (*device) });
            }
            benchmark::DoNotOptimize (room->render (players, network->masterGain()));
        }
        return secondsSince (start);
    }

    juce::ScopedJuceInitialiser_GUI messageManager;
    juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("CalibrationBench") };
    std::shared_ptr<sim::SimRoom> room;
    std::shared_ptr<sim::SimNetwork> network;
    std::unique_ptr<MainController> controller;
};

void BM_Calibration (benchmark::State& state)
{
    Studio studio;
    SilentReporter reporter;
    if (! juce::File (DUET_STANDIN).copyFileTo (studio.working().getChildFile ("duet.exe"))
        || ! studio.working().getChildFile ("duet.exe").setExecutePermission (true))
    {
        state.SkipWithError ("the stand-in engine could not be copied");
        return;
    }

    double ownSeconds = 0, engineSeconds = 0, roomSeconds = 0, takeSeconds = 0;
    for (auto _ : state)
    {
        studio.controller->clearResultFiles();
        studio.network->clearLog();
        const auto start = Clock::now();

        calibration::MeasurementPass pass (*studio.controller, reporter, 0, calibration::kLocalEngine);
        pass.run();
        const auto engineStart = Clock::now();
        const calibration::EngineRun run { studio.working(), "duet.exe", { pass.measuredCount(), 1 }, {}, {} };
        const auto outcome = calibration::runEngine (run);
        const double engine = secondsSince (engineStart);
        (void) studio.controller->applyLocalFitOraResults();
        const double wall = secondsSince (start);

        state.PauseTiming();
        if (pass.measurementFailed() || outcome.kind != calibration::EngineOutcome::Kind::succeeded)
        {
            state.SkipWithError ("the calibration failed");
            return;
        }
        int takes = 0;
        const double room = studio.roomSecondsForLastTakes (takes);
        ownSeconds += wall - engine - room;
        engineSeconds += engine;
        roomSeconds += room;
        takeSeconds += takes * double (sim::measurementsignal::kStreamSamples) / sim::measurementsignal::kSampleRate;
        state.ResumeTiming();
    }
    const double runs = (double) state.iterations();
    state.counters["own_ms"] = 1000.0 * ownSeconds / runs;
    state.counters["engine_ms"] = 1000.0 * engineSeconds / runs;
    state.counters["room_ms"] = 1000.0 * roomSeconds / runs;
    state.counters["takes_s"] = takeSeconds / runs;
    state.counters["own_share_pct"] = 100.0 * ownSeconds / takeSeconds;
}
BENCHMARK (BM_Calibration)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

TAV_BENCHMARK_MAIN()
