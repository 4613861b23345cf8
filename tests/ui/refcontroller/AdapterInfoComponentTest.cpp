/*
 * Drives the adapter popup against a simulated USB adapter and checks its texts, geometry, button
 * states and prompts. Data takes one path: a test queues an event on the simulated device, an
 * engine pass carries it to the Adapter, and the popup reads it at its next tick. The tests call
 * timerCallback themselves, so a row has to be read after the tick that follows the report. The
 * firmware tests put a recording updater factory and a counting launcher in place before any popup
 * is opened, so a confirmed update ends in a counter.
 */
#include "support/CommaLocale.h"
#include "support/RecordingUpdaters.h"
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "sim/SimLegacyAdapter.h"
#include "sim/SimNetworkJson.h"
#include "ui/refcontroller/AdapterFirmwareLauncher.h"
#include "ui/refcontroller/AdapterInfoComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Popup = AdapterInfoComponent;

// The attached tag is reported without a value; the level, RMS and key tags below each carry one.
constexpr uint8_t kKnobAttached = 0x30;
constexpr uint8_t kKnobLevel = 0xDF;        // tenths of a dB
constexpr uint8_t kMicrophoneRms = 0xDD;
constexpr uint8_t kKeyCode = 0xDC;
constexpr int32_t kVolumeUpKey = 0x80000;

class AdapterPopup : public ::testing::Test
{
protected:
    // The simulated device is looked up by its unique id so that tests queue events on the same
    // object the engine talks to. A fatal failure here keeps the test body from running, so the
    // tests use usb without checking it again.
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter));
        usb = dynamic_cast<sim::SimLegacyAdapter*> (rig.controllerRig.network().findDevice (sim::makeAdapterState (5).uniqueId));
        ASSERT_NE (usb, nullptr);
    }

    // The launcher is installed through a free function and would outlive the fixture. The tests
    // install lambdas that hold references to their own locals, so it has to be emptied before the
    // next test.
    void TearDown() override { refcontroller::installAdapterFirmwareLauncher ({}); }

    Adapter& adapter() { return *rig.controller().getAdapter(); }
    std::unique_ptr<Popup> open() { return std::make_unique<Popup> (adapter(), nullptr); }
    juce::String shown (Popup& popup, Popup::Row row) { return popup.value (row).getText(); }

    // The adapter reports the events with its next ping.
    void report (uint8_t tag, int32_t value)
    {
        usb->queueEvent (tag, value);
        rig.controllerRig.passes (1);
    }
    void report (uint8_t tag)
    {
        usb->queueEvent (tag);
        rig.controllerRig.passes (1);
    }

    // Counts the logged frames that begin with the serial number request. Calling rfind with
    // position 0 can match only at the start of the string, so the same bytes further into a frame
    // do not count.
    int serialRequests()
    {
        int count = 0;
        for (const auto& frame : rig.controllerRig.frames (0x51))
            count += frame.rfind ("01 51 82", 0) == 0 ? 1 : 0;
        return count;
    }

    RecordingFactory factory;   // outlives the rig, whose adapter keeps the updater it made
    uitest::PageRig rig;
    // Borrowed from the rig's network and never deleted here.
    sim::SimLegacyAdapter* usb = nullptr;
};
} // namespace

