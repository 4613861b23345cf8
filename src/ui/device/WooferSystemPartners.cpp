/*
 * Lists the monitors a woofer unit can be paired with and writes the pairing into the models of
 * both sides. Each walk works on a copy of the node list and takes the lock anew for each node, so
 * the lock is not held across the whole walk and a model may be gone by the time its node is
 * reached. The item text built by listCandidates is taken apart again by partnerOfItemText, so the
 * two must keep the same format.
 */
#include "WooferSystemPartners.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <memory>
#include <mutex>

namespace woofersystem
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;

const char* const kNoPartner = "0";
} // namespace

std::vector<Candidate> listCandidates (MainController& controller)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);

    std::vector<Candidate> candidates;
    for (const auto& node : nodes)
    {
        const Lock lock (controller.nodeListMutex);
        DeviceModel* model = node->model();
        if (model == nullptr || ! model->getGroupOn() || ! ModelCatalogue::isWooferSystemPartnerChoice (node->modelCode()))
            continue;
        const juce::String serial = node->serialText();
        candidates.push_back ({ node->name() + " : " + serial, serial, model->getWooferSystemSerial() });
    }
    return candidates;
}

int shownItemIndex (const std::vector<Candidate>& candidates, const juce::String& unitSerial)
{
    int shown = 0;
    // Runs to the end without a break so that the last match wins: if candidates 0 and 2 both name
    // the unit, the result is 3.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].partner == unitSerial)
            shown = (int) i + 1;
    return shown;
}

juce::String partnerOfItemText (const juce::String& itemText)
{
    if (! itemText.containsChar (':'))
        return {};
    // Cuts at the last colon, so "Left: front : 123" gives "123".
    return itemText.fromLastOccurrenceOf (":", false, false).trimStart();
}

void pair (MainController& controller, NodeRecord& unit, const juce::String& chosen)
{
    juce::String own;
    {
        const Lock lock (controller.nodeListMutex);
        DeviceModel* model = unit.model();
        if (model == nullptr)
            return;
        // Copied so that it can be compared and stored after this lock is released.
        own = model->getSerialText();
    }

    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);
    for (const auto& node : nodes)
    {
        const Lock lock (controller.nodeListMutex);
        DeviceModel* model = node->model();
        if (model == nullptr || ! model->getGroupOn())
            continue;
        // The reset comes before the assignment below. A chosen monitor that already names the
        // unit is set to "0" and then back within the same lock, while other members naming it
        // stay reset.
        if (model->getWooferSystemSerial() == own)
            model->setWooferSystemSerial (kNoPartner);
        // "None" names no monitor.
        if (chosen.isEmpty() || node->serialText() != chosen)
            continue;
        model->setWooferSystemSerial (own);
        // The unit's model is fetched again because the lock was released since the first look.
        if (DeviceModel* unitModel = unit.model())
            unitModel->setWooferSystemSerial (chosen);
    }
}
} // namespace woofersystem
