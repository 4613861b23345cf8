/*
 * Tests how tool windows and dialogs are opened, shared and closed, how a toast panel is placed,
 * and which file names are accepted. The window tests share a fixture that offers a plain
 * component as the active window, so positions can be checked to the pixel. Opened tool windows
 * land in the global list openToolWindows, which the tests read by index, and SafePointers show
 * whether a window or content has been deleted. The list outlives a single test, so the fixture
 * closes its windows on destruction. Dialogs may go only once messages are delivered, so their
 * tests pump the message loop before looking.
 */
#include "support/ui/FixedDisplayInfo.h"
#include "support/ui/GuiFixture.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/ShellHost.h"
#include "ui/common/ToolWindows.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// A content that tells the tool-window helpers its key and whether a group change spares it.
class KeyedContent : public juce::Component, public ToolWindowContent
{
public:
    explicit KeyedContent (juce::String toolKey, bool spared = false) : key (std::move (toolKey)), sparedByGroup (spared) {}
    juce::String getToolWindowKey() const override { return key; }
    bool isSparedByGroupChange() const override { return sparedByGroup; }

private:
    juce::String key;
    bool sparedByGroup;
};

// A dialog's content with a button of its own.
struct ContentWithButton : juce::Component
{
    ContentWithButton() { addAndMakeVisible (button); }
    juce::TextButton button { "Close" };
};

class ToolWindows : public uitest::GuiFixture
{
protected:
    ToolWindows()
    {
        activeWindow.setBounds (100, 50, 900, 650);
        screens.activeWindow = &activeWindow;
    }
    // Runs before the members are destroyed, so the windows close while activeWindow and screens
    // still exist.
    ~ToolWindows() override { closeAllToolWindows ({}); }

    // Gives null both for an index past the end and for an entry whose window has been deleted, so
    // a test must assert on it before using the window.
    static WindowWrapper* listed (size_t index)
    {
        return index < openToolWindows.size() ? openToolWindows[index].getComponent() : nullptr;
    }

    // Declared before screens, which holds a plain pointer to it: members are destroyed in reverse
    // order, so the component outlives that pointer.
    juce::Component activeWindow;
    uitest::FixedDisplayInfo screens;
};
} // namespace

TEST_F (ToolWindows, OpensBesideTheActiveWindowAndListsIt)
{
    openInToolWindow (new juce::Component(), "Device settings", 0, 800, 600);
    ASSERT_EQ (openToolWindows.size(), 1u);
    WindowWrapper* window = listed (0);
    ASSERT_NE (window, nullptr);
    // The window opens 20 pixels right of and below the active window's corner: 100 + 20 = 120 and
    // 50 + 20 = 70.
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (120, 70, 800, 600));
    EXPECT_EQ (window->getName(), "Device settings");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());

    // A desktop window is at least one pixel wide.
    openInToolWindow (new juce::Component(), "Zero", 0, 0, 600);
    // With a width of 0 the window sits at the origin instead of at (120, 70), while the height is
    // kept. The width may read 0 or 1, depending on whether the platform has widened it.
    ASSERT_NE (listed (1), nullptr);
    EXPECT_EQ (listed (1)->getPosition(), juce::Point<int> (0, 0));
    EXPECT_LE (listed (1)->getWidth(), 1);
    EXPECT_EQ (listed (1)->getHeight(), 600);
}

TEST_F (ToolWindows, WithoutAnActiveWindowNothingIsShownAndTheContentIsDeleted)
{
    screens.activeWindow = nullptr;
    juce::Component::SafePointer<juce::Component> content = new juce::Component();
    openInToolWindow (content.getComponent(), "Device settings", 0, 800, 600);
    EXPECT_TRUE (openToolWindows.empty());
    // The call took over a plain pointer, so when it shows nothing it has to delete the content
    // itself or the content would leak.
    EXPECT_EQ (content.getComponent(), nullptr);
}