TEST_F (AdapterPopup, BuiltWithItsRowsAndFirstTexts)
{
    // Drops the frames logged while the rig started, so that the serial requests counted at the
    // end are those made since the popup was opened.
    rig.controllerRig.network().clearLog();
    auto popup = open();
    EXPECT_EQ (popup->getWidth(), 400);
    EXPECT_EQ (popup->getHeight(), 270);
    EXPECT_EQ (popup->getNumChildComponents(), 25);
    EXPECT_EQ (popup->titleLabel().getText(), "TAV Adapter");
    EXPECT_EQ (popup->titleLabel().getBounds(), juce::Rectangle<int> (3, 3, 400, 24));
    EXPECT_EQ (popup->updateButton().getBounds(), juce::Rectangle<int> (320, 228, 80, 20));
    EXPECT_EQ (popup->updateButton().getTooltip(), "Start to update the firmware.");

    // y is shared by a row's caption and value, while width belongs to the value alone, since the
    // captions are all 128 wide. The serial and firmware version rows are checked after the loop
    // because their texts come from the adapter.
    const struct
    {
        Popup::Row row;
        const char* caption;
        const char* text;
        int y, width;
    } rows[] = {
        { Popup::modelRow, "Model:", "TAV Adapter", 38, 85 },
        { Popup::statusRow, "Status:", "Normal", 56, 85 },
        { Popup::potentiometerRow, "Potentiometer:", "Disconnected", 79, 85 },
        { Popup::levelRow, "Level:", "-", 95, 72 },
        { Popup::microphoneRow, "Microphone:", "Disconnected", 134, 100 },
        { Popup::peakRow, "Peak:", "-", 165, 40 },
        { Popup::rmsRow, "RMS:", "-", 181, 40 },
        { Popup::remoteCommandsRow, "RF Remote Commands:", "Disconnected", 205, 100 },
        { Popup::lastCommandRow, "Last Command:", "-", 221, 111 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.caption);
        EXPECT_EQ (popup->caption (row.row).getText(), row.caption);
        EXPECT_EQ (popup->caption (row.row).getBounds(), juce::Rectangle<int> (0, row.y, 128, 15));
        EXPECT_EQ (shown (*popup, row.row), row.text) << "before the first tick";
        EXPECT_EQ (popup->value (row.row).getBounds(), juce::Rectangle<int> (130, row.y, row.width, 15));
    }
    EXPECT_EQ (shown (*popup, Popup::serialRow), "M12345") << "read from the adapter";
    EXPECT_EQ (shown (*popup, Popup::firmwareVersionRow), adapter().versionText());

    // The first tick replaces the opening texts: the status goes from Normal to Online and the
    // command count from Disconnected to 0. The potentiometer and microphone rows stay as they
    // are, because no event has been reported for them.
    popup->timerCallback();
    EXPECT_EQ (shown (*popup, Popup::statusRow), "Online");
    EXPECT_EQ (shown (*popup, Popup::remoteCommandsRow), "0");
    EXPECT_EQ (shown (*popup, Popup::potentiometerRow), "Disconnected");
    EXPECT_EQ (shown (*popup, Popup::microphoneRow), "Disconnected");
    // A second tick gives the popup another chance to ask for the serial number; the count must
    // still be one.
    popup->timerCallback();
    EXPECT_EQ (serialRequests(), 1) << "the serial number is read once";
    EXPECT_EQ (popup->getTimerInterval(), 500);
}

TEST_F (AdapterPopup, TicksShowWhatTheAdapterReported)
{
    auto popup = open();

    report (kKeyCode, kVolumeUpKey);
    popup->timerCallback();
    EXPECT_EQ (shown (*popup, Popup::lastCommandRow), "Volume (+)");
    EXPECT_EQ (shown (*popup, Popup::remoteCommandsRow), "1");

    for (int i = 0; i < 4; ++i)
        report (kKnobAttached);
    // The value is in tenths, so -125 is shown as -12.5, and -200 further down as -20 with no
    // trailing decimal.
    report (kKnobLevel, -125);
    popup->timerCallback();
    EXPECT_EQ (shown (*popup, Popup::potentiometerRow), "Connected");
    EXPECT_EQ (shown (*popup, Popup::levelRow), "-12.5");
    report (kKnobLevel, -200);
    popup->timerCallback();
    EXPECT_EQ (shown (*popup, Popup::levelRow), "-20");

    // The flag is set by hand in place of a real transfer. The row falls back although no detach
    // was reported, and the flag is cleared again so that the checks below run with an idle
    // adapter.
    adapter().busy.store (true);
    popup->timerCallback();
    EXPECT_EQ (shown (*popup, Popup::potentiometerRow), "Disconnected") << "busy with a firmware transfer";
    adapter().busy.store (false);

    // The microphone levels arrive as whole numbers: 20 log10 (raw / 2^31) = -57.9 dB.
    report (kMicrophoneRms, (int32_t) std::lround (2147483648.0 * std::pow (10.0, -57.9 / 20.0)));
    popup->timerCallback();
    // The fraction is cut off, not rounded: -57.9 becomes -57, where rounding to the nearest whole
    // number would give -58.
    EXPECT_EQ (shown (*popup, Popup::rmsRow), "-57");

    // Whatever the adapter calls itself, the model reads the same.
    adapter().name.set ("Renamed");
    popup->timerCallback();
    EXPECT_EQ (shown (*popup, Popup::modelRow), "TAV Adapter");

    // Unplugged: offline at the next tick once the link is down, even while the adapter's own
    // flag still says online.
    rig.controllerRig.hid->unplug (sim::kSimAdapterPath);
    // The engine may need several passes to notice the lost device. The loop stops as soon as the
    // link is down and gives up after five, and the assertion below tells the two apart.
    for (int i = 0; i < 5 && rig.controllerRig.engine().isUsbConnected(); ++i)
        rig.controllerRig.passes (1);
    ASSERT_FALSE (rig.controllerRig.engine().isUsbConnected());
    adapter().online.store (true);
    popup->timerCallback();
    EXPECT_EQ (shown (*popup, Popup::statusRow), "Offline");
}

TEST_F (AdapterPopup, LevelTextsAreShortestDecimalsInAnyLocale)
{
    // Stays in force until the test ends. A conversion that followed the locale would write -12,5
    // here.
    const testsupport::CommaLocale comma;
    EXPECT_EQ (Popup::levelText (-12.5), "-12.5");
    EXPECT_EQ (Popup::levelText (-20.0), "-20");
    EXPECT_EQ (Popup::levelText (0.0), "0");
    EXPECT_EQ (Popup::levelText (-130.0), "-130");
}

