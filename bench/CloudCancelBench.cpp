// How soon Cancel in the cloud optimisation window ends its worker: a cloud FitOra 2 job runs on
// its own thread against the local cloud stand-in, its run request held at the stand-in's gate;
// timed from the cancel (what the window does when the framework asks its worker to stop) to
// the worker's return. The same for the woofer-extension job, its run held at "run-rivoz.php",
// for the Save to Cloud window, its upload held, and for the same window while it packs a setup
// with 100 MiB of takes. The framework
// kills a worker still running 1000 ms after Cancel. Target: within 100 ms.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target CloudCancelBench && build/bench/bench/CloudCancelBench
#include "QuietLog.h"
#include "cloud/CloudFitOra2.h"
#include "cloud/CloudSave.h"
#include "cloud/ZudovaVuzJobDriver.h"
#include "cloud/FitOra2JobDriver.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "platform/KnownFolders.h"
#include "platform/Pause.h"
#include "sim/SimHidBackend.h"
#include "sim/SimNetworkJson.h"
#include "sim/cloud/CloudBackupService.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudServer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Used both to hold the request and to count its arrivals, so the gate and the wait concern the
// same script.
constexpr const char* kRun = "run-fo2.php";

// Exit is never requested here, so a job can be stopped only through the driver's cancel or the
// tripped token, which is the moment being timed.
struct SilentReporter : platform::ProgressReporter
{
    void setProgress (double) override {}
    void setStatusMessage (const juce::String&) override {}
    [[nodiscard]] bool exitRequested() const override { return false; }
};

// Lets the FitOra 2 client report to an owner without a window; it is declared before the timed
// runs so that it outlives each driver and client.
struct SilentOwner : CloudFitOra2Owner
{
    void updateProgressFromStatusFile() override {}
    void transferProgress (int64_t, int64_t) override {}
};

// The controller beside the cloud stand-in with its login and calibration services, the working
// folder holding a take and the optimiser's input.
class CloudJobRig
{
public:
    CloudJobRig()
    {
        root.createDirectory();
        platform::setKnownFolderRoot (root);
        platform::setPauseScale (0.0);
        // The settings must be in place before the controller is built and stay until it is gone;
        // they live in memory, so a run leaves the user's own settings alone.
        appProperties = &settings;

        sim::CloudServer::Options options;
        options.caFolder = root.getChildFile ("cloud");
        server = std::make_unique<sim::CloudServer> (options);
        // A constructor cannot return the failure, so it is kept in a flag that each benchmark
        // checks before its first job.
        started = server->start();
        login = std::make_unique<sim::CloudLoginService> (*server);
        calibration = std::make_unique<sim::CloudCalibrationService> (*server);

        sim::SimNetworkDescription description;
        description.network = std::make_shared<sim::SimNetwork>();
        (void) description.network->addAdapter (5);
        controller = std::make_unique<MainController> (sim::makeSimHidBackend (description));
        // A fixed address and name take the place of the real machine's, so the identity is the
        // same wherever the benchmark runs.
        controller->setMachineIdentity ({ [] { return juce::Array<juce::MACAddress> { juce::MACAddress (kMac.data()) }; },
                                          [] { return juce::String ("bench"); } });
        CloudHosts hosts;
        hosts.servicesHost = hosts.apiHost = hosts.authorizationHost = server->tlsHost();
        hosts.portalHost = "localhost";
        hosts.geolocationBase = "http://" + server->plainHost() + "/json/";
        hosts.caBundle = server->caFile();
        hosts.identificationText = server->identificationText();
        controller->setCloudHosts (hosts);
        controller->initialise ("5.1.1", MainController::ThreadStart::leaveStopped);

        const juce::File working (controller->workingFolder);
        (void) working.getChildFile ("a.wav").replaceWithText ("RIFF-a-take");
        (void) working.getChildFile ("tofitora.json").replaceWithText (R"({"adapter":{"model":"Z120A"}})");
        (void) working.getChildFile ("wext_cal_config.txt").replaceWithText (R"({"Measurement":[]})");
    }

    ~CloudJobRig()
    {
        // Both services were built on the server, so they go before it. The controller goes while
        // appProperties still points at the settings, and the folder is deleted last, when nothing
        // of the rig uses it.
        calibration.reset();
        controller.reset();
        login.reset();
        server.reset();
        appProperties = nullptr;
        (void) root.deleteRecursively();
    }

    // Static, so the identity lambda in the constructor can read it without capturing the rig.
    static constexpr std::array<juce::uint8, 6> kMac { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E };