TEST_F (ToolWindows, ContentsOfOneKeyShareAWindow)
{
    // Made ahead of the call and held in a SafePointer, so that its deletion can be seen
    // afterwards.
    juce::Component::SafePointer<juce::Component> second = new KeyedContent ("profiler");
    openInToolWindow (new KeyedContent ("profiler"), "Tonal Balance Profiler", 0, 800, 600);
    openInToolWindow (second.getComponent(), "Tonal Balance Profiler", 0, 800, 600);
    EXPECT_EQ (openToolWindows.size(), 1u);
    EXPECT_EQ (second.getComponent(), nullptr) << "the second profiler is discarded";

    closeAllToolWindows ({});
    // The key decides, not the title: three openings titled "Editor" with the keys A, B and A
    // leave two windows.
    openInToolWindow (new KeyedContent ("editor A"), "Editor", 0, 800, 600);
    openInToolWindow (new KeyedContent ("editor B"), "Editor", 0, 800, 600);
    openInToolWindow (new KeyedContent ("editor A"), "Editor", 0, 800, 600);
    EXPECT_EQ (openToolWindows.size(), 2u);

    // Contents without a key never match.
    openInToolWindow (new juce::Component(), "Test", 0, 400, 300);
    openInToolWindow (new juce::Component(), "Test", 0, 400, 300);
    // The two keyless windows join the two editors although they share a title: 2 + 2 = 4.
    EXPECT_EQ (openToolWindows.size(), 4u);
}

TEST_F (ToolWindows, GroupChangeSparesTheReferenceControllerWindowsUntilAllClose)
{
    openInToolWindow (new KeyedContent ("popup", true), "Popup", 0, 400, 300);
    openInToolWindow (new juce::Component(), "Device", 0, 400, 300);
    // Held apart from the list, so the checks after each closing do not depend on which entries
    // remain in it.
    juce::Component::SafePointer<WindowWrapper> popup = listed (0);
    juce::Component::SafePointer<WindowWrapper> device = listed (1);

    // Only a content that reports itself spared survives this argument; the plain component is no
    // ToolWindowContent and is closed.
    closeAllToolWindows ("group");
    EXPECT_EQ (device.getComponent(), nullptr);
    ASSERT_NE (popup.getComponent(), nullptr);

    closeAllToolWindows ("");
    EXPECT_EQ (popup.getComponent(), nullptr);
    EXPECT_TRUE (openToolWindows.empty());
}

TEST_F (ToolWindows, AWindowClosedByItsOwnButtonIsSkipped)
{
    openInToolWindow (new juce::Component(), "First", 0, 400, 300);
    openInToolWindow (new juce::Component(), "Second", 0, 400, 300);
    juce::Component::SafePointer<WindowWrapper> second = listed (1);
    listed (0)->closeButtonPressed();
    // The closed window leaves a null entry at index 0. Had the entry been removed, the second
    // window would have moved up and be returned here.
    EXPECT_EQ (listed (0), nullptr);

    // The loop over the list has to step over the null entry and still reach the second window.
    closeAllToolWindows ({});
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_TRUE (openToolWindows.empty());
}

TEST_F (ToolWindows, DialogCoversTheActiveWindowAndEscapeDeletesIt)
{
    activeWindow.setBounds (10, 20, 900, 650);
    juce::Component::SafePointer<juce::Component> content = new juce::Component();
    juce::Component::SafePointer<juce::DialogWindow> dialog = showDialog (content.getComponent(), "Group Preset Summary", 600, 700);
    ASSERT_NE (dialog.getComponent(), nullptr);

    // The dialog takes the active window's bounds unchanged; the 600 by 700 passed in do not show
    // in them.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (10, 20, 900, 650));
    EXPECT_EQ (dialog->getName(), "Group Preset Summary");
    EXPECT_EQ (dialog->getContentComponent(), content.getComponent());
    const auto border = dialog->getContentComponentBorder();
    EXPECT_EQ (content->getWidth(), 900 - border.getLeftAndRight());
    EXPECT_EQ (content->getHeight(), 650 - border.getTopAndBottom());
    EXPECT_GT (border.getTop(), 0) << "the title bar";
    EXPECT_FALSE (dialog->isResizable());

    // Called through the base class, where keyPressed is public; as it is virtual, the dialog's
    // own handler still runs.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog.getComponent() == nullptr; }));
    EXPECT_EQ (content.getComponent(), nullptr);
}

