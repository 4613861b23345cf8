// The studio's level across a group switch and the level restriction, each from the program's
// start on the default simulated network: the first road to the monitor control panel, then the
// user's own steps.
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
#include "platform/Pause.h"
#include "sim/SimNetwork.h"
#include "sim/SimReferenceController.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/refcontroller/PopupZ120Info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace screen = apptest::screen;
namespace hands = apptest::hands;

// The menus and items counted by the down key.
constexpr int kGroupPresetMenu = 1, kDuplicateItem = 2, kSetupMenu = 2, kStartupLevelItem = 7, kMaxLevelItem = 8;
constexpr int kGroupSwitchSilenceMs = 150;
constexpr double kDimOffsetDb = -20.0;
constexpr int kEverySideLimitMs = 10000;

// The level every side should show: the panel, the reference controller's popup (while it
// shows), the controller itself, the adapter's record of it and the network.
struct Shown
{
    double level = 0.0;
    bool presetOn = false;
    bool dimOn = false;
};

class LevelRoad : public apptest::ProgramFixture
{
protected:
    MonitorControllerComponent* panel() { return dynamic_cast<MonitorControllerComponent*> (currentPage()); }
    bool panelShown() { return apptest::pageShown (*this, "MonitorController"); }

    // The level typed into the panel's level read-out, as a number of dB down.
    apptest::RoadStep typeTheLevel (const juce::String& down)
    {
        return { "the level typed on the panel: " + down + " dB down", [this] { return panelShown(); },
                 [this, down] {
                     hands::typeInto (panel()->levelLabel, down);
                     hands::press (panel()->levelLabel, juce::KeyPress (juce::KeyPress::returnKey));
                 } };
    }

    bool panelReads (const juce::String& text) { return panelShown() && panel()->levelLabel.getText() == text; }

    // The box titled "Info" says `text` (as a screen reader reads it out); OK closes it.
    static apptest::RoadStep okToTheInfoSaying (const juce::String& text)
    {
        return { "OK to the box saying \"" + text + "\"",
                 [text] {
                     auto* box = screen::boxTitled ("Info");
                     return box != nullptr && box->getDescription() == "Info. " + text && apptest::buttonReady (box, "OK");
                 },
                 [] { apptest::clickButton (screen::boxTitled ("Info"), "OK"); } };
    }

    // Runs `use` on the studio's reference controller (its first device).
    void onTheController (const std::function<void (sim::SimReferenceController&)>& use)
    {
        const auto studio = program()->getSimulatedNetwork();
        EXPECT_TRUE (studio->withDevice (studio->stateOf (0).uniqueId, [&use] (sim::SimDevice& device) {
            use (dynamic_cast<sim::SimReferenceController&> (device));
        }));
    }

