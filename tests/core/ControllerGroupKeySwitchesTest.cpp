// The switches the reference controller's group key asks for while its first switch stands in
// its silence: the key pressed on the controller, read by poll passes, the switch run by the
// controller's switch worker. Only the user's last choice runs after the first switch, and a
// choice by another road (a click, File > New, File > Open) drops a press still waiting, so that
// the last choice stands on every side: the setup's active group, the adapter's group record and
// the controller's display.
#include "ControllerTestSupport.h"
#include "support/LevelsOnTheWire.h"
#include "support/SwitchSilenceHold.h"
#include "sim/SimReferenceController.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using Lock = std::lock_guard<NodeListLock>;

namespace
{
constexpr float kUserDb = -30.0f;
constexpr int kFirstSwitchTo = 2;   // from group 1

// The reference controller linked, with the level left to the network; two groups, the first
// active, at -30 dB.
class GroupKeyStudio
{
public:
    ::testing::AssertionResult start()
    {
        rig.addAdapter (6);
        if (auto started = rig.start(); ! started)
            return started;
        rig.passes (1);
        if (! rig.adapter().online.load())
            return ::testing::AssertionFailure() << "the reference controller was not linked";
        auto connectors = rig.adapter().connectorSettings();
        connectors.out = "NONE";
        rig.adapter().setConnectors (connectors, false);
        rig.setup().addGroup();
        rig.controller->activateGroup (1);
        rig.controller->setVolume (kUserDb, "tav");
        return expectGroupEverywhere (1);
    }

    // Pressed on the controller and read by a status pass, as the poll reads it.
    void pressGroupKey (int n)
    {
        rig.network().withDevice (sim::makeAdapterState (6).uniqueId, [n] (sim::SimDevice& device) {
            dynamic_cast<sim::SimReferenceController&> (device).pickGroup (n);
        });
        if (pollPassCounter.load() == 4)
            pollPassCounter.store (0);   // a status pass, not the full one
        rig.passes (1);
    }

    // The first switch, to group 2, asked by the group key and held in its silence by `hold`.
    ::testing::AssertionResult firstSwitchHeld (testsupport::SwitchSilenceHold& hold)
    {
        pressGroupKey (kFirstSwitchTo);
        if (! hold.reached())
            return ::testing::AssertionFailure() << "the key's switch never reached its silence";
        return ::testing::AssertionSuccess();
    }

    // The setup's active group, the adapter's group record and the controller's display.
    ::testing::AssertionResult expectGroupEverywhere (int group)
    {
        int active = 0;
        {
            const Lock lock (rig.controller->nodeListMutex);
            active = rig.setup().getActiveGroupIndex();
        }
        const int recorded = rig.adapter().groupSettings().active;
        int shown = 0;
        rig.network().withDevice (sim::makeAdapterState (6).uniqueId, [&shown] (sim::SimDevice& device) {
            shown = dynamic_cast<sim::SimReferenceController&> (device).group.active;
        });
        if (active == group && recorded == group && shown == group)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "group " << group << " wanted; the setup has " << active
                                             << ", the record " << recorded << ", the controller shows " << shown;
    }

    ControllerRig rig;
};

std::string listed (const std::vector<int>& groups)
{
    std::ostringstream text;
    for (const int group : groups)
        text << group << ' ';
    return text.str();
}
} // namespace

// Keys pressed while the first switch stands: after it, one switch runs for the last press, none
// when that is the group the first switch takes the studio to. The studio then plays the user's
// level.
TEST (GroupKeyDuringASwitch, OnlyTheLastPressRunsAfterTheSwitchThatStands)
{
    struct Case
    {
        std::vector<int> presses;
        int switchesAfterTheFirst;
    };
    const Case cases[] = {
        { { 1 }, 1 },
        { { 1, 1 }, 1 },   // the waiting switch's group again
        { { 1, 2, 1 }, 1 },
        { { 2 }, 0 },   // the first switch's group again
        { { 1, 2, 1, 2, 1, 2, 1, 2 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pressed meanwhile: " + listed (c.presses));
        GroupKeyStudio studio;
        ASSERT_TRUE (studio.start());
        auto& rig = studio.rig;

        testsupport::SwitchSilenceHold hold;
        ASSERT_TRUE (studio.firstSwitchHeld (hold));
        for (const int group : c.presses)
            studio.pressGroupKey (group);
        hold.release();
        ASSERT_TRUE (rig.switchesEnd());

        EXPECT_EQ (hold.silences(), 1 + c.switchesAfterTheFirst) << "switches run, each a silence of the studio";
        EXPECT_TRUE (studio.expectGroupEverywhere (c.presses.back()));
        EXPECT_EQ (rig.network().masterGain(), testsupport::masterGainOf (kUserDb)) << "the network";
    }
}

// A choice by another road while a press waits behind the first switch: the press gives way,
// whenever the first switch ends. A press read after the choice is the user's last: it runs.
TEST (GroupKeyDuringASwitch, AChoiceByAnotherRoadDropsThePressStillWaiting)
{
    struct Case
    {
        const char* name;
        std::function<void (GroupKeyStudio&)> meanwhile;
        int expectedGroup;
        int switchesAfterTheFirst = 0;
    };
    const Case cases[] = {
        // The group the first switch goes to: a switch that began ends as it ends, whatever came
        // in its silence.
        { "a click on group 2 (a preset button, a shortcut, MIDI, the tray)",
          [] (GroupKeyStudio& s) { s.rig.controller->activateGroup (2); }, 2 },
        { "a click on group 2, then the key pressed for group 1",
          [] (GroupKeyStudio& s) {
              s.rig.controller->activateGroup (2);
              s.pressGroupKey (1);
          },
          1, 1 },
        { "File > New",
          [] (GroupKeyStudio& s) {
              s.rig.controller->newSetup();
              s.rig.untilFullPass();   // links the controller again
          },
          1 },
        { "File > Open of a setup saved on group 2",
          [] (GroupKeyStudio& s) {
              ASSERT_TRUE (s.rig.controller->ReadSetup (s.rig.controller->getSetupFilesFolder() + "/OnGroup2.rux"));
              s.rig.untilFullPass();
          },
          2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GroupKeyStudio studio;
        ASSERT_TRUE (studio.start());
        auto& rig = studio.rig;
        rig.controller->activateGroup (2);
        ASSERT_TRUE (rig.controller->WriteSetup (rig.controller->getSetupFilesFolder() + "/OnGroup2.rux", false));
        rig.controller->activateGroup (1);

        testsupport::SwitchSilenceHold hold;
        ASSERT_TRUE (studio.firstSwitchHeld (hold));
        studio.pressGroupKey (1);
        c.meanwhile (studio);
        hold.release();
        ASSERT_TRUE (rig.switchesEnd());

        EXPECT_EQ (hold.silences(), 1 + c.switchesAfterTheFirst) << "switches run by the key";
        EXPECT_TRUE (studio.expectGroupEverywhere (c.expectedGroup));
    }
}
} // namespace
} // namespace TAV_FILE_ID
