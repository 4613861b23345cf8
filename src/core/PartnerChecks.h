#pragma once

#include <memory>
#include <vector>

class NodeRecord;

// The checks the calibration pages run before a woofer-extension calibration or a subwoofer
// phase alignment. They read the nodes' models: the caller holds the node-list lock.
//
// True when every woofer extension in the group names a partner (one no other extension names)
// that has been seen and is in the group, and it has been seen itself. False for an empty list.
bool areWooferSystemsComplete (const std::vector<std::shared_ptr<NodeRecord>>& nodes);
// True when every subwoofer in the group names a partner that has been seen and is in the group.
// False for an empty list.
bool areSubwooferPairsComplete (const std::vector<std::shared_ptr<NodeRecord>>& nodes);
// True when a placed node of the woofer-system family (its model code names it) is online. Reads
// only the nodes' own fields.
bool hasWooferSystemOnline (const std::vector<std::shared_ptr<NodeRecord>>& nodes);
