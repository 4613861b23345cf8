/*
 * Tests what happens when the buttons of the two device popups, PopupDeviceControl and
 * DeviceControlComponent, are pressed. The fixture starts a rig of simulated devices and waits for
 * a full poll, so a press travels from the popup through the controller to a device whose state
 * can be read back. Solo and mute are tried on popups built without a parent, while the buttons
 * that leave the popup are tried inside a call-out box, where the popup must be deleted once the
 * box closes. Windows, test makers and a replaced program launcher record what was opened, and the
 * launcher has to be taken out again after each test.
 */
#include "SettingsDialogRig.h"
#include "support/ui/GuiFixture.h"
#include "core/SetupModel.h"
#include "platform/DefaultProgram.h"
#include "ui/common/Makers.h"
#include "ui/device/DeviceControlComponent.h"
#include "ui/device/PopupDeviceControl.h"

#include <memory>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kActionsMonitorA = 0x10A101;   // V830A
constexpr uint32_t kActionsMonitorB = 0x10A102;   // V830A
constexpr uint32_t kActionsWooferExtension = 0x30A103;   // N920A
constexpr uint32_t kActionsMainUnit = 0x30A104;          // V845B
constexpr uint32_t kActionsZ130A = 0x50A105;         // Z130A
constexpr uint32_t kActionsCompactMonitor = 0x10A106;    // R715B

using ActionsContent = uicommon::ContentKind;

class InfoPopupActions : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        // Each row holds the unique id, the model code, the ring and the index on that ring. The
        // first four units share ring 1, and the solo test expects all four to return to normal
        // together.
        start ({ { kActionsMonitorA, "V830A", 1, 0, true },
                 { kActionsMonitorB, "V830A", 1, 1, true },
                 { kActionsWooferExtension, "N920A", 1, 2, true },
                 { kActionsMainUnit, "V845B", 1, 3, true },
                 { kActionsZ130A, "Z130A", 2, 0, true },
                 { kActionsCompactMonitor, "R715B", 2, 1, true } },
               false);
        // The monitors report that they operate, so their mute and LED states reach them.
        for (uint32_t id : { kActionsMonitorA, kActionsMonitorB })
            rig.controllerRig.device (id).state.nodeStatus.stateCode = 1;
        // The pass has to come after the state codes are set, because the controller learns of
        // them only by polling the simulated devices.
        rig.controllerRig.untilFullPass();
    }

    // The launchers installed by the tests capture a local StringArray by reference. Left in
    // place, one would write to a dead object if a later test started a program.
    void TearDown() override { platform::setProgramLauncher ({}); }

    std::unique_ptr<uitest::ForegroundWindow> inFront;   // keeps a shown call-out box open

    // The popup as a cell shows it: in a call-out box on the main component, which owns it.
    template <typename Popup>
    juce::Component::SafePointer<Popup> inCallOutBox (uint32_t id)
    {
        // Made on first use and kept for the rest of the test, so several popups can be shown one
        // after another.
        if (inFront == nullptr)
            inFront = std::make_unique<uitest::ForegroundWindow>();
        auto popup = std::make_unique<Popup> (rig.controller(), node (id), &tile);
        // The safe pointer is taken before the move, since the call-out box owns the popup
        // afterwards. It turns null by itself when the box deletes the popup, so callers check it
        // before they use it.
        juce::Component::SafePointer<Popup> shown (popup.get());
        juce::CallOutBox::launchAsynchronously (std::move (popup), { 100, 100, 20, 20 }, &rig.host.main);
        uitest::pump (20);
        return shown;
    }

    static void click (juce::Button& button)
    {
        // triggerClick only posts a message; without the pump that follows, the button's handler
        // would not have run when the caller checks the result.
        button.triggerClick();
        uitest::pump (20);
    }

    // Reads the state the controller keeps for the node, whereas simulatedMuted reads the
    // simulated device. Checking both shows that a change was not merely noted on the controller's
    // side.
    juce::String stateOf (uint32_t id) { return node (id)->state(); }

    // Only "muted" is treated specially and affects the one node. Any other text, "soloed"
    // included, sets the whole setup back to normal, whatever id is passed.
    void setState (uint32_t id, const char* state)
    {
        const auto lock = lockNodes();
        if (juce::String (state) == "muted")
            rig.setup().setDeviceMuted (*node (id), true, false);
        else
            rig.setup().setAllNormal();
    }

    bool simulatedMuted (uint32_t id) { return rig.controllerRig.device (id).state.nodeStatus.muted(); }

    // Clicks the button of the popup shown on `id` and waits until the popup is gone.
    template <typename Popup>
    void leaveThrough (uint32_t id, juce::Button& (*button) (Popup&))
    {
        // The button comes in as a function and not as a reference, because the popup that holds
        // it does not exist until this line has run.
        auto popup = inCallOutBox<Popup> (id);
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_NE (popup.getComponent(), nullptr);
        click (button (*popup));
        EXPECT_TRUE (uitest::pumpUntil ([&popup] { return popup.getComponent() == nullptr; }));
    }

    // Static functions, so that their addresses fit the plain function pointer that leaveThrough
    // takes.
    static juce::Button& settingsOf (PopupDeviceControl& popup) { return popup.children().settings; }
    static juce::Button& testOf (PopupDeviceControl& popup) { return popup.children().test; }

    // Builds the part of a tool window's title that names the node, in the form "name -
    // serial/id", with the unique id in decimal.
    static juce::String windowName (NodeRecord& n) { return n.name() + " - " + n.serialNumber() + "/" + juce::String (n.uniqueId()); }
};

