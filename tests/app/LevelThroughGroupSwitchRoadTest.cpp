// The studio's level across a group switch and the level restriction, each from the program's
// start on the default simulated network: the first road to the monitor control panel, then the
// user's own steps.
#include "support/app/FirstRoad.h"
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

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
} // namespace
} // namespace TAV_FILE_ID
