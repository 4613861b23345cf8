// What a click on a cell does: it depends on the page the cell lies on (HexGridHost). Changes of
// the setup go through the setup model's and the controller's operations, each under the
// node-list lock; no lock is held while a menu, box or popup shows or another page is told.
#include "HexDeviceComponent.h"

#include "HexGridHost.h"
#include "HexLayoutComponent.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "ui/common/GroupCrossoverView.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"
#include "ui/common/SystemStateView.h"
#include "ui/device/NodeToolWindows.h"

#include <mutex>

namespace
{
using Kind = HexGridHost::Kind;
using Lock = std::lock_guard<NodeListLock>;

constexpr const char* kSoloed = "soloed";
constexpr const char* kMuted = "muted";
constexpr const char* kShowLevelMeterKey = "ShowLevelMeter";
constexpr const char* kGroupPageId = "EditGroup";
constexpr const char* kInvalidChoiceTitle = "Invalid loudspeaker type selected for the calibration";
// The box stays inside the main component, against its right edge: the target lies far right.
constexpr int kCallOutTargetOffset = 4500;
// The group crossover a first subwoofer brings along.
constexpr int kFirstSubwooferCrossoverHz = 85;

// Solo or mute: the state the node toggles, the operation that enters it and the one that
// enters the opposite state.
struct NodeStateToggle
{
    using Operation = void (SetupModel::*) (NodeRecord&, bool, bool);
    const char* state;
    Operation enter;
    Operation opposite;
};
// Each toggle names the other's operation as its opposite, so leaving a solo without resetting the
// other devices mutes the node, and leaving a mute solos it.
const NodeStateToggle kSoloToggle { kSoloed, &SetupModel::setDeviceSoloed, &SetupModel::setDeviceMuted };
const NodeStateToggle kMuteToggle { kMuted, &SetupModel::setDeviceMuted, &SetupModel::setDeviceSoloed };

// The model pointer is fetched under the lock and handed to the action before the lock goes, so an
// action must not keep it. Without a setup model the action is skipped and the caller is not told.
// The action has run by the time this returns, which is why the lambdas here may capture locals by
// reference.
template <typename Action>
void withSetup (MainController& controller, Action&& action)
{
    const Lock lock (controller.nodeListMutex);
    if (SetupModel* setup = controller.getSetupModel())
        action (*setup);
}

bool isFirstGenerationMonitorClass (const juce::String& className)
{
    return className == ModelCatalogue::kTwowayGen1 || className == ModelCatalogue::kThreewayGen1
           || className == ModelCatalogue::kThreewayGen1_1 || className == ModelCatalogue::kTEMonitorGen1;
}

// The woofer extension counts as a loudspeaker for group membership here, though isBassUnitClass
// turns it away as a reference.
bool isSecondGenerationLoudspeakerClass (const juce::String& className)
{
    return className == ModelCatalogue::kTwowayGen2 || className == ModelCatalogue::kThreewayGen2
           || className == ModelCatalogue::kWooferExtensionGen2;
}

// Subwoofers and woofer units cannot stand for the reference level.
bool isBassUnitClass (const juce::String& className)
{
    return ModelCatalogue::isSubwooferClass (className) || className == ModelCatalogue::kWooferExtensionGen2;
}

// Classes whose own editor is the one to open, partner or not.
bool opensOwnAcousticEditor (const juce::String& className)
{
    return className == ModelCatalogue::kWooferExtensionGen2 || className == ModelCatalogue::kSubwooferGen2
           || className == ModelCatalogue::kSubwooferGen1;
}

void showInvalidChoice (const char* text, juce::Component* associated)
{
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS (kInvalidChoiceTitle), TRANS (text),
                                             associated);
}

// What another target shows for a cell: the kind's content, made with the node or the adapter
// and the cell as its opener.
std::unique_ptr<juce::Component> makeContentFor (uicommon::ContentKind kind, MainController& controller, NodeRecord* node,
                                                 Adapter* adapter, juce::Component& tile)
{
    uicommon::MakerArguments arguments;
    arguments.node = node;
    arguments.adapter = adapter;
    arguments.tile = &tile;
    return uicommon::makeContent (kind, controller, arguments);
}