TEST_F (AdapterPopup, TheUpdateButtonFollowsTheFirmwareStateAndAsks)
{
    adapter().setFirmwareUpdaterFactory (&factory);
    ASSERT_NE (adapter().firmwareUpdater(), nullptr);
    int launched = 0;
    refcontroller::installAdapterFirmwareLauncher ([this, &launched] (Adapter& updated) {
        EXPECT_EQ (&updated, &adapter());
        ++launched;
    });

    // State -1 disables the button, while 0 and 1 leave it enabled with different questions. The
    // question is compared exactly, including the space that ends the last one.
    const struct
    {
        const char* stateText;
        int state;
        const char* buttonText;
        bool enabled;
        const char* question;   // none when empty
    } rows[] = {
        { "No information.", -1, "update", false, "" },
        { "Up-to-date.", 0, "Up-to-date", true, "Firmware already UP-TO-DATE, it will be redone, are you sure?" },
        { "Update available.", 1, "update", true, "Firmware will be updated, are you sure? " },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stateText);
        // Has to be set before the popup is built, because the button is checked without a tick in
        // between.
        factory.gen2->stateText = row.stateText;
        rig.prompts.shown.clear();
        rig.prompts.answers = { false };
        auto popup = open();
        EXPECT_EQ (popup->getFirmwareState(), row.state);
        EXPECT_EQ (popup->updateButton().getButtonText(), row.buttonText);
        EXPECT_EQ (popup->updateButton().isEnabled(), row.enabled);

        // Calls the handler directly, which passes by the button's enabled state. The first row
        // therefore shows that the handler itself asks nothing when there is no firmware
        // information.
        popup->buttonClicked (&popup->updateButton());
        if (*row.question == 0)
        {
            EXPECT_TRUE (rig.prompts.shown.empty());
            continue;
        }
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        const auto& asked = rig.prompts.shown[0];
        EXPECT_EQ (asked.kind, uitest::ScriptedPrompts::Kind::question);
        EXPECT_EQ (asked.icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (asked.title, "Firmware update");
        EXPECT_EQ (asked.text, row.question);
        EXPECT_EQ (asked.firstButton, "Yes");
        EXPECT_EQ (asked.secondButton, "No");
    }
    EXPECT_EQ (launched, 0) << "every answer was No";
}

TEST_F (AdapterPopup, YesLaunchesTheUpdateAndClosesTheBoxNoLeavesIt)
{
    // Given as a hook because no updater has been requested yet at this point, so there is none to
    // write the state into.
    factory.configureGen2 = [] (RecordingGen2Updater& updater) { updater.stateText = "Update available."; };
    adapter().setFirmwareUpdaterFactory (&factory);
    int launched = 0;
    refcontroller::installAdapterFirmwareLauncher ([&launched] (Adapter&) { ++launched; });

    const uitest::ForegroundWindow inFront;   // keeps a shown call-out box open
    const auto launch = [this] {
        auto popup = open();
        // Taken before the popup is moved into the call-out box, which owns it from then on. The
        // pointer turns null when the popup is deleted, and that is how the test sees the box
        // close.
        juce::Component::SafePointer<Popup> inBox (popup.get());
        juce::CallOutBox::launchAsynchronously (std::move (popup), { 100, 100, 20, 20 }, nullptr);
        uitest::pump (20);
        return inBox;
    };

    rig.prompts.answers = { false };
    auto kept = launch();
    ASSERT_NE (kept.getComponent(), nullptr);
    // triggerClick only posts the click, so the messages must be pumped before the result can be
    // checked.
    kept->updateButton().triggerClick();
    uitest::pump (200);
    EXPECT_NE (kept.getComponent(), nullptr) << "No leaves the popup open";
    EXPECT_EQ (launched, 0);
    // Removes the first box before the second is launched; the deletion also comes later, hence
    // the wait.
    kept->findParentComponentOfClass<juce::CallOutBox>()->dismiss();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return kept.getComponent() == nullptr; }));

    rig.prompts.answers = { true };
    auto closed = launch();
    ASSERT_NE (closed.getComponent(), nullptr);
    closed->updateButton().triggerClick();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return closed.getComponent() == nullptr; })) << "Yes dismisses the box";
    EXPECT_EQ (launched, 1);
}

TEST_F (AdapterPopup, Screenshot)
{
    // Gives the potentiometer rows a reading to show in the picture. The test checks only that the
    // image is saved, not what it looks like.
    for (int i = 0; i < 4; ++i)
        report (kKnobAttached);
    report (kKnobLevel, -125);
    auto popup = open();
    popup->timerCallback();
    EXPECT_TRUE (uitest::saveScreenshot (*popup, "adapter-popup-window"));
}
} // namespace
} // namespace TAV_FILE_ID
