// Layout mode: every device quiet, showing the layout state, with a neutral input.
#include "MainController.h"
#include "SharedValues.h"

#include "SetupModel.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

namespace
{
using corevalues::kLowestVolumeDb;
constexpr int kSilencePauseMs = 150;
using corevalues::kLayoutState;

using Lock = std::lock_guard<NodeListLock>;

void showLayoutState (NodeRecord& node)
{
    node.setState (kLayoutState);
    node.updateState();
}

// The first-generation subwoofers take their input through the AES/EBU channel selectors.
bool selectsInputByChannels (const DeviceModel& model)
{
    const auto name = model.getClassName();
    return name == ModelCatalogue::kSubwooferGen1 || name == ModelCatalogue::kTESubwooferGen1;
}
} // namespace

// The node-list lock is taken per node while that node's model changes, never across the pause.
bool MainController::enterLayoutMode()
{
    applyVolume (kLowestVolumeDb);
    platform::pause (kSilencePauseMs);

    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& node : copyNodeList (nodes))
    {
        const Lock lock (nodeListMutex);
        showLayoutState (*node);
        if (DeviceModel* model = node->model())
        {
            // Sent, not stored: the devices only hear the neutral input.
            if (selectsInputByChannels (*model))
                model->setAesEbuChannels (0, 0, 0, 0, true, true);
            else
                model->setInputMode (0, false, false, true, true);
        }
        showLayoutState (*node);
    }
    return true;
}

std::shared_ptr<NodeRecord> MainController::findNodeBySerialNumber (const juce::String& serialNumber)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& node : copyNodeList (nodes))
        if (node->serialNumber() == serialNumber && ! ModelCatalogue::isTwoBoxLowerHalf (node->modelCode()))
            return node;
    return nullptr;
}

void MainController::unplaceAllDevices()
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& node : copyNodeList (nodes))
    {
        const Lock lock (nodeListMutex);
        node->placeInLayout (-1, -1, -1, false);
    }
    systemChanged.sendChangeMessage();
}

