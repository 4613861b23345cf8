// The program quit as a user quits it (the close button's question, Ctrl+C, SIGTERM and a
// log-out all end in the same shut-down) while windows and workers are still open: what was
// never confirmed stays out of the setup, and nothing outlives the controller it uses.
#include "adapter/Adapter.h"
#include "app/AppGlobals.h"
#include "app/MainMenus.h"
#include "app/TAVv4Application.h"
#include "core/FileAppProperties.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/KnownFolders.h"
#include "platform/Pause.h"
#include "sim/SimNetwork.h"
#include "sim/SimReferenceController.h"
#include "sim/SimTwowayGen2.h"
#include "sim/cloud/CloudBackupService.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudServer.h"
#include "support/app/CloudRoad.h"
#include "support/app/FirstRoad.h"
#include "support/app/InfoPopupRoad.h"
#include "support/app/ProfilerRoad.h"
#include "support/app/SyncoraRoad.h"
#include "support/app/UserHands.h"
#include "support/core/CloudStandInRig.h"
#include "support/ui/GuiFixture.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudUserSpace.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/HexDeviceComponent.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/panel/ProfilerComponent.h"
#include "ui/panel/StoreSettingsComponent.h"
#include "ui/refcontroller/PopupZ120Info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace apptest;

int dialogWindowsOpen()
{
    int open = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        open += dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return open;
}

// The Setup menu as the menu bar builds it now: whether the item of that id is ticked.
bool setupMenuTicks (ProgramFixture& program, int itemId)
{
    auto* menuBar = dynamic_cast<juce::MenuBarModel*> (program.mainContent());
    if (menuBar == nullptr)
        return false;
    const juce::PopupMenu menu = menuBar->getMenuForIndex (MainMenus::setupMenu, {});
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == itemId)
            return it.getItem().isTicked;
    return false;
}

// A setup file text's header value of the key; empty when it has none.
juce::String valueIn (const juce::String& text, const char* key)
{
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.upToFirstOccurrenceOf (":", false, false) == key)
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

// The same in the setup file.
juce::String valueIn (const juce::File& setup, const char* key)
{
    return valueIn (setup.loadFileAsString(), key);
}

// The lines of a setup file's text but those of the key, one a line.
std::string linesBut (const juce::String& text, const char* key)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.upToFirstOccurrenceOf (":", false, false) != key)
            lines.add (line);
    return lines.joinIntoString ("\n").toStdString();
}

// The subwoofer's cell (ring, index) in the open setup.
std::array<int, 2> subwooferCell()
{
    const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
    const auto node = ProgramFixture::nodeOf (kStudioSubwoofer);
    return node != nullptr ? std::array<int, 2> { node->ring(), node->index() } : std::array<int, 2> {};
}

// Every loudspeaker of the open setup with its LEDs off, as its state frames send them (the
// simulated studio's loudspeakers report no state code that lets those frames out).
bool loudspeakersLedsOff()
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    (void) mainController->copyNodeList (nodes);
    return nodes.size() >= 4
           && std::all_of (nodes.begin(), nodes.end(), [] (const std::shared_ptr<NodeRecord>& node) { return node->ledsOff() == 1; });
}

// The active group's sensitivity in the open setup.
float groupSensitivity()
{
    const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
    const SetupModel* model = mainController->getSetupModel();
    return model != nullptr ? model->getGroupSensitivity() : 0.0f;
}

// On the monitor control panel: the level slider's knob dragged to -30 dB, which the studio then
// plays at.
std::vector<RoadStep> levelDraggedToMinus30 (ProgramFixture& program)
{
    auto* p = &program;
    const auto panel = [p] { return dynamic_cast<MonitorControllerComponent*> (p->currentPage()); };
    return { { "the level slider's knob dragged to -30 dB",
               [panel] { return panel() != nullptr && panel()->volumeSlider.isShowing() && screen::topModal() == nullptr; },
               [panel] {
                   auto& slider = panel()->volumeSlider;
                   const int x = slider.getWidth() / 2;
                   hands::dragWithin (slider, { x, juce::roundToInt (slider.getPositionOfValue (slider.getValue())) },
                                      { x, juce::roundToInt (slider.getPositionOfValue (-30.0)) });
               } },
             { "the studio plays at -30 dB", [] {
                  const Adapter* adapter = mainController->getAdapter();
                  return adapter != nullptr && adapter->volumeSettings().level == -30.0;
              },
               {} } };
}

// On the layout page: the subwoofer dragged to a free cell of the grid.
RoadStep dragTheSubwooferToAFreeCell (ProgramFixture& program)
{
    auto* p = &program;
    return { "the T630A dragged to a free cell of the layout page",
             [p] {
                 auto* page = dynamic_cast<CreateLayoutComponent*> (p->currentPage());
                 return page != nullptr && page->grid() != nullptr && screen::topModal() == nullptr
                        && cellShowing (*p, "T630A") != nullptr;
             },
             [p] {
                 auto* grid = dynamic_cast<CreateLayoutComponent*> (p->currentPage())->grid();
                 for (const auto& ring : grid->getRings())
                     for (const auto& cell : ring)
                         if (cell != nullptr && cell->isEnabled() && ! cell->isBorder() && cell->node() == nullptr
                             && cell->referenceController() == nullptr)
                         {
                             hands::drag (*cellShowing (*p, "T630A"), *cell);
                             return;
                         }
                 ADD_FAILURE() << "no free cell";
             } };
}

