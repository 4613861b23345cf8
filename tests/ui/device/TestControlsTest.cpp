/*
 * Exercises the dialog that turns a device's test signals on and mutes its drivers, checking both
 * its controls and the frames it causes. SetUp() starts five devices, open() builds the dialog for
 * one node, click() works its buttons and operatingModes() returns the frames that resulted. The
 * tests read a shared network log that operatingModes() empties on each call, so a comparison
 * covers just what was sent since the previous call, and a call whose result is ignored is there
 * to drop frames. The dialog's lifetime counts as well: its destruction sends one more frame.
 */
#include "SettingsDialogRig.h"
#include "hnet/HNetCommand.h"
#include "ui/common/ToolWindows.h"
#include "ui/device/TestControlsComponent.h"

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kTestedTwoway = 0x10A201;           // V830A
constexpr uint32_t kTestedThreewayGen1 = 0x20A202;     // U750A
constexpr uint32_t kTestedSubwoofer = 0x60A203;        // T630A
constexpr uint32_t kTestedWooferExtension = 0x30A204;  // N920A
constexpr uint32_t kTestedTeSubwoofer = 0x20C205;      // TE615A, whose channels are TE monitors

class TestControls : public devicetest::SettingsDialogTest
{
protected:
    // The devices cover the driver layouts the dialog tells apart. The closing false differs from
    // the fixtures that read back recorded() models: the tests here judge by the network log
    // instead.
    void SetUp() override
    {
        start ({ { kTestedTwoway, "V830A", 1, 0, true },
                 { kTestedThreewayGen1, "U750A", 1, 1, true },
                 { kTestedSubwoofer, "T630A", 1, 2, true },
                 { kTestedWooferExtension, "N920A", 1, 3, true },
                 { kTestedTeSubwoofer, "TE615A", 2, 0, true } },
               false);
    }

    // Searches by kind because kTestedTeSubwoofer names the device and not the channels under it.
    // It returns the first match, or null if there is none, so the caller has to check before
    // opening a dialog on it.
    std::shared_ptr<NodeRecord> teChannel()
    {
        for (const auto& each : rig.controllerRig.nodes())
            if (each->isTeChannel())
                return each;
        return nullptr;
    }

    std::unique_ptr<TestControlsComponent> open (std::shared_ptr<NodeRecord> shown)
    {
        return std::make_unique<TestControlsComponent> (rig.controller(), std::move (shown));
    }

    // The operating-mode frames sent since the last call, "a" standing for the device's address.
    std::vector<std::string> operatingModes (const NodeRecord& sentTo)
    {
        // A logged frame is text of two-digit, upper-case hex bytes with the address first, so the
        // address is brought to that form; address 5 becomes "05".
        const auto address = juce::String::toHexString (sentTo.address()).paddedLeft ('0', 2).toUpperCase().toStdString();
        std::vector<std::string> frames;
        for (auto frame : rig.controllerRig.frames ((int) HNetCommand::OperatingMode))
        {
            // A frame for another device keeps its own address, so it makes the comparison fail
            // instead of passing unnoticed.
            if (frame.rfind (address + " ", 0) == 0)
                frame.replace (0, address.size(), "a");
            frames.push_back (frame);
        }
        // This empties the whole log and not just the operating-mode frames, so a second call
        // straight afterwards returns an empty list.
        rig.controllerRig.network().clearLog();
        return frames;
    }

    // triggerClick() only posts a message. Without the pump the button would not have reacted yet,
    // and its frames would be missing when a test reads the log.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        uitest::pump (20);
    }

    using Frames = std::vector<std::string>;
    // The frame for no signal and no muted driver. The slider does not show in it: 01 90 stays
    // there even with the slider at 1000.
    static constexpr const char* kNeutral = "a 05 04 00 00 00 FF FF EA 00 01 90 00 02 DA";
};

