#include "SettingsDialogRig.h"
#include "core/SetupModel.h"
#include "platform/DefaultProgram.h"
#include "ui/common/Makers.h"
#include "ui/device/DeviceControlComponent.h"
#include "ui/device/PopupDeviceControl.h"

namespace
{
constexpr uint32_t kMonitorA = 0x10A101;   // V830A
constexpr uint32_t kMonitorB = 0x10A102;   // V830A
constexpr uint32_t kWooferExtension = 0x30A103;   // N920A
constexpr uint32_t kMainUnit = 0x30A104;          // V845B
constexpr uint32_t kInterface = 0x50A105;         // Z130A
constexpr uint32_t kCompactMonitor = 0x10A106;    // R715B

using Content = uicommon::ContentKind;

class InfoPopupActions : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        start ({ { kMonitorA, "V830A", 1, 0, true },
                 { kMonitorB, "V830A", 1, 1, true },
                 { kWooferExtension, "N920A", 1, 2, true },
                 { kMainUnit, "V845B", 1, 3, true },
                 { kInterface, "Z130A", 2, 0, true },
                 { kCompactMonitor, "R715B", 2, 1, true } },
               false);
        // The monitors report that they operate, so their mute and LED states reach them.
        for (uint32_t id : { kMonitorA, kMonitorB })
            rig.controllerRig.device (id).state.nodeStatus.stateCode = 1;
        rig.controllerRig.untilFullPass();
    }

    void TearDown() override { platform::setProgramLauncher ({}); }

    // The popup as a cell shows it: in a call-out box on the main component, which owns it.
    template <typename Popup>
    juce::Component::SafePointer<Popup> inCallOutBox (uint32_t id)
    {
        auto popup = std::make_unique<Popup> (rig.controller(), node (id), &tile);
        juce::Component::SafePointer<Popup> shown (popup.get());
        juce::CallOutBox::launchAsynchronously (std::move (popup), { 100, 100, 20, 20 }, &rig.host.main);
        uitest::pump (20);
        return shown;
    }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        uitest::pump (20);
    }

    juce::String stateOf (uint32_t id) { return node (id)->state(); }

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
        auto popup = inCallOutBox<Popup> (id);
        ASSERT_NE (popup.getComponent(), nullptr);
        click (button (*popup));
        EXPECT_TRUE (uitest::pumpUntil ([&popup] { return popup.getComponent() == nullptr; }));
    }

    static juce::Button& settingsOf (PopupDeviceControl& popup) { return popup.children().settings; }
    static juce::Button& testOf (PopupDeviceControl& popup) { return popup.children().test; }

    static juce::String windowName (NodeRecord& n) { return n.name() + " - " + n.serialNumber() + "/" + juce::String (n.uniqueId()); }
};

// ---- solo and mute ----

TEST_F (InfoPopupActions, SoloAndMuteOfBothPopups)
{
    struct Buttons
    {
        juce::Button* solo;
        juce::Button* mute;
    };
    std::vector<std::unique_ptr<juce::Component>> kept;
    auto fullButtons = [this, &kept] (uint32_t id) {
        auto popup = std::make_unique<PopupDeviceControl> (rig.controller(), node (id), &tile);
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
        setState (kMonitorA, "normal");
        ASSERT_EQ (stateOf (kMonitorA), "normal");
        ASSERT_EQ (stateOf (kMonitorB), "normal");

        auto a = open (kMonitorA);
        click (*a.solo);
        EXPECT_EQ (stateOf (kMonitorA), "soloed");
        EXPECT_EQ (stateOf (kMonitorB), "muted");
        EXPECT_TRUE (simulatedMuted (kMonitorB));
        EXPECT_FALSE (simulatedMuted (kMonitorA));

        // Solo off again: every node of the group plays.
        click (*a.solo);
        EXPECT_FALSE (a.solo->getToggleState());
        for (uint32_t id : { kMonitorA, kMonitorB, kWooferExtension, kMainUnit })
            EXPECT_EQ (stateOf (id), "normal") << id;
        EXPECT_FALSE (simulatedMuted (kMonitorB));

        // Mute: the mirror image.
        click (*a.mute);
        EXPECT_EQ (stateOf (kMonitorA), "muted");
        EXPECT_EQ (stateOf (kMonitorB), "soloed");
        EXPECT_TRUE (simulatedMuted (kMonitorA));
        click (*a.mute);
        EXPECT_EQ (stateOf (kMonitorA), "normal");
        EXPECT_EQ (stateOf (kMonitorB), "normal");

        // A popup opened on a muted node: SOLO turns MUTE off and solos it.
        setState (kMonitorA, "muted");
        auto muted = open (kMonitorA);
        ASSERT_TRUE (muted.mute->getToggleState());
        click (*muted.solo);
        EXPECT_FALSE (muted.mute->getToggleState());
        EXPECT_TRUE (muted.solo->getToggleState());
        EXPECT_EQ (stateOf (kMonitorA), "soloed");
    }
}

