#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class NodeRecord;

namespace hexlayout
{
// The partner units a calibration page names under a device: woofer units of a woofer system,
// or the subwoofers whose phase was calibrated with the device.
enum class PairKind
{
    wooferSystem,
    syncora,
};

// The units of the kind that belong to the active group are counted 1, 2, 3 in list order. For
// a unit itself the result is its own count (none outside the group); for any other node the
// counts of the units that name its serial text as their partner. The caller holds the
// node-list lock: the walk reads the nodes' models.
std::vector<int> pairCounts (const std::vector<std::shared_ptr<NodeRecord>>& nodes, NodeRecord& self, PairKind kind);
} // namespace hexlayout
