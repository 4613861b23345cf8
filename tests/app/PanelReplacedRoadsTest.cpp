// Roads that leave the monitor control panel and come back to a new one (a page's Cancel, the
// firmware window's Close), and the roads that end in the cloud's report order and in the
// firmware of every studio device: each from the program's start on a simulated network.
#include "support/app/CloudRoad.h"
#include "support/app/CloudStandInProcess.h"
#include "support/app/FirstRoad.h"
#include "support/app/InfoPopupRoad.h"
#include "support/app/UserHands.h"
#include "support/LevelsOnTheWire.h"
#include "support/ui/GuiFixture.h"

#include "adapter/Adapter.h"
#include "app/AppGlobals.h"
#include "app/TAVv4Application.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "sim/SimCompanion.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimNetwork.h"
#include "sim/SimReferenceController.h"
#include "sim/SimTwowayGen2.h"
#include "ui/device/PopupDeviceControl.h"
#include "ui/firmware/FirmwareUpdateProgressWindow.h"
#include "ui/firmware/WndFirmwareUpdate.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/HexDeviceComponent.h"
#include "ui/layout/HexLayoutComponent.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/refcontroller/AdapterInfoComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace screen = apptest::screen;
namespace hands = apptest::hands;

// The studio's devices by their unique ids, in the order the firmware window lists them.
constexpr uint32_t kLeftMonitor = 0x10A001, kSubwoofer = 0x10B004;
constexpr float kSliderBottomDb = -100.0f;   // the level slider's lowest level

class PanelReplacedRoad : public apptest::ProgramFixture
{
protected:
    // The first showing component of the kind in any window on the desktop.
    template <typename Kind>
    static Kind* onDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* found = screen::find<Kind> (*desktop.getComponent (i)))
                return found;
        return nullptr;
    }

    // No box or progress window over the windows (the firmware window is itself modal).
    static bool noBoxOpen() { return dynamic_cast<juce::AlertWindow*> (screen::topModal()) == nullptr; }

    sim::SimDevice* simulated (uint32_t uniqueId) const
    {
        const auto network = program() != nullptr ? program()->getSimulatedNetwork() : nullptr;
        return network != nullptr ? network->findDevice (uniqueId) : nullptr;
    }

    // The device at address 1: the USB adapter or the reference controller.
    sim::SimDevice* simulatedAdapter() const
    {
        const auto network = program() != nullptr ? program()->getSimulatedNetwork() : nullptr;
        return network != nullptr ? &network->device (0) : nullptr;
    }

    // The firmware window's row of the device; null while the window or its row is not there.
    static ComponentFirmware* firmwareRow (uint32_t uniqueId)
    {
        if (auto* page = onDesktop<WndFirmwareUpdate>())
            for (const auto& row : page->list().rows())
                if (row->node()->uniqueId() == (int64_t) uniqueId)
                    return row.get();
        return nullptr;
    }

    // From the monitor control panel: the V820A's information popup, whose firmware button opens
    // the firmware update window.
    void openFirmwareWindow (std::vector<apptest::RoadStep>& road)
    {
        apptest::appendSteps (road, apptest::openInfoOfCell<PopupDeviceControl> (
                                        *this, "V820A", [] (PopupDeviceControl& popup) { return popup.children().statusValue.getText().isNotEmpty(); },
                                        [] (PopupDeviceControl& popup) { hands::click (popup.children().firmware); }));
    }

    // The rows of `ticked` ticked in the firmware window, Update, and Yes to the question.
    static void tickAndUpdate (std::vector<apptest::RoadStep>& road, std::vector<uint32_t> ticked)
    {
        road.push_back ({ "the firmware window lists the four loudspeakers; the chosen ones ticked, then Update",
                          [] {
                              auto* page = onDesktop<WndFirmwareUpdate>();
                              return page != nullptr && page->list().rows().size() == 4 && noBoxOpen();
                          },
                          [ticked] {
                              for (const uint32_t id : ticked)
                                  if (auto* row = firmwareRow (id))
                                      hands::click (row->updateToggle());
                                  else
                                      ADD_FAILURE() << "no row for " << juce::String::toHexString ((int) id);
                              hands::click (onDesktop<WndFirmwareUpdate>()->updateButton());
                          } });
        road.push_back ({ "\"Yes\" to the update", [] { return screen::boxTitled ("Firmware update") != nullptr; },
                          [] { hands::click (*screen::findButton (*screen::boxTitled ("Firmware update"), "Yes")); } });
    }

    static apptest::RoadStep closeFirmwareWindowWhen (const juce::String& what, std::function<bool()> ready)
    {
        return { what, std::move (ready), [] { hands::click (onDesktop<WndFirmwareUpdate>()->closeButton()); } };
    }

    // On the monitor control panel: the level slider's knob dragged below its bottom (-100 dB).
    apptest::RoadStep levelDraggedToTheBottom()
    {
        return { "the level slider's knob dragged to its bottom",
                 [this] {
                     auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
                     return panel != nullptr && panel->volumeSlider.isShowing() && screen::topModal() == nullptr;
                 },
                 [this] {
                     auto& slider = dynamic_cast<MonitorControllerComponent*> (currentPage())->volumeSlider;
                     const int x = slider.getWidth() / 2;
                     const int knob = juce::roundToInt (slider.getPositionOfValue (slider.getValue()));
                     hands::dragWithin (slider, { x, knob }, { x, slider.getHeight() + 20 });
                 } };
    }

    apptest::RoadStep backOnThePanel()
    {
        return { "a new monitor control panel",
                 [this] { return onDesktop<WndFirmwareUpdate>() == nullptr && dynamic_cast<MonitorControllerComponent*> (currentPage()) != nullptr; },
                 {} };
    }
};