// ---- solo and mute ----

TEST_F (InfoPopupActions, SoloAndMuteOfBothPopups)
{
    // The two popup classes have separate child structures, so the test reduces each to the two
    // buttons it presses and can run the same steps on both.
    struct Buttons
    {
        juce::Button* solo;
        juce::Button* mute;
    };
    // Owns every popup opened in the test. The Buttons hold raw pointers into these popups, so
    // nothing may be removed from the list while they are in use.
    std::vector<std::unique_ptr<juce::Component>> kept;
    auto fullButtons = [this, &kept] (uint32_t id) {
        auto popup = std::make_unique<PopupDeviceControl> (rig.controller(), node (id), &tile);
        // The addresses are taken before the popup moves into the list; moving the unique_ptr
        // leaves the component itself where it is.
        Buttons buttons { &popup->children().solo, &popup->children().mute };
        kept.push_back (std::move (popup));
        return buttons;
    };
    auto compactButtons = [this, &kept] (uint32_t id) {
        auto popup = std::make_unique<DeviceControlComponent> (rig.controller(), node (id), &tile);
        Buttons buttons { &popup->children().solo, &popup->children().mute };
        kept.push_back (std::move (popup));
        return buttons;
    };

    for (bool compact : { false, true })
    {
        SCOPED_TRACE (compact ? "compact" : "full");
        auto open = [&] (uint32_t id) { return compact ? compactButtons (id) : fullButtons (id); };
        // Each round needs a setup without solo or mute, since the expected states below are
        // results of the first press alone.
        setState (kActionsMonitorA, "normal");
        ASSERT_EQ (stateOf (kActionsMonitorA), "normal");
        ASSERT_EQ (stateOf (kActionsMonitorB), "normal");

        auto a = open (kActionsMonitorA);
        click (*a.solo);
        EXPECT_EQ (stateOf (kActionsMonitorA), "soloed");
        EXPECT_EQ (stateOf (kActionsMonitorB), "muted");
        // The mute has to have reached monitor B's simulated device, not just its node, and
        // monitor A's device must have stayed unmuted.
        EXPECT_TRUE (simulatedMuted (kActionsMonitorB));
        EXPECT_FALSE (simulatedMuted (kActionsMonitorA));

        // Solo off again: every node of the group plays.
        click (*a.solo);
        EXPECT_FALSE (a.solo->getToggleState());
        for (uint32_t id : { kActionsMonitorA, kActionsMonitorB, kActionsWooferExtension, kActionsMainUnit })
            EXPECT_EQ (stateOf (id), "normal") << id;
        EXPECT_FALSE (simulatedMuted (kActionsMonitorB));

        // Mute: the mirror image.
        click (*a.mute);
        // Muting monitor A makes monitor B read "soloed" and not "normal", although no button of B
        // was pressed.
        EXPECT_EQ (stateOf (kActionsMonitorA), "muted");
        EXPECT_EQ (stateOf (kActionsMonitorB), "soloed");
        EXPECT_TRUE (simulatedMuted (kActionsMonitorA));
        click (*a.mute);
        EXPECT_EQ (stateOf (kActionsMonitorA), "normal");
        EXPECT_EQ (stateOf (kActionsMonitorB), "normal");

        // A popup opened on a muted node: SOLO turns MUTE off and solos it.
        setState (kActionsMonitorA, "muted");
        // Opened after the state was set, because the toggles take their starting position from
        // the node's state when the popup is built.
        auto muted = open (kActionsMonitorA);
        ASSERT_TRUE (muted.mute->getToggleState());
        click (*muted.solo);
        EXPECT_FALSE (muted.mute->getToggleState());
        EXPECT_TRUE (muted.solo->getToggleState());
        EXPECT_EQ (stateOf (kActionsMonitorA), "soloed");
    }
}