// The group page when it is the page the main window shows.
GroupCrossoverView* shownGroupPage()
{
    // Null when there is no main component, no current page, a page with another ID, or a page
    // with that ID that is not a GroupCrossoverView, so callers need only one check. The ID is
    // compared without regard to letter case.
    ShellHost* host = getMainComponent();
    juce::Component* page = host != nullptr ? host->currentPage() : nullptr;
    if (page == nullptr || ! page->getComponentID().equalsIgnoreCase (kGroupPageId))
        return nullptr;
    return dynamic_cast<GroupCrossoverView*> (page);
}
} // namespace

// An empty cell is dealt with before the host is looked up. From there on the cell holds a node or
// the reference controller, and node_ may still be null, so each branch that uses the node checks
// it.
void HexDeviceComponent::mouseDown (const juce::MouseEvent& event)
{
    if (node_ == nullptr && referenceController_ == nullptr)
    {
        // In the main window a click on an empty cell calls setAllNormal, except during a system
        // mute; in a dialog outside the main component it does nothing.
        if (liesInMainComponent() && ! isSystemMuted())
            withSetup (controller, [] (SetupModel& setup) { setup.setAllNormal(); });
        return;
    }

    const auto* host = HexGridHost::findFor (*this);
    if (host == nullptr)
        return;
    switch (host->hexGridHostKind())
    {
        case Kind::calibration:
            if (node_ != nullptr && ModelCatalogue::namesWooferCalibrationCandidate (node_->modelCode()))
                pickWooferSystemPartner();
            break;
        case Kind::syncora:
            if (node_ != nullptr)
                controller.pickSyncoraPartner (node_.get());
            break;
        case Kind::wooferExtension:
            if (node_ == nullptr)
                break;
            // Before the measurement starts a click chooses the partner; once it has started the
            // click opens the node's settings and leaves the choice alone.
            if (host->isMeasurementStarted())
                showInCallOutBox (makeContentFor (uicommon::ContentKind::nodeSettingsDialog, controller, node_.get(), nullptr, *this));
            else
                pickWooferSystemPartner();
            break;
        case Kind::monitorControlPanel:
            actOnMonitorControlPanel (event);
            break;
        case Kind::groupPage:
            actOnGroupPage (event);
            break;
        case Kind::referenceLevel:
            if (node_ != nullptr)
                actOnReferenceLevelPage();
            break;
        case Kind::layoutPage:
        case Kind::storeSettingsDialog:
            break;
    }
}

bool HexDeviceComponent::liesInMainComponent() const
{
    ShellHost* host = getMainComponent();
    return host != nullptr && host->component().isParentOf (this);
}

bool HexDeviceComponent::isSystemMuted() const
{
    const Adapter* adapter = controller.getAdapter();
    return adapter != nullptr && adapter->volumeSettings().mute;
}

void HexDeviceComponent::pickWooferSystemPartner()
{
    if (! controller.pickWooferSystemPartner (node_.get()))
        showInvalidChoice ("Please select a valid monitor/N920 pair to calibrate the woofer system.", this);
}

// ---- monitor control panel ----

void HexDeviceComponent::actOnMonitorControlPanel (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        if (node_ != nullptr)
            showPopupMenu();
        else
            openReferenceControllerPopup();
        return;
    }
    if (node_ == nullptr)
    {
        openReferenceControllerPopup();
        return;
    }

    // A plain click is exclusive; holding Ctrl leaves the other members' solos and mutes as they
    // are.
    const bool exclusive = ! juce::ModifierKeys::currentModifiers.isCtrlDown();
    const auto mode = clickMode_.toLowerCase();
    if (mode == "mute")
        toggleMute (exclusive);
    else if (mode == "solo" || mode == "solo-x")
        toggleSolo (exclusive);
    else if (mode == "info")
        openInformationPopup();
    else if (mode == "edit")
        openAcousticEditor();
    else if (mode == "select")
        repaint();
}

