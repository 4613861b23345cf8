#include "SimNetworkRig.h"

#include <chrono>
#include <thread>

namespace sim
{
namespace
{
SimNetworkDescription emptyNetwork (int reportSize)
{
    SimNetworkDescription d;
    d.reportSize = reportSize;
    d.network = std::make_shared<SimNetwork>();
    return d;
}
} // namespace

SimNetworkRig::SimNetworkRig (int reportSize) : SimNetworkRig (emptyNetwork (reportSize))
{
}

SimNetworkRig::SimNetworkRig (const SimNetworkDescription& description) : net (description.network)
{
    auto backend = makeSimHidBackend (description);
    backend->setSilentReadsReturnAtOnce (true);
    hid = backend.get();
    hnetEngine = std::make_unique<hovHNetEngine> (std::move (backend));
}

SimNetworkRig::~SimNetworkRig()
{
    hnetEngine.reset();
}

bool SimNetworkRig::connect (int timeoutMs)
{
    // The transport's own thread opens the device; opening it from here as well could race
    // with an attempt the thread has already begun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! hnetEngine->isUsbConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    return hnetEngine->isUsbConnected();
}
} // namespace sim