// The companion application listens; the panel's link reaches it. Setup > Edit Layout > Cancel
// makes a new panel after the old one, whose end closes the link: the new panel links again.
TEST_F (PanelReplacedRoad, TheCompanionLinkComesBackOnTheNewPanel)
{
    sim::SimCompanion companion;
    ASSERT_TRUE (companion.isListening());
    useCompanionPort (companion.port());
    ASSERT_TRUE (startProgram ("--simulate"));

    auto road = apptest::FirstRoad().steps (*this);
    road.push_back ({ "the panel's link reaches the companion", [&companion] { return companion.isConnected(); }, {} });
    apptest::appendSteps (road, apptest::editLayoutThenCancel (*this));
    road.push_back ({ "the new panel's link reaches the companion again",
                      [&companion] { return companion.connectionCount() == 2 && companion.isConnected(); }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    EXPECT_TRUE (mainController->getAdapter()->audioSettings().tid) << "the reference controller hears of the link";
    stopProgram();
}

// The user drags the level down to -100 dB; Setup > Edit Layout > Cancel reloads
// the open setup: the level stays, though the setup's start-up level is above it.
TEST_F (PanelReplacedRoad, EditLayoutCancelLeavesTheLevelAsItWas)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    float levelBefore = 0.0f;
    float startupLevel = 0.0f;
    auto road = apptest::FirstRoad().steps (*this);
    road.push_back (levelDraggedToTheBottom());
    road.push_back ({ "the level at -100 dB", [] { return mainController->getVolume() == -100.0f; },
                      [&] {
                          levelBefore = mainController->getVolume();
                          const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
                          const SetupModel* setup = mainController->getSetupModel();
                          ASSERT_NE (setup, nullptr);
                          startupLevel = setup->startupLevel;
                          EXPECT_TRUE (setup->startupLevelEnabled);
                      } });
    apptest::appendSteps (road, apptest::editLayoutThenCancel (*this));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    uitest::pump (300);

    ASSERT_GT (startupLevel, levelBefore) << "a start-up level that would raise it";
    EXPECT_EQ (mainController->getVolume(), levelBefore);
    auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->volumeSlider.getValue(), (double) levelBefore);
    stopProgram();
}

