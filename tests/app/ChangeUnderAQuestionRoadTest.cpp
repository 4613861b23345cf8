// A question open while the studio changes under it: the window or page that asked closes (a
// group picked on the reference controller, the USB cable pulled and plugged in again), or
// another group becomes active. The answer then does nothing that the user did not ask for, and
// the log says why. Each from the program's start on the default studio, found on the USB port.
#include "support/app/FirstRoad.h"
#include "support/app/InfoPopupRoad.h"
#include "support/app/UserHands.h"

#include "adapter/Adapter.h"
#include "app/AppGlobals.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/KnownFolders.h"
#include "sim/SimHidBackend.h"
#include "sim/SimNetwork.h"
#include "sim/SimNetworkJson.h"
#include "sim/SimReferenceController.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/device/AcousticEditorComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/HexDeviceComponent.h"
#include "ui/panel/StoreSettingsComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace screen = apptest::screen;
namespace hands = apptest::hands;
using apptest::buttonReady;
using apptest::clickButton;
using apptest::RoadStep;

constexpr uint32_t kLeftMonitor = 0x10A001;
// The Group Preset menu's items counted by the down key, separators skipped.
constexpr int kGroupPresetMenu = 1, kDuplicateItem = 2, kEditItem = 3, kDeleteItem = 5, kLoudnessItem = 7, kStoreItem = -2;

template <typename Kind>
Kind* shown()
{
    return screen::findOnDesktop<Kind>();
}

// What the user does meanwhile, while the question is open.
enum class Change
{
    groupPickedOnTheController,   // the first group, with the second active
    cablePulledAndPluggedIn,
};

class ChangeUnderAQuestion;

struct Place
{
    const char* name;
    // The first group's reference level is calibrated before the second group is made.
    bool firstGroupCalibrated;
    // From the panel, the second group active: the steps up to the question, open.
    std::function<std::vector<RoadStep> (ChangeUnderAQuestion&)> toTheQuestion;
    const char* question;   // the question's title
    const char* answer;     // its button the user answers with
    Change change;
    // True once the change has reached what asked (its window gone, the other group active).
    std::function<bool()> changed;
    // The box that tells what was not done (its title), to be read and closed; none when null.
    const char* told;
    const char* logged;   // what the log says of the answer
    std::function<void (ChangeUnderAQuestion&)> expectNothingElseDone;
};

class ChangeUnderAQuestion : public apptest::ProgramFixture, public ::testing::WithParamInterface<Place>
{
public:
    // The first road to the panel, the first group's reference level when asked, and Group
    // Preset > Duplicate: the panel of the second group.
    std::vector<RoadStep> toTheSecondGroup (bool calibrated)
    {
        auto road = apptest::FirstRoad().steps (*this);
        if (calibrated)
            apptest::appendSteps (road, apptest::calibrateTheReferenceLevelFromGroupMenu (*this, kLeftMonitor));
        apptest::appendSteps (road, apptest::menuBarItem (*this, kGroupPresetMenu, kDuplicateItem, "Group Preset > Duplicate"));
        road.push_back ({ "the panel of the second group",
                          [this] { return apptest::pageShown (*this, "MonitorController") && activeGroupOfTheSetup() == 2; },
                          [this] { firstGroupBefore = groupState (1); } });
        return road;
    }

    // The change, up to the moment it has reached what asked; the question stays open.
    std::vector<RoadStep> theChange (const Place& place)
    {
        std::vector<RoadStep> road;
        if (place.change == Change::groupPickedOnTheController)
        {
            road.push_back ({ "the first group picked on the reference controller", [] { return true; },
                              [this] {
                                  ASSERT_TRUE (studio.network->withDevice (studio.network->stateOf (0).uniqueId, [] (sim::SimDevice& device) {
                                      dynamic_cast<sim::SimReferenceController&> (device).pickGroup (1);
                                  }));
                              } });
        }
        else
        {
            road.push_back ({ "the cable pulled", [] { return true; }, [this] { usb->unplug (sim::kSimAdapterPath); } });
            road.push_back ({ "the adapter offline; the cable plugged in", [] { return ! mainController->getAdapter()->online.load(); },
                              [this] { ASSERT_TRUE (usb->replug (sim::kSimAdapterPath)); } });
        }
        const juce::String question = place.question;
        road.push_back ({ "the change reached what asked, the question still open",
                          [question, changed = place.changed] { return screen::boxTitled (question) != nullptr && changed(); }, {} });
        return road;
    }