    // A name not yet taken, so the recursive delete in the destructor removes only what this rig
    // created.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("CloudCancelBench", "");
    InMemoryAppProperties settings;
    std::unique_ptr<sim::CloudServer> server;
    bool started = false;
    std::unique_ptr<sim::CloudLoginService> login;
    std::unique_ptr<sim::CloudCalibrationService> calibration;
    std::unique_ptr<MainController> controller;
};

// Each iteration: a job from `makeDriver` on its own worker, its run request held at `runScript`,
// timed from the cancel to the worker's return; then what the window's completion does after a
// cancel, less its requests, with the client left in `instance`.
template <typename Driver, typename Client, typename DriverMaker>
void timeCancelOfHeldRun (benchmark::State& state, const char* runScript, std::atomic<Client*>& instance,
                          const DriverMaker& makeDriver)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    CloudJobRig rig;
    if (! rig.started)
    {
        state.SkipWithError ("the cloud stand-in did not start");
        return;
    }
    SilentReporter reporter;
    // Counts over the whole benchmark because the calibration service lives across iterations: the
    // third iteration waits for a total of 3 requests, not for 1.
    int runs = 0;
    for (auto _ : state)
    {
        // The gate closes before the worker starts; otherwise a quick request could pass and the
        // job might end without the cancel.
        rig.calibration->hold (runScript);
        const std::unique_ptr<Driver> driver = makeDriver (reporter, rig);
        // The worker uses the driver by reference, so every path below joins it before the
        // iteration's driver is destroyed.
        std::thread worker ([&driver] { (void) driver->run(); });
        if (! rig.calibration->waitForRequests (runScript, ++runs))
        {
            // Leaving the loop with the thread still joinable would terminate the program, so the
            // job is cancelled and joined first.
            driver->cancel();
            worker.join();
            state.SkipWithError ("the run request never came");
            break;
        }

        // The clock is read before the cancel, so the time spent inside cancel itself counts too.
        const auto cancelled = Clock::now();
        driver->cancel();
        worker.join();
        // Takes seconds: a worker back after 0.012 s is reported as 12 ms. Starting the job and
        // cleaning up stay outside the figure.
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - cancelled).count());

        // The worker has been joined, so nothing on it still uses the client. Exchanging in null
        // empties the slot for the next iteration, and deleting null does no harm if no client was
        // made.
        delete instance.exchange (nullptr);
        // Opened only after the join, since an earlier release could let the held request finish
        // and end the job in place of the cancel.
        rig.calibration->release (runScript);
    }
}

void BM_CancelToWorkerReturn (benchmark::State& state)
{
    SilentOwner owner;
    // Only the driver type is named; the client type is deduced from the instance slot, which must
    // be the one this driver's client is left in.
    timeCancelOfHeldRun<cloud::FitOra2JobDriver> (
        state, kRun, cloud::cloudFitOra2Instance, [&owner] (SilentReporter& reporter, CloudJobRig& rig) {
            // The client factory is kept by the driver beyond this call. What it captures by
            // reference, the owner and the rig, outlives the driver.
            return std::make_unique<cloud::FitOra2JobDriver> (
                reporter, [] (const juce::String&, int) {}, [&] { return std::make_unique<CloudFitOra2> (&owner, *rig.controller); }, 3, 2);
        });
}
// The count is fixed because the library would otherwise repeat until the short manual times alone
// filled its minimum, with each job's untimed start-up on top.
BENCHMARK (BM_CancelToWorkerReturn)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

void BM_CancelWooferJobToWorkerReturn (benchmark::State& state)
{
    timeCancelOfHeldRun<cloud::ZudovaVuzJobDriver> (
        state, "run-rivoz.php", cloud::cloudZudovaVuzInstance, [] (SilentReporter& reporter, CloudJobRig& rig) {
            return std::make_unique<cloud::ZudovaVuzJobDriver> (
                reporter, [] (const juce::String&, int) {}, [&rig] { return std::make_unique<CloudZudovaVuz> (nullptr, *rig.controller); }, 2, 2);
        });
}
BENCHMARK (BM_CancelWooferJobToWorkerReturn)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

