#include "MainPagesFixture.h"

#include "support/app/FirstRoad.h"
#include "support/app/ProgramFixture.h"
#include "support/app/UserHands.h"
#include "support/ui/WindowStacking.h"
#include "app/AppGlobals.h"
#include "core/MainController.h"

#include "adapter/Adapter.h"
#include "app/KeyboardCommands.h"
#include "core/AppProperties.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "support/CapturedLog.h"
#include "ui/common/ShellHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <mutex>
#include <optional>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Frames = std::vector<std::string>;
using Info = juce::ApplicationCommandTarget::InvocationInfo;

class Commands : public apptest::MainPagesFixture
{
protected:
    Commands() { commandManager = new juce::ApplicationCommandManager(); }
    ~Commands() override
    {
        page.reset();
        delete commandManager;
        commandManager = nullptr;
    }

    // The rig's network with a second group; the first is active.
    void startWithTwoGroups()
    {
        start();
        rig.controller().duplicateCurrentGroup();
        rig.controller().activateGroup (1);
        rig.controllerRig.network().clearLog();
    }

    bool run (juce::CommandID id) { return commands.perform (Info (id)); }
    double level() { return rig.controllerRig.adapter().volumeSettings().level; }

    int hides = 0, resumes = 0;
    KeyboardCommands commands { [this] { ++hides; }, [this] { ++resumes; } };
    std::unique_ptr<juce::Component> page;
};

TEST_F (Commands, Info)
{
    struct Row
    {
        juce::CommandID id;
        const char* shortName;
        const char* description;
        std::vector<juce::KeyPress> keys;
    };
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    std::vector<Row> rows = {
        { 1, "Toggle Mute", "Toggle mute state", { { juce::KeyPress::spaceKey, ctrl, 0 }, { 'M', ctrl, 0 } } },
        { 2, "Toggle Dim", "Toggle Dim state", { { 'D', ctrl, 0 } } },
        { 3, "Set Preset 1", "Set Preset 1 state", { { 'P', ctrl, 0 } } },
        { 4, "Set Preset 2", "Set Preset 2 state", { { 'L', ctrl, 0 } } },
        { 5, "Toggle BM Bypass", "Toggle BM Bypass state", { { 'B', ctrl, 0 } } },
        { 6, "Volume up", "Step volume up", { { juce::KeyPress::upKey, ctrl, 0 } } },
        { 7, "Group up", "Step group up", { { juce::KeyPress::rightKey, ctrl, 0 } } },
        { 8, "Volume down", "Step volume down", { { juce::KeyPress::downKey, ctrl, 0 } } },
        { 9, "Group down", "Step group down", { { juce::KeyPress::leftKey, ctrl, 0 } } },
        { 10, "Activate group 1", "Activate group 1", { { '1', ctrl, 0 } } },
        { 14, "Activate group 5", "Activate group 5", { { '5', ctrl, 0 } } },
        { 18, "Activate group 9", "Activate group 9", { { '9', ctrl, 0 } } },
        { 19, "Activate group 10", "Activate group 10", { { '0', ctrl, 0 } } },
        { 20, "Hide UI", "Hide UI", {} },
        { 21, "Resume UI", "Resume UI", {} },
        { 22, "Keypress enable disable", "Keypress enable disable", {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        juce::ApplicationCommandInfo info (row.id);
        commands.getCommandInfo (row.id, info);
        EXPECT_EQ (info.shortName, row.shortName);
        EXPECT_EQ (info.description, row.description);
        EXPECT_EQ (info.categoryName, "Button");
        EXPECT_EQ (info.flags, 0);
        ASSERT_EQ (info.defaultKeypresses.size(), (int) row.keys.size());
        for (size_t i = 0; i < row.keys.size(); ++i)
            EXPECT_EQ (info.defaultKeypresses[(int) i], row.keys[i]);
    }

    for (juce::CommandID outside : { 0, 23 })
    {
        juce::ApplicationCommandInfo info (outside);
        info.shortName = "kept";
        commands.getCommandInfo (outside, info);
        EXPECT_EQ (info.shortName, "kept");
    }
}

TEST_F (Commands, OfferedAndPerformed)
{
    start();
    juce::Array<juce::CommandID> offered;
    commands.getAllCommands (offered);
    EXPECT_EQ (offered, juce::Array<juce::CommandID> ({ 20, 21, 22 }));

    rig.properties.setValue ("keyboardshortcutsenabled", true);
    offered.clear();
    commands.getAllCommands (offered);
    juce::Array<juce::CommandID> expected { 20, 21, 22 };
    for (int id = 1; id <= 19; ++id)
        expected.add (id);
    EXPECT_EQ (offered, expected);

    EXPECT_FALSE (run (0));
    EXPECT_FALSE (run (23));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("Command ID: 0 triggered"));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("Command ID: 23 triggered"));

    EXPECT_TRUE (run (20));
    EXPECT_TRUE (run (21));
    EXPECT_EQ (hides, 1);
    EXPECT_EQ (resumes, 1);
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("Hiding UI"));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("Resuming UI"));
}

