#pragma once

#include "support/CapturedLog.h"
#include "support/ScopedPauseScale.h"
#include "sim/SimDevice.h"
#include "sim/SimNetworkRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
namespace detail
{
// What a rig sets up before its engine starts the transport's thread, and takes down after the
// thread stopped: a base class ahead of sim::SimNetworkRig is built before it and goes after it.
struct BeforeTheEngine
{
    explicit BeforeTheEngine (double pauseScale) : pauses (pauseScale) {}

    ScopedPauseScale pauses;
    CapturedLog capturedLog;
};
} // namespace detail

// The rig of every test that crosses the wire: an engine on a simulated network with pauses off
// (or at the scale given), the framework log captured and the standard output quiet, all of it
// in place before the transport's thread starts and put back after it stopped. A test folder's
// own rig builds on this one and adds only what its tests share.
class SimRig : private detail::BeforeTheEngine, public sim::SimNetworkRig
{
public:
    explicit SimRig (int reportSize = 256, double pauseScale = 0.0);
    explicit SimRig (const sim::SimNetworkDescription& description, double pauseScale = 0.0);

    CapturedLog& log() { return capturedLog; }

    sim::SimDevice& device (uint32_t uniqueId) { return *network().findDevice (uniqueId); }

    // Adds the simulated device of the state's model code (its family's class where there is one).
    void addDevice (const sim::SimDeviceState& state);
    void addDevice (uint32_t uniqueId, const std::string& modelCode);

    // Adds a device and lets the engine discover it; returns its address (0 when not found).
    int addAddressedDevice (uint32_t uniqueId, const std::string& modelCode);

    // The start of most tests on one device: the rig connected, the adapter of the generation at
    // address 1, the device added and a discovery that found it. A failure names the step.
    ::testing::AssertionResult startWithDevice (uint32_t uniqueId, const std::string& modelCode,
                                                int adapterGeneration = 6);

    // Puts a device on the network already holding an address the engine knows; false when
    // the network refused it (a unique id taken).
    [[nodiscard]] bool placeNode (uint32_t uniqueId, int address, const std::string& modelCode = "V810A");

    // The plain request frames (hex) since the last clearLog, optionally only those with the
    // given command byte.
    std::vector<std::string> frames (int command = -1);
};
} // namespace testsupport
