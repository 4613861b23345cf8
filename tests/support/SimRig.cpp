/*
 * Puts simulated devices on the network and brings the engine to know them, either by discovery or
 * by writing the address on both sides. The rig has to be connected before a discovery can find
 * anything.
 */
#include "SimRig.h"

#include "sim/SimDeviceFactory.h"

namespace testsupport
{
SimRig::SimRig (int reportSize, double pauseScale) : BeforeTheEngine (pauseScale), SimNetworkRig (reportSize)
{
}

SimRig::SimRig (const sim::SimNetworkDescription& description, double pauseScale)
    : BeforeTheEngine (pauseScale), SimNetworkRig (description)
{
}

void SimRig::addDevice (const sim::SimDeviceState& state)
{
    (void) network().addDevice (sim::makeSimDevice (state, {}));
}

void SimRig::addDevice (uint32_t uniqueId, const std::string& modelCode)
{
    (void) network().addNode (uniqueId, modelCode);
}

int SimRig::addAddressedDevice (uint32_t uniqueId, const std::string& modelCode)
{
    addDevice (uniqueId, modelCode);
    (void) engine().discover();
    // The result of discover is dropped because this lookup already tells whether the device was
    // found.
    return engine().findAddress (uniqueId);
}

::testing::AssertionResult SimRig::startWithDevice (uint32_t uniqueId, const std::string& modelCode,
                                                    int adapterGeneration)
{
    if (! connect())
        return ::testing::AssertionFailure() << "the engine did not connect to the simulated adapter";
    (void) network().addAdapter (adapterGeneration);
    if (! network().addNode (uniqueId, modelCode))
        return ::testing::AssertionFailure() << "the network refused device " << uniqueId << " (" << modelCode << ")";
    if (! engine().discover())
        return ::testing::AssertionFailure() << "discovery failed";
    return ::testing::AssertionSuccess();
}

bool SimRig::placeNode (uint32_t uniqueId, int address, const std::string& modelCode)
{
    if (! network().addNode (uniqueId, modelCode))
        return false;
    // Skips discovery, so the same address must go to both the device and the engine; otherwise
    // requests would not reach it.
    network().findDevice (uniqueId)->state.address = address;
    engine().setUniqueId (address, uniqueId);
    return true;
}

std::vector<std::string> SimRig::frames (int command)
{
    std::vector<std::string> selected;
    // The command is the second byte of the plain request. The size check keeps shorter requests
    // from being read past their end, and a negative command selects everything.
    for (const auto& request : network().log())
        if (command < 0 || (request.plain.size() > 1 && request.plain[1] == command))
            selected.push_back (request.plainHex());
    return selected;
}
} // namespace testsupport