TEST_F (Commands, Controls)
{
    startWithTwoGroups();
    controllertest::CountingListener muteToggles;
    rig.controller().muteToggled.addChangeListener (&muteToggles);

    EXPECT_TRUE (run (1));
    EXPECT_EQ (rig.controllerRig.frames (0x2B), Frames { "01 2B 01" });
    EXPECT_TRUE (rig.controllerRig.adapter().volumeSettings().mute);
    rig.controller().muteToggled.dispatchPendingMessages();
    EXPECT_EQ (muteToggles.count, 1);
    rig.controller().muteToggled.removeChangeListener (&muteToggles);
    EXPECT_TRUE (run (1));
    EXPECT_FALSE (rig.controllerRig.adapter().volumeSettings().mute);

    rig.controller().setVolume (-0.3f, "");
    EXPECT_TRUE (run (6));
    EXPECT_DOUBLE_EQ (level(), 0.0);
    rig.controller().setVolume (-99.8f, "");
    EXPECT_TRUE (run (8));
    EXPECT_DOUBLE_EQ (level(), -100.0);

    rig.controllerRig.network().clearLog();
    EXPECT_TRUE (run (5));
    EXPECT_TRUE (rig.controllerRig.broadcasts (0x2D).empty());

    EXPECT_TRUE (run (19));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("tried to activate invalid group with id: 10"));

    EXPECT_TRUE (run (11));
    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    }

    rig.controller().activateGroup (0);
    rig.controller().setVolume (-30.0f, "");
    EXPECT_TRUE (run (3));
    EXPECT_FLOAT_EQ (rig.controller().getVolume(), -30.0f);
}

TEST_F (Commands, KeysFollowTheSetting)
{
    start();
    rig.properties.setValue ("keyboardshortcutsenabled", true);
    commandManager->registerAllCommandsForTarget (&commands);
    commandManager->setFirstCommandTarget (&commands);
    page = uicommon::makePage (uicommon::PageKind::monitorControlPanel, rig.controller());
    ASSERT_NE (page, nullptr);
    const juce::KeyPress ctrlM ('M', juce::ModifierKeys::ctrlModifier, 0);

    EXPECT_TRUE (commandManager->getKeyMappings()->keyPressed (ctrlM, page.get()));
    EXPECT_TRUE (rig.controllerRig.adapter().volumeSettings().mute);

    rig.properties.removeValue ("keyboardshortcutsenabled");
    EXPECT_TRUE (run (22));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("keypress disable called"));
    EXPECT_FALSE (commandManager->getKeyMappings()->keyPressed (ctrlM, page.get()));
    EXPECT_TRUE (rig.controllerRig.adapter().volumeSettings().mute);
    EXPECT_TRUE (run (1));
    EXPECT_FALSE (rig.controllerRig.adapter().volumeSettings().mute);

    rig.properties.setValue ("keyboardshortcutsenabled", true);
    EXPECT_TRUE (run (22));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("keypress enable called"));
    EXPECT_TRUE (commandManager->getKeyMappings()->keyPressed (ctrlM, page.get()));
    EXPECT_TRUE (rig.controllerRig.adapter().volumeSettings().mute);
    commandManager->setFirstCommandTarget (nullptr);
}

// The program itself, started with a setup open (so the monitor control panel is its first page)
// and shortcuts enabled: Ctrl+M works at once, before any menu action makes a new page.
class ShortcutsAtStart : public apptest::ProgramFixture
{
protected:
    // A point of the page no control covers: a click there hands the keyboard focus into the
    // page without pressing anything.
    static std::optional<juce::Point<int>> bareSpotOf (juce::Component& page)
    {
        for (int y = page.getHeight() - 4; y > 0; y -= 8)
            for (int x = 4; x < page.getWidth(); x += 8)
                if (page.getComponentAt (x, y) == &page)
                    return juce::Point<int> (x, y);
        return std::nullopt;
    }