TEST_F (ToolWindows, CloseDialogOfEndsTheDialogHoldingTheContentOnly)
{
    // The typed pointer is needed to reach the button. It dangles once the dialog has deleted its
    // content, so the later check uses the SafePointer.
    auto* content = new ContentWithButton();
    juce::Component::SafePointer<juce::Component> watched = content;
    juce::Component::SafePointer<juce::DialogWindow> below = uicommon::showDialogWindow (content, "Below", 600, 700);
    // Opened later, so the foremost modal window: closing the one below must spare it.
    juce::Component::SafePointer<juce::DialogWindow> top = uicommon::showDialogWindow (new juce::Component(), "Top", 600, 700);
    ASSERT_NE (below.getComponent(), nullptr);
    ASSERT_NE (top.getComponent(), nullptr);

    // Through a child of its content, as the content's own button closes it.
    uicommon::closeDialogOf (&content->button);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return below.getComponent() == nullptr; }));
    EXPECT_EQ (watched.getComponent(), nullptr);
    ASSERT_NE (top.getComponent(), nullptr);
    EXPECT_TRUE (top->isCurrentlyModal());

    // This time the content itself is passed, not a child of it; both lead to the dialog around
    // them.
    uicommon::closeDialogOf (top->getContentComponent());
    EXPECT_TRUE (uitest::pumpUntil ([&] { return top.getComponent() == nullptr; }));
}

TEST_F (ToolWindows, CloseDialogOfLeavesContentsOutsideADialogAlone)
{
    uicommon::closeDialogOf (nullptr);

    juce::Component loose;
    uicommon::closeDialogOf (&loose);

    // A modal window that is no dialog window keeps its modal state.
    juce::DocumentWindow window ("Tool", juce::Colours::black, 0);
    auto* content = new juce::Component();
    content->setSize (200, 100);
    window.setContentOwned (content, true);
    window.setVisible (true);
    window.enterModalState (false);
    uicommon::closeDialogOf (content);
    // The end of a modal state is handled through messages, so a check made at once could pass
    // while an exit was still under way.
    uitest::pump (100);
    // The argument false asks whether the window is modal at all, not whether it is the foremost
    // modal one.
    EXPECT_TRUE (window.isCurrentlyModal (false));
    EXPECT_EQ (window.getContentComponent(), content);
    // The window lives on the stack, so its modal state is ended before it is destroyed.
    window.exitModalState (0);
}

// The shut-down's close of the windows the framework holds: each box and menu launched
// asynchronously goes at once, with its content, no message delivered; a modal window that an
// owner holds stays with it.
TEST_F (ToolWindows, FrameworkHeldWindowsCloseAtOnceAndOwnedOnesStay)
{
    juce::DocumentWindow main ("Main", juce::Colours::black, 0);
    main.setBounds (0, 0, 800, 600);
    main.setVisible (true);
    // Returns a SafePointer taken before the content is moved into the box, so a null result later
    // means that the box has deleted its content.
    const auto launchCallOut = [] (juce::Component* parent) {
        auto content = std::make_unique<juce::Component>();
        content->setSize (200, 100);
        juce::Component::SafePointer<juce::Component> watched (content.get());
        juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 300, 10, 10 }, parent);
        return watched;
    };
    const auto inMain = launchCallOut (&main);
    const auto onDesktop = launchCallOut (nullptr);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Information", "A box.");
    // Index 0 is the foremost modal component, so the box has to be fetched before the menu opens
    // and takes that place.
    const juce::Component::SafePointer<juce::Component> box (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    juce::PopupMenu menu;
    menu.addItem (1, "Item");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 400, 400, 1, 1 }));
    const juce::Component::SafePointer<juce::Component> menuWindow (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    juce::DocumentWindow owned ("Owned", juce::Colours::black, 0);
    owned.setBounds (50, 50, 200, 100);
    owned.setVisible (true);
    // Entered without asking for deletion on dismissal, since the stack owns this window.
    owned.enterModalState (false);
    ASSERT_NE (box.getComponent(), nullptr);
    // If the menu had not become modal, index 0 would still be the message box and the menu would
    // go untested.
    ASSERT_NE (menuWindow.getComponent(), box.getComponent());

    // No messages are pumped after this call, so the null pointers below prove that the deletion
    // happened inside it.
    uicommon::closeFrameworkHeldWindows();
    EXPECT_EQ (inMain.getComponent(), nullptr) << "the call-out box in the main window";
    EXPECT_EQ (onDesktop.getComponent(), nullptr) << "the call-out box on the desktop";
    EXPECT_EQ (box.getComponent(), nullptr) << "the message box";
    EXPECT_EQ (menuWindow.getComponent(), nullptr) << "the menu";
    EXPECT_TRUE (owned.isVisible()) << "the window its owner holds";
}

