// The program's own cost of a second-generation firmware upload: a 64 KB image sent to a
// simulated node that answers at once (latency 0, pauses off), so that what is measured is our
// code per frame (building it, escaping, the exchange, the simulated device taking it), as a
// share of a 1 ms USB frame. Target: below 10%.
// And how soon a stop request ends an upload running on its worker thread, in the settling wait
// (real pauses) and in the data phase. Target: within 100 ms.
// And a whole first-generation flash of a simulated U740A that answers at once: the program's
// time per request (memory requests and broadcasts; the restart's discovery rides along), as a
// share of a 1 ms USB frame. Target: below 10%.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target FirmwareUploadBench && build/bench/bench/FirmwareUploadBench
#include "QuietLog.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "firmware/FirmwareImages.h"
#include "firmware/Gen1FirmwareUpdater.h"
#include "firmware/Gen2FirmwareUpdater.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimGen1Device.h"
#include "sim/SimNetworkRig.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kNodeId = 0x300001;
constexpr int kNodeAddress = 2;
constexpr size_t kImageBytes = 64 * 1024;
const char* const kImageName = "bench_image";

using Clock = std::chrono::steady_clock;

// A made-up 64 KB image with a few escaped bytes, as a real image has.
const std::vector<uint8_t>& benchImage()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> image (kImageBytes);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = (uint8_t) ((i * 37) % 251);
        return image;
    }();
    return bytes;
}

// The engine on a simulated network holding one node at address 2, the bench image as the only
// image, and an updater prepared to send it.
class UploadRig
{
public:
    UploadRig()
    {
        firmware::installImageSource ([] (const juce::String& name) {
            return name == kImageName ? firmware::ImageBytes { benchImage().data(), benchImage().size() } : firmware::ImageBytes {};
        });
        platform::setPauseScale (0.0);
        connected = rig.connect();
        rig.network().setRecording (false);
        (void) rig.network().addNode (kNodeId, "V810A");
        node = rig.network().findDevice (kNodeId);
        node->state.address = kNodeAddress;
        rig.engine().setUniqueId (kNodeAddress, kNodeId);
        address.store (kNodeAddress);
    }
    ~UploadRig()
    {
        platform::setPauseScale (1.0);
        firmware::installImageSource ({});
    }

    bool prepare() { return updater.prepare (&address, kImageName, &rig.engine(), nullptr); }
    // The node restarts unaddressed after each upload; it is put back at its address.
    void readdress() { node->state.address = kNodeAddress; }

    sim::SimNetworkRig rig;
    sim::SimDevice* node = nullptr;
    std::atomic<int> address { 0 };
    Gen2FirmwareUpdater updater;
    bool connected = false;
};

// Upload frames of the image: the init frame and the data frames (the seven broadcasts of the
// settling wait are counted as frames too).
int framesPerUpload()
{
    int dataFrames = 0;
    size_t position = 0;
    const auto& image = benchImage();
    while (position < image.size())
    {
        int budget = (int) std::min<size_t> (115, image.size() - position);
        for (int taken = 0; taken < budget; ++taken)
        {
            const uint8_t byte = image[position++];
            if (byte == 0x7D || byte == 0x7E)
                --budget;
        }
        ++dataFrames;
    }
    return 1 + 7 + dataFrames;
}

void BM_UploadPerFrame (benchmark::State& state)
{
    UploadRig upload;
    if (! upload.connected)
        return state.SkipWithError ("simulated adapter did not open");
    for (auto _ : state)
    {
        state.PauseTiming();
        upload.readdress();
        const bool prepared = upload.prepare();
        state.ResumeTiming();
        if (! prepared || ! upload.updater.start())
            return state.SkipWithError ("the upload did not start");
    }
    if (upload.updater.hasFailed())
        state.SkipWithError ("an upload failed");
    const double frames = (double) state.iterations() * framesPerUpload();
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = framesPerUpload();
}
BENCHMARK (BM_UploadPerFrame)->Unit (benchmark::kMillisecond);

// Runs one upload on a worker thread of its own, as the progress window does.
class UploadThread : public juce::Thread
{
public:
    explicit UploadThread (Gen2FirmwareUpdater& updaterToRun) : juce::Thread ("upload"), updater (updaterToRun) {}
    void run() override
    {
        started.store (true);
        (void) updater.start();
        returnedAt = Clock::now();
        returned.store (true);
    }

    std::atomic<bool> started { false };
    std::atomic<bool> returned { false };
    Clock::time_point returnedAt;

private:
    Gen2FirmwareUpdater& updater;
};