    // The program started a second time on the setup it saved, with shortcuts enabled: the
    // monitor control panel, once the adapter is online.
    Adapter* startOnThePanelWithShortcuts()
    {
        if (! startProgram ("--simulate"))
            return nullptr;
        if (! mainController->WriteSetup (setupFilesFolder().getChildFile ("Keys.rux").getFullPathName(), false))
            return nullptr;
        appProperties->setValue ("keyboardshortcutsenabled", true);
        stopProgram();

        if (! startProgram ("--simulate") || currentPage() == nullptr || currentPage()->getComponentID() != "MonitorController")
            return nullptr;
        Adapter* adapter = mainController->getAdapter();
        if (adapter == nullptr || ! uitest::pumpUntil ([adapter] { return adapter->online.load(); }, 10000))
            return nullptr;
        // The welcome picture's window going hands the display's focus back to the main window,
        // which the framework answers by giving the window itself the keyboard focus: a user
        // acts once it has gone.
        if (! uitest::pumpUntil ([] { return apptest::screen::findOnDesktop<juce::SplashScreen>() == nullptr; }))
            return nullptr;
        return adapter;
    }

    // A click as the display hands it over: the window clicked comes to the front with the
    // display's keyboard focus, then the button goes down and up on the component.
    static void clickAsTheDisplayHandsItOver (juce::Component& target)
    {
        if (auto* peer = target.getPeer())
            peer->toFront (true);
        apptest::hands::click (target);
    }

    bool startupLevelEnabled() const
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        return mainController->getSetupModel()->startupLevelEnabled;
    }

    // Setup > System Startup Level > "Startup Level Enabled", the menus opened as the roads open
    // them and the item taken as a click takes it; true once the menu has closed and the setup
    // took the change. (The menus follow the real pointer, which the test's mouse does not move.)
    bool toggleStartupLevelByAClick()
    {
        constexpr int kSetupMenu = 2, kStartupLevelItem = 7;
        const bool before = startupLevelEnabled();
        auto* bar = apptest::screen::find<juce::MenuBarComponent> (*mainContent());
        if (bar == nullptr)
            return false;
        bar->showMenu (kSetupMenu);
        if (! uitest::pumpUntil ([this] { return apptest::menuShownOrOpenedAgain (*this, kSetupMenu); }))
            return false;
        juce::Component* setupMenu = apptest::screen::topModal();
        for (int i = 0; i < kStartupLevelItem; ++i)
            apptest::hands::press (*setupMenu, juce::KeyPress (juce::KeyPress::downKey));
        apptest::hands::press (*setupMenu, juce::KeyPress (juce::KeyPress::rightKey));
        if (! uitest::pumpUntil ([setupMenu] {
                auto* top = apptest::screen::topModal();
                return top != nullptr && top != setupMenu;
            }))
            return false;
        // The click on its second item, "Startup Level Enabled": the press brings the menu's
        // window to the front with the display's focus, and the display tells the main window
        // of its loss (replayed here: it comes before the user lets go); the release takes the item.
        juce::Component* startupMenu = apptest::screen::topModal();
        apptest::hands::press (*startupMenu, juce::KeyPress (juce::KeyPress::downKey));
        startupMenu->getPeer()->toFront (true);
        mainContent()->getTopLevelComponent()->getPeer()->handleFocusLoss();
        apptest::hands::press (*startupMenu, juce::KeyPress (juce::KeyPress::returnKey));
        return uitest::pumpUntil ([this, before] { return apptest::screen::topModal() == nullptr && startupLevelEnabled() != before; });
    }

};

TEST_F (ShortcutsAtStart, CtrlMMutesOnTheFirstPage)
{
    Adapter* adapter = startOnThePanelWithShortcuts();
    ASSERT_NE (adapter, nullptr);
    auto* page = currentPage();
    ASSERT_FALSE (adapter->volumeSettings().mute);

    const auto spot = bareSpotOf (*page);
    ASSERT_TRUE (spot.has_value());
    apptest::hands::clickAt (*page, *spot);
    apptest::hands::press (*page, juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 0));

    EXPECT_TRUE (uitest::pumpUntil ([adapter] { return adapter->volumeSettings().mute; }));
    stopProgram();
}

// A menu command taken with the mouse gives the menu's window the display's focus: once the menu
// has closed the focus is back where it was, a click on the panel's -40 dB button gives it to
// the button, and Ctrl+Up steps the level from there; after the next menu command the
// shortcuts act at once, as before it.
TEST_F (ShortcutsAtStart, CtrlUpActsAfterAMenuCommand)
{
    Adapter* adapter = startOnThePanelWithShortcuts();
    ASSERT_NE (adapter, nullptr);
    auto* page = currentPage();
    auto* window = page->getTopLevelComponent();
    const auto level = [adapter] { return adapter->volumeSettings().level; };
    const auto focusIsBackOn = [window] (juce::Component* before) {
        return uitest::windowWithDisplayFocus() == window && juce::Component::getCurrentlyFocusedComponent() == before;
    };
    const juce::KeyPress ctrlUp (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0);
    ASSERT_TRUE (uitest::pumpUntil ([window] { return uitest::windowWithDisplayFocus() == window && window->hasKeyboardFocus (true); }));

    juce::Component* before = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_TRUE (toggleStartupLevelByAClick());
    EXPECT_TRUE (uitest::pumpUntil ([&] { return focusIsBackOn (before); })) << "the focus back where it was before the menu";

    auto* minus40 = apptest::screen::findButton (*page, "-40.0 dB");
    ASSERT_NE (minus40, nullptr);
    clickAsTheDisplayHandsItOver (*minus40);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return level() == -40.0f; }));
    apptest::hands::press (*page, ctrlUp);
    apptest::hands::press (*page, ctrlUp);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return level() == -39.0f; })) << "level " << level();
    EXPECT_TRUE (minus40->hasKeyboardFocus (false));

    ASSERT_TRUE (toggleStartupLevelByAClick());
    EXPECT_TRUE (uitest::pumpUntil ([&] { return focusIsBackOn (minus40); })) << "the focus back on the button";
    apptest::hands::press (*page, ctrlUp);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return level() == -38.5f; })) << "level " << level();
    stopProgram();
}

