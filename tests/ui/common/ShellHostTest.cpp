/*
 * Checks that the free functions for pages, dialogs and tool windows reach whichever shell host is
 * installed, and that the makers build what was registered for a kind. A recording host stands in
 * for the main window and notes each request. Test makers note the controller and arguments they
 * are given.
 */
#include "support/ui/GuiFixture.h"
#include "support/ui/RecordingShellHost.h"
#include "support/CapturedLog.h"
#include "ui/common/Makers.h"
#include "ui/common/ShellHost.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
class ShellSeam : public uitest::GuiFixture
{
};

// Never used as a controller: the makers only hand the reference on.
MainController& someController()
{
    // Static storage gives the same address on every call, and the test compares addresses to see
    // that the controller was passed through.
    static char storage[8];
    return *reinterpret_cast<MainController*> (storage);
}
} // namespace

// Holds only while no host is installed, so a host made by a test must be gone when that test
// ends.
TEST_F (ShellSeam, WithoutAHostThereIsNoMainComponentAndNoTitle)
{
    ASSERT_EQ (getMainComponent(), nullptr);
    EXPECT_EQ (makeVersionText(), "");
}

TEST_F (ShellSeam, TheFreeFunctionsReachTheInstalledHost)
{
    {
        // The inner scope sets the host's lifetime: it is installed on construction and gone after
        // the brace, where getMainComponent() is null again.
        uitest::RecordingShellHost host;
        ASSERT_EQ (getMainComponent(), &host);
        EXPECT_EQ (makeVersionText(), "TAV test host");

        // A SafePointer turns null when its component is deleted, which lets the test see the
        // host, as owner of the page, delete it on replacement.
        juce::Component::SafePointer<juce::Component> first = new juce::Component ("first");
        getMainComponent()->setContentComponent (first.getComponent());
        EXPECT_EQ (getMainComponent()->currentPage(), first.getComponent());
        EXPECT_EQ (first->getParentComponent(), &host.component());

        getMainComponent()->setContentComponent (new juce::Component ("second"));
        EXPECT_EQ (first.getComponent(), nullptr) << "the old page is deleted inside the call";
        EXPECT_EQ (getMainComponent()->currentPage()->getName(), "second");

        // The recording host gives no dialog back, so the call is judged by the type name, title
        // and size it noted.
        EXPECT_EQ (showDialog (new juce::Label(), "About TAV", 484, 435), nullptr);
        ASSERT_EQ (host.dialogs.size(), 1u);
        EXPECT_EQ (host.dialogs[0].className, "juce::Label");
        EXPECT_EQ (host.dialogs[0].title, "About TAV");
        EXPECT_EQ (host.dialogs[0].width, 484);
        EXPECT_EQ (host.dialogs[0].height, 435);

        openInToolWindow (new juce::Component(), "TAV Help", 0, 800, 600);
        closeAllToolWindows ("group");
        // Closing is noted as a filter only; the tool window's entry stays in the list.
        ASSERT_EQ (host.toolWindows.size(), 1u);
        EXPECT_EQ (host.toolWindows[0].title, "TAV Help");
        EXPECT_EQ (host.closeFilters, juce::StringArray ("group"));
    }
    EXPECT_EQ (getMainComponent(), nullptr);
}

TEST_F (ShellSeam, MakersBuildWithTheControllerPassedIn)
{
    // Each test maker's second argument becomes the name of the component it builds, by which the
    // page is recognised below.
    uitest::ScopedTestMaker group (uicommon::PageKind::group, "group page");
    uitest::ScopedTestMaker settings (uicommon::ContentKind::nodeSettingsDialog, "settings");
    juce::Component tile;
    uicommon::MakerArguments arguments;
    arguments.tile = &tile;
    arguments.editMode = true;

    const auto page = uicommon::makePage (uicommon::PageKind::group, someController());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getName(), "group page");
    EXPECT_EQ (group.controllerPassed, &someController());

    const auto content = uicommon::makeContent (uicommon::ContentKind::nodeSettingsDialog, someController(), arguments);
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (settings.argumentsPassed.tile, &tile);
    EXPECT_TRUE (settings.argumentsPassed.editMode);

    // Created after the successful calls, so it counts just the two failing ones: each kind
    // without a maker gives null and one log line.
    testsupport::CapturedLog log;
    EXPECT_EQ (uicommon::makePage (uicommon::PageKind::syncora, someController()), nullptr);
    EXPECT_EQ (uicommon::makeContent (uicommon::ContentKind::adapterPopup, someController()), nullptr);
    EXPECT_EQ (log.lines().size(), 2);
}
} // namespace
} // namespace TAV_FILE_ID