class ShutDownRoad : public ProgramFixture
{
protected:
    // The first road, then `toThePage` to a wizard page and `edit` there, which the setup in
    // memory has taken once `taken` answers true; then the program quits. The setup file reads
    // as it did when the edit began, as the page's Cancel would read it back.
    void quitAfterAnUnconfirmedEdit (std::vector<RoadStep> toThePage, RoadStep edit, std::function<bool()> taken)
    {
        ASSERT_TRUE (startProgram ("--simulate"));
        const FirstRoad first;
        const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
        auto road = first.steps (*this);
        appendSteps (road, std::move (toThePage));
        juce::String written;
        road.push_back ({ edit.what, edit.ready, [&written, setup, act = edit.act] {
                             written = setup.loadFileAsString();
                             act();
                         } });
        road.push_back ({ "the setup in memory took the edit", std::move (taken), {} });
        juce::String failure;
        ASSERT_TRUE (walkRoad (road, failure)) << failure;
        ASSERT_TRUE (written.contains ("Data_End"));

        stopProgram();
        EXPECT_TRUE (setup.loadFileAsString() == written) << "the edit written at the quit";
    }

    // Logged in, the group calibrated in the cloud up to its run request, which the service
    // holds; then the program quits. The service hears the job cancelled and its session ended;
    // unless `serviceAnswers`, it holds those two replies as well.
    void quitDuringACloudCalibration (bool serviceAnswers)
    {
        controllertest::CloudStandInRig cloud { root.at ("cloud-standin") };
        ASSERT_TRUE (cloud.started);
        sim::CloudLoginService::Account account;
        account.organizations = { { 300, "Private Organization" }, { 301, "Stand-in Studio" } };
        const sim::CloudLoginService accounts (*cloud.server, account);
        const sim::CloudCorrectionFiles correctionFiles (*cloud.server);
        sim::CloudCalibrationService calibration (*cloud.server);
        calibration.hold ("run-fo2.php");
        const juce::File settings = root.at ("cloud-standin/cloud.json");
        ASSERT_TRUE (cloud.writeSettingsFile (settings));
        ASSERT_TRUE (startProgram ("--simulate --cloud=" + settings.getFullPathName()));

        auto road = FirstRoad().steps (*this);
        appendSteps (road, logInFromServicesMenu (*this, accounts.account().emailAddress, accounts.account().password));
        auto calibrate = calibrateInTheCloudFromGroupMenu (*this);
        calibrate.erase (std::find_if (calibrate.begin(), calibrate.end(),
                                       [] (const RoadStep& step) { return step.what.startsWith ("\"Save\""); }),
                         calibrate.end());
        appendSteps (road, std::move (calibrate));
        road.push_back ({ "the run request waits at the service", [&calibration] { return calibration.requestCount ("run-fo2.php") == 1; },
                          [&calibration, serviceAnswers] {
                              if (serviceAnswers)
                                  return;
                              calibration.hold ("db-update-status.php");
                              calibration.hold ("destroy-session.php");
                          } });
        juce::String failure;
        constexpr int kMeasurementLimitMs = 120000;
        ASSERT_TRUE (walkRoad (road, failure, kMeasurementLimitMs)) << failure;

        stopProgram();
        const std::string scripts = sim::CloudServer::kFitoraRootPath;
        const auto requests = cloud.server->requests();
        const auto received = [&requests, &scripts] (const char* script, const char* field, const char* value) {
            return std::any_of (requests.begin(), requests.end(), [&] (const sim::CloudRequestRecord& request) {
                return request.path == scripts + script && request.field (field) == value;
            });
        };
        EXPECT_TRUE (received ("db-update-status.php", "current_status", "CalCanceled"));
        EXPECT_TRUE (received ("destroy-session.php", "session_id", "S-1")) << "the session ended";
    }

    // The first road, every change of the Setup menu that the setup keeps in memory until it is
    // written, then `thenOnThePanel`; then the program quits. The setup file holds every change.
    void quitAfterTheSetupMenusChanges (std::vector<RoadStep> thenOnThePanel)
    {
        // A menu item, and the setup file's header key whose value `holds` the change.
        struct Change
        {
            const char* item;
            std::vector<int> presses;   // as menuBarItemInSubmenus counts them in the Setup menu
            const char* key;
            std::function<bool (const juce::String& value)> holds;
        };
        const auto isZero = [] (const juce::String& value) { return value == "0"; };
        const std::vector<Change> changes {
            { "Setup > RUX System Power > ZPS Delay > \"30 min\"", { 1, 0, 3 }, "ZPSDelay",
              [] (const juce::String& value) { return value == "30"; } },
            { "Setup > RUX System Power > ZPS Sensitivity > \"Low\"", { 1, 1, 2 }, "ZPSSensitivity",
              [] (const juce::String& value) { return value == "2"; } },
            { "Setup > RUX System Power > \"Enable ZPS with TAV Online\" (ticked)", { 1, 2 }, "SignalDetectionEnabled",
              [isZero] (const juce::String& value) { return ! isZero (value); } },
            { "Setup > System Startup Level > \"Startup Level Enabled\" (unticked)", { 7, 1 }, "StartupLevelEnabled", isZero },
            { "Setup > LED State > \"Off\"", { 9, 1 }, "LEDOFF", [] (const juce::String& value) { return value == "1"; } },
        };

        ASSERT_TRUE (startProgram ("--simulate"));
        const FirstRoad first;
        const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
        // The key's value as the file reads now; empty when it has none.
        const auto valueIn = [setup] (const char* key) {
            for (const auto& line : juce::StringArray::fromLines (setup.loadFileAsString()))
                if (line.upToFirstOccurrenceOf (":", false, false) == key)
                    return line.fromFirstOccurrenceOf (":", false, false).trim();
            return juce::String();
        };
        auto road = first.steps (*this);
        for (const auto& change : changes)
        {
            road.push_back ({ "the panel, the file without the change of " + juce::String (change.item),
                              [this] { return pageShown (*this, "MonitorController"); },
                              [&change, valueIn] { EXPECT_FALSE (change.holds (valueIn (change.key))) << change.item; } });
            appendSteps (road, menuBarItemInSubmenus (*this, 2, change.presses, change.item));
        }
        appendSteps (road, std::move (thenOnThePanel));
        juce::String failure;
        ASSERT_TRUE (walkRoad (road, failure)) << failure;

        stopProgram();
        for (const auto& change : changes)
            EXPECT_TRUE (change.holds (valueIn (change.key))) << change.item << ": " << change.key << " reads " << valueIn (change.key);
    }

