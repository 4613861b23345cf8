#pragma once

#include "support/RecordingModel.h"
#include "devices/ModelFactory.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetworkRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nodetest
{
// A node record read from a setup block: the identity without any network.
inline std::unique_ptr<NodeRecord> nodeFromBlock (const juce::String& lines)
{
    auto node = std::make_unique<NodeRecord>();
    juce::String block = lines;
    block << "Data_End: \r\n \r\n";
    juce::MemoryInputStream in (block.toRawUTF8(), block.getNumBytesAsUTF8(), false);
    node->readSetupRecord (in);
    return node;
}

inline std::unique_ptr<NodeRecord> nodeFromBlock (const juce::String& modelCode, const juce::String& type)
{
    return nodeFromBlock ("Model:" + modelCode + "\r\nType:" + type + "\r\n");
}

// Whether the model class of the code has been built yet (others stand in as UnKnowDevice).
inline bool classIsBuilt (const juce::String& className)
{
    for (const auto& entry : ModelFactory::modelClasses())
        if (className == entry.className)
            return true;
    return false;
}

// A simulated network with its engine, and helpers to put nodes on it.
class NetworkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setPauseScale (0.0);
        ASSERT_TRUE (rig.connect());
    }

    sim::SimNetwork& network() { return rig.network(); }
    hovHNetEngine& engine() { return rig.engine(); }
    sim::SimDevice& device (uint32_t uniqueId) { return *network().findDevice (uniqueId); }

    // Adds the simulated device of the state's model code (its family's class where there is one).
    void addDevice (const sim::SimDeviceState& state) { network().addDevice (sim::makeSimDevice (state, {})); }
    void addDevice (uint32_t uniqueId, const std::string& modelCode) { addDevice (sim::makeNodeState (uniqueId, modelCode)); }

    // Adds a node to the network and addresses it; returns its address.
    int addAddressedDevice (uint32_t uniqueId, const std::string& modelCode)
    {
        addDevice (uniqueId, modelCode);
        engine().discover();
        return engine().findAddress (uniqueId);
    }

    // A record of an addressed device with a recording model of the given class.
    std::unique_ptr<NodeRecord> recordWithModel (uint32_t uniqueId, RecordingModel& model, bool teChannel = false)
    {
        const int address = engine().findAddress (uniqueId);
        auto node = std::make_unique<NodeRecord>();
        node->setEngine (&engine());
        if (teChannel)
            node->initTeChannel (uniqueId);
        else
            node->initFromNetwork (uniqueId);
        model.setEngine (&engine());
        model.setUniqueId (uniqueId);
        node->setModel (&model);
        node->setAddress (address);
        return node;
    }

    // The plain request frames (hex) sent since the last clearLog, optionally only those
    // with the given command byte.
    std::vector<std::string> frames (int command = -1)
    {
        std::vector<std::string> selected;
        for (const auto& request : network().log())
            if (command < 0 || (request.plain.size() > 1 && request.plain[1] == command))
                selected.push_back (request.plainHex());
        return selected;
    }

    sim::SimNetworkRig rig;
};
} // namespace nodetest