    // Every side shows `want`, or what each side that differs shows instead. The panel is read
    // as it stands, a popup over it or not.
    ::testing::AssertionResult everySideShows (const Shown& want)
    {
        juce::String differs;
        const auto expect = [&differs] (bool same, const juce::String& side) {
            if (! same)
                differs << "\n  " << side;
        };
        const auto level = juce::String (want.level, 1) + " dB";
        auto* shownPanel = panel();
        if (shownPanel == nullptr)
            return ::testing::AssertionFailure() << "no monitor control panel";
        expect (shownPanel->levelLabel.getText() == level, "the panel reads " + shownPanel->levelLabel.getText());
        expect (shownPanel->presetLevel1Button.getToggleState() == want.presetOn, "the panel's first preset differs");
        expect (shownPanel->dimAllButton.getToggleState() == want.dimOn, "the panel's Dim All differs");
        if (auto* popup = apptest::popupOnDesktop<PopupZ120Info>())
        {
            expect (popup->button (PopupZ120Info::presetButton).getToggleState() == want.presetOn, "the popup's PRESET differs");
            expect (popup->button (PopupZ120Info::dimButton).getToggleState() == want.dimOn, "the popup's DIM differs");
        }
        onTheController ([&] (sim::SimReferenceController& c) {
            expect (c.volume.level == want.level, "the controller shows " + juce::String (c.volume.level));
            expect (c.volume.presetState == want.presetOn, "the controller's preset lamp differs");
            expect (c.volume.dim == want.dimOn, "the controller's dim differs");
        });
        const auto record = mainController->getAdapter()->volumeSettings();
        expect (record.level == want.level && record.presetState == want.presetOn && record.dim == want.dimOn,
                "the record holds " + juce::String (record.level) + (record.presetState ? ", preset on" : ", preset off")
                    + (record.dim ? ", dim on" : ", dim off"));
        const double gain = program()->getSimulatedNetwork()->masterGain();
        const double playedDb = want.level + (want.dimOn ? kDimOffsetDb : 0.0);
        expect (gain == testsupport::masterGainOf (playedDb), "the network plays " + juce::String (20.0 * std::log10 (gain), 2) + " dB");
        if (differs.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "every side at " << level << (want.presetOn ? ", preset on" : "")
                                             << (want.dimOn ? ", dimmed" : "") << ", but:" << differs;
    }

    // Waits (bounded) until every side shows `want`, then tells which side does not.
    ::testing::AssertionResult everySideComesTo (const Shown& want)
    {
        (void) uitest::pumpUntil ([this, &want] { return static_cast<bool> (everySideShows (want)); }, kEverySideLimitMs);
        return everySideShows (want);
    }

    // Group Preset > Duplicate (the copy, group 2, becomes active) and the level typed on its panel.
    std::vector<apptest::RoadStep> secondGroupAtFiftyFiveDown (const apptest::FirstRoad& first)
    {
        auto road = first.steps (*this);
        apptest::appendSteps (road, apptest::menuBarItem (*this, kGroupPresetMenu, kDuplicateItem, "Group Preset > Duplicate"));
        road.push_back ({ "the panel of the second group", [this] { return panelShown() && activeGroupOfTheSetup() == 2; }, {} });
        road.push_back ({ "the program's window has the keyboard", [this] { return panelShown() && windowHasTheKeyboard(); }, {} });
        road.push_back (typeTheLevel ("55"));
        road.push_back ({ "the panel at -55 dB", [this] { return panelReads ("-55.0 dB"); }, {} });
        return road;
    }

    // Keys typed while the display has not handed the focus back after the menu would go
    // nowhere: the user clicks the window to the front first.
    bool windowHasTheKeyboard()
    {
        auto* peer = panel()->getPeer();
        if (peer != nullptr && peer->isFocused())
            return true;
        panel()->getTopLevelComponent()->toFront (true);
        return false;
    }

    // A click on the panel beside the popup's box closes it.
    static apptest::RoadStep closeThePopup (apptest::ProgramFixture& fixture)
    {
        return { "a click beside the box closes the popup",
                 [] { return apptest::popupOnDesktop<PopupZ120Info>() != nullptr; },
                 [&fixture] {
                     auto* main = fixture.mainContent();
                     hands::clickAt (*main, { 4, main->getHeight() - 4 });
                 } };
    }
};

// Two groups at -55 dB, the first group's preset at -40 dB. A click on the first group's button,
// and the reference controller's PRESET pressed while the switch waits in its silence: the studio
// stays silent meanwhile and then plays the preset's level, and the preset shows lit. PRESET
// pressed again goes back to -55 dB.
TEST_F (LevelRoad, ThePresetPressedDuringAGroupClickPlaysThePresetsLevel)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const auto studio = program()->getSimulatedNetwork();
    ASSERT_NE (studio, nullptr);
    const auto pressPreset = [studio] {
        EXPECT_TRUE (studio->withDevice (studio->stateOf (0).uniqueId, [] (sim::SimDevice& device) {
            dynamic_cast<sim::SimReferenceController&> (device).pressPreset();
        }));
    };

    // In the switch's silence on the message thread: PRESET, then the poll takes the report.
    std::atomic<bool> armed { false };
    double gainInTheSilence = 1.0;
    bool reportTaken = false;
    platform::setPauseObserver ([&] (int ms) {
        if (ms != kGroupSwitchSilenceMs || ! juce::MessageManager::getInstance()->isThisTheMessageThread()
            || ! armed.exchange (false))
            return;
        pressPreset();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! (reportTaken = mainController->getAdapter()->volumeSettings().presetState)
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        gainInTheSilence = studio->masterGain();
    });

    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    apptest::appendSteps (road, apptest::menuBarItem (*this, kGroupPresetMenu, kDuplicateItem, "Group Preset > Duplicate"));
    road.push_back ({ "the panel of the second group", [this] { return panelShown() && activeGroupOfTheSetup() == 2; }, {} });
    road.push_back ({ "the program's window has the keyboard", [this] { return panelShown() && windowHasTheKeyboard(); }, {} });
    road.push_back (typeTheLevel ("55"));
    road.push_back ({ "the first group's button, PRESET pressed on the controller during the switch",
                      [this, &first] { return panelReads ("-55.0 dB") && apptest::buttonReady (panel(), first.groupName); },
                      [this, &first, &armed] {
                          armed.store (true);
                          apptest::clickButton (panel(), first.groupName);
                      } });
    road.push_back ({ "the preset's level on the panel, its button lit",
                      [this] {
                          return activeGroupOfTheSetup() == 1 && panelReads ("-40.0 dB")
                                 && panel()->presetLevel1Button.getToggleState();
                      },
                      {} });
    juce::String failure;
    const bool walked = apptest::walkRoad (road, failure, 60000);
    platform::setPauseObserver (nullptr);
    ASSERT_TRUE (walked) << failure;