    // A page whose Cancel reads the setup back, reached from the monitor control panel, and an
    // edit made on it, which the setup in memory has taken once `taken` answers true and no
    // longer holds once `undone` answers true.
    struct PageEdit
    {
        std::vector<RoadStep> toThePage;
        const char* pageId;
        RoadStep edit;
        std::function<bool()> taken;
        std::function<bool()> undone;
    };

    // Setup > "Edit Layout", the subwoofer moved from `cellBefore`.
    PageEdit subwooferMovedOnTheLayoutPage (std::array<int, 2>& cellBefore)
    {
        RoadStep drag = dragTheSubwooferToAFreeCell (*this);
        drag.act = [&cellBefore, act = drag.act] {
            cellBefore = subwooferCell();
            act();
        };
        return { menuBarItem (*this, 2, -1, "Setup > \"Edit Layout\", its last item"), "CreateLayout", std::move (drag),
                 [&cellBefore] { return subwooferCell() != cellBefore; }, [&cellBefore] { return subwooferCell() == cellBefore; } };
    }

    // A change of the Setup menu made on a wizard page: the item, the setup file's header key and
    // the value that holds it (none for a level: the item takes the level the studio plays at
    // then), whether the program holds it (the item's tick), and the title of the box the item
    // tells it done in (none when empty).
    struct WizardPageChange
    {
        const char* item;
        std::vector<int> presses;   // as menuBarItemInSubmenus counts them in the Setup menu
        const char* key;
        const char* value;
        std::function<bool()> ticked;
        const char* box = "";
    };

    // Every change of the Setup menu a wizard page offers (ZPS Delay and ZPS Sensitivity are
    // offered on the monitor control panel only), each item taken once, in the menu's order.
    std::vector<WizardPageChange> wizardPageChanges()
    {
        const auto ticks = [this] (int itemId, bool ticked) { return [this, itemId, ticked] { return setupMenuTicks (*this, itemId) == ticked; }; };
        return {
            { "Setup > RUX System Power > \"Enable ZPS with TAV Online\" (ticked)", { 1, 0 }, "SignalDetectionEnabled", "1",
              ticks (MainMenus::setupZpsWithTav, true) },
            { "Setup > \"Automatic Wake Up System with TAV\" (unticked)", { 2 }, "AutomaticPowerUp", "0",
              ticks (MainMenus::setupAutomaticPowerUp, false) },
            { "Setup > \"Automatic Shut Down System with TAV\" (ticked)", { 3 }, "AutomaticShutDown", "1",
              ticks (MainMenus::setupAutomaticShutDown, true) },
            { "Setup > \"Shut Down Group Off Monitors\" (ticked)", { 4 }, "ShutDownGroupOffDevices", "1",
              ticks (MainMenus::setupShutDownGroupOff, true) },
            { "Setup > \"Enable USB Controller\" (ticked)", { 5 }, "PowerMateKnopEnabled", "1", ticks (MainMenus::setupUsbController, true) },
            { "Setup > \"Enable RF Remote\" (unticked)", { 6 }, "RFRemoteEnabled", "0", ticks (MainMenus::setupRfRemote, false) },
            { "Setup > System Startup Level > \"Set to Current Level\"", { 7, 0 }, "StartupLevel", nullptr, {}, "Info" },
            { "Setup > System Startup Level > \"Startup Level Enabled\" (unticked)", { 7, 1 }, "StartupLevelEnabled", "0",
              ticks (MainMenus::setupStartupLevelEnabled, false) },
            { "Setup > Max Level Restriction > \"Set to Current Level\"", { 8, 0 }, "Volume_Max_Limit", nullptr, {}, "Info" },
            { "Setup > Max Level Restriction > \"Remove\"", { 8, 1 }, "Volume_Max_Limit", "0", {}, "Info" },
            { "Setup > LED State > \"Off\"", { 9, 1 }, "LEDOFF", "1", ticks (MainMenus::setupLedOff, true) },
        };
    }

