/*
 * Tests the cloud and power icons of a page header against a controller started by a rig. Mouse
 * events are built by hand and passed to the icons' handlers, and the results are read from
 * tooltips, picture colours, logged broadcasts, recorded dialogs and delayed calls. Delayed calls
 * wait in a list until a test runs them, so no test has to sleep. The rig has to be started before
 * a page is built on its controller, and it outlives the page. The final test uses no icons and
 * checks the rig's own table of devices.
 */
#include "support/core/CloudStandInRig.h"
#include "support/ui/PageRig.h"
#include "ui/common/PageHeaderIcons.h"

#include "core/MainController.h"
#include "core/SetupModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
const juce::Colour kGreen (0xFF007A53);
const juce::Colour kDarkButton (0xff323232);   // the dark theme's text button background
const juce::Colour kBlack (0xFF000000);
const juce::Colour kLightGrey (0xFFD3D3D3);

// Replacing a colour with itself changes nothing and answers whether the picture holds it.
bool holds (juce::Drawable* picture, juce::Colour colour)
{
    // A missing picture counts as holding no colour. The tests still notice it, because each round
    // also expects some colour to be present.
    return picture != nullptr && picture->replaceColour (colour, colour);
}

// A page holding the header icons, as the layout page, group page and panel do.
struct HeaderPage : juce::Component
{
    explicit HeaderPage (MainController& controller) : icons (*this, controller)
    {
        setSize (800, 600);
        // Placed from the page's width, so setSize has to come first: at 800 the icons start at
        // 720 and 760 and have 10 pixels between them.
        icons.cloudIcon.setBounds (getWidth() - 80, 16, 30, 30);
        icons.powerIcon.setBounds (getWidth() - 40, 16, 30, 30);
    }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
        // Comes after the fill, which would otherwise cover the pictures.
        icons.paintPictures (g);
    }
    PageHeaderIcons icons;
};

// Builds an event whose target and origin are both the given component, which tells the handler
// the icon it concerns. The current and the mouse-down position are equal, so it is a press
// without a drag. With no buttons it also serves for entering an icon.
juce::MouseEvent press (juce::Component& on, juce::ModifierKeys buttons)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, { 5.0f, 5.0f }, buttons, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now, { 5.0f, 5.0f }, now, 1,
                             false);
}

class HeaderIcons : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // started rig.
    void SetUp() override { ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter)); }

    uitest::PageRig rig;
};
} // namespace

TEST_F (HeaderIcons, CloudPictureAndTooltipFollowLoginAndReachability)
{
    HeaderPage page (rig.controller());
    struct Row
    {
        bool loggedIn, online;
        const char* tooltip;
    };
    // In an order that takes every colour both ways.
    const Row rows[] = {
        { false, false, "Non logged in and Offline" }, { true, true, "Logged in and Online" },
        { false, true, "Non logged in and Online" },   { true, false, "Logged in and Offline" },
        { false, false, "Non logged in and Offline" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.tooltip);
        // The flags are set directly, with no login or connection behind them. The icon shows the
        // change after updateCloudIcon has run.
        rig.controller().loggedIn.store (row.loggedIn);
        rig.controller().cloudOnline.store (row.online);
        page.icons.updateCloudIcon();
        auto* picture = page.icons.cloudPicture();
        EXPECT_EQ (page.icons.cloudIcon.getTooltip(), row.tooltip);
        // Two independent pairs of colours: being online chooses green or the button colour, being
        // logged in chooses light grey or black. Logged in and offline should thus hold light grey
        // and the button colour, and neither of the others.
        EXPECT_EQ (holds (picture, kGreen), row.online);
        EXPECT_EQ (holds (picture, kDarkButton), ! row.online);
        EXPECT_EQ (holds (picture, kLightGrey), row.loggedIn);
        EXPECT_EQ (holds (picture, kBlack), ! row.loggedIn);
    }

    // Off, on and off again, so the recolouring is checked in both directions.
    for (const int status : { 0, 1, 0 })
    {
        SCOPED_TRACE (status);
        rig.setup().systemPowerStatus = status;
        page.icons.updatePowerIcon (false);
        EXPECT_EQ (page.icons.powerIcon.getTooltip(), status == 1 ? "Power down system" : "Power up system");
        EXPECT_EQ (holds (page.icons.powerPicture(), kGreen), status == 1);
        EXPECT_EQ (holds (page.icons.powerPicture(), kDarkButton), status != 1);
        EXPECT_TRUE (holds (page.icons.powerPicture(), kLightGrey)) << "the symbol keeps its colour";
    }
}