    EXPECT_TRUE (reportTaken) << "the controller's report came in the silence";
    EXPECT_LE (gainInTheSilence, testsupport::masterGainOf (-100.0)) << "the network in the silence";
    EXPECT_EQ (mainController->getAdapter()->volumeSettings().level, -40.0) << "the record";
    EXPECT_EQ (studio->masterGain(), testsupport::masterGainOf (-40.0)) << "the network";

    pressPreset();
    EXPECT_TRUE (uitest::pumpUntil ([this] { return panelReads ("-55.0 dB"); }, 10000)) << panel()->levelLabel.getText();
    EXPECT_FALSE (panel()->presetLevel1Button.getToggleState());
    EXPECT_EQ (studio->masterGain(), testsupport::masterGainOf (-55.0)) << "the network";
    stopProgram();
}

// The level turned all the way down and made the start-up level: Max Level Restriction > "Set to
// Current Level" stores its lowest, -60 dB, and says so.
TEST_F (LevelRoad, TheRestrictionSetToTheLowestLevelNamesTheLevelStored)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = apptest::FirstRoad().steps (*this);
    road.push_back ({ "the program's window has the keyboard", [this] { return panelShown() && windowHasTheKeyboard(); }, {} });
    road.push_back (typeTheLevel ("100"));
    road.push_back ({ "-100 dB on the panel", [this] { return panelShown() && panel()->volumeSlider.getValue() == -100.0; }, {} });
    apptest::appendSteps (road, apptest::menuBarItemInSubmenus (*this, kSetupMenu, { kStartupLevelItem, 0 },
                                                                 "Setup > System Startup Level > \"Set to Current Level\""));
    road.push_back (okToTheInfoSaying ("Startup Level is set to -100 dB."));
    apptest::appendSteps (road, apptest::menuBarItemInSubmenus (*this, kSetupMenu, { kMaxLevelItem, 0 },
                                                                 "Setup > Max Level Restriction > \"Set to Current Level\""));
    road.push_back (okToTheInfoSaying ("Max level restriction is set to -60 dB."));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 60000)) << failure;
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        ASSERT_NE (mainController->getSetupModel(), nullptr);
        EXPECT_EQ (mainController->getSetupModel()->getMaxLevelLimit(), -60.0f);
    }
    stopProgram();
}

// What the PRESET press in a switch's silence left behind, shared with the pause observer, which
// runs on the switch's worker.
struct PresetInTheSilence
{
    std::atomic<bool> armed { false };
    std::atomic<bool> reportTaken { false };
    std::atomic<double> gain { 1.0 };
};