// The user drags the level down to -100 dB, below the new setup's start-up level (-60 dB), and
// takes each road back to the open setup. From the road's first step to the new panel, neither
// the reference controller nor the loudspeakers are sent a level above the user's.
TEST_F (PanelReplacedRoad, NoRoadBackToTheOpenSetupSendsALevelAboveTheUsers)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const auto studio = program()->getSimulatedNetwork();
    ASSERT_NE (studio, nullptr);
    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    road.push_back (levelDraggedToTheBottom());
    road.push_back ({ "the level at -100 dB", [] { return mainController->getVolume() == kSliderBottomDb; }, {} });

    struct Back
    {
        juce::String what;
        std::vector<apptest::RoadStep> steps;
    };
    const Back backs[] = {
        { "Setup > Edit Layout > Cancel", apptest::editLayoutThenCancel (*this) },
        { "File > Open of its file", apptest::openSetupFromFileMenu (*this, first.setupName + ".rux") },
        { "File > Open Recent naming it", apptest::openRecentFromFileMenu (*this) },
    };
    auto panelBefore = std::make_shared<juce::Component::SafePointer<juce::Component>>();
    for (const auto& back : backs)
    {
        // The program records nothing of the studio's; the road is recorded from its first step.
        road.push_back ({ "the wire recorded afresh from " + back.what, [] { return true; },
                          [this, studio, panelBefore] {
                              *panelBefore = currentPage();
                              studio->clearLog();
                              studio->setRecording (true);
                          } });
        apptest::appendSteps (road, back.steps);
        road.push_back ({ "after " + back.what + ": a new panel, the setup read and its group activated",
                          [this, panelBefore] {
                              return panelBefore->getComponent() == nullptr
                                     && dynamic_cast<MonitorControllerComponent*> (currentPage()) != nullptr;
                          },
                          [this, studio, what = back.what, document = first.setupName + ".rux"] {
                              SCOPED_TRACE (what);
                              EXPECT_TRUE (mainController->getCurrentSetupPath().endsWith (document));
                              const auto log = studio->log();
                              for (const double level : testsupport::referenceControllerLevels (log))
                                  EXPECT_LE (level, kSliderBottomDb) << "sent to the reference controller";
                              const auto networkLevels = testsupport::masterLevelsDb (log);
                              EXPECT_FALSE (networkLevels.empty()) << "the activation silences the network first";
                              for (const double level : networkLevels)
                                  EXPECT_LE (level, kSliderBottomDb + 0.001) << "sent to the loudspeakers";
                              studio->setRecording (false);
                              EXPECT_EQ (mainController->getVolume(), kSliderBottomDb);
                              EXPECT_EQ (dynamic_cast<MonitorControllerComponent*> (currentPage())->volumeSlider.getValue(),
                                         (double) kSliderBottomDb);
                          } });
    }
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