    // True when the program holds the first `made` changes of `changes` (all by default): the
    // Setup menu ticks them, and the setup's start-up and maximum levels are the ones its file
    // holds.
    static bool holdsTheChanges (const std::vector<WizardPageChange>& changes, const juce::File& setup, size_t made = SIZE_MAX)
    {
        float startupLevel = 0.0f, maxLevel = 0.0f;
        {
            const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
            const SetupModel* model = mainController->getSetupModel();
            if (model == nullptr)
                return false;
            startupLevel = model->startupLevel;
            maxLevel = model->getMaxLevelLimit();
        }
        return std::all_of (changes.begin(), changes.begin() + (std::ptrdiff_t) std::min (made, changes.size()),
                            [] (const WizardPageChange& change) { return ! change.ticked || change.ticked(); })
               && startupLevel == valueIn (setup, "StartupLevel").getFloatValue()
               && maxLevel == valueIn (setup, "Volume_Max_Limit").getFloatValue();
    }

    // The first road, the level set to -30 dB, `page.toThePage` and `page.edit`, and there every
    // change of the Setup menu the page offers, each written into the setup file alone at once;
    // then `thenOnThePage` and the quit. The setup file holds the changes but not the page's
    // edit, and so does the next start: its Setup menu ticks the changes, its levels are the ones
    // set, the loudspeakers' LEDs are off and the edit is undone.
    void quitAfterTheSetupMenusChangesOnAWizardPage (PageEdit page, std::vector<RoadStep> thenOnThePage)
    {
        const std::vector<WizardPageChange> changes = wizardPageChanges();
        ASSERT_TRUE (startProgram ("--simulate"));
        const FirstRoad first;
        const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
        auto road = first.steps (*this);
        appendSteps (road, levelDraggedToMinus30 (*this));
        appendSteps (road, std::move (page.toThePage));
        road.push_back (std::move (page.edit));
        road.push_back ({ "the setup in memory took the edit", page.taken, {} });
        const char* pageId = page.pageId;
        juce::String fileBefore;
        std::map<juce::String, juce::String> written;   // each key's value as the last change wrote it
        for (size_t made = 1; made <= changes.size(); ++made)
        {
            const WizardPageChange& change = changes[made - 1];
            road.push_back ({ "the page, the file without the change of " + juce::String (change.item),
                              [this, pageId] { return pageShown (*this, pageId); },
                              [&change, &fileBefore, setup] {
                                  fileBefore = setup.loadFileAsString();
                                  if (change.value != nullptr)
                                  {
                                      EXPECT_NE (valueIn (setup, change.key), juce::String (change.value)) << change.item;
                                  }
                              } });
            appendSteps (road, menuBarItemInSubmenus (*this, 2, change.presses, change.item));
            if (*change.box != 0)
                road.push_back (okOnBox (change.box));
            road.push_back ({ "the file holds the change, the rest of the file is as it was",
                              [&change, &fileBefore, setup] {
                                  const juce::String value = valueIn (setup, change.key);
                                  return change.value != nullptr ? value == change.value : value != valueIn (fileBefore, change.key);
                              },
                              [&change, &fileBefore, &written, setup] {
                                  written[change.key] = valueIn (setup, change.key);
                                  EXPECT_EQ (linesBut (setup.loadFileAsString(), change.key), linesBut (fileBefore, change.key))
                                      << change.item;
                              } });
            road.push_back ({ "the program holds the change", [&changes, setup, made] { return holdsTheChanges (changes, setup, made); }, {} });
        }
        appendSteps (road, std::move (thenOnThePage));
        juce::String failure;
        ASSERT_TRUE (walkRoad (road, failure)) << failure;

        stopProgram();
        for (const auto& [key, value] : written)
            EXPECT_EQ (valueIn (setup, key.toRawUTF8()), value) << key;

        ASSERT_TRUE (startProgram ("--simulate"));
        std::vector<RoadStep> nextStart {
            { "the monitor control panel on the next start", [this] { return pageShown (*this, "MonitorController"); }, {} },
            { "the Setup menu and the setup hold the changes", [&changes, setup] { return holdsTheChanges (changes, setup); }, {} },
            { "the loudspeakers' LEDs off", loudspeakersLedsOff, {} },
        };
        ASSERT_TRUE (walkRoad (nextStart, failure)) << failure;
        EXPECT_TRUE (page.undone()) << "the page's edit is not in the setup";
        stopProgram();
    }
};
} // namespace

// Setup > "Edit Layout", a loudspeaker moved, the Setup menu's changes made on the layout page,
// and the quit there: the changes are in the setup file, the move is not.
TEST_F (ShutDownRoad, TheSetupMenusChangesMadeOnTheEditLayoutPageSurviveAQuitThere)
{
    std::array<int, 2> cellBefore {};
    quitAfterTheSetupMenusChangesOnAWizardPage (subwooferMovedOnTheLayoutPage (cellBefore), {});
}

// The same with the layout page's Cancel before the quit: the menu and the loudspeakers keep
// the changes on the panel it leads back to.
TEST_F (ShutDownRoad, TheSetupMenusChangesMadeOnTheEditLayoutPageSurviveItsCancelAndTheQuit)
{
    std::vector<RoadStep> cancel;
    const auto cancelButton = [this] { return currentPage() != nullptr ? screen::findButton (*currentPage(), "Cancel") : nullptr; };
    cancel.push_back ({ "Cancel on the layout page", [cancelButton] { return cancelButton() != nullptr; },
                        [cancelButton] { hands::click (*cancelButton()); } });
    cancel.push_back ({ "the monitor control panel again", [this] { return pageShown (*this, "MonitorController"); }, {} });
    cancel.push_back ({ "the Setup menu and the setup still hold the changes",
                        [this, changes = wizardPageChanges()] {
                            return holdsTheChanges (changes, setupFilesFolder().getChildFile (FirstRoad().setupName + ".rux"));
                        },
                        {} });
    cancel.push_back ({ "the loudspeakers' LEDs still off", loudspeakersLedsOff, {} });
    std::array<int, 2> cellBefore {};
    quitAfterTheSetupMenusChangesOnAWizardPage (subwooferMovedOnTheLayoutPage (cellBefore), std::move (cancel));
}