TEST_F (ToolWindows, ToastPanelPlacement)
{
    struct Row
    {
        juce::Rectangle<int> area;
        int location;
        juce::Point<int> expected;
    };
    // A 420 by 180 panel leaves 1500 by 860 pixels spare in a 1920 by 1040 area. Location 8 is
    // expected at (1500, 860), 4 at half of both, (750, 430), and 5 at (750, 860). In the 1365 by
    // 1041 area the spare 945 and 861 halve to 472 and 430, rounded down. Locations 0, 9 and -1
    // give the area's own corner.
    const Row rows[] = {
        { { 0, 0, 1920, 1040 }, 5, { 750, 860 } },    { { 100, 30, 1920, 1040 }, 0, { 100, 30 } },
        { { 100, 30, 1920, 1040 }, 9, { 100, 30 } },  { { 100, 30, 1920, 1040 }, 4, { 750, 430 } },
        { { 100, 30, 1920, 1040 }, 8, { 1500, 860 } }, { { 0, 0, 1365, 1041 }, 4, { 472, 430 } },
        { { 100, 30, 1920, 1040 }, -1, { 100, 30 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.area.toString() + " at " + juce::String (row.location));
        screens.areas = { row.area };
        juce::Component panel;
        placeToastPanel (&panel, "ignored", row.location);
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (row.expected.x, row.expected.y, 420, 180));
        EXPECT_TRUE (panel.isAlwaysOnTop());
        EXPECT_TRUE (panel.isVisible());
        // Only a component on the desktop with a native window has a peer, and the style flags are
        // read from it.
        ASSERT_NE (panel.getPeer(), nullptr);
        EXPECT_EQ (panel.getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);
    }
}

TEST (FileNames, RefusedAndAcceptedNames)
{
    // Covers the empty name, a space at either end, names of dots, two dots inside a name, a
    // control character and one forbidden character.
    const char* const refused[] = { "", " Room", "Room ", ".", "..", "a..b", "a\tb", "Room+1" };
    for (const char* name : refused)
        EXPECT_FALSE (isValidFileName (name)) << "'" << name << "'";
    const juce::String characters = "\\/:*?|<>\"#%&{}$!'@+=`";
    // Fixes the count, so that a wrong escape in the literal cannot silently drop a character from
    // the loop.
    ASSERT_EQ (characters.length(), 21);
    // Each character is appended alone to an otherwise plain name, so a refusal can only come from
    // that character.
    for (int i = 0; i < characters.length(); ++i)
        EXPECT_FALSE (isValidFileName ("Room" + characters.substring (i, i + 1))) << characters.substring (i, i + 1);

    EXPECT_TRUE (isValidFileName ("My Room 2"));
    // The bytes c3 a4 form a single letter in UTF-8, so accepted names are not limited to ASCII.
    EXPECT_TRUE (isValidFileName (juce::CharPointer_UTF8 ("Studio \xc3\xa4")));
    EXPECT_EQ (forbiddenNameCharacters(), "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `");
}
} // namespace
} // namespace TAV_FILE_ID
