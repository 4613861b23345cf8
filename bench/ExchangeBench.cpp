// The program's own cost of HNet exchanges: building a request, finishing it (CRC, escapes),
// splitting it into HID reports, the simulated device answering with zero latency, reading the
// reply reports and parsing the reply. Reads that find no data return at once, so no timeout
// is waited out and what is measured is our code (and the simulated device's).
//
// Target: under 10 us per exchange, so that the program's cost stays under 1% of a 1 ms USB frame.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF
//   cmake --build build/bench --target ExchangeBench && build/bench/bench/ExchangeBench
#include "QuietLog.h"
#include "hnet/Encoders.h"
#include "platform/Pause.h"
#include "sim/SimNetworkRig.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr uint32_t kFirstId = 0x200001;
constexpr int kDevices = 123;

std::unique_ptr<sim::SimNetworkRig> makeRig (int reportSize)
{
    auto rig = std::make_unique<sim::SimNetworkRig> (reportSize);
    rig->network().setRecording (false);
    rig->network().addAdapter (6);
    // The transport's thread opens the adapter at once, then goes back to its 500 ms turns.
    platform::setPauseScale (0.0);
    const bool connected = rig->connect();
    platform::setPauseScale (1.0);
    return connected ? std::move (rig) : nullptr;
}

// Time per exchange, from the iterations and the exchanges each one makes.
void reportPerExchange (benchmark::State& state, int exchangesPerIteration)
{
    state.counters["per_exchange"] = benchmark::Counter ((double) state.iterations() * exchangesPerIteration,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One ping of a device at address 5, from building the request to its outcome.
void BM_PingExchange (benchmark::State& state)
{
    auto rig = makeRig ((int) state.range (0));
    if (rig == nullptr)
        return state.SkipWithError ("simulated adapter did not open");
    rig->network().addNode (kFirstId, "V810A");
    rig->network().findDevice (kFirstId)->state.address = 5;

    hovHNetEngine& engine = rig->engine();
    HNetMessage message;
    int acknowledged = 0;
    for (auto _ : state)
    {
        hnet::beginRequest (message, 5, HNetCommand::Ping);
        hnet::endRequest (message);
        acknowledged += hnet::isAcknowledged (engine.exchange (message)) ? 1 : 0;
    }
    if (acknowledged != (int) state.iterations())
        state.SkipWithError ("a ping was not acknowledged");
    reportPerExchange (state, 1);
}
BENCHMARK (BM_PingExchange)->Arg (65)->Arg (256)->Unit (benchmark::kMicrosecond);

// A version read: a longer reply (about 40 bytes), text split and parsed.
void BM_VersionExchange (benchmark::State& state)
{
    auto rig = makeRig ((int) state.range (0));
    if (rig == nullptr)
        return state.SkipWithError ("simulated adapter did not open");
    rig->network().addNode (kFirstId, "V810A");
    rig->network().findDevice (kFirstId)->state.address = 5;

    hovHNetEngine& engine = rig->engine();
    juce::String model, type, hardware, micro, dsp;
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.readVersion (5, model, type, hardware, micro, dsp));
    reportPerExchange (state, 1);
}
BENCHMARK (BM_VersionExchange)->Arg (65)->Arg (256)->Unit (benchmark::kMicrosecond);

// Discovery of 123 unaddressed devices: 123 x ([FF FE] + [F0 02 ...]), the final unanswered
// [FF FE] and the master-level broadcast, 248 exchanges. The final [FF FE] is measured apart
// below; subtract it to get the cost of the 247 others.
void BM_Discover123 (benchmark::State& state)
{
    auto rig = makeRig ((int) state.range (0));
    if (rig == nullptr)
        return state.SkipWithError ("simulated adapter did not open");
    for (int i = 0; i < kDevices; ++i)
        rig->network().addNode (kFirstId + (uint32_t) i, "V810A");

    hovHNetEngine& engine = rig->engine();
    for (auto _ : state)
    {
        state.PauseTiming();
        engine.resetNetwork();
        state.ResumeTiming();
        engine.discover();
    }
    if (engine.findAddress (kFirstId + kDevices - 1) == 0)
        state.SkipWithError ("not every device was addressed");
    state.counters["exchanges"] = 2 * kDevices + 2;
    reportPerExchange (state, 2 * kDevices + 2);
}
BENCHMARK (BM_Discover123)->Arg (65)->Arg (256)->Unit (benchmark::kMicrosecond);

// The [FF FE] that nobody answers, which ends every discovery: its read finds no data at once here
// (on a real link it waits out the 40 ms reply timeout).
void BM_UnansweredWhoIsUnaddressed (benchmark::State& state)
{
    auto rig = makeRig ((int) state.range (0));
    if (rig == nullptr)
        return state.SkipWithError ("simulated adapter did not open");

    hovHNetEngine& engine = rig->engine();
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.assignAddresses());
    reportPerExchange (state, 1);
}
BENCHMARK (BM_UnansweredWhoIsUnaddressed)->Arg (65)->Arg (256)->Unit (benchmark::kMicrosecond);
} // namespace

TAV_BENCHMARK_MAIN()