// The same on the group page (Group Preset > "Edit"), its group sensitivity stepped down, and the
// quit there.
TEST_F (ShutDownRoad, TheSetupMenusChangesMadeOnTheGroupPageSurviveAQuitThere)
{
    float sensitivityBefore = 0.0f;
    const auto stepDown = [this] {
        auto* page = dynamic_cast<EditGroupComponent*> (currentPage());
        return page != nullptr ? screen::findButton (page->sensitivitySlider, "-") : nullptr;
    };
    quitAfterTheSetupMenusChangesOnAWizardPage ({ menuBarItem (*this, 1, 3, "Group Preset > \"Edit\" (Add, Duplicate, Edit)"),
                                                  "EditGroup",
                                                  { "the group sensitivity stepped down on the group page",
                                                    [stepDown] { return screen::topModal() == nullptr && stepDown() != nullptr; },
                                                    [&sensitivityBefore, stepDown] {
                                                        sensitivityBefore = groupSensitivity();
                                                        hands::click (*stepDown());
                                                    } },
                                                  [&sensitivityBefore] { return groupSensitivity() != sensitivityBefore; },
                                                  [&sensitivityBefore] { return groupSensitivity() == sensitivityBefore; } },
                                                {});
}

// A new user's first page, the layout page of a setup that has no file yet, the controller's
// knob turned to -30 dB: every change of the Setup menu the page offers says nothing but its own
// "Info", the open setup holds it, and the first save (the setup named at the end of the first
// road) writes them all.
TEST_F (ShutDownRoad, TheSetupMenusChangesOnTheFirstPageAreWrittenWithTheFirstSave)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const std::shared_ptr<sim::SimNetwork> devices = program()->getSimulatedNetwork();
    ASSERT_NE (devices, nullptr);
    sim::SimReferenceController* controller = nullptr;
    for (size_t i = 0; i < devices->deviceCount() && controller == nullptr; ++i)
        controller = dynamic_cast<sim::SimReferenceController*> (&devices->device (i));
    ASSERT_NE (controller, nullptr);
    constexpr double kLevel = -30.0;
    // The start-up or maximum level the open setup holds.
    const auto levelInTheOpenSetup = [] (const juce::String& key) {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        const SetupModel* model = mainController->getSetupModel();
        if (model == nullptr)
            return 1.0f;
        return key == "StartupLevel" ? model->startupLevel : model->getMaxLevelLimit();
    };

    std::vector<RoadStep> road {
        { "the first page: the layout page of a setup with no file",
          [this] { return pageShown (*this, "CreateLayout") && mainController->getCurrentSetupPath().isEmpty(); },
          [controller] { controller->turnLevel (kLevel); } },
        { "the studio plays at -30 dB",
          [] {
              const Adapter* adapter = mainController->getAdapter();
              return adapter != nullptr && adapter->volumeSettings().level == kLevel;
          },
          {} },
    };
    const std::vector<WizardPageChange> changes = wizardPageChanges();
    std::map<juce::String, juce::String> expected;   // each key's value as the last change leaves it
    for (const auto& change : changes)
    {
        const juce::String value = change.value != nullptr ? juce::String (change.value) : juce::String (kLevel);
        expected[change.key] = value;
        appendSteps (road, menuBarItemInSubmenus (*this, 2, change.presses, change.item));
        road.push_back ({ "no \"Error\" box",
                          [this, &change] {
                              return screen::boxTitled ("Error") != nullptr
                                     || (*change.box != 0 ? screen::boxTitled (change.box) != nullptr : pageShown (*this, "CreateLayout"));
                          },
                          [&change] {
                              if (auto* box = screen::boxTitled ("Error"))
                              {
                                  ADD_FAILURE() << change.item << " shows the box \"Error\"";
                                  clickButton (box, "OK");
                              }
                          } });
        if (*change.box != 0)
            road.push_back (okOnBox (change.box));
        road.push_back ({ "the open setup holds the change",
                          [this, &change, levelInTheOpenSetup, value] {
                              return pageShown (*this, "CreateLayout")
                                     && (change.ticked ? change.ticked() : levelInTheOpenSetup (change.key) == value.getFloatValue());
                          },
                          {} });
    }
    const FirstRoad first;
    appendSteps (road, first.steps (*this));
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;

    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    for (const auto& [key, value] : expected)
    {
        const juce::String written = valueIn (setup, key.toRawUTF8());
        EXPECT_TRUE (written.isNotEmpty() && written.getFloatValue() == value.getFloatValue()) << key << " reads " << written;
    }
    stopProgram();
}

// The Setup menu's changes, Setup > "Edit Layout", nothing moved, and the quit on the layout
// page: the changes made before the page opened are in the setup file.
TEST_F (ShutDownRoad, TheSetupMenusChangesSurviveAQuitOnTheEditLayoutPage)
{
    auto editLayout = menuBarItem (*this, 2, -1, "Setup > \"Edit Layout\", its last item");
    editLayout.push_back ({ "the layout page, nothing over it", [this] { return pageShown (*this, "CreateLayout"); }, {} });
    quitAfterTheSetupMenusChanges (std::move (editLayout));
}

