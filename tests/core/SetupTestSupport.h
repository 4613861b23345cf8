#pragma once

#include "core/SetupModel.h"
#include "devices/ModelFactory.h"
#include "platform/Pause.h"
#include "support/NodeTestSupport.h"
#include "support/RecordingModel.h"
#include "support/UnbuiltClassesRecorded.h"
#include "support/WireAndPauses.h"

#include <memory>
#include <string>
#include <vector>

namespace setuptest
{
// SetupModel with its lists and guarded fields opened for the tests.
class OpenSetupModel : public SetupModel
{
public:
    using SetupModel::SetupModel;
    using SetupModel::activeGroup;
    using SetupModel::groups;
    using SetupModel::inputMode;
    using SetupModel::nodes;
    using SetupModel::volumeMaxLimit;
    using SetupModel::zpsDelay;
    using SetupModel::zpsSensitivity;
};

// Stands a RecordingModel in for every class that is not built yet (support/UnbuiltClassesRecorded.h).
using UnbuiltClassesRecorded = testsupport::UnbuiltClassesRecorded;

using testsupport::WireAndPauses;

// A setup model on the simulated network.
class SetupFixture : public nodetest::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        setup.setEngine (&engine());
    }

    // Puts a device on the network and gives it an address; returns the address.
    int plugIn (uint32_t uniqueId, const std::string& modelCode) { return addAddressedDevice (uniqueId, modelCode); }

    // Adds the device at the address to the setup and returns its node.
    std::shared_ptr<NodeRecord> addToSetup (int address)
    {
        const size_t before = setup.nodes.size();
        if (! setup.addNode (address) || setup.nodes.size() == before)
            return nullptr;
        return setup.nodes[before];
    }

    NodeRecord& node (size_t i) { return *setup.nodes.at (i); }
    GroupRecord& group (int n) { return *setup.groups.at ((size_t) n - 1); }

    UnbuiltClassesRecorded recordedClasses;
    NodeListLock nodeListLock;
    OpenSetupModel setup { nodeListLock };
};
} // namespace setuptest