// ---- leaving the popup ----

TEST_F (InfoPopupActions, FirmwareHidesTheBoxAtOnceAndOpensTheFirmwareWindow)
{
    uitest::ScopedTestMaker firmware (ActionsContent::firmwareUpdateWindow, "firmware");
    for (bool compact : { false, true })
    {
        SCOPED_TRACE (compact ? "compact" : "full");
        // Emptied in each round, so that the count of one dialog further down belongs to this
        // popup alone.
        rig.host.dialogs.clear();
        juce::Component::SafePointer<juce::Component> popup;
        juce::Button* button = nullptr;
        if (compact)
        {
            auto shown = inCallOutBox<DeviceControlComponent> (kActionsCompactMonitor);
            button = &shown->children().firmware;
            popup = shown.getComponent();
        }
        else
        {
            auto shown = inCallOutBox<PopupDeviceControl> (kActionsMonitorA);
            button = &shown->children().firmware;
            popup = shown.getComponent();
        }
        ASSERT_NE (popup.getComponent(), nullptr);
        juce::Component::SafePointer<juce::CallOutBox> box (popup->findParentComponentOfClass<juce::CallOutBox>());
        ASSERT_NE (box.getComponent(), nullptr);

        // The handler is called directly, without click(), so that no messages are pumped before
        // the next checks. They look at the moment right after the handler, when the box is hidden
        // but the popup still exists. The cast is needed because the popup is held here as a plain
        // Component.
        dynamic_cast<juce::Button::Listener&> (*popup).buttonClicked (button);
        ASSERT_NE (popup.getComponent(), nullptr) << "the popup lives on for the rest of the click";
        EXPECT_FALSE (box->isVisible());
        ASSERT_EQ (rig.host.dialogs.size(), 1u);
        EXPECT_EQ (rig.host.dialogs[0].title, "Hovrin Firmware Update");
        EXPECT_EQ (rig.host.dialogs[0].width, 800);
        EXPECT_EQ (rig.host.dialogs[0].height, 650);
        ASSERT_NE (rig.host.dialogs[0].content, nullptr);
        EXPECT_EQ (rig.host.dialogs[0].content->getName(), "firmware");
        // Once messages run, both the box and the popup inside it have to be deleted.
        EXPECT_TRUE (uitest::pumpUntil ([&] { return popup.getComponent() == nullptr && box.getComponent() == nullptr; }));
    }
    // One content for each of the two rounds.
    EXPECT_EQ (firmware.made, 2);

    // Without the kind's maker the box closes and nothing opens.
    uicommon::registerContentMaker (ActionsContent::firmwareUpdateWindow, {});
    rig.host.dialogs.clear();
    auto unmade = inCallOutBox<PopupDeviceControl> (kActionsMonitorA);
    ASSERT_NE (unmade.getComponent(), nullptr);
    click (unmade->children().firmware);
    EXPECT_TRUE (uitest::pumpUntil ([&unmade] { return unmade.getComponent() == nullptr; }));
    EXPECT_TRUE (rig.host.dialogs.empty());
}