// The same with the layout page's Cancel before the quit: the Cancel reads the setup back from
// a file that holds the changes.
TEST_F (ShutDownRoad, TheSetupMenusChangesSurviveEditLayoutsCancelAndTheQuit)
{
    quitAfterTheSetupMenusChanges (editLayoutThenCancel (*this));
}

// Store to Loudspeakers quit while the store waits at its first pause, the system muted for it:
// every loudspeaker hears the user's level again before the program has gone, as after a Cancel,
// and the log says that the quit stopped the store (not that the loudspeakers were not found).
TEST_F (ShutDownRoad, AStoreStoppedByTheQuitGivesTheLoudspeakersTheUsersLevel)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const std::shared_ptr<sim::SimNetwork> devices = program()->getSimulatedNetwork();
    ASSERT_NE (devices, nullptr);
    auto road = FirstRoad().steps (*this);
    appendSteps (road, menuBarItem (*this, 1, -2, "Store to Loudspeakers (above the separator before View Summary)"));
    // The store's worker waits in its pauses, once it has muted the system, until it is asked to stop.
    std::atomic<bool> storeHeld { false };
    platform::setPauseObserver ([&storeHeld] (int) {
        if (dynamic_cast<juce::ThreadWithProgressWindow*> (juce::Thread::getCurrentThread()) == nullptr)
            return;
        storeHeld.store (true);
        for (int i = 0; i < 2000 && ! juce::Thread::currentThreadShouldExit(); ++i)
            juce::Thread::sleep (10);
    });
    double usersGain = 0.0;
    road.push_back ({ "the store dialog, then Store", [] { return screen::findOnDesktop<StoreSettingsComponent>() != nullptr; },
                      [&usersGain, devices] {
                          usersGain = devices->masterGain();
                          hands::click (screen::findOnDesktop<StoreSettingsComponent>()->storeButton);
                      } });
    appendSteps (road, answerYesToTheStoreQuestions());
    road.push_back ({ "the store held at its first pause, the system muted", [&storeHeld] { return storeHeld.load(); }, {} });
    juce::String failure;
    const bool walked = walkRoad (road, failure);
    const double gainWhileStoring = devices->masterGain();
    if (! walked)
        platform::setPauseObserver (nullptr);
    ASSERT_TRUE (walked) << failure;
    ASSERT_GT (usersGain, 1e-6) << "the user listens at a level";
    EXPECT_LT (gainWhileStoring, 1e-6) << "muted while storing";

    stopProgram();
    platform::setPauseObserver (nullptr);
    // A broadcast every loudspeaker hears: the last one is the level they play at now.
    EXPECT_NEAR (devices->masterGain(), usersGain, 1e-6) << "the level the loudspeakers play at after the program has gone";
    const auto logLines = juce::StringArray::fromLines (platform::programLogFile().loadFileAsString());
    const int result = logLines.indexOf ("    Result: Store settings stopped by the shut-down: the level set before the store was given back.");
    ASSERT_GE (result, 0) << "the store stopped by the quit, in the log";
    EXPECT_EQ (logLines[result + 1], "End Store Settings");
}

// A cloud calibration quit while the service holds its run request: the service hears the job
// cancelled and its session ended, as after a Cancel.
TEST_F (ShutDownRoad, ACloudCalibrationStoppedByTheQuitIsCancelledAtTheService)
{
    quitDuringACloudCalibration (true);
}

// The same with a service that keeps those two replies to itself: the program waits for them no
// longer than their time-outs.
TEST_F (ShutDownRoad, ACloudCalibrationStoppedByTheQuitEndsWhenTheServiceKeepsItsReplies)
{
    quitDuringACloudCalibration (false);
}

// The Syncora page quit after a sweep the user never confirmed: the setup keeps the subwoofer's
// phase and pair from before the sweep, as its Cancel would have them.
TEST_F (ShutDownRoad, AnUnconfirmedSyncoraSweepStaysOutOfTheSetup)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const FirstRoad first;
    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    // Each block of the file naming the subwoofer: its phase and its partner.
    const auto subwooferPhases = [setup] {
        std::map<int, juce::String> phases;
        int block = 0;
        juce::String serial, phase, partner;
        for (const auto& line : juce::StringArray::fromLines (setup.loadFileAsString()))
        {
            const juce::String key = line.upToFirstOccurrenceOf (":", false, false).trim();
            const juce::String value = line.fromFirstOccurrenceOf (":", false, false).trim();
            if (key == "Serial")
                serial = value;
            else if (key == "Phase(degrees)")
                phase = value;
            else if (key == "PhaseCalibratedWith")
                partner = value;
            else if (line.startsWith ("Data_End"))
            {
                if (serial == juce::String (kStudioSubwoofer) && phase.isNotEmpty())
                    phases[block] = phase + " with " + partner;
                ++block;
                serial = phase = partner = {};
            }
        }
        return phases;
    };
    std::map<int, juce::String> before;
    auto road = first.steps (*this);
    appendSteps (road, syncoraSweepInTheStudio (*this, [&] { before = subwooferPhases(); }));
    juce::String failure;
    const bool walked = walkRoad (road, failure, 60000);
    endSweepPauses();
    ASSERT_TRUE (walked) << failure;
    ASSERT_FALSE (before.empty());
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        if (const auto node = nodeOf (kStudioSubwoofer); node != nullptr && node->model() != nullptr)
        {
            EXPECT_EQ (node->model()->getPhaseCalibratedWith(), juce::String (kStudioLeftMonitor)) << "paired on the page";
        }
    }

    stopProgram();
    EXPECT_EQ (subwooferPhases(), before);
}