// ---- leaving the popup ----

TEST_F (InfoPopupActions, FirmwareHidesTheBoxAtOnceAndOpensTheFirmwareWindow)
{
    uitest::ScopedTestMaker firmware (Content::firmwareUpdateWindow, "firmware");
    for (bool compact : { false, true })
    {
        SCOPED_TRACE (compact ? "compact" : "full");
        rig.host.dialogs.clear();
        juce::Component::SafePointer<juce::Component> popup;
        juce::Button* button = nullptr;
        if (compact)
        {
            auto shown = inCallOutBox<DeviceControlComponent> (kCompactMonitor);
            button = &shown->children().firmware;
            popup = shown.getComponent();
        }
        else
        {
            auto shown = inCallOutBox<PopupDeviceControl> (kMonitorA);
            button = &shown->children().firmware;
            popup = shown.getComponent();
        }
        ASSERT_NE (popup.getComponent(), nullptr);
        juce::Component::SafePointer<juce::CallOutBox> box (popup->findParentComponentOfClass<juce::CallOutBox>());
        ASSERT_NE (box.getComponent(), nullptr);

        dynamic_cast<juce::Button::Listener&> (*popup).buttonClicked (button);
        ASSERT_NE (popup.getComponent(), nullptr) << "the popup lives on for the rest of the click";
        EXPECT_FALSE (box->isVisible());
        ASSERT_EQ (rig.host.dialogs.size(), 1u);
        EXPECT_EQ (rig.host.dialogs[0].title, "Hovrin Firmware Update");
        EXPECT_EQ (rig.host.dialogs[0].width, 800);
        EXPECT_EQ (rig.host.dialogs[0].height, 650);
        ASSERT_NE (rig.host.dialogs[0].content, nullptr);
        EXPECT_EQ (rig.host.dialogs[0].content->getName(), "firmware");
        EXPECT_TRUE (uitest::pumpUntil ([&] { return popup.getComponent() == nullptr && box.getComponent() == nullptr; }));
    }
    EXPECT_EQ (firmware.made, 2);

    // Without the kind's maker the box closes and nothing opens.
    uicommon::registerContentMaker (Content::firmwareUpdateWindow, {});
    rig.host.dialogs.clear();
    auto unmade = inCallOutBox<PopupDeviceControl> (kMonitorA);
    ASSERT_NE (unmade.getComponent(), nullptr);
    click (unmade->children().firmware);
    EXPECT_TRUE (uitest::pumpUntil ([&unmade] { return unmade.getComponent() == nullptr; }));
    EXPECT_TRUE (rig.host.dialogs.empty());
}

