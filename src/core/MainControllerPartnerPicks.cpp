// The calibration pages' partner picks: the user clicks the two halves of a woofer system or of a
// subwoofer-to-monitor phase-alignment pair one after the other. A picked device flashes and
// mutes ("layout_flashing_mute") so the user hears and sees which loudspeaker the tile is.
//
// Each pick changes models and sends states, so it runs as one user's action under the
// node-list lock; the change message goes out once the lock is released.
#include "MainController.h"
#include "SharedValues.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

namespace
{
using corevalues::kLayoutState;
constexpr const char* kPickedState = "layout_flashing_mute";
// The phase partner of a subwoofer that has none.
constexpr const char* kNoPhasePartner = "0";

using Lock = std::lock_guard<NodeListLock>;

juce::String serialTextOf (NodeRecord* node)
{
    DeviceModel* model = node != nullptr ? node->model() : nullptr;
    return model != nullptr ? model->getSerialText() : juce::String();
}

void setWooferPartner (NodeRecord* node, const juce::String& serial)
{
    if (DeviceModel* model = node != nullptr ? node->model() : nullptr)
        model->setWooferSystemSerial (serial);
}

void setPhasePartner (NodeRecord* node, const juce::String& serial)
{
    if (DeviceModel* model = node != nullptr ? node->model() : nullptr)
        model->setPhaseCalibratedWith (serial);
}

juce::String phasePartnerOf (NodeRecord& node)
{
    DeviceModel* model = node.model();
    return model != nullptr ? model->getPhaseCalibratedWith() : juce::String();
}
} // namespace

bool MainController::pickWooferSystemPartner (NodeRecord* node)
{
    if (node == nullptr)
        return false;
    {
        const Lock lock (nodeListMutex);
        // The pending halves stop flashing; a completed pick makes them flash again below.
        if (pairingMonitor != nullptr)
            pairingMonitor->setState (kLayoutState);
        if (pairingBassUnit != nullptr)
            pairingBassUnit->setState (kLayoutState);

        if (node->className() == ModelCatalogue::kWooferExtensionGen2)
        {
            if (node != pairingBassUnit && pairingMonitor != nullptr)
            {
                setWooferPartner (node, serialTextOf (pairingMonitor));
                setWooferPartner (pairingMonitor, serialTextOf (node));
            }
            pairingBassUnit = node;
            node->setState (kPickedState);
        }
        else if (! ModelCatalogue::isWooferSystemMainUnit (node->modelCode()))
        {
            pairingMonitor = nullptr;
            return false;
        }
        else
        {
            pairingMonitor = node;
            node->setState (kPickedState);
            if (pairingBassUnit != nullptr)
            {
                const auto unitSerial = serialTextOf (pairingBassUnit);
                const auto mainSerial = serialTextOf (node);
                // Either half may have been linked to another device before: those links go.
                std::vector<std::shared_ptr<NodeRecord>> nodes;
                copyNodeList (nodes);
                for (const auto& linked : { unitSerial, mainSerial })
                    for (const auto& each : nodes)
                        if (DeviceModel* model = each->model(); model != nullptr && model->getWooferSystemSerial() == linked)
                            model->setWooferSystemSerial ({});

                setWooferPartner (pairingBassUnit, mainSerial);
                pairingBassUnit->setState (kPickedState);
                setWooferPartner (node, unitSerial);
                pairingMonitor = nullptr;
                pairingBassUnit = nullptr;
            }
        }
    }
    systemChanged.sendChangeMessage();
    return true;
}

void MainController::pickSyncoraPartner (NodeRecord* node)
{
    if (node == nullptr)
        return;
    {
        const Lock lock (nodeListMutex);
        if (pairingMonitor != nullptr)
            pairingMonitor->setState (kLayoutState);
        if (pairingBassUnit != nullptr)
            pairingBassUnit->setState (kLayoutState);

        const auto className = node->className();
        if (className == ModelCatalogue::kWooferExtensionGen2)
            return;

        if (ModelCatalogue::isSubwooferClass (className))
        {
            if (node != pairingBassUnit && pairingMonitor != nullptr)
                setPhasePartner (node, serialTextOf (pairingMonitor));
            pairingBassUnit = node;

            const auto partner = phasePartnerOf (*node);
            NodeRecord* monitor = nullptr;
            // A subwoofer without a partner names none; an empty text is no partner either.
            if (partner != kNoPhasePartner && partner.isNotEmpty() && pairingMonitor != nullptr)
            {
                std::vector<std::shared_ptr<NodeRecord>> nodes;
                for (const auto& each : copyNodeList (nodes))
                    if (serialTextOf (each.get()) == partner)
                    {
                        monitor = each.get();
                        break;
                    }
            }
            if (monitor != nullptr)
            {
                setPhasePartner (monitor, serialTextOf (node));
                monitor->setState (kPickedState);
                node->setState (kPickedState);
                pairingMonitor = nullptr;
                pairingBassUnit = nullptr;
            }
            else
            {
                node->setState (kPickedState);
            }
        }
        else
        {
            pairingMonitor = node;
            node->setState (kPickedState);
            if (pairingBassUnit != nullptr)
            {
                setPhasePartner (pairingBassUnit, serialTextOf (node));
                pairingBassUnit->setState (kPickedState);
                setPhasePartner (node, serialTextOf (pairingBassUnit));
                pairingMonitor = nullptr;
                pairingBassUnit = nullptr;
            }
        }
    }
    systemChanged.sendChangeMessage();
}