// A box or dialog closed as the display closes it, with the mouse on its button or by the
// display's own close request (a window manager's close): the window under it takes back the
// display's focus, the keyboard focus goes back where it was before it opened, and Ctrl+Up
// steps the level at once, without a click first.
TEST_F (ShortcutsAtStart, CtrlUpActsAfterABoxOrDialogClosed)
{
    constexpr int kFileMenu = 0, kGroupPresetMenu = 1, kHelpMenu = 5;
    struct Case
    {
        const char* what;
        int menu, presses;   // the item, as apptest::menuBarItem counts it
        const char* button;  // clicked to close it; none: the display's close request
    };
    const Case cases[] {
        { "Help > Export Setup to Desktop (a box shown at once), OK", kHelpMenu, -2, "OK" },
        { "Help > Export Setup to Desktop, closed by the display", kHelpMenu, -2, nullptr },
        { "Help > About (a dialog), closed by the display", kHelpMenu, -1, nullptr },
        { "Group Preset > Delete (a question waiting for its answer), No", kGroupPresetMenu, 5, "No" },
        { "File > Open... (a chooser), Cancel", kFileMenu, 2, "Cancel" },
    };

    Adapter* adapter = startOnThePanelWithShortcuts();
    ASSERT_NE (adapter, nullptr);
    auto* page = currentPage();
    auto* window = page->getTopLevelComponent();
    const auto level = [adapter] { return adapter->volumeSettings().level; };
    const juce::KeyPress ctrlUp (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0);
    ASSERT_TRUE (uitest::pumpUntil ([window] { return uitest::windowWithDisplayFocus() == window && window->hasKeyboardFocus (true); }));
    // The window holds the display's focus already: the click hands it nothing more.
    auto* minus40 = apptest::screen::findButton (*page, "-40.0 dB");
    ASSERT_NE (minus40, nullptr);
    apptest::hands::click (*minus40);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return level() == -40.0f && minus40->hasKeyboardFocus (false); }));

    double expected = -40.0;
    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.what);
        auto road = apptest::menuBarItem (*this, each.menu, each.presses, each.what);
        auto opened = std::make_shared<juce::Component::SafePointer<juce::Component>>();
        road.push_back ({ "the window it opened, holding the display's focus, closed",
                          [] {
                              auto* top = apptest::screen::topModal();
                              const bool boxOrDialog = dynamic_cast<juce::AlertWindow*> (top) != nullptr
                                                       || dynamic_cast<juce::DialogWindow*> (top) != nullptr
                                                       || dynamic_cast<juce::FileChooserDialogBox*> (top) != nullptr;
                              return boxOrDialog && uitest::windowWithDisplayFocus() == top;
                          },
                          [opened, button = each.button] {
                              auto* shown = apptest::screen::topModal()->getTopLevelComponent();
                              *opened = shown;
                              if (button == nullptr)
                                  shown->getPeer()->handleUserClosingWindow();
                              else if (auto* found = apptest::screen::findButton (*shown, button))
                                  clickAsTheDisplayHandsItOver (*found);
                              else
                                  ADD_FAILURE() << "no button " << button;
                          } });
        road.push_back ({ "the window gone", [opened] { return *opened == nullptr; }, {} });
        juce::String failure;
        ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;

        EXPECT_TRUE (uitest::pumpUntil ([&] { return uitest::windowWithDisplayFocus() == window && minus40->hasKeyboardFocus (false); }))
            << "the display's focus on " << (uitest::windowWithDisplayFocus() != nullptr ? uitest::windowWithDisplayFocus()->getName() : "no window of ours");
        apptest::hands::press (*page, ctrlUp);
        expected += 0.5;
        EXPECT_TRUE (uitest::pumpUntil ([&] { return level() == expected; })) << "level " << level();
    }
    stopProgram();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
