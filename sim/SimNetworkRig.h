#pragma once

#include "SimNetworkJson.h"
#include "hnet/hovHNetEngine.h"

#include <memory>

namespace sim
{
// An engine whose USB link ends in a simulated network: the set-up of the tests and benchmarks
// that cross the wire. Reads that find no data return at once, so timeouts cost nothing.
// The engine (and with it the HID stack) goes before the network.
class SimNetworkRig
{
public:
    explicit SimNetworkRig (int reportSize = 256);
    explicit SimNetworkRig (const SimNetworkDescription& description);
    ~SimNetworkRig();

    // Waits until the transport's thread has opened the adapter; true when connected. The thread
    // tries every 500 ms times the pause scale: tests set platform::setPauseScale (0) first.
    bool connect (int timeoutMs = 5000);

    SimNetwork& network() { return *net; }
    SimHidBackend& backend() { return *hid; }
    hovHNetEngine& engine() { return *hnetEngine; }

private:
    std::shared_ptr<SimNetwork> net;
    SimHidBackend* hid = nullptr; // owned by the engine's transport
    std::unique_ptr<hovHNetEngine> hnetEngine;
};
} // namespace sim