// The default studio with two first-generation loudspeakers plugged in, which take the mute
// frame: one before the wizard (placed), one after it (left in UnPlaced). Mute All, then each
// road that builds the panel anew (Setup > Edit Layout > Cancel, File > Open of its file): once
// the new setup has found every device again, each reads "muted", its tile on the panel and on
// the layout page (the UnPlaced stack too) is ringed with the muted icon, and the studio is still
// muted on the wire.
TEST_F (PanelReplacedRoad, AMutedStudioShowsItsMuteOnEveryTileAfterThePanelIsBuiltAgain)
{
    constexpr uint32_t kPlaced = 0x300051, kUnplaced = 0x300052;
    constexpr size_t kNodeCount = 6;
    ASSERT_TRUE (startProgram ("--simulate"));
    const auto studio = program()->getSimulatedNetwork();
    ASSERT_NE (studio, nullptr);
    const auto plugIn = [studio] (uint32_t id) {
        return studio->addDevice (sim::makeSimDevice (sim::makeNodeState (id, "U730A"), {}));
    };
    ASSERT_TRUE (plugIn (kPlaced));

    const auto nodes = [] {
        HexLayoutComponent::NodeList list;
        mainController->copyNodeList (list);
        return list;
    };
    // Under the lock: a node the poll is re-tying is seen only once that is done.
    const auto everyDeviceFoundAgain = [nodes] {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        const auto all = nodes();
        return all.size() == kNodeCount
               && std::all_of (all.begin(), all.end(), [] (const auto& node) { return node->seen() && node->online(); });
    };
    const auto everyNodeMuted = [nodes] {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        const auto all = nodes();
        return std::all_of (all.begin(), all.end(), [] (const auto& node) { return node->state() == "muted"; });
    };
    const auto panel = [this] { return dynamic_cast<MonitorControllerComponent*> (currentPage()); };
    const auto layoutPage = [this] {
        return apptest::pageShown (*this, "CreateLayout") ? dynamic_cast<CreateLayoutComponent*> (currentPage()) : nullptr;
    };

    // The tiles: the panel's of the five placed loudspeakers, the layout page's of all six.
    // Each tile's look is what its paint draws.
    const auto expectTheMuteShown = [&] (const juce::String& where, const std::vector<HexDeviceComponent*>& tiles) {
        SCOPED_TRACE (where);
        {
            const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
            for (const auto& node : nodes())
                EXPECT_EQ (node->state(), "muted") << node->modelCode() << " " << node->serialNumber();
        }
        for (auto* tile : tiles)
        {
            ASSERT_NE (tile, nullptr);
            ASSERT_NE (tile->node(), nullptr);
            const auto look = tile->appearance();
            ASSERT_TRUE (look.state.has_value()) << tile->node()->modelCode();
            EXPECT_EQ (look.state->mark, hexlayout::StateRow::Mark::ring) << tile->node()->modelCode();
            EXPECT_EQ (look.state->icon, hexlayout::stateMuted) << tile->node()->modelCode();
        }
        EXPECT_TRUE (mainController->getAdapter()->volumeSettings().mute) << "Mute All";
        bool controllerMuted = false, placedMuted = false;
        studio->withDevice (sim::makeAdapterState (6).uniqueId, [&] (sim::SimDevice& device) {
            controllerMuted = dynamic_cast<sim::SimReferenceController&> (device).volume.mute;
        });
        studio->withDevice (kPlaced, [&] (sim::SimDevice& device) { placedMuted = device.state.nodeStatus.muted(); });
        EXPECT_TRUE (controllerMuted) << "the reference controller";
        EXPECT_TRUE (placedMuted) << "the placed first-generation loudspeaker's mute bit";
    };
    const auto panelTiles = [&] {
        std::vector<HexDeviceComponent*> tiles;
        for (const auto& node : nodes())
            if (node->inGroup())
                tiles.push_back (panel()->grid().cellAt (node->ring(), node->index()));
        EXPECT_EQ (tiles.size(), kNodeCount - 1) << "a tile for every placed loudspeaker";
        return tiles;
    };
    const auto layoutTiles = [&] {
        std::vector<HexDeviceComponent*> tiles;
        for (const auto& node : nodes())
            if (node->ring() >= 0)
                tiles.push_back (layoutPage()->grid()->cellAt (node->ring(), node->index()));
        EXPECT_EQ (layoutPage()->unplacedCell.node(), nodeOf (kUnplaced)) << "the UnPlaced stack shows the later one";
        tiles.push_back (&layoutPage()->unplacedCell);
        return tiles;
    };

    apptest::FirstRoad first;
    first.devices = 6;
    auto road = first.steps (*this);
    road.push_back ({ "the second loudspeaker plugged in after the wizard", [panel] { return panel() != nullptr; },
                      [&] { ASSERT_TRUE (plugIn (kUnplaced)); } });
    road.push_back ({ "Mute All once it is found",
                      [&] { return everyDeviceFoundAgain() && panel() != nullptr && screen::topModal() == nullptr; },
                      [panel] { hands::click (panel()->muteAllButton); } });
    road.push_back ({ "every loudspeaker muted", everyNodeMuted,
                      [&] { expectTheMuteShown ("the panel muted", panelTiles()); } });

    auto panelBefore = std::make_shared<juce::Component::SafePointer<juce::Component>>();
    const auto aNewPanel = [&] (const juce::String& what) {
        return apptest::RoadStep { "after " + what + ": a new panel, every device found again",
                                   [this, panelBefore, everyDeviceFoundAgain] {
                                       return panelBefore->getComponent() == nullptr
                                              && apptest::pageShown (*this, "MonitorController") && everyDeviceFoundAgain();
                                   },
                                   [&, what] { expectTheMuteShown ("the panel after " + what, panelTiles()); } };
    };
    const auto rememberThePanel = [this, panelBefore] {
        return apptest::RoadStep { "the panel before the road", [] { return true; },
                                   [this, panelBefore] { *panelBefore = currentPage(); } };
    };
    const auto editLayout = [&] (const juce::String& when) {
        auto steps = apptest::menuBarItem (*this, 2, -1, "Setup > \"Edit Layout\", its last item");
        steps.push_back ({ "the layout page " + when, [&] { return layoutPage() != nullptr && layoutPage()->grid() != nullptr; },
                           [&, when] { expectTheMuteShown ("the layout page " + when, layoutTiles()); } });
        steps.push_back ({ "Cancel", [&] { return layoutPage() != nullptr; },
                           [this] { hands::click (*screen::findButton (*currentPage(), "Cancel")); } });
        return steps;
    };

    road.push_back (rememberThePanel());
    apptest::appendSteps (road, editLayout ("before the panel is built again"));
    road.push_back (aNewPanel ("Setup > Edit Layout > Cancel"));
    road.push_back (rememberThePanel());
    apptest::appendSteps (road, apptest::openSetupFromFileMenu (*this, first.setupName + ".rux"));
    road.push_back (aNewPanel ("File > Open of its file"));
    road.push_back (rememberThePanel());
    apptest::appendSteps (road, editLayout ("after it"));
    road.push_back (aNewPanel ("Setup > Edit Layout > Cancel once more"));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

// Two groups, the second with its left monitor 6 dB down. Group Preset > Edit on the second, and
// the first is made active from another thread, as a MIDI program change makes it: the group
// page gives way to the main view, and once the panel shows, the first group is the active one
// on every side (the setup, the panel, the reference controller and the loudspeakers).
TEST_F (PanelReplacedRoad, AGroupMadeActiveWhileTheGroupPageIsOpenStaysActive)
{
    // The Group Preset menu's items counted by the down key.
    constexpr int kGroupPresetMenu = 1, kDuplicateItem = 2, kEditItem = 3;
    ASSERT_TRUE (startProgram ("--simulate"));
    const auto studio = program()->getSimulatedNetwork();
    ASSERT_NE (studio, nullptr);
    const auto leftMonitorLevelWord = [studio] {
        uint32_t word = 0;
        EXPECT_TRUE (studio->withDevice (kLeftMonitor, [&word] (sim::SimDevice& device) {
            word = dynamic_cast<sim::SimTwowayGen2&> (device).settings.levelWord;
        }));
        return word;
    };
    const auto panelShown = [this] { return apptest::pageShown (*this, "MonitorController"); };

    auto road = apptest::FirstRoad().steps (*this);
    uint32_t firstGroupsLevel = 0;
    road.push_back ({ "the first group's level of the left monitor, on the wire", [] { return true; },
                      [&] { firstGroupsLevel = leftMonitorLevelWord(); } });
    apptest::appendSteps (road, apptest::menuBarItem (*this, kGroupPresetMenu, kDuplicateItem, "Group Preset > Duplicate"));
    road.push_back ({ "the panel of the second group", [&] { return panelShown() && activeGroupOfTheSetup() == 2; }, {} });
    apptest::appendSteps (road, apptest::confirmLevelInTheAcousticEditor (*this, kLeftMonitor, "-6"));
    road.push_back ({ "the second group plays the left monitor otherwise", [&] { return leftMonitorLevelWord() != firstGroupsLevel; },
                      {} });
    apptest::appendSteps (road, apptest::menuBarItem (*this, kGroupPresetMenu, kEditItem, "Group Preset > Edit"));
    std::thread remote;
    road.push_back ({ "the group page of the second group; the first made active from another thread",
                      [this] { return apptest::pageShown (*this, "EditGroup") && activeGroupOfTheSetup() == 2; },
                      [&remote] { remote = std::thread ([] { mainController->activateGroup (1); }); } });
    road.push_back ({ "the group page gave way to the panel", panelShown, {} });
    juce::String failure;
    const bool walked = apptest::walkRoad (road, failure);
    if (remote.joinable())
        remote.join();
    ASSERT_TRUE (walked) << failure;
    uitest::pump();   // the panel hears of the last change

    EXPECT_EQ (activeGroupOfTheSetup(), 1) << "the setup";
    juce::String firstName, secondName;
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        firstName = mainController->getSetupModel()->groupName (1);
        secondName = mainController->getSetupModel()->groupName (2);
    }
    auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
    ASSERT_NE (panel, nullptr);
    const auto groupButtonOn = [panel] (const juce::String& name) {
        for (const auto& button : panel->presetButtons)
            if (button->isVisible() && button->getButtonText() == name)
                return button->getToggleState();
        ADD_FAILURE() << "no group button " << name;
        return false;
    };
    EXPECT_TRUE (groupButtonOn (firstName)) << "the panel";
    EXPECT_FALSE (groupButtonOn (secondName)) << "the panel";
    EXPECT_EQ (mainController->getAdapter()->groupSettings().active, 1) << "the reference controller's record";
    EXPECT_EQ (activeGroupOnTheReferenceController (*studio), 1) << "the reference controller";
    EXPECT_EQ (leftMonitorLevelWord(), firstGroupsLevel) << "the loudspeakers";
    stopProgram();
}

