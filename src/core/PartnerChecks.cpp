#include "PartnerChecks.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <algorithm>
#include <optional>

namespace
{
using Nodes = std::vector<std::shared_ptr<NodeRecord>>;

bool isOneOf (const DeviceModel& model, std::initializer_list<const char*> classNames)
{
    const auto name = model.getClassName();
    return std::any_of (classNames.begin(), classNames.end(), [&] (const char* c) { return name == c; });
}

// The model of a node in the group of one of the classes; null otherwise.
DeviceModel* groupMemberOf (const NodeRecord& node, std::initializer_list<const char*> classNames)
{
    DeviceModel* model = node.model();
    return model != nullptr && model->getGroupOn() && isOneOf (*model, classNames) ? model : nullptr;
}

// Whether the nodes holding the partner's serial text are usable: nothing when none holds it,
// false when one of them has not been seen or is out of the group.
std::optional<bool> partnersUsable (const Nodes& nodes, const juce::String& partner)
{
    std::optional<bool> usable;
    for (const auto& node : nodes)
    {
        if (node->serialText() != partner)
            continue;
        if (! node->seen() || ! node->inGroup())
            return false;
        usable = true;
    }
    return usable;
}
} // namespace

bool areWooferSystemsComplete (const Nodes& nodes)
{
    if (nodes.empty())
        return false;

    bool complete = true;
    std::vector<juce::String> named;
    for (const auto& node : nodes)
    {
        const DeviceModel* model = groupMemberOf (*node, { ModelCatalogue::kWooferExtensionGen2 });
        if (model == nullptr)
            continue;
        const juce::String partner = model->getWooferSystemSerial();
        if (partner.isEmpty() || ! node->seen() || std::find (named.begin(), named.end(), partner) != named.end())
            return false;
        named.push_back (partner);

        const auto usable = partnersUsable (nodes, partner);
        if (usable.has_value() && ! *usable)
            return false;
        // A partner that is not in the setup fails the check, but the rest is still looked at.
        complete = complete && usable.has_value();
    }
    return complete;
}

bool areSubwooferPairsComplete (const Nodes& nodes)
{
    if (nodes.empty())
        return false;

    bool complete = true;
    for (const auto& node : nodes)
    {
        DeviceModel* model = groupMemberOf (
            *node, { ModelCatalogue::kSubwooferGen1, ModelCatalogue::kSubwooferGen2, ModelCatalogue::kTESubwooferGen1 });
        if (model == nullptr)
            continue;
        const juce::String partner = model->getPhaseCalibratedWith();
        if (partner.isEmpty())
            return false;

        const auto usable = partnersUsable (nodes, partner);
        if (usable.has_value() && ! *usable)
            return false;
        complete = complete && usable.has_value();
    }
    return complete;
}

bool hasWooferSystemOnline (const Nodes& nodes)
{
    return std::any_of (nodes.begin(), nodes.end(), [] (const std::shared_ptr<NodeRecord>& node) {
        return node->ring() >= 0 && node->online() && ModelCatalogue::namesWooferSystemFamily (node->modelCode());
    });
}