// Two groups at -55 dB, both first presets at -40 dB. The first group picked on the reference
// controller itself: the poll reads its group key and hands the switch to a worker. PRESET
// pressed on the controller while that switch waits in its silence: the studio stays silent
// meanwhile, then plays the preset's level, which every side shows; PRESET again goes back to
// -55 dB everywhere.
TEST_F (LevelRoad, ThePresetPressedDuringTheControllersGroupKeyPlaysThePresetsLevel)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const auto studio = program()->getSimulatedNetwork();
    ASSERT_NE (studio, nullptr);

    auto silence = std::make_shared<PresetInTheSilence>();
    platform::setPauseObserver ([this, silence, studio] (int ms) {
        if (ms != kGroupSwitchSilenceMs || juce::MessageManager::getInstance()->isThisTheMessageThread()
            || ! silence->armed.exchange (false))
            return;
        onTheController ([] (sim::SimReferenceController& c) { c.pressPreset(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! mainController->getAdapter()->volumeSettings().presetState && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        silence->reportTaken = mainController->getAdapter()->volumeSettings().presetState;
        silence->gain = studio->masterGain();
    });

    const apptest::FirstRoad first;
    auto road = secondGroupAtFiftyFiveDown (first);
    road.push_back ({ "the first group picked on the controller, PRESET pressed there during the switch",
                      [] { return ! mainController->getAdapter()->volumeSettings().presetState; },
                      [this, silence] {
                          silence->armed = true;
                          onTheController ([] (sim::SimReferenceController& c) { c.pickGroup (1); });
                      } });
    road.push_back ({ "the switch ended on the first group",
                      [silence] {
                          return ! silence->armed && ! mainController->groupSwitchPending() && activeGroupOfTheSetup() == 1;
                      },
                      {} });
    juce::String failure;
    const bool walked = apptest::walkRoad (road, failure, 60000);
    platform::setPauseObserver (nullptr);
    ASSERT_TRUE (walked) << failure;

    EXPECT_TRUE (silence->reportTaken) << "the controller's report came in the silence";
    EXPECT_LE (silence->gain.load(), testsupport::masterGainOf (-100.0)) << "the network in the silence";
    EXPECT_EQ (activeGroupOnTheReferenceController (*studio), 1);
    EXPECT_TRUE (everySideComesTo ({ -40.0, true }));

    onTheController ([] (sim::SimReferenceController& c) { c.pressPreset(); });
    EXPECT_TRUE (everySideComesTo ({ -55.0, false }));
    stopProgram();
}

// Two groups at -55 dB, both first presets at -40 dB. The PRESET of the reference controller's
// popup, opened from the panel, sets the level the studio plays, not the controller's alone;
// Dim All on the panel then dims that level and gives it back; the popup's PRESET off goes back
// to -55 dB, and the preset stays off.
TEST_F (LevelRoad, ThePopupsPresetThenDimAllOnAndOff)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const apptest::FirstRoad first;
    auto road = secondGroupAtFiftyFiveDown (first);
    road.push_back (apptest::clickReferenceControllerOnThePanel (*this));
    const auto popupsPresetLit = [] (bool lit) {
        auto* popup = apptest::popupOnDesktop<PopupZ120Info>();
        return popup != nullptr && popup->button (PopupZ120Info::presetButton).getToggleState() == lit;
    };
    road.push_back ({ "PRESET in the controller's popup", [popupsPresetLit] { return popupsPresetLit (false); },
                      [] { hands::click (apptest::popupOnDesktop<PopupZ120Info>()->button (PopupZ120Info::presetButton)); } });
    road.push_back ({ "the popup's PRESET lit", [popupsPresetLit] { return popupsPresetLit (true); }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 60000)) << failure;
    EXPECT_TRUE (everySideComesTo ({ -40.0, true })) << "after the popup's PRESET";

    // The box is modal: it closes before the panel takes a click, and opens again to be read.
    const auto dimAllThenThePopup = [this] (bool on) {
        std::vector<apptest::RoadStep> steps { closeThePopup (*this) };
        steps.push_back ({ juce::String ("Dim All ") + (on ? "on" : "off"),
                           [this, on] { return panelShown() && panel()->dimAllButton.getToggleState() != on; },
                           [this] { hands::click (panel()->dimAllButton); } });
        steps.push_back ({ "Dim All lit as clicked", [this, on] { return panelShown() && panel()->dimAllButton.getToggleState() == on; }, {} });
        steps.push_back (apptest::clickReferenceControllerOnThePanel (*this));
        steps.push_back ({ "the popup again", [] { return apptest::popupOnDesktop<PopupZ120Info>() != nullptr; }, {} });
        return steps;
    };
    ASSERT_TRUE (apptest::walkRoad (dimAllThenThePopup (true), failure)) << failure;
    EXPECT_TRUE (everySideComesTo ({ -40.0, true, true })) << "Dim All on";
    ASSERT_TRUE (apptest::walkRoad (dimAllThenThePopup (false), failure)) << failure;
    EXPECT_TRUE (everySideComesTo ({ -40.0, true, false })) << "Dim All off";

    const std::vector<apptest::RoadStep> presetOff {
        { "PRESET off in the controller's popup", [popupsPresetLit] { return popupsPresetLit (true); },
          [] { hands::click (apptest::popupOnDesktop<PopupZ120Info>()->button (PopupZ120Info::presetButton)); } },
        { "the popup's PRESET unlit", [popupsPresetLit] { return popupsPresetLit (false); }, {} },
    };
    ASSERT_TRUE (apptest::walkRoad (presetOff, failure)) << failure;
    EXPECT_TRUE (everySideComesTo ({ -55.0, false })) << "after the popup's PRESET off";
    // The panel lights its first preset whenever the level is the preset's: through its next
    // refresh the preset stays off.
    panel()->updateFromSystemState();
    uitest::pump (30);
    EXPECT_TRUE (everySideComesTo ({ -55.0, false })) << "after the panel's refresh";
    stopProgram();
}
} // namespace
} // namespace TAV_FILE_ID