// With the cloud stand-in: logged in from the Services menu, the group calibrated in the cloud
// from the Group Preset menu, and then the report order of that calibration placed.
TEST_F (PanelReplacedRoad, TheReportOrderIsPlacedAfterACloudCalibration)
{
    const apptest::CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + standIn.cloudSettings().getFullPathName()));

    auto road = apptest::FirstRoad().steps (*this);
    apptest::appendSteps (road, apptest::logInFromServicesMenu (*this, standIn.emailAddress(), standIn.password()));
    apptest::appendSteps (road, apptest::calibrateInTheCloudFromGroupMenu (*this));
    apptest::appendSteps (road, apptest::reportOrderPlaced (*this));
    juce::String failure;
    constexpr int kCalibrationLimitMs = 240000;
    ASSERT_TRUE (apptest::walkRoad (road, failure, kCalibrationLimitMs)) << failure;
    stopProgram();
}

// The V830A on the left and the T630A ticked in the firmware window: both are flashed with the
// images of their own models, report those images' versions, and are listed again afterwards.
TEST_F (PanelReplacedRoad, EachModelIsFlashedWithItsOwnImage)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = apptest::FirstRoad().steps (*this);
    openFirmwareWindow (road);
    tickAndUpdate (road, { kLeftMonitor, kSubwoofer });
    road.push_back ({ "the box that tells both updated", [] {
                          auto* box = screen::boxTitled ("Firmware Update");
                          return box != nullptr && box->getAlertType() == juce::MessageBoxIconType::InfoIcon;
                      },
                      [] {
                          EXPECT_EQ (firmwareRow (kLeftMonitor)->statusText(), "Updated");
                          EXPECT_EQ (firmwareRow (kSubwoofer)->statusText(), "Updated");
                          hands::click (*screen::findButton (*screen::boxTitled ("Firmware Update"), "OK"));
                      } });
    road.push_back (closeFirmwareWindowWhen ("Close", [] { return noBoxOpen(); }));
    road.push_back (backOnThePanel());
    road.push_back ({ "both flashed devices found again", [] {
                          const auto left = nodeOf (kLeftMonitor), subwoofer = nodeOf (kSubwoofer);
                          return left != nullptr && left->online() && subwoofer != nullptr && subwoofer->online();
                      },
                      {} });
    openFirmwareWindow (road);
    road.push_back ({ "the window lists the flashed devices again", [] {
                          return onDesktop<WndFirmwareUpdate>() != nullptr && noBoxOpen();
                      },
                      [] {
                          EXPECT_NE (firmwareRow (kLeftMonitor), nullptr);
                          EXPECT_NE (firmwareRow (kSubwoofer), nullptr);
                          EXPECT_EQ (onDesktop<WndFirmwareUpdate>()->list().rows().size(), 4u);
                      } });
    road.push_back (closeFirmwareWindowWhen ("Close again", [] { return true; }));
    road.push_back (backOnThePanel());
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 30000)) << failure;

    for (const uint32_t id : { kLeftMonitor, kSubwoofer })
    {
        auto* device = simulated (id);
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->firmware.flashes, 1) << id;
        EXPECT_NE (device->state.versionText.find ("S-1.12.1.5027;"), std::string::npos) << device->state.versionText;
    }
    stopProgram();
}

