/*
 * Turns a request to open a window for a node into the component to show. The makers receive a
 * plain node pointer, exchange it through sharedNodeOf for the shared record, and hand that to the
 * new component, which keeps the node alive while it is open. Settings dialogs are chosen by the
 * node's class name from a table, whereas the popups and the acoustic editor are built without
 * looking at the class. A null result means there is nothing to show.
 */
#include "DeviceSettingsDialogs.h"

#include "AcousticEditorComponent.h"
#include "DZ110SettingsComponent.h"
#include "DeviceControlComponent.h"
#include "MonGen1SettingsComponent.h"
#include "MonTESettingsComponent.h"
#include "MonitorSettingsComponent.h"
#include "PopupDeviceControl.h"
#include "SubGen1SettingsComponent.h"
#include "SubGen2SettingsComponent.h"
#include "WooferSettingsComponent.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <functional>
#include <mutex>
#include <utility>

namespace devicesettings
{
namespace
{
using DialogMaker = std::function<std::unique_ptr<juce::Component> (MainController&, std::shared_ptr<NodeRecord>,
                                                                      juce::Component*)>;

// Wraps a dialog's constructor in a common function type, so the table can hold unrelated classes.
// A dialog added to the table must derive from juce::Component and accept the same three
// arguments.
template <typename Dialog>
DialogMaker dialogOf()
{
    return [] (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile) {
        return std::make_unique<Dialog> (controller, std::move (node), tile);
    };
}

struct DialogRow
{
    const char* className;
    DialogMaker make;
};

// Which dialog each model class has.
const std::vector<DialogRow>& dialogTable()
{
    // Built on the first call and reused afterwards. Several classes can share a dialog: the first
    // three rows all open MonGen1SettingsComponent.
    static const std::vector<DialogRow> rows {
        { ModelCatalogue::kTwowayGen1, dialogOf<MonGen1SettingsComponent>() },
        { ModelCatalogue::kThreewayGen1, dialogOf<MonGen1SettingsComponent>() },
        { ModelCatalogue::kThreewayGen1_1, dialogOf<MonGen1SettingsComponent>() },
        { ModelCatalogue::kTwowayGen2, dialogOf<MonitorSettingsComponent>() },
        { ModelCatalogue::kThreewayGen2, dialogOf<MonitorSettingsComponent>() },
        { ModelCatalogue::kTEMonitorGen1, dialogOf<MonTESettingsComponent>() },
        { ModelCatalogue::kWooferExtensionGen2, dialogOf<WooferSettingsComponent>() },
        { ModelCatalogue::kSubwooferGen1, dialogOf<SubGen1SettingsComponent>() },
        { ModelCatalogue::kTESubwooferGen1, dialogOf<SubGen1SettingsComponent>() },
        { ModelCatalogue::kSubwooferGen2, dialogOf<SubGen2SettingsComponent>() },
        { ModelCatalogue::kAesEbuDev, dialogOf<DZ110SettingsComponent>() },
        { ModelCatalogue::kAesEbuDevGen2, dialogOf<DZ110SettingsComponent>() },
    };
    return rows;
}
} // namespace

std::unique_ptr<juce::Component> createDeviceSettingsDialog (MainController& controller,
                                                             std::shared_ptr<NodeRecord> node, juce::Component* tile)
{
    if (node == nullptr)
        return nullptr;
    juce::String className;
    {
        // The class name is copied under the node list lock, and the inner scope releases the lock
        // before a dialog is constructed, so no dialog constructor runs while this function holds
        // it.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        className = node->className();
    }
    for (const auto& row : dialogTable())
        if (className == row.className)
            return row.make (controller, std::move (node), tile);
    // Reached when the class has no row in the table.
    return nullptr;
}

// The plain pointer is only compared, not dereferenced, so a node that has left the list is simply
// not found. Moving the match out takes it from the local copy.
std::shared_ptr<NodeRecord> sharedNodeOf (MainController& controller, const uicommon::MakerArguments& arguments)
{
    if (arguments.node == nullptr)
        return nullptr;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (auto& each : controller.copyNodeList (nodes))
        if (each.get() == arguments.node)
            return std::move (each);
    return nullptr;
}

std::unique_ptr<juce::Component> makeNodeSettingsDialog (MainController& controller,
                                                         const uicommon::MakerArguments& arguments)
{
    // A null node needs no check here, because createDeviceSettingsDialog returns null for it.
    return createDeviceSettingsDialog (controller, sharedNodeOf (controller, arguments), arguments.tile);
}

std::unique_ptr<juce::Component> makeNodeInformationPopup (MainController& controller,
                                                           const uicommon::MakerArguments& arguments)
{
    auto node = sharedNodeOf (controller, arguments);
    if (node == nullptr)
        return nullptr;
    return std::make_unique<PopupDeviceControl> (controller, std::move (node), arguments.tile);
}

std::unique_ptr<juce::Component> makeCompactInformationPopup (MainController& controller,
                                                              const uicommon::MakerArguments& arguments)
{
    auto node = sharedNodeOf (controller, arguments);
    if (node == nullptr)
        return nullptr;
    return std::make_unique<DeviceControlComponent> (controller, std::move (node), arguments.tile);
}

std::unique_ptr<juce::Component> makeAcousticEditor (MainController& controller, const uicommon::MakerArguments& arguments)
{
    auto node = sharedNodeOf (controller, arguments);
    if (node == nullptr)
        return nullptr;
    return std::make_unique<AcousticEditorComponent> (controller, std::move (node));
}
} // namespace devicesettings
