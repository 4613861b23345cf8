#pragma once

#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"

#include <memory>
#include <vector>

class hovHNetEngine;

// Stands in for the controller's poll step while it does not exist: finds known devices again
// at their addresses, adds new ones as SetupModel::addNode does (without a group: each record
// gets a model of its own), and pings the online ones. The adding itself is tested against
// SetupModel in the core tests.
class AddNodeHarness
{
public:
    explicit AddNodeHarness (hovHNetEngine& networkEngine) : engine (networkEngine) {}

    // Adds the device the engine's table holds at `address`; null when it is not identified
    // (twice) or not a known model.
    NodeRecord* addNode (int address);

    // Discovery; every node whose unique id stands in the table gets that address and goes
    // online (TE channels with their subwoofer); devices no node knows are added; then every
    // online node is pinged and, when it answers, its status is parsed.
    void pollStep();

    // The records in node-list order and their models (one per record, same order).
    std::vector<std::unique_ptr<NodeRecord>> nodes;
    std::vector<std::unique_ptr<DeviceModel>> models;

    NodeRecord* findNode (int64_t uniqueId, const juce::String& modelCode) const;

private:
    NodeRecord& appendNode (std::unique_ptr<NodeRecord> node);
    DeviceModel& createModel (NodeRecord& node);
    void addTeChannels (const NodeRecord& subwoofer, int address);

    hovHNetEngine& engine;
};