// The quit while a loudspeaker's firmware upload runs (held at a pause of its worker): the
// shut-down lets the upload end as it does (a device flashes only after its last frame) and
// says in the log that it waits for it.
TEST_F (PanelReplacedRoad, AQuitDuringAFirmwareUploadSaysItWaitsForIt)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = apptest::FirstRoad().steps (*this);
    openFirmwareWindow (road);
    tickAndUpdate (road, { kLeftMonitor });
    std::atomic<bool> uploadHeld { false };
    platform::setPauseObserver ([&uploadHeld] (int) {
        if (dynamic_cast<FirmwareUpdateProgressWindow*> (juce::Thread::getCurrentThread()) == nullptr)
            return;
        uploadHeld.store (true);
        for (int i = 0; i < 2000 && ! juce::Thread::currentThreadShouldExit(); ++i)
            juce::Thread::sleep (10);
    });
    road.push_back ({ "the upload held at a pause of its worker", [&uploadHeld] { return uploadHeld.load(); }, {} });
    juce::String failure;
    const bool walked = apptest::walkRoad (road, failure, 30000);
    if (! walked)
        platform::setPauseObserver (nullptr);
    ASSERT_TRUE (walked) << failure;

    const juce::File logFile (logFilePath);
    stopProgram();
    platform::setPauseObserver (nullptr);
    const juce::String logged = logFile.loadFileAsString();
    EXPECT_TRUE (logged.contains ("Shut-down waits for the firmware upload to finish.")) << logged;
    EXPECT_TRUE (logged.trimEnd().fromLastOccurrenceOf ("\n", false, false).startsWith ("shutdown at: "));
}