TEST_F (HeaderIcons, PowerPressSwitchesOnAndArmsSensingLater)
{
    rig.controller().setPower (false, "tav");
    rig.setup().signalDetectionEnabled = true;
    // Drops what the setup above may have sent, so the broadcasts found below come from the
    // presses.
    rig.controllerRig.network().clearLog();
    {
        HeaderPage page (rig.controller());
        page.icons.mouseDown (press (page.icons.powerIcon, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        EXPECT_TRUE (rig.controllerRig.broadcasts (0x3A).empty()) << "a right press does nothing";
        EXPECT_TRUE (rig.delayedCalls.calls.empty());

        page.icons.mouseDown (press (page.icons.powerIcon, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        const auto frames = rig.controllerRig.broadcasts (0x3A);
        // Searched for among the frames, so further broadcasts of the same kind do not fail the
        // test.
        EXPECT_NE (std::find (frames.begin(), frames.end(), "FF 3A 03 7F"), frames.end());
        EXPECT_EQ (rig.controller().getSystemPowerStatus(), 1);
        // Stops the test before the element is read if nothing was scheduled. The delay has not
        // run yet, so sensing must still be unarmed below.
        ASSERT_EQ (rig.delayedCalls.calls.size(), 1u);
        EXPECT_EQ (rig.delayedCalls.calls[0].milliseconds, 3000);
        EXPECT_FALSE (rig.controller().signalDetectionArmed.load());
    }
    // The page is gone when the delay ends.
    rig.delayedCalls.runAll();
    // The delayed call may not depend on the page or its icons, which were destroyed at the end of
    // the scope above.
    EXPECT_TRUE (rig.controller().signalDetectionArmed.load());
}

TEST_F (HeaderIcons, CloudPressOpensTheDialogOfTheLoginState)
{
    HeaderPage page (rig.controller());
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    page.icons.mouseDown (press (page.icons.cloudIcon, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_TRUE (rig.host.dialogs.empty());

    page.icons.mouseDown (press (page.icons.cloudIcon, left));
    // Changed between two otherwise equal presses, so the login state alone accounts for the
    // different dialogs.
    rig.controller().loggedIn.store (true);
    page.icons.mouseDown (press (page.icons.cloudIcon, left));
    // Both dialogs are indexed below, so the count has to be certain first. It also shows that the
    // right press added none.
    ASSERT_EQ (rig.host.dialogs.size(), 2u);
    EXPECT_EQ (rig.host.dialogs[0].content->getName(), "CloudLogin");
    EXPECT_EQ (rig.host.dialogs[0].title, "Hovrin Cloud Login");
    EXPECT_EQ (rig.host.dialogs[1].content->getName(), "CloudUserInfo");
    EXPECT_EQ (rig.host.dialogs[1].title, "Hovrin Cloud Login Info");
    for (const auto& dialog : rig.host.dialogs)
    {
        EXPECT_EQ (dialog.width, 800);
        EXPECT_EQ (dialog.height, 650);
    }

    // Replaces the installed dialogs with an empty set. The count stays at 2 although the user is
    // still logged in and the press is the same as before.
    uicommon::installCloudDialogs ({});
    page.icons.mouseDown (press (page.icons.cloudIcon, left));
    EXPECT_EQ (rig.host.dialogs.size(), 2u) << "without cloud dialogs a press opens nothing";
}

TEST_F (HeaderIcons, EnteringTheCloudIconChecksTheConnection)
{
    controllertest::CloudStandInRig cloud (rig.controllerRig.folders.root);
    ASSERT_TRUE (cloud.started);
    cloud.connect (rig.controller());
    HeaderPage page (rig.controller());
    // Entering has to make the check itself: the flag and the tooltip are expected to be up to
    // date as soon as the handler returns.
    page.icons.mouseEnter (press (page.icons.cloudIcon, {}));
    EXPECT_TRUE (rig.controller().cloudOnline.load());
    EXPECT_EQ (page.icons.cloudIcon.getTooltip(), "Non logged in and Online");

    cloud.server->stop();
    // The second entry has to ask again and not keep the earlier answer, as the flag must go from
    // true back to false.
    page.icons.mouseEnter (press (page.icons.cloudIcon, {}));
    EXPECT_FALSE (rig.controller().cloudOnline.load()) << "a stopped cloud is unreachable";
}

TEST_F (HeaderIcons, Screenshot)
{
    HeaderPage page (rig.controller());
    rig.controller().cloudOnline.store (true);
    rig.controller().loggedIn.store (true);
    page.icons.updateCloudIcon();
    rig.setup().systemPowerStatus = 0;
    page.icons.updatePowerIcon (false);
    // Larger than on a page, to show the drawings.
    page.setSize (300, 160);
    // The page has no resized method, so the bounds from its constructor would stay as they were
    // and are set again by hand.
    page.icons.cloudIcon.setBounds (20, 20, 120, 120);
    page.icons.powerIcon.setBounds (160, 20, 120, 120);
    EXPECT_TRUE (uitest::saveScreenshot (page, "header-icons"));
}

TEST (PageRigNetwork, TableDevicesAreFoundPlacedAndGrouped)
{
    uitest::PageRig rig;
    // In each entry the values after the name are expected back below as ring, index and group
    // membership: 1, 0 and true for the first device, index 3 and no group for the second.
    ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter,
                            { { 0x300101, "T630A", 1, 0, true }, { 0x300102, "T630A", 1, 3, false } }));
    const auto first = rig.controllerRig.node (0x300101);
    const auto second = rig.controllerRig.node (0x300102);
    // The nodes are dereferenced below, so a device that was not found ends the test here.
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->ring(), 1);
    EXPECT_EQ (first->index(), 0);
    EXPECT_TRUE (first->inGroup());
    EXPECT_EQ (second->index(), 3);
    EXPECT_FALSE (second->inGroup());
}
} // namespace
} // namespace TAV_FILE_ID
