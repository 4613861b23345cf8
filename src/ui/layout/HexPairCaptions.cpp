/*
 * Walks the node list once, numbering the units of one kind as it goes, and picks out the numbers
 * that concern one node.
 */
#include "HexPairCaptions.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

namespace hexlayout
{
namespace
{
bool isUnitClass (const juce::String& className, PairKind kind)
{
    return kind == PairKind::wooferSystem ? className.equalsIgnoreCase (ModelCatalogue::kWooferExtensionGen2)
                                          : ModelCatalogue::isSubwooferClass (className);
}

// Empty for a node without a model; otherwise the partner's serial as the unit's own model stores
// it.
juce::String partnerOf (NodeRecord& unit, PairKind kind)
{
    auto* model = unit.model();
    if (model == nullptr)
        return {};
    return kind == PairKind::wooferSystem ? model->getWooferSystemSerial() : model->getPhaseCalibratedWith();
}
} // namespace

std::vector<int> pairCounts (const std::vector<std::shared_ptr<NodeRecord>>& nodes, NodeRecord& self, PairKind kind)
{
    const auto ownSerial = self.serialText();
    const bool selfIsUnit = isUnitClass (self.className(), kind);
    std::vector<int> counts;
    int count = 0;
    for (const auto& node : nodes)
    {
        if (node == nullptr || ! isUnitClass (node->className(), kind) || ! node->inGroup())
            continue;
        // Counts before comparing, so numbers start at 1 and skipped nodes use none up: of units
        // A, B and C with B outside the group, C is 2.
        ++count;
        if (selfIsUnit)
        {
            if (node->serialText() == ownSerial)
                return { count };
        }
        else if (partnerOf (*node, kind) == ownSerial)
        {
            // The walk goes on, as several units may name the same partner: the first and third
            // give { 1, 3 }.
            counts.push_back (count);
        }
    }
    return counts;
}
} // namespace hexlayout