// Setup > "Edit Layout", a placed loudspeaker dragged to a free cell, and no Confirm.
TEST_F (ShutDownRoad, AnUnconfirmedLayoutEditStaysOutOfTheSetup)
{
    std::array<int, 2> cellBefore {};
    PageEdit move = subwooferMovedOnTheLayoutPage (cellBefore);
    quitAfterAnUnconfirmedEdit (std::move (move.toThePage), std::move (move.edit), std::move (move.taken));
}

// Group Preset > "Edit" (which saves first), the group sensitivity stepped down, and no Confirm
// Group.
TEST_F (ShutDownRoad, AnUnconfirmedGroupEditStaysOutOfTheSetup)
{
    float sensitivityBefore = 0.0f;
    const auto stepDown = [this] {
        auto* page = dynamic_cast<EditGroupComponent*> (currentPage());
        return page != nullptr ? screen::findButton (page->sensitivitySlider, "-") : nullptr;
    };
    quitAfterAnUnconfirmedEdit (menuBarItem (*this, 1, 3, "Group Preset > \"Edit\" (Add, Duplicate, Edit)"),
                                { "the group sensitivity stepped down on the group page",
                                  [stepDown] { return screen::topModal() == nullptr && stepDown() != nullptr; },
                                  [&] {
                                      sensitivityBefore = groupSensitivity();
                                      hands::click (*stepDown());
                                  } },
                                [&] { return groupSensitivity() != sensitivityBefore; });
}

// The profiler left open with a preset the user never confirmed: the setup keeps the profile it
// had, and the monitors play their shelves as before.
TEST_F (ShutDownRoad, AnUnconfirmedProfilerEditStaysOutOfTheSetup)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const std::shared_ptr<sim::SimNetwork> devices = program()->getSimulatedNetwork();
    ASSERT_NE (devices, nullptr);
    const auto highShelfFlat = [devices] (uint32_t id) {
        auto* monitor = dynamic_cast<sim::SimTwowayGen2*> (devices->findDevice (id));
        return monitor != nullptr && monitor->settings.bands[2] == std::array<float, 5> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    };
    const FirstRoad first;
    auto road = first.steps (*this);
    profilerFromTheMenu (road, *this, "", [] { return true; });
    appendSteps (road, pickModifiedXCurveInTheProfiler());
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;
    ASSERT_FALSE (highShelfFlat (0x10A001)) << "the monitors play the edit";

    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    stopProgram();
    const auto lines = juce::StringArray::fromLines (setup.loadFileAsString());
    EXPECT_TRUE (lines.contains ("Group_RoomProfile:0")) << "the profile the group had";
    EXPECT_FALSE (lines.contains ("Group_RoomProfile:4"));
    for (const uint32_t id : { 0x10A001u, 0x10A002u })
        EXPECT_TRUE (highShelfFlat (id)) << std::hex << id << ": the shelf taken back";
}

// The login dialog left open: it closes while the controller it tells still exists.
TEST_F (ShutDownRoad, TheLoginDialogClosesBeforeTheController)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = logInFromServicesMenu (*this, "user@localhost", "secret");
    road.resize (3);   // the Services menu, its login item, the account typed into the dialog
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;
    ASSERT_EQ (dialogWindowsOpen(), 1);

    stopProgram();
    EXPECT_EQ (dialogWindowsOpen(), 0);
}

// The reference controller's popup left open on the monitor control panel: its call-out box goes,
// with the popup, while the controller the popup listens to still exists.
TEST_F (ShutDownRoad, TheReferenceControllersPopupClosesBeforeTheController)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = FirstRoad().steps (*this);
    road.push_back (clickReferenceControllerOnThePanel (*this));
    road.push_back ({ "its popup shows", [] { return screen::findOnDesktop<PopupZ120Info>() != nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;
    const juce::Component::SafePointer<PopupZ120Info> popup (screen::findOnDesktop<PopupZ120Info>());

    stopProgram();
    EXPECT_EQ (popup.getComponent(), nullptr) << "the popup outlived the shut-down";
}

// Login pressed while the cloud holds its answer: the shut-down cancels the request and joins
// the login's worker before the controller goes.
TEST_F (ShutDownRoad, ALoginRequestHeldAtTheCloudEndsWithTheProgram)
{
    controllertest::CloudStandInRig cloud { root.at ("cloud-standin") };
    ASSERT_TRUE (cloud.started);
    const sim::CloudLoginService accounts (*cloud.server);
    const std::string loginPath = std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php";
    sim::CloudRoute held;
    held.held = true;
    held.status = 500;
    cloud.server->setRoute ("POST", loginPath, held);
    const juce::File settings = root.at ("cloud-standin/cloud.json");
    ASSERT_TRUE (cloud.writeSettingsFile (settings));
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + settings.getFullPathName()));

    auto road = logInFromServicesMenu (*this, accounts.account().emailAddress, accounts.account().password);
    road.resize (4);   // up to Login pressed
    road.push_back ({ "the login request waits at the cloud", [&cloud] { return cloud.server->heldRequestsWaiting() == 1; }, {} });
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;

    stopProgram();
    // The request runs on for its time-out unless the shut-down cancels it.
    EXPECT_TRUE (uitest::pumpUntil ([&cloud] { return cloud.server->heldRequestsWaiting() == 0; }))
        << "the login still waits for the cloud";
    EXPECT_EQ (dialogWindowsOpen(), 0);
    cloud.server->openGate();
}