// The popups here have no parent, so a search for an enclosing call-out box finds nothing, and
// pressing firmware, settings or test must then open nothing at all.
TEST_F (InfoPopupActions, LeavingButtonsDoNothingWithoutACallOutBox)
{
    uitest::ScopedTestMaker firmware (ActionsContent::firmwareUpdateWindow, "firmware");
    uitest::ScopedTestMaker editor (ActionsContent::acousticEditor, "editor");
    uitest::ScopedTestMaker controls (ActionsContent::testControls, "controls");
    juce::StringArray launched;
    platform::setProgramLauncher ([&launched] (const juce::StringArray& arguments) {
        launched = arguments;
        return true;
    });
    // Both kinds of unit are tried because their settings button leads to different places: an
    // editor window for the monitor, a started program for the Z130A.
    for (uint32_t id : { kActionsMonitorA, kActionsZ130A })
    {
        PopupDeviceControl loose (rig.controller(), node (id), &tile);
        for (juce::Button* button : { (juce::Button*) &loose.children().firmware, (juce::Button*) &loose.children().settings,
                                      (juce::Button*) &loose.children().test })
            loose.buttonClicked (button);
    }
    DeviceControlComponent compact (rig.controller(), node (kActionsCompactMonitor), &tile);
    compact.buttonClicked (&compact.children().firmware);
    // Gives anything that was posted for later time to show up before the counts are read.
    uitest::pump (50);
    EXPECT_EQ (firmware.made + editor.made + controls.made, 0);
    EXPECT_TRUE (rig.host.dialogs.empty());
    EXPECT_TRUE (rig.host.toolWindows.empty());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (InfoPopupActions, SettingsOpensTheInterfacesPageOrTheAcousticEditor)
{
    uitest::ScopedTestMaker editor (ActionsContent::acousticEditor, "editor");
    juce::StringArray launched;
    platform::setProgramLauncher ([&launched] (const juce::StringArray& arguments) {
        launched = arguments;
        return true;
    });

    leaveThrough<PopupDeviceControl> (kActionsZ130A, settingsOf);
    // The popup may be gone before the program is started, so the launch is waited for separately.
    EXPECT_TRUE (uitest::pumpUntil ([&launched] { return ! launched.isEmpty(); }));
    // The second argument is the page to open; the first is left unchecked.
    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[1], "http://192.168.1.20/advanced");
    EXPECT_EQ (editor.made, 0);
    EXPECT_TRUE (rig.host.toolWindows.empty());

    // A main unit with an in-group woofer extension: the extension's editor.
    {
        // The lock is held just for the change and released at the end of the block, before the
        // popup is opened and messages are pumped.
        const auto lock = lockNodes();
        node (kActionsMainUnit)->model()->setWooferSystemSerial (node (kActionsWooferExtension)->model()->getSerialText());
    }
    leaveThrough<PopupDeviceControl> (kActionsMainUnit, settingsOf);
    ASSERT_EQ (rig.host.toolWindows.size(), 1u);
    // The press was on the main unit, yet the maker receives the node of the extension, and the
    // window title names the extension too.
    EXPECT_EQ (editor.argumentsPassed.node, node (kActionsWooferExtension).get());
    EXPECT_EQ (editor.argumentsPassed.tile, &tile);
    EXPECT_EQ (rig.host.toolWindows[0].title, "Acoustic editor - " + windowName (*node (kActionsWooferExtension)));
    EXPECT_EQ (rig.host.toolWindows[0].width, 900);
    EXPECT_EQ (rig.host.toolWindows[0].height, 600);

    // The extension out of the group: the unit's own.
    {
        const auto lock = lockNodes();
        // The main unit still names the extension's serial; only the group membership changes,
        // which is enough to bring the choice back to the unit itself.
        node (kActionsWooferExtension)->setInGroup (false);
    }
    leaveThrough<PopupDeviceControl> (kActionsMainUnit, settingsOf);
    // The list is not cleared between the two presses, so the new window is the second entry.
    ASSERT_EQ (rig.host.toolWindows.size(), 2u);
    EXPECT_EQ (editor.argumentsPassed.node, node (kActionsMainUnit).get());
    EXPECT_EQ (rig.host.toolWindows[1].title, "Acoustic editor - " + windowName (*node (kActionsMainUnit)));
    // Two makes for three presses: the Z130A used the launcher instead.
    EXPECT_EQ (editor.made, 2);
}

TEST_F (InfoPopupActions, TestOpensANewTestControlsWindowEachTime)
{
    uitest::ScopedTestMaker controls (ActionsContent::testControls, "controls");
    leaveThrough<PopupDeviceControl> (kActionsMonitorA, testOf);
    leaveThrough<PopupDeviceControl> (kActionsMonitorA, testOf);
    // The second press neither reuses nor replaces the first window, even though both belong to
    // the same node and carry the same title.
    ASSERT_EQ (rig.host.toolWindows.size(), 2u);
    for (const auto& window : rig.host.toolWindows)
    {
        EXPECT_EQ (window.title, "Test Controls - " + windowName (*node (kActionsMonitorA)));
        EXPECT_EQ (window.width, 400);
        EXPECT_EQ (window.height, 300);
    }
    // argumentsPassed is a single record, so this checks one call's node; the titles above cover
    // both windows.
    EXPECT_EQ (controls.argumentsPassed.node, node (kActionsMonitorA).get());
    EXPECT_EQ (controls.made, 2);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
