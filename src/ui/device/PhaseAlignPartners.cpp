/*
 * Lists the in-group monitors a subwoofer can pair with, picks the one to show and writes a new
 * pairing into the models of both sides. The functions keep no state between calls: the candidates
 * feed preferredIndex(), and the serial text cut from an item text is the form of partner that
 * assignPartner() compares with.
 */
#include "PhaseAlignPartners.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <mutex>

namespace phasealign
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;

bool isAlignableMonitorClass (const juce::String& className)
{
    for (const char* monitorClass : { ModelCatalogue::kTwowayGen2, ModelCatalogue::kTwowayGen1,
                                      ModelCatalogue::kThreewayGen2, ModelCatalogue::kThreewayGen1,
                                      ModelCatalogue::kThreewayGen1_1, ModelCatalogue::kTEMonitorGen1 })
        if (className == monitorClass)
            return true;
    return false;
}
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
        if (model == nullptr || ! model->getGroupOn() || ! isAlignableMonitorClass (model->getClassName()))
            continue;
        const juce::String serial = node->serialText();
        candidates.push_back ({ node->name() + " : " + serial, serial, model->getPhaseCalibratedWith() });
    }
    return candidates;
}

int preferredIndex (const std::vector<Candidate>& candidates, const juce::String& subwooferSerial,
                    const juce::String& subwooferPartner)
{
    int naming = -1;
    int named = -1;
    for (int i = 0; i < (int) candidates.size(); ++i)
    {
        // Overwritten on each hit, while the other index keeps its first hit. If candidates 0 and
        // 2 name the subwoofer and it names candidate 1, the indices end as 2 and 1, and 2 is
        // returned.
        if (candidates[(size_t) i].partner == subwooferSerial)
            naming = i;
        if (named < 0 && candidates[(size_t) i].serialText == subwooferPartner)
            named = i;
    }
    return naming >= 0 ? naming : named;
}

juce::String partnerOfItemText (const juce::String& itemText)
{
    if (! itemText.containsChar (':'))
        return {};
    // "Sub: left : 1234" gives "1234".
    return itemText.fromLastOccurrenceOf (":", false, false).trim();
}

void assignPartner (MainController& controller, NodeRecord& subwoofer, const juce::String& partner)
{
    juce::String own;
    {
        const Lock lock (controller.nodeListMutex);
        DeviceModel* model = subwoofer.model();
        if (model == nullptr)
            return;
        // Only the serial text is carried out of the lock; the subwoofer's model is fetched again
        // once a partner is found.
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
        // Runs before the match test, so a monitor that is already the partner goes to "0" and
        // straight back to the subwoofer's serial. The loop goes on after a match, which lets it
        // reset later nodes that still name the subwoofer.
        if (model->getPhaseCalibratedWith() == own)
            model->setPhaseCalibratedWith ("0");
        if (node->serialText() != partner)
            continue;
        model->setPhaseCalibratedWith (own);
        if (DeviceModel* subwooferModel = subwoofer.model())
            subwooferModel->setPhaseCalibratedWith (partner);
    }
}
} // namespace phasealign