// Close in the firmware window after the first of two ticked devices was updated: the window
// says that the second was not, and the second is left as it was.
TEST_F (PanelReplacedRoad, CloseBetweenTwoUpdatesTellsWhatWasLeft)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = apptest::FirstRoad().steps (*this);
    openFirmwareWindow (road);
    tickAndUpdate (road, { kLeftMonitor, kSubwoofer });
    road.push_back (closeFirmwareWindowWhen ("Close once the V830A is updated, before the T630A starts", [] {
        auto* left = firmwareRow (kLeftMonitor);
        auto* subwoofer = firmwareRow (kSubwoofer);
        return noBoxOpen() && left != nullptr && subwoofer != nullptr && left->statusText() == "Updated"
               && subwoofer->statusText() == "Waiting...";
    }));
    road.push_back ({ "the warning that the T630A was not updated", [] {
                          auto* box = screen::boxTitled ("Firmware Update");
                          return box != nullptr && box->getAlertType() == juce::MessageBoxIconType::WarningIcon;
                      },
                      [] { hands::click (*screen::findButton (*screen::boxTitled ("Firmware Update"), "OK")); } });
    road.push_back (backOnThePanel());
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 30000)) << failure;
    uitest::pump (2500);   // longer than a step of the sequencer: none comes

    ASSERT_NE (simulated (kLeftMonitor), nullptr);
    ASSERT_NE (simulated (kSubwoofer), nullptr);
    EXPECT_EQ (simulated (kLeftMonitor)->firmware.flashes, 1);
    EXPECT_EQ (simulated (kSubwoofer)->firmware.flashes, 0);
    stopProgram();
}