// Acts only on the monitor control panel and only while the system is muted, so toggleNodeState
// can call it without asking first. The host is told after setMute, so that it shows the new
// state; a host that is not a SystemStateView is left alone.
void HexDeviceComponent::unmuteSystemOnPanel()
{
    auto* host = HexGridHost::findFor (*this);
    if (host == nullptr || host->hexGridHostKind() != Kind::monitorControlPanel || ! isSystemMuted())
        return;
    controller.setMute (false, {});
    if (auto* view = dynamic_cast<SystemStateView*> (host))
        view->updateFromSystemState();
}

void HexDeviceComponent::toggleSolo (bool exclusive)
{
    toggleNodeState (true, exclusive);
}

void HexDeviceComponent::toggleMute (bool exclusive)
{
    toggleNodeState (false, exclusive);
}

// With the node in another state the toggle enters its own. A second exclusive click resets all
// devices; a second one with Ctrl goes to the opposite state. For example, solo on a soloed node
// calls setAllNormal when exclusive, and otherwise setDeviceMuted (node, true, false).
void HexDeviceComponent::toggleNodeState (bool solo, bool exclusive)
{
    if (node_ == nullptr)
        return;
    const NodeStateToggle& toggle = solo ? kSoloToggle : kMuteToggle;
    // Comes before withSetup because it tells the page, which must not happen under the node-list
    // lock.
    unmuteSystemOnPanel();
    withSetup (controller, [this, &toggle, exclusive] (SetupModel& setup) {
        // The state is read under the same lock as the change, so another thread that takes the
        // lock cannot alter it in between.
        if (node_->state() != toggle.state)
            (setup.*toggle.enter) (*node_, true, exclusive);
        else if (exclusive)
            setup.setAllNormal();
        else
            (setup.*toggle.opposite) (*node_, true, false);
    });
}

void HexDeviceComponent::openReferenceControllerPopup()
{
    Adapter* adapter = referenceController_;
    if (adapter == nullptr)
        return;
    const auto kind = adapter->modelName() == "Z120" ? uicommon::ContentKind::referenceControllerPopup
                                                     : uicommon::ContentKind::adapterPopup;
    showInCallOutBox (makeContentFor (kind, controller, nullptr, adapter, *this));
}

void HexDeviceComponent::openInformationPopup()
{
    if (node_ == nullptr)
        return;
    // A code the catalogue does not know gets the full popup.
    const auto kind = ModelCatalogue::usesCompactInfoPopup (node_->modelCode()) ? uicommon::ContentKind::compactInformationPopup
                                                                                 : uicommon::ContentKind::nodeInformationPopup;
    showInCallOutBox (makeContentFor (kind, controller, node_.get(), nullptr, *this));
}

// Ownership of the content passes to the box, which stays open after this method has returned. A
// null content shows nothing. Without a main component the box has no parent and opens on the
// desktop.
void HexDeviceComponent::showInCallOutBox (std::unique_ptr<juce::Component> content)
{
    if (content == nullptr)
        return;
    ShellHost* host = getMainComponent();
    juce::Component* parent = host != nullptr ? &host->component() : nullptr;
    const int parentScreenX = parent != nullptr ? parent->getScreenX() : 0;
    const auto cellOnScreen = getScreenBounds();
    // With the main component at screen x 100 and a cell of 120 by 80, the target is 120 by 80 at
    // x 4600, y 0. The cell gives its size only, not its position.
    const juce::Rectangle<int> target (parentScreenX + kCallOutTargetOffset, 0, cellOnScreen.getWidth(), cellOnScreen.getHeight());
    juce::CallOutBox::launchAsynchronously (std::move (content), target, parent);
}

// ---- the cell menu ----

