#pragma once

#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"

#include <memory>
#include <vector>

class hovHNetEngine;

// Stands in for the setup model while it does not exist: adds a discovered device the way
// SetupModel::addNode does (identify, create the model, then steps 3 and 4: address, model
// set-up, identity, serial, defaults and, for a TE615A, its eight channel nodes), and runs a
// poll step that finds known devices again at their addresses and pings the online ones.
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