    struct GroupState
    {
        juce::String name;
        float calibratedLevel = GroupRecord::kNoCalibratedLevel;
        bool present = false;
    };

    static GroupState groupState (int n)
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        GroupState state;
        if (const SetupModel* setup = mainController->getSetupModel())
            if (const GroupRecord* group = setup->groupRecord (n))
            {
                int signal = 0, target = 0;
                group->getLoudness (signal, target, state.calibratedLevel);
                state.name = group->name();
                state.present = true;
            }
        return state;
    }

    static int groupCount()
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        const SetupModel* setup = mainController->getSetupModel();
        return setup != nullptr ? setup->groupCount() : 0;
    }

    static double levelOf (uint32_t uniqueId)
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        const auto node = nodeOf (uniqueId);
        return node != nullptr && node->model() != nullptr ? node->model()->getLevelSensitivity() : -999.0;
    }

    static bool logHas (const juce::String& part) { return platform::programLogFile().loadFileAsString().contains (part); }

    sim::SimNetworkDescription studio;
    sim::SimHidBackend* usb = nullptr;   // owned by the program's transport
    GroupState firstGroupBefore;
    double levelBefore = 0.0;
};

// ---- the roads to the questions ----

std::vector<RoadStep> storeDialogThen (ChangeUnderAQuestion& program, std::vector<RoadStep> more)
{
    auto road = apptest::menuBarItem (program, kGroupPresetMenu, kStoreItem, "Group Preset > Store to Loudspeakers");
    road.push_back ({ "the store dialog", [] { return shown<StoreSettingsComponent>() != nullptr && screen::topModal() == nullptr; }, {} });
    apptest::appendSteps (road, std::move (more));
    return road;
}

// Store: a new setup's start-up level (-60 dB) is asked about first, "Low Startup Level".
std::vector<RoadStep> lowStartupLevelQuestion (ChangeUnderAQuestion& program)
{
    return storeDialogThen (program, { { "Store", [] { return true; }, [] { hands::click (shown<StoreSettingsComponent>()->storeButton); } } });
}

// "Yes" to "Low Startup Level", then the second question.
std::vector<RoadStep> storeQuestion (ChangeUnderAQuestion& program)
{
    auto road = lowStartupLevelQuestion (program);
    road.push_back ({ "\"Yes\" to \"Low Startup Level\"", [] { return buttonReady (screen::boxTitled ("Low Startup Level"), "Yes"); },
                      [] { clickButton (screen::boxTitled ("Low Startup Level"), "Yes"); } });
    return road;
}

std::vector<RoadStep> factoryResetQuestion (ChangeUnderAQuestion& program)
{
    return storeDialogThen (program, { { "Factory Reset", [] { return true; },
                                         [] { hands::click (shown<StoreSettingsComponent>()->factoryResetButton); } } });
}

