/*
 * Applies a drag on the layout page to the devices and the setup. A drag starts with
 * startIdentification() and ends in dropNode() or stopIdentification(). dropNode() first decides
 * and stores the place through placeDropped(), then, unless the node replaced an offline one, sets
 * the shown state, waits, mutes the drivers and names the node. The node-list lock is taken afresh
 * for each short step and is never held across a pause, a volume change or a search through the
 * copied node list.
 */
#include "CellPlacement.h"

#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <mutex>
#include <vector>

namespace cellplacement
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

constexpr float kSilentDb = -130.0f;
constexpr int kSettleMs = 200;
constexpr int kPlacementCrossoverHz = 85;
// Grid rings count from 0, so a negative ring means a cell off the grid: this one for Not Used,
// the next for UnPlaced.
constexpr int kNotUsedRing = -10;
constexpr int kUnplacedRing = -1;

// The callers hold the node-list lock. A node without a model is left as it is.
void setGeneratorOnly (NodeRecord& node)
{
    if (auto* model = node.model())
        (void) model->setOperatingMode (true, false, false, false, false, false, false, false, false, 0, 0);
}

void muteAllDrivers (NodeRecord& node)
{
    if (auto* model = node.model())
        (void) model->setOperatingMode (false, false, false, false, false, true, false, false, false, 0, 0);
}

// The lower box of a two-box loudspeaker whose upper box is `upper`; null for other nodes.
std::shared_ptr<NodeRecord> lowerBoxOf (MainController& controller, const NodeRecord& upper)
{
    if (! ModelCatalogue::isTwoBoxUpperHalf (upper.modelCode()))
        return nullptr;
    // The two boxes are matched by serial number, the lower one's being derived from the upper
    // one's model code and serial. An upper box whose partner is not in the list gives null and is
    // then handled like a single device.
    const auto lowerSerial = ModelCatalogue::otherHalfSerialNumber (upper.modelCode(), upper.serialNumber());
    NodeList nodes;
    for (const auto& node : controller.copyNodeList (nodes))
        if (ModelCatalogue::isTwoBoxLowerHalf (node->modelCode()) && node->serialNumber() == lowerSerial)
            return node;
    return nullptr;
}

// Takes the lock itself for this one move, so the callers here call it without holding it.
void place (MainController& controller, NodeRecord& node, int ring, int index, int layer, bool keepGroup)
{
    const Lock lock (controller.nodeListMutex);
    node.placeInLayout (ring, index, layer, keepGroup);
}

bool referenceControllerIsAt (MainController& controller, int ring, int index)
{
    const auto* adapter = controller.getAdapter();
    return adapter != nullptr && adapter->xPos == ring && adapter->yPos == index;
}

// A first monitor of a new setup plays full band unless a subwoofer takes the bass; a setup
// without a group has no crossover to set.
void applyWizardCrossover (MainController& controller)
{
    const Lock lock (controller.nodeListMutex);
    const SetupModel* setup = controller.getSetupModel();
    GroupRecord* group = controller.getActiveGroup();
    if (setup != nullptr && group != nullptr && ! setup->hasSubwoofer() && ! setup->hasBassManagedSubwoofer())
        group->setCrossover (kPlacementCrossoverHz, true);
}

// Hands the group's current input type back to the setup so that its audio is set again with the
// moved node counted, then refreshes the bass management.
void applyEditedGroupAudio (MainController& controller)
{
    const Lock lock (controller.nodeListMutex);
    if (SetupModel* setup = controller.getSetupModel())
    {
        setup->setGroupAudio (setup->getActiveGroupInputType());
        setup->refreshBassManagement();
    }
}

void refreshBassManagement (MainController& controller)
{
    const Lock lock (controller.nodeListMutex);
    if (SetupModel* setup = controller.getSetupModel())
        setup->refreshBassManagement();
}

// Moves the node (and its lower box) by the rules of the cell and the mode.
DropOutcome placeDropped (MainController& controller, NodeRecord& dropped, NodeRecord* lowerBox, const DropCell& cell,
                          bool editMode)
{
    NodeRecord* occupant = cell.occupant.get();
    if (occupant == nullptr)
    {
        // Only a grid cell is exclusive. The cells off the grid take further devices even when the
        // reference controller is there.
        if (cell.ring >= 0 && referenceControllerIsAt (controller, cell.ring, cell.index))
            return DropOutcome::refused;
        // The last argument keeps the node's group while editing and gives it up in the wizard.
        place (controller, dropped, cell.ring, cell.index, 0, editMode);
        if (editMode)
            applyEditedGroupAudio (controller);
        else
            applyWizardCrossover (controller);
        // Both boxes of a pair share one cell, so the lower one gets the same ring and index.
        if (lowerBox != nullptr)
            place (controller, *lowerBox, cell.ring, cell.index, 0, false);
        return DropOutcome::placed;
    }

    const int occupantRing = occupant->ring();
    // An off-grid cell shows one node but can stand for several, so the dropped node joins the
    // occupant at its ring, index and layer and the occupant stays put.
    if (occupantRing == kUnplacedRing || occupantRing == kNotUsedRing)
    {
        place (controller, dropped, occupantRing, occupant->index(), occupant->layer(), false);
        refreshBassManagement (controller);
        return DropOutcome::placed;
    }

    if (editMode)
    {
        // Replacement is for swapping out a device that has gone: an occupant still online, or one
        // of another model, keeps its cell.
        if (occupant->online() || ! SetupModel::nodesHaveSameModel (*occupant, dropped))
            return DropOutcome::refused;
        // The measurement goes from the occupant to the dropped node, and the network is marked as
        // changed only if the copy reports success.
        if (controller.copySpeakerMeasurement (*occupant, dropped))
            controller.markNetworkChanged();
        return DropOutcome::replaced;
    }

    // The wizard swaps the two.
    const int previousRing = dropped.ring();
    const int previousIndex = dropped.index();
    place (controller, *occupant, previousRing, previousIndex, 0, false);
    place (controller, dropped, cell.ring, cell.index, 0, false);
    return DropOutcome::placed;
}
} // namespace