// Save to Cloud with the cloud's space full: Replace gives up a backup, and the quit comes while
// the cloud holds the upload that replaces it (silent, as a stalled network is). The shut-down
// abandons the upload rather than wait out its stall limit of minutes: the log says the backup
// was not finished, the setup stays whole and the settings are saved.
TEST_F (ShutDownRoad, ASaveToCloudReplaceStalledAtTheUploadEndsWithTheProgram)
{
    controllertest::CloudStandInRig cloud { root.at ("cloud-standin") };
    ASSERT_TRUE (cloud.started);
    sim::CloudLoginService::Account account;
    account.organizations = { { 300, "Private Organization" }, { 301, "Stand-in Studio" } };
    const sim::CloudLoginService accounts (*cloud.server, account);
    const sim::CloudBackupService backups (*cloud.server, accounts);
    const juce::File settings = root.at ("cloud-standin/cloud.json");
    ASSERT_TRUE (cloud.writeSettingsFile (settings));
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + settings.getFullPathName()));

    const FirstRoad first;
    auto road = first.steps (*this);
    appendSteps (road, logInFromServicesMenu (*this, accounts.account().emailAddress, accounts.account().password));
    // The space filled by three earlier saves of other setups.
    road.push_back ({ "three backups stored in the cloud", [] { return screen::topModal() == nullptr; }, [] {
                         const juce::File archive = juce::File (mainController->getSetupFilesFolder()).getChildFile ("setup.zip");
                         ASSERT_TRUE (archive.replaceWithText ("zip"));
                         const CloudUserState user = mainController->cloudUser.get();
                         for (const char* name : { "A", "B", "C" })
                             EXPECT_EQ (Utils::UploadSetupToCloud (*mainController, user.userId, user.loginId, name),
                                        R"({"status":"success"})");
                         ASSERT_TRUE (archive.deleteFile());
                     } });
    appendSteps (road, saveToCloudFromFileMenu (*this));
    road.resize (road.size() - 3);   // up to Save to Cloud taken: the space check answers "Full"
    const std::string uploadPath = std::string (sim::CloudBackupService::kBackupRootPath) + "upload-setup.php";
    road.push_back ({ "the first listed backup chosen in \"Cloud Space is Full\"",
                      [] {
                          auto* dialog = dialogContent<CloudUserSpace> ("Cloud Space is Full");
                          return dialog != nullptr && dialog->rows.names[0].isShowing() && dialog->rows.names[0].getText() == "A.rux";
                      },
                      [] { hands::click (dialogContent<CloudUserSpace> ("Cloud Space is Full")->rows.names[0]); } });
    road.push_back ({ "Replace, the cloud holding the upload",
                      [] {
                          auto* dialog = dialogContent<CloudUserSpace> ("Cloud Space is Full");
                          return dialog != nullptr && dialog->rows.toggles[0].getToggleState();
                      },
                      [&cloud, uploadPath] {
                          // Once released it tells the upload stored: a shut-down that waited
                          // for it would hear the save finished.
                          sim::CloudRoute held;
                          held.held = true;
                          held.body = R"({"status":"success"})";
                          cloud.server->setRoute ("POST", uploadPath, held);
                          hands::click (dialogContent<CloudUserSpace> ("Cloud Space is Full")->replaceButton);
                      } });
    road.push_back ({ "the upload waits at the cloud", [&cloud] { return cloud.server->heldRequestsWaiting() == 1; }, {} });
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;
    ASSERT_EQ (backups.storedSetups().size(), 2u) << "the backup given up";

    // The quit. A shut-down that waited for the upload would wait minutes: the cloud answers it
    // after a minute at the latest, so this test ends either way (and that shut-down logs no
    // unfinished save).
    std::mutex mutex;
    std::condition_variable ended;
    bool stopped = false;
    std::thread bound ([&] {
        std::unique_lock<std::mutex> lock (mutex);
        if (! ended.wait_for (lock, std::chrono::minutes (1), [&] { return stopped; }))
            cloud.server->openGate();
    });
    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    const juce::File logFile (logFilePath);
    stopProgram();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopped = true;
    }
    ended.notify_all();
    bound.join();

    const juce::String logged = logFile.loadFileAsString();
    EXPECT_TRUE (logged.contains ("Save to Cloud stopped by the shut-down: the backup was not finished.")) << logged;
    EXPECT_TRUE (logged.trimEnd().fromLastOccurrenceOf ("\n", false, false).startsWith ("shutdown at: "));
    EXPECT_TRUE (setup.loadFileAsString().contains ("Data_End")) << "the setup written whole";
    EXPECT_FALSE (setup.getSiblingFile ("setup.zip").exists()) << "the upload's archive left behind";
    EXPECT_TRUE (FileAppProperties::userSettingsFile().loadFileAsString().contains ("\"Window_Width\"")) << "the settings saved";
    EXPECT_TRUE (uitest::pumpUntil ([&cloud] { return cloud.server->heldRequestsWaiting() == 0; })) << "the upload still waits";
    cloud.server->openGate();
}
} // namespace
} // namespace TAV_FILE_ID