TEST_F (InfoPopupActions, LeavingButtonsDoNothingWithoutACallOutBox)
{
    uitest::ScopedTestMaker firmware (Content::firmwareUpdateWindow, "firmware");
    uitest::ScopedTestMaker editor (Content::acousticEditor, "editor");
    uitest::ScopedTestMaker controls (Content::testControls, "controls");
    juce::StringArray launched;
    platform::setProgramLauncher ([&launched] (const juce::StringArray& arguments) {
        launched = arguments;
        return true;
    });
    for (uint32_t id : { kMonitorA, kInterface })
    {
        PopupDeviceControl loose (rig.controller(), node (id), &tile);
        for (juce::Button* button : { (juce::Button*) &loose.children().firmware, (juce::Button*) &loose.children().settings,
                                      (juce::Button*) &loose.children().test })
            loose.buttonClicked (button);
    }
    DeviceControlComponent compact (rig.controller(), node (kCompactMonitor), &tile);
    compact.buttonClicked (&compact.children().firmware);
    uitest::pump (50);
    EXPECT_EQ (firmware.made + editor.made + controls.made, 0);
    EXPECT_TRUE (rig.host.dialogs.empty());
    EXPECT_TRUE (rig.host.toolWindows.empty());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (InfoPopupActions, SettingsOpensTheInterfacesPageOrTheAcousticEditor)
{
    uitest::ScopedTestMaker editor (Content::acousticEditor, "editor");
    juce::StringArray launched;
    platform::setProgramLauncher ([&launched] (const juce::StringArray& arguments) {
        launched = arguments;
        return true;
    });

    leaveThrough<PopupDeviceControl> (kInterface, settingsOf);
    EXPECT_TRUE (uitest::pumpUntil ([&launched] { return ! launched.isEmpty(); }));
    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[1], "http://192.168.1.20/advanced");
    EXPECT_EQ (editor.made, 0);
    EXPECT_TRUE (rig.host.toolWindows.empty());

    // A main unit with an in-group woofer extension: the extension's editor.
    {
        const auto lock = lockNodes();
        node (kMainUnit)->model()->setWooferSystemSerial (node (kWooferExtension)->model()->getSerialText());
    }
    leaveThrough<PopupDeviceControl> (kMainUnit, settingsOf);
    ASSERT_EQ (rig.host.toolWindows.size(), 1u);
    EXPECT_EQ (editor.argumentsPassed.node, node (kWooferExtension).get());
    EXPECT_EQ (editor.argumentsPassed.tile, &tile);
    EXPECT_EQ (rig.host.toolWindows[0].title, "Acoustic editor - " + windowName (*node (kWooferExtension)));
    EXPECT_EQ (rig.host.toolWindows[0].width, 900);
    EXPECT_EQ (rig.host.toolWindows[0].height, 600);

    // The extension out of the group: the unit's own.
    {
        const auto lock = lockNodes();
        node (kWooferExtension)->setInGroup (false);
    }
    leaveThrough<PopupDeviceControl> (kMainUnit, settingsOf);
    ASSERT_EQ (rig.host.toolWindows.size(), 2u);
    EXPECT_EQ (editor.argumentsPassed.node, node (kMainUnit).get());
    EXPECT_EQ (rig.host.toolWindows[1].title, "Acoustic editor - " + windowName (*node (kMainUnit)));
    EXPECT_EQ (editor.made, 2);
}

TEST_F (InfoPopupActions, TestOpensANewTestControlsWindowEachTime)
{
    uitest::ScopedTestMaker controls (Content::testControls, "controls");
    leaveThrough<PopupDeviceControl> (kMonitorA, testOf);
    leaveThrough<PopupDeviceControl> (kMonitorA, testOf);
    ASSERT_EQ (rig.host.toolWindows.size(), 2u);
    for (const auto& window : rig.host.toolWindows)
    {
        EXPECT_EQ (window.title, "Test Controls - " + windowName (*node (kMonitorA)));
        EXPECT_EQ (window.width, 400);
        EXPECT_EQ (window.height, 300);
    }
    EXPECT_EQ (controls.argumentsPassed.node, node (kMonitorA).get());
    EXPECT_EQ (controls.made, 2);
}
} // namespace