// The studio's loudspeakers behind the USB adapter: the adapter's popup offers its update. The
// adapter restarts after its flash: its popup then shows the version of the simulator's image,
// offers no update, and the loudspeakers are online again.
TEST_F (PanelReplacedRoad, TheUsbAdapterIsOfferedItsUpdate)
{
    const juce::File network = juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/usb-adapter.json");
    ASSERT_TRUE (startProgram ("--simulate=" + network.getFullPathName()));
    apptest::FirstRoad first;
    first.referenceController = false;
    auto road = first.steps (*this);
    const auto pressTheAdaptersPicture = [this] (const juce::String& what) {
        return apptest::RoadStep { what,
                                   [this] {
                                       auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
                                       return panel != nullptr && panel->isShowing() && screen::topModal() == nullptr;
                                   },
                                   [this] {
                                       auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
                                       hands::clickAt (*panel, panel->adapterPictureArea().getCentre().roundToInt());
                                   } };
    };
    const auto versionShown = [] {
        auto* popup = onDesktop<AdapterInfoComponent>();
        return popup != nullptr ? popup->value (AdapterInfoComponent::firmwareVersionRow).getText() : juce::String();
    };
    const auto popupOnline = [] {
        auto* popup = onDesktop<AdapterInfoComponent>();
        return popup != nullptr && popup->value (AdapterInfoComponent::statusRow).getText() == "Online";
    };
    road.push_back (pressTheAdaptersPicture ("a press on the adapter's picture"));
    road.push_back ({ "\"update\" in the adapter's popup", popupOnline, [versionShown] {
                          EXPECT_TRUE (versionShown().contains ("1.3.2.5000")) << versionShown();
                          auto& update = onDesktop<AdapterInfoComponent>()->updateButton();
                          EXPECT_EQ (update.getButtonText(), "update");
                          EXPECT_TRUE (update.isEnabled());
                          hands::click (update);
                      } });
    road.push_back ({ "\"Yes\" to the update", [] { return screen::boxTitled ("Firmware update") != nullptr; },
                      [] { hands::click (*screen::findButton (*screen::boxTitled ("Firmware update"), "Yes")); } });
    road.push_back ({ "the update's window came and went", [this] {
                          auto* adapter = simulatedAdapter();
                          return adapter != nullptr && adapter->firmware.flashes == 1 && screen::topModal() == nullptr;
                      },
                      {} });
    road.push_back (pressTheAdaptersPicture ("the adapter's picture pressed again"));
    road.push_back ({ "the popup shows the new version; a click beside the box closes it",
                      [versionShown] { return versionShown().contains ("1.3.2.5053"); },
                      [this] {
                          auto* main = mainContent();
                          hands::clickAt (*main, { 4, main->getHeight() - 4 });
                      } });
    road.push_back ({ "the popup closed", [] { return onDesktop<AdapterInfoComponent>() == nullptr; }, {} });
    road.push_back (pressTheAdaptersPicture ("the adapter's picture pressed once more"));
    road.push_back ({ "the popup, online, offers no update", popupOnline, [versionShown] {
                          EXPECT_TRUE (versionShown().contains ("1.3.2.5053")) << versionShown();
                          EXPECT_EQ (onDesktop<AdapterInfoComponent>()->updateButton().getButtonText(), "Up-to-date");
                      } });
    road.push_back ({ "the four loudspeakers online again", [] {
                          for (const uint32_t id : { kLeftMonitor, kLeftMonitor + 1, kLeftMonitor + 2, kSubwoofer })
                              if (const auto node = nodeOf (id); node == nullptr || ! node->online())
                                  return false;
                          return true;
                      },
                      {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 30000)) << failure;
    EXPECT_NE (simulatedAdapter()->state.versionText.find ("S-1.3.2.5053;"), std::string::npos) << simulatedAdapter()->state.versionText;
    stopProgram();
}
} // namespace
} // namespace TAV_FILE_ID