void HexDeviceComponent::showPopupMenu()
{
    if (node_ == nullptr)
        return;
    // The page may go while the menu is open.
    juce::Component::SafePointer<HexDeviceComponent> alive (this);
    // show() blocks until the menu closes while messages go on being handled, so the cell may be
    // deleted in the meantime. Nothing of this object may be touched before the check of alive. A
    // dismissed menu gives 0, which applyPopupMenuResult ignores.
    const int result = buildPopupMenu().show();
    if (alive != nullptr)
        applyPopupMenuResult (result);
}

juce::PopupMenu HexDeviceComponent::buildPopupMenu()
{
    juce::PopupMenu menu;
    if (node_ == nullptr)
        return menu;
    const auto state = node_->state();
    const bool showLevelMeters = appProperties != nullptr && appProperties->getBoolValue (kShowLevelMeterKey, false);
    menu.addItem (menuSolo, TRANS ("Solo"), state != kSoloed);
    menu.addItem (menuMute, TRANS ("Mute"), state != kMuted);
    menu.addItem (menuPlayAll, TRANS ("Play All"));
    menu.addSeparator();
    menu.addItem (menuShowInfo, TRANS ("Show Info"));
    menu.addItem (menuAcousticEditor, TRANS ("Acoustic Editor"));
    menu.addItem (menuTestControls, TRANS ("Test Controls"));
    menu.addSeparator();
    menu.addItem (menuShowLevelMeters, TRANS ("Show Level Meters"), true, showLevelMeters);
    return menu;
}

void HexDeviceComponent::applyPopupMenuResult (int result)
{
    if (node_ == nullptr)
        return;
    switch (result)
    {
        // Solo and Mute never touch the other members' solos and mutes.
        case menuSolo:
            toggleSolo (false);
            break;
        case menuMute:
            toggleMute (false);
            break;
        case menuPlayAll:
            withSetup (controller, [] (SetupModel& setup) { setup.setAllNormal(); });
            break;
        case menuShowInfo:
            openInformationPopup();
            break;
        case menuShowLevelMeters:
            // The setting and the grid change together or not at all: without a grid above the
            // cell or without properties, nothing is saved.
            if (auto* grid = findParentComponentOfClass<HexLayoutComponent>(); grid != nullptr && appProperties != nullptr)
            {
                const bool show = ! appProperties->getBoolValue (kShowLevelMeterKey, false);
                appProperties->setValue (kShowLevelMeterKey, show);
                grid->setShowLevelMeters (show);
            }
            break;
        case menuAcousticEditor:
            openAcousticEditor();
            break;
        case menuTestControls:
            openTestControls();
            break;
        default:
            break;
    }
}

// ---- tool windows of a node ----

std::shared_ptr<NodeRecord> HexDeviceComponent::acousticEditorNode()
{
    // Finds the node whose editor should open: the grouped second-generation woofer unit whose
    // serial the clicked node's model names as partner, else the clicked node itself. One lock
    // covers reading that serial and walking the list, so both belong to the same moment. The
    // shared pointer returned keeps the record alive after the lock is released. node_ must not be
    // null.
    const Lock lock (controller.nodeListMutex);
    DeviceModel* model = node_->model();
    if (model == nullptr || opensOwnAcousticEditor (node_->className()))
        return node_;
    const auto partner = model->getWooferSystemSerial();
    if (partner.isEmpty())
        return node_;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& each : controller.copyNodeList (nodes))
    {
        DeviceModel* unit = each->model();
        if (unit == nullptr || each->className() != ModelCatalogue::kWooferExtensionGen2 || unit->getSerialText() != partner)
            continue;
        // The first match ends the search; a partner outside the group leaves the clicked node as
        // the target.
        return each->inGroup() ? each : node_;
    }
    return node_;
}

void HexDeviceComponent::openAcousticEditor()
{
    if (node_ == nullptr || ModelCatalogue::isAesEbuInterfaceClass (node_->className()))
        return;
    const auto target = acousticEditorNode();
    devicesettings::openAcousticEditor (controller, *target, this);
}

void HexDeviceComponent::openTestControls()
{
    if (node_ == nullptr)
        return;
    devicesettings::openTestControls (controller, *node_, this);
}

// ---- group page ----