// From the stop request to the worker's return. Arg 1: in the settling wait, with real pauses
// (requested 500 ms in); arg 0: in the data phase, pauses off (requested at the first data
// frame; an upload that ended before the request came is tried again).
void BM_StopToReturn (benchmark::State& state)
{
    UploadRig upload;
    if (! upload.connected)
        return state.SkipWithError ("simulated adapter did not open");
    const bool inSettlingWait = state.range (0) == 1;
    constexpr int kAttempts = 20;
    for (auto _ : state)
    {
        bool measured = false;
        for (int attempt = 0; attempt < kAttempts && ! measured; ++attempt)
        {
            upload.readdress();
            if (! upload.prepare())
                return state.SkipWithError ("the image did not open");
            platform::setPauseScale (inSettlingWait ? 1.0 : 0.0);
            UploadThread worker (upload.updater);
            worker.startThread();
            if (inSettlingWait)
                std::this_thread::sleep_for (std::chrono::milliseconds (500));
            else
                while (! worker.returned.load() && ! upload.updater.statusText().startsWith ("Sending Firmware data"))
                    std::this_thread::yield();
            const auto requested = Clock::now();
            worker.signalThreadShouldExit();
            if (! worker.waitForThreadToExit (5000))
                return state.SkipWithError ("the worker did not return");
            platform::setPauseScale (0.0);
            if (worker.returnedAt < requested || ! upload.updater.hasFailed())
                continue;
            state.SetIterationTime (std::chrono::duration<double> (worker.returnedAt - requested).count());
            measured = true;
        }
        if (! measured)
            return state.SkipWithError ("no stop request came while the upload ran");
    }
}
BENCHMARK (BM_StopToReturn)->Arg (1)->Arg (0)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);

constexpr uint32_t kGen1NodeId = 0x0740B1;
constexpr int kGen1UncountedPerFlash = 15 + 1;   // the [FF 04] broadcasts and the serial text

// A U740A on the simulated network, flashed again and again with the simulator's first image;
// its flash context holds a busy flag and a node-list lock of its own and no backup folder.
class Gen1FlashRig
{
public:
    Gen1FlashRig()
    {
        firmware::installImageSource ([] (const juce::String& name) {
            const auto* image = sim::findSimFirmwareImage (name.toStdString());
            return image != nullptr ? firmware::ImageBytes { image->bytes.data(), image->bytes.size() } : firmware::ImageBytes {};
        });
        platform::setPauseScale (0.0);
        connected = rig.connect() && rig.network().addNode (kGen1NodeId, "U740A") && rig.engine().discover();
        rig.network().setRecording (false);
        contextSlot.set ({ &busy, juce::File(), &nodeListLock });
        model = ModelFactory::createForModelCode ("U740A", &rig.engine(), false);
        model->setUniqueId (kGen1NodeId);
        node.setEngine (&rig.engine());
        node.setModel (model.get());
        node.setAddress (rig.engine().findAddress (kGen1NodeId));
        connected = connected && node.initFromNetwork (kGen1NodeId);
        updater.setEngine (&rig.engine());
        updater.setNode (&node);
        updater.setSerialText ("BENCH-740");
    }
    ~Gen1FlashRig()
    {
        platform::setPauseScale (1.0);
        firmware::installImageSource ({});
    }

    bool prepare()
    {
        updater.clearFailed();
        updater.fillStoredSettings();
        busy.store (true);
        return updater.openImageStream (sim::kSimU740AVariant0Image) && updater.loadImage();
    }

    // The memory, switch and boot requests the flash has answered so far (counted by the device).
    int flashRequests()
    {
        const auto& flash = dynamic_cast<sim::SimGen1Device&> (*rig.network().findDevice (kGen1NodeId)).flash;
        return flash.writes + flash.erases + flash.reads + flash.switches + flash.boots;
    }

    sim::SimNetworkRig rig;
    std::atomic<bool> busy { false };
    NodeListLock nodeListLock;
    firmware::Gen1FlashContextSlot contextSlot;
    std::unique_ptr<DeviceModel> model;
    NodeRecord node;
    Gen1FirmwareUpdater updater { &contextSlot };
    bool connected = false;
};

void BM_Gen1FlashPerRequest (benchmark::State& state)
{
    Gen1FlashRig flash;
    if (! flash.connected)
        return state.SkipWithError ("the simulated U740A was not found");
    const int requestsBefore = flash.flashRequests();
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool prepared = flash.prepare();
        state.ResumeTiming();
        if (! prepared)
            return state.SkipWithError ("the image did not load");
        flash.updater.run();
        if (flash.updater.hasFailed())
            return state.SkipWithError ("a flash failed");
    }
    const double requests = (double) (flash.flashRequests() - requestsBefore) + (double) state.iterations() * kGen1UncountedPerFlash;
    state.counters["per_request"] = benchmark::Counter (requests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["requests"] = requests / (double) state.iterations();
}
BENCHMARK (BM_Gen1FlashPerRequest)->Unit (benchmark::kMillisecond);
} // namespace

TAV_BENCHMARK_MAIN()