TEST_F (TestControls, ThePanelIsBuiltAsItsTableSays)
{
    auto controls = open (node (kTestedTwoway));
    auto& c = controls->panel().controls();
    EXPECT_EQ (controls->getWidth(), 400);
    EXPECT_EQ (controls->getHeight(), 300);
    // The panel takes 240 of the 300 pixels, which leaves a strip of 60 for the close button, 32
    // high.
    EXPECT_EQ (controls->panel().getBounds(), juce::Rectangle<int> (0, 0, 400, 240));
    EXPECT_EQ (controls->closeButton().getWidth(), 150);
    EXPECT_EQ (controls->closeButton().getHeight(), 32);
    EXPECT_GT (controls->closeButton().getX(), 200) << "at the right";
    EXPECT_GE (controls->closeButton().getY(), 240) << "below the panel";
    EXPECT_EQ (controls->closeButton().getTooltip(), "Close.");

    struct Row
    {
        juce::Button* toggle;
        const char* caption;
        const char* tooltip;
    };
    // Radio group 1 ties Off, Pink and Sine together, so switching one on releases the others.
    // Group 0 means no group in JUCE, which lets the three mutes be combined freely. Off is the
    // only toggle that starts on.
    for (const Row& row : { Row { &c.off, "Off", "Turn the test signal generator OFF." },
                            Row { &c.pink, "Pink (500-2000 Hz)", "Turn the band limited pink noise ON." },
                            Row { &c.sine, "Sine Tone", "Turn tone generator ON at the selected frequency." },
                            Row { &c.tweeter, "Tweeter", "Mute tweeter driver." },
                            Row { &c.middle, "Middle", "Mute mid frequency driver." },
                            Row { &c.woofer, "Woofer", "Mute woofer driver." } })
    {
        EXPECT_EQ (row.toggle->getButtonText(), row.caption);
        EXPECT_EQ (row.toggle->getTooltip(), row.tooltip);
        EXPECT_EQ (row.toggle->getRadioGroupId(), row.toggle == &c.off || row.toggle == &c.pink || row.toggle == &c.sine ? 1 : 0)
            << row.caption;
        EXPECT_EQ (row.toggle->getToggleState(), row.toggle == &c.off) << row.caption;
    }
    EXPECT_EQ (c.signalsCaption.getText(), "Test Signals:");
    EXPECT_EQ (c.driversCaption.getText(), "Driver Mute:");
    EXPECT_EQ (c.frequency.getMinimum(), 20.0);
    EXPECT_EQ (c.frequency.getMaximum(), 15000.0);
    EXPECT_EQ (c.frequency.getInterval(), 1.0);
    EXPECT_EQ (c.frequency.getValue(), 20.0);
    EXPECT_EQ (c.frequency.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (c.frequency.getTextBoxPosition(), juce::Slider::TextBoxAbove);
    EXPECT_EQ (c.frequency.getTextBoxWidth(), 80);
    EXPECT_EQ (c.frequency.getTextBoxHeight(), 20);
    EXPECT_TRUE (c.frequency.isTextBoxEditable());
    EXPECT_TRUE (uitest::saveScreenshot (*controls, "test-controls-panel"));
}

TEST_F (TestControls, DriverTogglesFollowTheClass)
{
    struct Case
    {
        std::shared_ptr<NodeRecord> shown;
        const char* className;
        bool tweeterEnabled, middleEnabled, wooferEnabled;
        bool tweeterVisible;
        const char* middleCaption;
        const char* wooferCaption;
    };
    // Disabled and hidden are different outcomes: SubwooferGen2 keeps a greyed tweeter and middle,
    // while WooferExtensionGen2 hides the tweeter and reuses the other two toggles for its front
    // and rear woofers. TEMonitorGen1 shows all three but can mute none.
    const Case cases[] {
        { node (kTestedTwoway), "TwowayGen2", true, false, true, true, "Middle", "Woofer" },
        { node (kTestedThreewayGen1), "ThreewayGen1", true, true, true, true, "Middle", "Woofer" },
        { node (kTestedSubwoofer), "SubwooferGen2", false, false, true, true, "Middle", "Woofer" },
        { node (kTestedWooferExtension), "WooferExtensionGen2", false, true, true, false, "Front Woofer", "Rear Woofer" },
        { teChannel(), "TEMonitorGen1", false, false, false, true, "Middle", "Woofer" },
    };
    for (const auto& test : cases)
    {
        ASSERT_NE (test.shown, nullptr) << test.className;
        SCOPED_TRACE (test.className);
        EXPECT_EQ (test.shown->className(), test.className);
        auto controls = open (test.shown);
        auto& c = controls->panel().controls();
        EXPECT_EQ (c.tweeter.isEnabled(), test.tweeterEnabled);
        EXPECT_EQ (c.middle.isEnabled(), test.middleEnabled);
        EXPECT_EQ (c.woofer.isEnabled(), test.wooferEnabled);
        EXPECT_EQ (c.tweeter.isVisible(), test.tweeterVisible);
        EXPECT_EQ (c.middle.getButtonText(), test.middleCaption);
        EXPECT_EQ (c.woofer.getButtonText(), test.wooferCaption);
        if (! test.tweeterVisible)
        {
            EXPECT_EQ (c.middle.getTooltip(), "Mute front woofer driver.");
            EXPECT_EQ (c.woofer.getTooltip(), "Mute rear woofer driver.");
        }
    }
}

TEST_F (TestControls, EachChangeSendsTheWholeOperatingModeAndTheEndTheNeutralOne)
{
    const auto monitor = node (kTestedTwoway);
    // Drops whatever the start of the setup sent, so the next check sees the dialog's frames
    // alone.
    operatingModes (*monitor);
    {
        auto controls = open (monitor);
        auto& c = controls->panel().controls();
        EXPECT_EQ (operatingModes (*monitor), Frames {}) << "opening sends nothing";

        // The synchronous notification runs the dialog's handler before setValue() returns, so the
        // frame can be read without pumping.
        c.frequency.setValue (1000.0, juce::sendNotificationSync);
        EXPECT_EQ (operatingModes (*monitor), Frames { kNeutral }) << "the frequency alone changes nothing audible";
        // A signal click: the toggle switched off sends the state without a signal, then the
        // clicked one its own.
        click (c.sine);
        // 03 E8 is 1000, the slider's value from above. The extra parentheses keep the macro from
        // splitting the list at its comma.
        EXPECT_EQ (operatingModes (*monitor), (Frames { kNeutral, "a 05 08 80 00 00 00 00 16 00 03 E8 00 02 DA" }));
        click (c.pink);
        // Pink ignores the slider: it still stands at 1000, yet the frame carries 01 90.
        EXPECT_EQ (operatingModes (*monitor), (Frames { kNeutral, "a 05 04 80 00 00 00 00 16 00 01 90 00 02 DA" }));
        click (c.woofer);
        // A mute belongs to no radio group, so one click gives one frame. The signal stays on, and
        // the third byte after the address goes from 80 to 90.
        EXPECT_EQ (operatingModes (*monitor), Frames { "a 05 04 90 00 00 00 00 16 00 01 90 00 02 DA" });
        // Unmutes the woofer and drops that frame, so the next steps start from pink alone.
        click (c.woofer);
        operatingModes (*monitor);
        // Off gives two frames, one as pink is released and one for Off itself, and both are
        // neutral because neither state has a signal. The tweeter mute adds the third.
        click (c.off);
        click (c.tweeter);
        EXPECT_EQ (operatingModes (*monitor),
                   (Frames { kNeutral, kNeutral, "a 05 04 04 00 00 FF FF EA 00 01 90 00 02 DA" }));
        click (c.off);
        EXPECT_EQ (operatingModes (*monitor), Frames { "a 05 04 04 00 00 FF FF EA 00 01 90 00 02 DA" })
            << "a click on the signal that is on sends it again";

        // A typed frequency above the range is clamped.
        click (c.tweeter);
        // Sine has to be on before the typing, since the slider's value shows in the frame only
        // with that signal.
        click (c.sine);
        operatingModes (*monitor);
        juce::Label* box = nullptr;
        // The slider's text box is a Label among its children, so it is found by type.
        for (auto* child : c.frequency.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        box->setText ("30000", juce::sendNotificationSync);
        EXPECT_EQ (c.frequency.getValue(), 15000.0);
        // 30000 is cut to 15000, which is 3A 98 in hex.
        EXPECT_EQ (operatingModes (*monitor), Frames { "a 05 08 80 00 00 00 00 16 00 3A 98 00 02 DA" });
    }
    // The dialog has just gone out of scope with sine still on, so this frame comes from its
    // destruction.
    EXPECT_EQ (operatingModes (*monitor), Frames { kNeutral }) << "closing sends the neutral state once";

    // Closing without a change still sends it.
    open (monitor).reset();
    EXPECT_EQ (operatingModes (*monitor), Frames { kNeutral });
}

TEST_F (TestControls, CloseInARealToolWindowDeletesItAndSendsTheNeutralFrame)
{
    const auto monitor = node (kTestedTwoway);
    // Ownership goes to the window, so the raw pointer is good only until the window is closed.
    auto* content = open (monitor).release();
    // Closing deletes the window itself. The SafePointer then turns null, which lets the test wait
    // for the deletion without touching freed memory.
    juce::Component::SafePointer<WindowWrapper> window (new WindowWrapper ("Test Controls", content));
    window->setVisible (true);
    operatingModes (*monitor);
    click (content->panel().controls().sine);
    // 00 14 is 20, the slider's starting value, as no frequency was set here.
    EXPECT_EQ (operatingModes (*monitor), (Frames { kNeutral, "a 05 08 80 00 00 00 00 16 00 00 14 00 02 DA" }));
    click (content->closeButton());
    EXPECT_TRUE (uitest::pumpUntil ([&window] { return window.getComponent() == nullptr; }));
    EXPECT_EQ (operatingModes (*monitor), Frames { kNeutral });
}

TEST_F (TestControls, TheMakerTakesTheSetupsNodeOnly)
{
    uicommon::MakerArguments arguments;
    // The argument is a raw pointer; the setup goes on owning the record after the temporary
    // shared pointer is gone.
    arguments.node = node (kTestedTwoway).get();
    EXPECT_NE (dynamic_cast<TestControlsComponent*> (devicesettings::makeTestControls (rig.controller(), arguments).get()), nullptr);
    // A valid record that the setup does not hold, for which the maker has to return null and not
    // a dialog.
    NodeRecord stranger;
    arguments.node = &stranger;
    EXPECT_EQ (devicesettings::makeTestControls (rig.controller(), arguments), nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