void BM_CancelSaveToWorkerReturn (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    CloudJobRig rig;
    const juce::File setup = juce::File (rig.controller->getSetupFilesFolder()).getChildFile ("Bench.rux");
    if (! rig.started || ! rig.controller->WriteSetup (setup.getFullPathName(), false))
    {
        state.SkipWithError ("no stand-in or no setup");
        return;
    }
    const std::string uploadPath = std::string (sim::CloudBackupService::kBackupRootPath) + "upload-setup.php";
    // The rig builds no backup service and borrows only its path; this route by itself keeps the
    // upload waiting.
    sim::CloudRoute held;
    held.held = true;
    rig.server->setRoute ("POST", uploadPath, held);
    // Counts all uploads since the server started, so it is compared with the running total: in
    // the third iteration two are old and the wait ends at 3.
    const auto uploads = [&rig, &uploadPath] {
        int count = 0;
        for (const auto& request : rig.server->requests())
            count += request.path == uploadPath ? 1 : 0;
        return count;
    };
    SilentReporter reporter;
    int runs = 0;
    for (auto _ : state)
    {
        // A new token for each run, as the previous one has already been tripped.
        const auto token = std::make_shared<platform::HttpCancelToken>();
        std::thread worker ([&] { (void) cloud::saveSetupToCloud (*rig.controller, reporter, token); });
        ++runs;
        // Bounds the wait, so an upload that never comes ends in an error instead of a hang.
        const auto deadline = Clock::now() + std::chrono::seconds (60);
        while (uploads() < runs && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto cancelled = Clock::now();
        token->trip();
        worker.join();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - cancelled).count());
        // Checked only after the trip and the join, so leaving the loop here never abandons a
        // running worker.
        if (uploads() < runs)
        {
            state.SkipWithError ("the upload never came");
            break;
        }
    }
}
BENCHMARK (BM_CancelSaveToWorkerReturn)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
// Tells when the save has begun to pack.
struct PackingReporter : SilentReporter
{
    // The text must match the save's own message exactly, because the benchmark waits for this
    // flag before it cancels.
    void setStatusMessage (const juce::String& message) override
    {
        if (message == "Compressing setup file...")
            packing = true;
    }
    // Atomic because it is set during the save on the worker and polled from the benchmark's
    // thread.
    std::atomic<bool> packing { false };
};

void BM_CancelSavePackingToWorkerReturn (benchmark::State& state)
{
    // 25 takes of 4 MiB each make the 100 MiB to pack.
    constexpr int kTakes = 25;
    constexpr size_t kTakeBytes = 4 * 1024 * 1024;
    // Moves the cancel past the first packing message and into the compression itself.
    constexpr auto kIntoThePacking = std::chrono::milliseconds (50);

    const juce::ScopedJuceInitialiser_GUI framework;
    CloudJobRig rig;
    const juce::File folder (rig.controller->getSetupFilesFolder());
    const juce::File setup = folder.getChildFile ("Bench.rux");
    if (! rig.started || ! rig.controller->WriteSetup (setup.getFullPathName(), false))
    {
        state.SkipWithError ("no stand-in or no setup");
        return;
    }
    // Takes that do not compress, as recordings do not.
    juce::MemoryBlock noise (kTakeBytes);
    // The fixed seed gives the same bytes on each run, and all the takes share this one block.
    juce::Random (5).fillBitsRandomly (noise.getData(), noise.getSize());
    for (int i = 0; i < kTakes; ++i)
    {
        const juce::File take = folder.getChildFile ("_Bench/Group 1/take" + juce::String (i) + ".wav");
        // Creating the file first also makes its missing parent folders, which writing the data
        // alone would not do.
        if (! take.create().wasOk() || ! take.replaceWithData (noise.getData(), noise.getSize()))
        {
            state.SkipWithError ("the takes could not be written");
            return;
        }
    }

    for (auto _ : state)
    {
        PackingReporter reporter;
        const auto token = std::make_shared<platform::HttpCancelToken>();
        // Starts non-empty, so the check after the join passes only if the save itself returned an
        // empty text.
        juce::String result = "not returned";
        std::thread worker ([&] { result = cloud::saveSetupToCloud (*rig.controller, reporter, token); });
        while (! reporter.packing)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        std::this_thread::sleep_for (kIntoThePacking);

        const auto cancelled = Clock::now();
        token->trip();
        worker.join();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - cancelled).count());
        // The join makes the worker's result readable without a lock. A returned text or a
        // setup.zip left in the folder means the run was not a cancel during packing, so it is
        // rejected.
        if (result.isNotEmpty() || folder.getChildFile ("setup.zip").exists())
        {
            state.SkipWithError ("the save was not cancelled while it packed");
            break;
        }
    }
}
BENCHMARK (BM_CancelSavePackingToWorkerReturn)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
} // namespace

TAV_BENCHMARK_MAIN()