// The left monitor's acoustic editor (a click on its cell in the panel's "Edit" mode), its level
// typed down to -6 dB, then Cancel.
std::vector<RoadStep> acousticEditorQuestion (ChangeUnderAQuestion& program)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "a click on the left monitor's cell",
                      [p] { return apptest::pageShown (*p, "MonitorController") && apptest::cellOf (*p->currentPage(), kLeftMonitor) != nullptr; },
                      [p] {
                          p->levelBefore = ChangeUnderAQuestion::levelOf (kLeftMonitor);
                          hands::click (*apptest::cellOf (*p->currentPage(), kLeftMonitor));
                      } });
    road.push_back ({ "the acoustic editor (any box about its curves dismissed)", [] { return shown<AcousticEditorComponent>() != nullptr; },
                      [] {
                          if (auto* box = screen::boxTitled ("Error"))
                              clickButton (box, "OK");
                      } });
    road.push_back ({ "a click on the level caption brings its window the keyboard",
                      [] { return shown<AcousticEditorComponent>() != nullptr && screen::topModal() == nullptr; },
                      [] { hands::click (shown<AcousticEditorComponent>()->levelRow().label); } });
    road.push_back ({ "-6 typed into Level Compensation",
                      [] {
                          auto* editor = shown<AcousticEditorComponent>();
                          return editor != nullptr && editor->getPeer() != nullptr && editor->getPeer()->isFocused();
                      },
                      [] {
                          auto& box = *screen::find<juce::Label> (shown<AcousticEditorComponent>()->levelRow().control);
                          hands::typeInto (box, "-6");
                          hands::press (box, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "Cancel, the change unconfirmed", [] { return shown<AcousticEditorComponent>()->confirmButton().isEnabled(); },
                      [] { hands::click (shown<AcousticEditorComponent>()->cancelButton()); } });
    return road;
}

// Group Preset > Edit, Confirm Group on the group page.
std::vector<RoadStep> groupPageQuestion (ChangeUnderAQuestion& program)
{
    auto* p = &program;
    auto road = apptest::menuBarItem (program, kGroupPresetMenu, kEditItem, "Group Preset > Edit");
    road.push_back ({ "Confirm Group", [p] { return apptest::pageShown (*p, "EditGroup") && buttonReady (p->currentPage(), "Confirm Group"); },
                      [p] { clickButton (p->currentPage(), "Confirm Group"); } });
    return road;
}

// The same with the crossover set to "Full band" (the list's first) first: the bass management
// is asked about before the reference controller's settings.
std::vector<RoadStep> fullBandGroupPageQuestion (ChangeUnderAQuestion& program)
{
    auto* p = &program;
    const auto page = [p] { return dynamic_cast<EditGroupComponent*> (p->currentPage()); };
    auto road = apptest::menuBarItem (program, kGroupPresetMenu, kEditItem, "Group Preset > Edit");
    road.push_back ({ "the crossover list opened", [p] { return apptest::pageShown (*p, "EditGroup"); },
                      [page] { hands::click (page()->crossoverCombo); } });
    road.push_back ({ "\"Full band\", up to the list's first", [] { return screen::topModal() != nullptr; },
                      [page] {
                          for (int item = page()->crossoverCombo.getSelectedItemIndex(); item > 0; --item)
                              hands::press (*screen::topModal(), juce::KeyPress (juce::KeyPress::upKey));
                          hands::press (*screen::topModal(), juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "Confirm Group",
                      [p, page] {
                          return apptest::pageShown (*p, "EditGroup") && page()->crossoverCombo.getSelectedItemIndex() == 0
                                 && buttonReady (page(), "Confirm Group");
                      },
                      [page] { clickButton (page(), "Confirm Group"); } });
    return road;
}

std::vector<RoadStep> deleteQuestion (ChangeUnderAQuestion& program)
{
    return apptest::menuBarItem (program, kGroupPresetMenu, kDeleteItem, "Group Preset > Delete");
}

std::vector<RoadStep> loudnessPageThen (ChangeUnderAQuestion& program, std::vector<RoadStep> more)
{
    auto* p = &program;
    auto road = apptest::menuBarItem (program, kGroupPresetMenu, kLoudnessItem, "Group Preset > Standard Loudness SPL Calibration");
    road.push_back ({ "the loudness page", [p] { return apptest::pageShown (*p, "RefCal"); }, {} });
    apptest::appendSteps (road, std::move (more));
    return road;
}

// "Remove Calibration" chosen from the standards (the last: one up from the list's top), Confirm.
std::vector<RoadStep> removeCalibrationQuestion (ChangeUnderAQuestion& program)
{
    auto* p = &program;
    return loudnessPageThen (
        program, { { "the standards' list opened", [] { return true; },
                     [p] { hands::click (dynamic_cast<RefCalComponent*> (p->currentPage())->standardCombo); } },
                   { "\"Remove Calibration\", the last", [] { return screen::topModal() != nullptr; },
                     [] {
                         hands::press (*screen::topModal(), juce::KeyPress (juce::KeyPress::upKey));
                         hands::press (*screen::topModal(), juce::KeyPress (juce::KeyPress::returnKey));
                     } },
                   { "Confirm", [p] { return apptest::pageShown (*p, "RefCal") && buttonReady (p->currentPage(), "Confirm"); },
                     [p] { clickButton (p->currentPage(), "Confirm"); } } });
}

// The left monitor picked (soloed), Start Calibration.
std::vector<RoadStep> startCalibrationQuestion (ChangeUnderAQuestion& program)
{
    auto* p = &program;
    return loudnessPageThen (
        program, { { "a click on the left monitor's cell", [] { return true; },
                     [p] { hands::click (*apptest::cellOf (*p->currentPage(), kLeftMonitor)); } },
                   { "Start Calibration", [p] { return apptest::cellOf (*p->currentPage(), kLeftMonitor)->node()->state() == "soloed"; },
                     [p] { clickButton (p->currentPage(), "Start Calibration"); } } });
}

// ---- what must not have happened ----

void expectNothingStored (ChangeUnderAQuestion&)
{
    EXPECT_FALSE (ChangeUnderAQuestion::logHas ("Start to Store Settings to the monitors...")) << "a store began";
}

void expectNoFactoryReset (ChangeUnderAQuestion&)
{
    EXPECT_FALSE (ChangeUnderAQuestion::logHas ("FACTORY DONE")) << "a factory reset ran";
    EXPECT_FALSE (ChangeUnderAQuestion::logHas ("Factory reset Failed")) << "a factory reset ran";
}

void expectTheEditTakenBack (ChangeUnderAQuestion& program)
{
    EXPECT_EQ (ChangeUnderAQuestion::levelOf (kLeftMonitor), program.levelBefore) << "the unconfirmed level kept";
}

void expectTheFirstGroupUntouched (ChangeUnderAQuestion& program)
{
    const auto now = ChangeUnderAQuestion::groupState (1);
    EXPECT_TRUE (now.present);
    EXPECT_EQ (now.name, program.firstGroupBefore.name);
    EXPECT_EQ (now.calibratedLevel, program.firstGroupBefore.calibratedLevel);
    EXPECT_EQ (ChangeUnderAQuestion::groupCount(), 2);
}

void expectTheGroupPageGone (ChangeUnderAQuestion& program)
{
    expectTheFirstGroupUntouched (program);
    EXPECT_TRUE (apptest::pageShown (program, "MonitorController")) << "the page the first group gave way to";
    // The group picked stays the active one, though the page's leaving read the setup back.
    EXPECT_EQ (apptest::ProgramFixture::activeGroupOfTheSetup(), 1) << "the setup";
    EXPECT_EQ (mainController->getAdapter()->groupSettings().active, 1) << "the reference controller's record";
    EXPECT_EQ (apptest::ProgramFixture::activeGroupOnTheReferenceController (*program.studio.network), 1)
        << "the reference controller";
}

void expectTheFirstGroupCalibratedStill (ChangeUnderAQuestion& program)
{
    ASSERT_GT (program.firstGroupBefore.calibratedLevel, GroupRecord::kNoCalibratedLevel) << "calibrated before";
    expectTheFirstGroupUntouched (program);
}

bool storeDialogClosed()
{
    return shown<StoreSettingsComponent>() == nullptr;
}

bool firstGroupActive()
{
    return apptest::ProgramFixture::activeGroupOfTheSetup() == 1;
}

const char* const kNothingDone = "was answered after the window that asked it had closed: nothing was done.";

const Place kPlaces[] = {
    { "StoreAcousticSettingsAfterTheCableCameBack", false, storeQuestion, "Store Acoustic Settings", "Yes",
      Change::cablePulledAndPluggedIn, storeDialogClosed, nullptr, kNothingDone, expectNothingStored },
    { "LowStartupLevelAfterAGroupPick", false, lowStartupLevelQuestion, "Low Startup Level", "Yes",
      Change::groupPickedOnTheController, storeDialogClosed, nullptr, kNothingDone, expectNothingStored },
    { "FactoryResetAfterAGroupPick", false, factoryResetQuestion, "Factory Reset", "Yes", Change::groupPickedOnTheController,
      storeDialogClosed, nullptr, kNothingDone, expectNoFactoryReset },
    { "AcousticEditorsSaveSettingsAfterTheCableCameBack", false, acousticEditorQuestion, "Save settings", "Yes",
      Change::cablePulledAndPluggedIn, [] { return shown<AcousticEditorComponent>() == nullptr; }, nullptr, kNothingDone,
      expectTheEditTakenBack },
    { "ConfirmZ120ASettingsAfterAGroupPick", false, groupPageQuestion, "Confirm Z120A Settings", "Yes",
      Change::groupPickedOnTheController, [] { return shown<EditGroupComponent>() == nullptr; }, nullptr, kNothingDone,
      expectTheGroupPageGone },
    { "ConfirmBassManagementAfterAGroupPick", false, fullBandGroupPageQuestion, "Confirm Bass Management", "Yes",
      Change::groupPickedOnTheController, [] { return shown<EditGroupComponent>() == nullptr; }, nullptr, kNothingDone,
      expectTheGroupPageGone },
    { "DeleteAfterAGroupPick", false, deleteQuestion, "Notification", "Yes", Change::groupPickedOnTheController, firstGroupActive,
      "Notification", "is no longer active: it was not deleted.", expectTheFirstGroupUntouched },
    { "RemoveLoudnessCalibrationAfterAGroupPick", true, removeCalibrationQuestion, "Remove Standard Loudness SPL Calibration",
      "Yes", Change::groupPickedOnTheController, firstGroupActive, "Remove Standard Loudness SPL Calibration",
      "is no longer active: its loudness calibration was not removed.", expectTheFirstGroupCalibratedStill },
    { "StartLoudnessCalibrationAfterAGroupPick", true, startCalibrationQuestion, "Standard Loudness SPL Calibration", "Start",
      Change::groupPickedOnTheController, firstGroupActive, "Standard Loudness SPL Calibration",
      "is no longer active: its loudness calibration was not started.", expectTheFirstGroupCalibratedStill },
};

// The question open, the change under it, then the answer: nothing the user did not ask for is
// done (the sanitizer reports any use of what closed), and the log says why.
TEST_P (ChangeUnderAQuestion, TheAnswerDoesNothingElse)
{
    const Place& place = GetParam();
    // The default studio on the USB port, whose cable and reference controller the test holds.
    ASSERT_TRUE (startOnTheStudioAtTheUsbPort (studio, usb));
    auto road = toTheSecondGroup (place.firstGroupCalibrated);
    apptest::appendSteps (road, place.toTheQuestion (*this));
    const juce::String question = place.question, answer = place.answer;
    road.push_back ({ "the question \"" + question + "\" open", [question, answer] { return buttonReady (screen::boxTitled (question), answer); },
                      {} });
    apptest::appendSteps (road, theChange (place));
    road.push_back ({ "\"" + answer + "\"", [] { return true; }, [question, answer] { clickButton (screen::boxTitled (question), answer); } });
    if (place.told != nullptr)
    {
        const juce::String told = place.told;
        road.push_back ({ "OK to the box that tells why", [told] { return buttonReady (screen::boxTitled (told), "OK"); },
                          [told] { clickButton (screen::boxTitled (told), "OK"); } });
    }
    road.push_back ({ "no box open", [] { return screen::topModal() == nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 60000)) << failure;

    EXPECT_TRUE (logHas (place.logged)) << "the log says why: " << place.logged;
    if (place.told == nullptr)
    {
        EXPECT_TRUE (logHas ("\"" + question + "\" " + place.logged)) << "the log names the question";
    }
    place.expectNothingElseDone (*this);
    stopProgram();
}

INSTANTIATE_TEST_SUITE_P (Places, ChangeUnderAQuestion, ::testing::ValuesIn (kPlaces),
                          [] (const ::testing::TestParamInfo<Place>& param) { return std::string (param.param.name); });
} // namespace
} // namespace TAV_FILE_ID