std::optional<float> identificationLevel (const juce::String& className)
{
    static const struct
    {
        const char* className;
        float level;
    } levels[] {
        { ModelCatalogue::kSubwooferGen1, -20.0f },  { ModelCatalogue::kTESubwooferGen1, -20.0f },
        { ModelCatalogue::kSubwooferGen2, -10.0f },  { ModelCatalogue::kTwowayGen1, -50.0f },
        { ModelCatalogue::kThreewayGen1, -50.0f },   { ModelCatalogue::kThreewayGen1_1, -50.0f },
        { ModelCatalogue::kTEMonitorGen1, -30.0f },  { ModelCatalogue::kTwowayGen2, -18.0f },
        { ModelCatalogue::kThreewayGen2, -18.0f },   { ModelCatalogue::kWooferExtensionGen2, -18.0f },
    };
    // The case of the name does not matter. A class missing from the table gives no level, and
    // startIdentification() then leaves the master level at kSilentDb.
    for (const auto& entry : levels)
        if (className.equalsIgnoreCase (entry.className))
            return entry.level;
    return std::nullopt;
}

void startIdentification (MainController& controller, NodeRecord& node)
{
    // Silence comes first, so the generator does not start at whatever level the system was
    // playing.
    controller.applyVolume (kSilentDb);
    {
        const Lock lock (controller.nodeListMutex);
        setGeneratorOnly (node);
    }
    // Copied out under the lock, so that the level can be looked up and applied without holding
    // it.
    juce::String className;
    {
        const Lock lock (controller.nodeListMutex);
        node.setState ("layout_flashing");
        node.updateState();
        className = node.className();
    }
    if (const auto level = identificationLevel (className))
        controller.applyVolume (*level);
}

void stopIdentification (MainController& controller, NodeRecord& node)
{
    // The wait comes before the lock is taken, so others can reach the node list meanwhile.
    platform::pause (kSettleMs);
    const Lock lock (controller.nodeListMutex);
    muteAllDrivers (node);
    node.updateState();
}

DropOutcome dropNode (MainController& controller, const std::shared_ptr<NodeRecord>& dropped, const DropCell& cell,
                      bool editMode)
{
    const auto lowerBox = lowerBoxOf (controller, *dropped);
    const auto outcome = placeDropped (controller, *dropped, lowerBox.get(), cell, editMode);
    if (outcome == DropOutcome::replaced)
        return outcome;

    // A node that took no place keeps its name and shows the state of the place it kept.
    const bool placed = outcome == DropOutcome::placed;
    // A refused node that sits on ring 1 goes back to "layout", one from the UnPlaced cell to
    // "notplaced". A placed node follows the cell instead, so a drop on ring -1 or -10 gives
    // "notplaced".
    const int stateRing = placed ? cell.ring : dropped->ring();
    const juce::String state = stateRing < 0 ? "notplaced" : "layout";
    {
        const Lock lock (controller.nodeListMutex);
        dropped->setState (state);
        if (lowerBox != nullptr)
            lowerBox->setState (state);
    }
    platform::pause (kSettleMs);
    // The lock is taken a second time because the pause above must run without it.
    const Lock lock (controller.nodeListMutex);
    muteAllDrivers (*dropped);
    dropped->updateState();
    if (lowerBox != nullptr)
        lowerBox->updateState();
    // A cell without a channel label leaves the device's name alone.
    if (placed && cell.name.isNotEmpty())
    {
        dropped->setName (cell.name);
        if (lowerBox != nullptr)
            lowerBox->setName (cell.name);
    }
    return outcome;
}

bool dropReferenceController (MainController& controller, Adapter& adapter, int ring, int index)
{
    if (ring >= 0)
    {
        NodeList nodes;
        // The reverse of the check in placeDropped(): there a node may not take the controller's
        // cell, here the controller may not take a node's.
        for (const auto& node : controller.copyNodeList (nodes))
            if (node->ring() == ring && node->index() == index)
                return false;
        adapter.setPosition (ring, index, 0);
    }
    else if (ring == kUnplacedRing)
    {
        // Unplaced, the controller keeps layer 1: the panel draws it only then.
        adapter.setPosition (kUnplacedRing, index, 1);
    }
    return true;
}
} // namespace cellplacement