void HexDeviceComponent::actOnGroupPage (const juce::MouseEvent& event)
{
    if (node_ == nullptr)
    {
        if (referenceController_ != nullptr && referenceController_->generation() == Adapter::kReferenceControllerGeneration)
        {
            showInCallOutBox (
                makeContentFor (uicommon::ContentKind::groupReferenceControllerBlock, controller, nullptr, nullptr, *this));
        }
        return;
    }

    // Ctrl counts if it is down now or was down when the event was made, so a key released in
    // between still toggles.
    if (juce::ModifierKeys::currentModifiers.isCtrlDown() || event.mods.isCtrlDown())
    {
        toggleInActiveGroup();
        repaint();
        return;
    }
    showInCallOutBox (makeContentFor (uicommon::ContentKind::nodeSettingsDialog, controller, node_.get(), nullptr, *this));
}

// The class decides what goes along with the toggle, and a class in none of the branches is left
// unchanged. The lock is taken anew for each step, so the setup may change between two steps.
void HexDeviceComponent::toggleInActiveGroup()
{
    const auto node = node_;   // kept for the whole toggle
    const auto className = node->className();
    const auto toggle = [this] (NodeRecord& each) {
        withSetup (controller, [&each] (SetupModel& setup) { setup.toggleNodeInActiveGroup (each); });
    };

    if (ModelCatalogue::isSubwooferClass (className))
    {
        // This has to run before the toggle, which may itself bring the first subwoofer into the
        // group. With one already present, bass managed or not, the group keeps its crossover.
        withSetup (controller, [] (SetupModel& setup) {
            if (setup.hasSubwoofer() || setup.hasBassManagedSubwoofer())
                return;
            if (GroupRecord* group = setup.getActiveGroupRecord())
                group->setCrossover (kFirstSubwooferCrossoverHz, true);
        });
        toggle (*node);
        // The page is told only after the toggle and with the lock released; when another page is
        // shown there is no combo to update.
        if (auto* page = shownGroupPage())
            page->updateCrossoverCombo();
    }
    else if (isFirstGenerationMonitorClass (className))
    {
        toggle (*node);
    }
    else if (isSecondGenerationLoudspeakerClass (className))
    {
        toggle (*node);
        // The lower box of a two-box loudspeaker follows its upper box.
        const auto lowerSerial = ModelCatalogue::otherHalfSerialNumber (node->modelCode(), node->serialNumber());
        if (! ModelCatalogue::isTwoBoxUpperHalf (node->modelCode()) || lowerSerial.isEmpty())
            return;
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        // The serial alone does not decide: the node must also be a lower half by its model code.
        // Without a match only the upper box is toggled.
        for (const auto& each : controller.copyNodeList (nodes))
            if (ModelCatalogue::isTwoBoxLowerHalf (each->modelCode()) && each->serialNumber() == lowerSerial)
                toggle (*each);
    }
    else if (ModelCatalogue::isAesEbuInterfaceClass (className))
    {
        toggle (*node);
        // The pairing is updated after the toggle so that it sees the interface's new membership.
        withSetup (controller, [] (SetupModel& setup) { setup.updateSubwooferAesEbuPairing(); });
    }
}

// ---- reference-level dialog ----

void HexDeviceComponent::actOnReferenceLevelPage()
{
    // The reset comes first, whether or not the choice is valid, so a refused bass unit leaves no
    // device soloed from an earlier click. It also makes a non-exclusive solo enough to single out
    // the monitor.
    withSetup (controller, [] (SetupModel& setup) { setup.setAllNormal(); });
    if (isBassUnitClass (node_->className()))
        showInvalidChoice ("Please select a monitor to calibrate the standard reference level, subwoofers not allowed.", this);
    else
        withSetup (controller, [this] (SetupModel& setup) { setup.setDeviceSoloed (*node_, true, false); });
    // Runs in both cases, as the reset alone can change what the cells show; the message box does
    // not hold it up.
    if (auto* grid = findParentComponentOfClass<HexLayoutComponent>())
        grid->refreshCells();
}
