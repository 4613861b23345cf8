#pragma once

#include "support/RecordingModel.h"
#include "devices/ModelFactory.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "support/SimRig.h"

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
    (void) node->readSetupRecord (in);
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

// A connected simulated-network rig as a test fixture, with a helper to put node records on it.
class NetworkFixture : public ::testing::Test, protected testsupport::SimRig
{
protected:
    void SetUp() override { ASSERT_TRUE (connect()); }

    // A record of an addressed device with a recording model of the given class.
    std::unique_ptr<NodeRecord> recordWithModel (uint32_t uniqueId, RecordingModel& model, bool teChannel = false)
    {
        const int address = engine().findAddress (uniqueId);
        auto node = std::make_unique<NodeRecord>();
        node->setEngine (&engine());
        if (teChannel)
            node->initTeChannel (uniqueId);
        else
            (void) node->initFromNetwork (uniqueId);
        model.setEngine (&engine());
        model.setUniqueId (uniqueId);
        node->setModel (&model);
        node->setAddress (address);
        return node;
    }
};
} // namespace nodetest
