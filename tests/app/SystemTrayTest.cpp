/*
 * Tests when the tray component opens its panels, where they appear and what makes them leave. The
 * fixture builds the tray on the controller of a started rig and gives it a callback that reads a
 * flag, so a test decides whether the user counts as looking. The panel tests store a delay and a
 * location, cause a change from a second thread or by a synchronous message, then inspect the open
 * panels. The last test sends the tray a mouse press instead and judges it by the log, the active
 * group and the frames sent.
 */
#include "MainPagesFixture.h"

#include "app/KeyboardCommands.h"
#include "app/SystemTrayComponent.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "ui/panel/InfoPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The centre spot (location 4) on the rig's 1920 x 1040 display.
const juce::Rectangle<int> kCentreSpot (750, 430, 420, 180);
// Seconds a panel shows: longer than any test, so a panel leaves only when the test calls its
// timer, however slowly a busy machine runs the test.
constexpr int kOutlastsTheTest = 600;

class Tray : public apptest::MainPagesFixture
{
protected:
    void SetUp() override
    {
        start();
        // The lambda reads looking at each call, so a test can still change it after the tray
        // exists.
        tray = std::make_unique<SystemTrayComponent> (rig.controller(), commands, [this] { return looking; });
        rig.controller().levelChanged.addChangeListener (&levelNotices);
    }

    void TearDown() override
    {
        // levelNotices is destroyed with this class's own members, before those of the base class,
        // so it must be unregistered here or the broadcaster could keep a dangling pointer.
        rig.controller().levelChanged.removeChangeListener (&levelNotices);
        tray.reset();
    }

    void chooseDelayAndSpot (int delay, int location)
    {
        rig.properties.setValue ("toastPanelDelay_s", delay);
        rig.properties.setValue ("toastPanelLocation", location);
    }

    // A level change made away from the message thread, as a MIDI controller's is, once its
    // notification has reached every listener (the tray makes its panel as it hears it).
    void levelChangedElsewhere (float dB)
    {
        // Read before the thread starts, so a notification that comes early still counts as new.
        const int before = levelNotices.count;
        std::thread other ([this, dB] { rig.controller().setVolume (dB, "midi"); });
        other.join();
        // Ends as soon as the count rises; the 30 s matter only on failure, which is recorded
        // without stopping the test.
        if (! uitest::pumpUntil ([&] { return levelNotices.count > before; }, 30000))
            ADD_FAILURE() << "the change to " << dB << " dB was not notified within 30 s; panels open: " << panels();
    }

    int panels() const { return tray->openPanels().size(); }

    KeyboardCommands commands { {}, {} };
    bool looking = false;
    controllertest::CountingListener levelNotices;
    std::unique_ptr<SystemTrayComponent> tray;
};
} // namespace

TEST_F (Tray, NoPanelWhileTheDelayIsNever)
{
    levelChangedElsewhere (-25.0f);
    EXPECT_EQ (panels(), 0) << "no delay stored";
    chooseDelayAndSpot (-1, 4);
    levelChangedElsewhere (-24.0f);
    EXPECT_EQ (panels(), 0);
}

TEST_F (Tray, ALevelChangeWhileNotLookingShowsOnePanelThatLeavesByItsTimer)
{
    chooseDelayAndSpot (kOutlastsTheTest, 4);
    levelChangedElsewhere (-25.0f);
    ASSERT_EQ (panels(), 1);
    InfoPanel* panel = tray->openPanels()[0];
    EXPECT_EQ (panel->getBounds(), kCentreSpot);
    EXPECT_TRUE (panel->isOnDesktop());
    EXPECT_TRUE (panel->isAlwaysOnTop());
    EXPECT_TRUE (panel->isVisible());
    // The stored delay is in seconds and the timer runs in milliseconds: 600 becomes 600000.
    EXPECT_EQ (panel->getTimerInterval(), kOutlastsTheTest * 1000);
    EXPECT_EQ (panel->levelLabel.getText(), "-25.0");

    panel->mouseIsOver = [] { return true; };
    // Called directly, so no real time has to pass. With the mouse over it the panel stays and
    // must be able to leave on a later call.
    panel->timerCallback();
    EXPECT_EQ (panels(), 1) << "the mouse rests on it";
    panel->mouseIsOver = [] { return false; };
    // The panel leaves the tray's list in this call, so the pointer is not used afterwards.
    panel->timerCallback();
    EXPECT_EQ (panels(), 0);
}

TEST_F (Tray, NothingWhileTheUserLooks)
{
    // A delay of 3 would allow panels, so the flag alone accounts for the zero below.
    chooseDelayAndSpot (3, 4);
    looking = true;
    levelChangedElsewhere (-25.0f);
    rig.controller().muteToggled.sendSynchronousChangeMessage();
    EXPECT_EQ (panels(), 0);
}

TEST_F (Tray, EveryChangeMakesANewPanelOnTheSameSpot)
{
    chooseDelayAndSpot (kOutlastsTheTest, 4);
    // Five changes, from -30 to -26 dB, each through levelChanged, the eighth of the notifications
    // counted below.
    for (int i = 0; i < 5; ++i)
        levelChangedElsewhere (-30.0f + (float) i);
    ASSERT_EQ (panels(), 5);
    for (auto* panel : tray->openPanels())
        EXPECT_EQ (panel->getBounds(), kCentreSpot);

    // Each of the eight notifications counts; the others do not.
    for (auto* broadcaster : { &rig.controller().levelTextChanged, &rig.controller().levelViewChanged,
                               &rig.controller().groupViewChanged, &rig.controller().bassManagementBypassToggled,
                               &rig.controller().dimToggled, &rig.controller().muteToggled,
                               &rig.controller().powerStateChanged })
        broadcaster->sendSynchronousChangeMessage();
    // The five panels from the loop plus one for each of the seven broadcasters.
    EXPECT_EQ (panels(), 12);
    rig.controller().systemChanged.sendSynchronousChangeMessage();
    EXPECT_EQ (panels(), 12);

    // Detached, the tray deletes its panels and shows no more.
    juce::Component::SafePointer<InfoPanel> first (tray->openPanels()[0]);
    // The SafePointer turns null only when the panel is really deleted, which an empty list alone
    // would not prove.
    tray->detachFromController();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (panels(), 0);
    // The counter is still registered on levelChanged, so this waits for the notification even
    // though the tray no longer reacts.
    levelChangedElsewhere (-20.0f);
    EXPECT_EQ (panels(), 0);
}

TEST_F (Tray, APressActivatesGroupSevenWhichThreeGroupsRefuse)
{
    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        rig.setup().addGroup();
        rig.setup().addGroup();
        // Two groups join the one already there, so id 7 lies outside the range.
        ASSERT_EQ (rig.setup().groupCount(), 3);
    }
    const int activeBefore = rig.setup().getActiveGroupIndex();
    // Cleared after the set-up, so that frames() shows only what the press causes.
    rig.controllerRig.network().clearLog();

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    tray->mouseDown (juce::MouseEvent (source, {}, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       tray.get(), tray.get(), now, {}, now, 1, false));

    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("tried to activate invalid group with id: 7"));
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), activeBefore);
    EXPECT_TRUE (rig.controllerRig.frames().empty()) << "nothing sent";
}
} // namespace
} // namespace TAV_FILE_ID
