/*
 * Runs the popup against a simulated reference controller, in two directions. For display, a test
 * puts a record into the adapter, sends a change message itself and reads the widgets; for input,
 * it clicks a button and reads the messages the simulated device received, the controller's state
 * and the gain on the network. The fixture owns the rig that ties these ends together, and a popup
 * opened in a test lives inside that test. Order matters throughout: records go in before the
 * popup opens or before the notification, and the message log is emptied just before the click
 * under test.
 */
#include "support/LevelsOnTheWire.h"
#include "support/RecordingUpdaters.h"
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "sim/SimReferenceController.h"
#include "ui/refcontroller/AdapterFirmwareLauncher.h"
#include "ui/refcontroller/PopupZ120Info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Popup = PopupZ120Info;
using Texts = std::vector<std::string>;

// The "on" colours the tests expect: group buttons switch between these two depending on the
// selected output, while MONO is checked for green and DIM for amber.
const juce::Colour kGreen (0xFF007A53);
const juce::Colour kAmber (0xFFB47814);

// Starts a rig with a reference controller at address one for each test. A fatal failure in SetUp
// makes GoogleTest skip the test body, so the bodies may use the simulated device without a null
// check.
class Z120Popup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController));
        // The cast gives null if device 0 is of another type, which the assertion below turns into
        // a failed setup instead of a crash later.
        simulated = dynamic_cast<sim::SimReferenceController*> (&rig.controllerRig.network().device (0));
        ASSERT_NE (simulated, nullptr);
    }

    // The launcher is installed through a free function and so outlasts the fixture. One test
    // installs a lambda holding a reference to a local vector; replacing it here, even after a
    // failed test, keeps that reference from being called once the vector is gone.
    void TearDown() override { refcontroller::installAdapterFirmwareLauncher ({}); }

    Adapter& adapter() { return *rig.controller().getAdapter(); }
    // The caller owns the popup. It takes up the adapter's records while opening, so a test that
    // fills them first needs no notification.
    std::unique_ptr<Popup> open() { return std::make_unique<Popup> (adapter(), rig.controller(), nullptr); }

    // The synchronous send calls the listeners before it returns, so checks can follow directly
    // without running the message loop.
    void stateChanged() { rig.controller().controllerStateChanged.sendSynchronousChangeMessage(); }

    static void click (juce::Button& button)
    {
        // triggerClick only posts the click to the message queue; without pumping afterwards the
        // checks would run before the button had reacted.
        button.triggerClick();
        uitest::pump (50);
    }

    static bool lit (Popup& popup, Popup::ButtonId id) { return popup.button (id).getToggleState(); }

    Texts sentMessages()
    {
        // Returned by value, so a result that a test keeps does not change when later clicks add
        // messages.
        return simulated->messages;
    }

    void forgetMessages()
    {
        // Both records have to go: the device's messages serve the text comparisons, and the
        // network log would otherwise still hold traffic from the test's own preparation.
        simulated->messages.clear();
        rig.controllerRig.network().clearLog();
    }

    RecordingFactory factory;   // outlives the rig, whose adapter keeps the updater it made
    uitest::PageRig rig;
    // Not owned: it points at a device inside the rig's network and is valid as long as the rig.
    sim::SimReferenceController* simulated = nullptr;
};

// Looks at direct children only, in child order; a label nested inside another component is not
// found.
juce::StringArray labelTexts (juce::Component& parent)
{
    juce::StringArray texts;
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());
    return texts;
}
} // namespace

TEST_F (Z120Popup, ControlsTextsAndRanges)
{
    auto popup = open();
    EXPECT_EQ (popup->getWidth(), 480);
    EXPECT_EQ (popup->getHeight(), 400);
    EXPECT_EQ (popup->titleLabel().getText(), "Hovrin Z120A");

    // Captions and tooltips are compared character by character, so the double spaces in some of
    // them count.
    const struct
    {
        Popup::ButtonId id;
        const char* caption;
        const char* tooltip;
    } buttons[] = {
        { Popup::monoButton, "MONO", "Output signal mono." },
        { Popup::differenceButton, "DIFF", "Output L&R  signal difference." },
        { Popup::invertButton, "INVERT", "Output L/R  signal inverted." },
        { Popup::muteButton, "MUTE", "Mute system." },
        { Popup::dimButton, "DIM", "DIM system -20dB" },
        { Popup::bassManagementButton, "BASS M", "Bypass Bass Management." },
        { Popup::group1Button, "GROUP 1", "TAV group 1." },
        { Popup::group4Button, "GROUP 4", "TAV group 4." },
        { Popup::settingsButton, "Settings", "Open Settings page." },
    };
    for (const auto& row : buttons)
    {
        SCOPED_TRACE (row.caption);
        EXPECT_EQ (popup->button (row.id).getButtonText(), row.caption);
        EXPECT_EQ (popup->button (row.id).getTooltip(), row.tooltip);
    }
    EXPECT_EQ (popup->inputSelect().getTooltip(), "Selected audio input.");
    // Three separate radio groups for mode, output and TAV group. JUCE switches off the siblings
    // that share an id, so one shared id would make choosing an output put out the lit mode.
    EXPECT_EQ (popup->button (Popup::monoButton).getRadioGroupId(), 1);
    EXPECT_EQ (popup->button (Popup::analogButton).getRadioGroupId(), 2);
    EXPECT_EQ (popup->button (Popup::group3Button).getRadioGroupId(), 3);
    // Mute changes its own toggle state on a click, whereas Settings is a plain push button that
    // never stays lit.
    EXPECT_TRUE (popup->button (Popup::muteButton).getClickingTogglesState());
    EXPECT_FALSE (popup->button (Popup::settingsButton).getClickingTogglesState());
    EXPECT_EQ (popup->button (Popup::muteButton).findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF6E1E00));
    EXPECT_EQ (popup->button (Popup::dimButton).findColour (juce::TextButton::buttonOnColourId), kAmber);
    EXPECT_EQ (popup->button (Popup::monoButton).findColour (juce::TextButton::buttonOnColourId), kGreen);

    const auto labels = labelTexts (*popup);
    for (const char* heading : { "Input level:", "Ouput level:", "Sound Exposure:", "Microphone level:", "CPU usage:" })
        EXPECT_TRUE (labels.contains (heading)) << heading;

    auto& input = popup->inputSelect();
    ASSERT_EQ (input.getNumItems(), 3);
    EXPECT_EQ (input.getItemText (0), "ANALOG");
    // Ids run from 1 because JUCE keeps 0 for "nothing selected"; the item index is therefore
    // always one less than the id.
    EXPECT_EQ (input.getItemId (0), 1);
    EXPECT_EQ (input.getItemText (1), "DIGITAL");
    EXPECT_EQ (input.getItemId (1), 2);
    EXPECT_EQ (input.getItemText (2), "USB");
    EXPECT_EQ (input.getItemId (2), 3);

    const struct
    {
        Popup::MeterId id;
        double minimum, maximum;
    } ranges[] = {
        { Popup::inputLeftMeter, -80.0, 10.0 },
        { Popup::outputRightMeter, -80.0, 10.0 },
        { Popup::doseMeter, 0.0, 100.0 },
        { Popup::micPeakMeter, 40.0, 120.0 },
        { Popup::micRmsMeter, 40.0, 120.0 },
        { Popup::cpuMeter, 0.0, 100.0 },
    };
    for (const auto& row : ranges)
    {
        auto& bar = popup->bar (row.id);
        EXPECT_EQ (bar.getMinimum(), row.minimum);
        EXPECT_EQ (bar.getMaximum(), row.maximum);
        // Both flags start as true, so the check passes only if the bar really reports that it
        // takes no clicks. The bars display values and must not be draggable.
        bool clicksOnBar = true, clicksOnChildren = true;
        bar.getInterceptsMouseClicks (clicksOnBar, clicksOnChildren);
        EXPECT_FALSE (clicksOnBar);
    }

    // The right column stays at the right edge.
    popup->setSize (600, 400);
    // The margin is 10 pixels: 600 - 10 = 590.
    EXPECT_EQ (popup->button (Popup::settingsButton).getRight(), 590);
    EXPECT_EQ (popup->inputSelect().getRight(), 590);
}

TEST_F (Z120Popup, RefreshesShowTheAdaptersRecords)
{
    auto popup = open();

    auto volume = adapter().volumeSettings();
    // Shown with one decimal, so -23.45 becomes "-23.5 dB".
    volume.level = -23.45;
    adapter().vol.set (volume);
    rig.controller().levelChanged.sendSynchronousChangeMessage();
    EXPECT_EQ (popup->levelLabel().getText(), "-23.5 dB");

    Z120GroupSettings groups;
    // An empty name disables its button, so groups 2 and 4 go grey. The active number counts from
    // 1: 3 lights group3Button.
    groups.name = { "Music", "", "Film", "" };
    groups.active = 3;
    adapter().group.set (groups);
    auto audio = adapter().audioSettings();
    // Lower case on purpose: the mode is matched exactly, so "mono" lights none of the three mode
    // buttons, while "MONO" does in the screenshot test.
    audio.mode = "mono";
    adapter().audio.set (audio);
    auto connectors = adapter().connectorSettings();
    connectors.in = "DIGITAL";
    adapter().conn.set (connectors);
    stateChanged();
    EXPECT_TRUE (popup->button (Popup::group1Button).isEnabled());
    EXPECT_FALSE (popup->button (Popup::group2Button).isEnabled());
    EXPECT_TRUE (popup->button (Popup::group3Button).isEnabled());
    EXPECT_FALSE (popup->button (Popup::group4Button).isEnabled());
    EXPECT_TRUE (lit (*popup, Popup::group3Button));
    EXPECT_FALSE (lit (*popup, Popup::group1Button));
    for (auto id : { Popup::monoButton, Popup::differenceButton, Popup::invertButton })
        EXPECT_FALSE (lit (*popup, id));
    EXPECT_EQ (popup->inputSelect().getSelectedId(), 2);

    // An input name that is not in the list leaves the earlier selection standing, here DIGITAL
    // with id 2. The output "NONE" does the opposite and puts out all three output buttons.
    connectors.in = "FOO";
    connectors.out = "NONE";
    adapter().conn.set (connectors);
    stateChanged();
    EXPECT_EQ (popup->inputSelect().getSelectedId(), 2);
    for (auto id : { Popup::headphoneButton, Popup::analogButton, Popup::digitalButton })
        EXPECT_FALSE (lit (*popup, id));

    // The active group turns amber on headphones, or when the selected output's own flag is set:
    // adjA for ANALOG, adjD for DIGITAL. The flag of the other output does not count, so ANALOG
    // with only adjD stays green.
    const struct
    {
        const char* out;
        bool adjA, adjD;
        juce::Colour colour;
    } colours[] = {
        { "HEADPHONE", false, false, kAmber },
        { "ANALOG", true, false, kAmber },
        { "DIGITAL", false, true, kAmber },
        { "ANALOG", false, true, kGreen },
        { "DIGITAL", true, false, kGreen },
    };
    for (const auto& row : colours)
    {
        SCOPED_TRACE (row.out);
        // The same record is reused for each row, so all three fields are set every time; a field
        // left out would carry over from the row before.
        connectors.out = row.out;
        connectors.adjA = row.adjA;
        connectors.adjD = row.adjD;
        adapter().conn.set (connectors);
        stateChanged();
        EXPECT_EQ (popup->button (Popup::group3Button).findColour (juce::TextButton::buttonOnColourId), row.colour);
    }
}

TEST_F (Z120Popup, MetersShowTheMonitorValues)
{
    auto popup = open();
    // Nothing plugged at opening.
    EXPECT_EQ (popup->meterText (Popup::micRmsMeter).getText(), "-");
    EXPECT_EQ (popup->meterText (Popup::micPeakMeter).getText(), "-");
    // Without a microphone the text is a dash and the bar rests at its minimum, 40, not at 0,
    // which lies outside its range.
    EXPECT_EQ (popup->bar (Popup::micRmsMeter).getValue(), 40.0);

    Z120MonitorValues values;
    // Peak levels show up to six significant digits without trailing zeros: -12.3456789 reads
    // "-12.3457 dB" and -3.0 reads "-3 dB".
    values.inPeakLeft = -12.3456789;
    values.outPeakRight = -3.0;
    // Text and bar treat the dose differently: the text rounds 37.96 to "38.0 %", while the bar
    // drops the fraction and stands at 37.
    values.dose = 37.96;
    // CPU and microphone values lose their fraction instead of being rounded: 12.9 shows as 12 and
    // 71.9 as 71.
    values.cpu = 12.9;
    values.micPlugged = true;
    values.micRms = 71.9;
    values.micPeak = 80.2;
    adapter().mon.set (values);
    adapter().monitorUpdated.sendSynchronousChangeMessage();
    EXPECT_EQ (popup->meterText (Popup::inputLeftMeter).getText(), "-12.3457 dB");
    EXPECT_EQ (popup->meterText (Popup::outputRightMeter).getText(), "-3 dB");
    EXPECT_EQ (popup->meterText (Popup::doseMeter).getText(), "38.0 %");
    EXPECT_EQ (popup->bar (Popup::doseMeter).getValue(), 37.0);
    EXPECT_EQ (popup->meterText (Popup::cpuMeter).getText(), "12  %");
    EXPECT_EQ (popup->meterText (Popup::micRmsMeter).getText(), "71 dB");
    EXPECT_EQ (popup->meterText (Popup::micPeakMeter).getText(), "80 dB");

    // The record still holds 71.9 and 80.2; the plugged flag alone must bring back the dashes and
    // the minimum.
    values.micPlugged = false;
    adapter().mon.set (values);
    adapter().monitorUpdated.sendSynchronousChangeMessage();
    EXPECT_EQ (popup->meterText (Popup::micRmsMeter).getText(), "-");
    EXPECT_EQ (popup->meterText (Popup::micPeakMeter).getText(), "-");
    EXPECT_EQ (popup->bar (Popup::micPeakMeter).getValue(), 40.0);
    EXPECT_EQ (popup->bar (Popup::micRmsMeter).getValue(), 40.0);

    // Values from the controller's replies that fit no integer.
    for (double wild : { std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300 })
    {
        // Converting NaN or a number beyond the range of int to an integer is undefined in C++, so
        // such values must be dealt with before any conversion. There is no expectation in this
        // loop: it is enough that refreshing and painting come through.
        values.micPlugged = true;
        values.micRms = wild;
        values.dose = wild;
        values.cpu = wild;
        adapter().mon.set (values);
        adapter().monitorUpdated.sendSynchronousChangeMessage();
        auto volume = adapter().volumeSettings();
        volume.level = wild;
        adapter().vol.set (volume);
        rig.controller().levelChanged.sendSynchronousChangeMessage();
        // Painting into an image runs the drawing code with these values without needing a window
        // on screen.
        juce::Image image (juce::Image::ARGB, popup->getWidth(), popup->getHeight(), true);
        juce::Graphics g (image);
        popup->paintEntireComponent (g, false);
    }
}

TEST_F (Z120Popup, APollPassBringsTheControllersMeters)
{
    auto popup = open();
    // Set on the simulated device, not in the adapter's record, so the value has to travel through
    // a poll pass to reach the popup.
    simulated->monitor.dose = 50.0;
    rig.controllerRig.passes (1);
    // The popup's refresh arrives through the message loop, so the test waits for the text instead
    // of reading it at once.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return popup->meterText (Popup::doseMeter).getText() == "50.0 %"; }));
}

// Each turn opens a new popup, because the title changes on the first notification and a reused
// popup could no longer tell which broadcaster caused it.
TEST_F (Z120Popup, TheTitleChangesWithTheFirstNotificationOfAnyBroadcaster)
{
    std::vector<juce::ChangeBroadcaster*> broadcasters { &rig.controller().levelChanged, &adapter().monitorUpdated,
                                                         &rig.controller().controllerStateChanged };
    for (auto* broadcaster : broadcasters)
    {
        auto popup = open();
        EXPECT_EQ (popup->titleLabel().getText(), "Hovrin Z120A");
        broadcaster->sendSynchronousChangeMessage();
        EXPECT_EQ (popup->titleLabel().getText(), "Z120A Vozuvodav Uruderizud");
    }

    // Gone before the broadcasters fire again.
    open().reset();
    // The popup just destroyed must have removed itself from all three broadcasters; a listener
    // left behind would be called through a dangling pointer here.
    for (auto* broadcaster : broadcasters)
        broadcaster->sendSynchronousChangeMessage();
}

TEST_F (Z120Popup, TheFirmwareButtonShowsOnlyWhenAnUpdateIsAvailable)
{
    adapter().setFirmwareUpdaterFactory (&factory);
    // Asking for the updater also makes sure it exists before the loop writes to factory.gen2.
    ASSERT_NE (adapter().firmwareUpdater(), nullptr);
    const struct
    {
        const char* stateText;
        int state;
    } rows[] = { { "Update available.", 1 }, { "Up-to-date.", 0 }, { "No information.", -1 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stateText);
        // Has to be set before opening: the state is expected straight after construction, with no
        // notification in between. Only state 1 shows the button; 0 and -1 both hide it.
        factory.gen2->stateText = row.stateText;
        auto popup = open();
        EXPECT_EQ (popup->getFirmwareState(), row.state);
        EXPECT_EQ (popup->button (Popup::firmwareButton).isVisible(), row.state == 1);
        EXPECT_EQ (popup->button (Popup::firmwareButton).getButtonText(), "update");
    }
}

TEST_F (Z120Popup, ClicksReachTheController)
{
    auto popup = open();
    auto volume = adapter().volumeSettings();
    volume.ref = 3.0;
    adapter().vol.set (volume);
    // The device gets the same reference as the adapter's record, so both sides agree on 3.0
    // before the click.
    simulated->volume.ref = 3.0;
    forgetMessages();

    click (popup->button (Popup::analogButton));
    // Picking an output sends the connector change, then a reference of 0.0, then the previous
    // reference again. The value 3.0 makes the last step tell itself apart from the one before;
    // the comparison covers order as well as content.
    EXPECT_EQ (sentMessages(), (Texts { R"({"conn": {"out": "ANALOG"}})", R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 3.0}})" }));
    EXPECT_TRUE (lit (*popup, Popup::analogButton));

    forgetMessages();
    click (popup->button (Popup::monoButton));
    EXPECT_EQ (sentMessages(), (Texts { R"({"audio": {"mode": "MONO"}})" }));
    forgetMessages();
    // A second click on the lit mode switches back to NORMAL, which has no button of its own, so
    // all three end up dark.
    click (popup->button (Popup::monoButton));
    EXPECT_EQ (sentMessages(), (Texts { R"({"audio": {"mode": "NORMAL"}})" }));
    for (auto id : { Popup::monoButton, Popup::differenceButton, Popup::invertButton })
        EXPECT_FALSE (lit (*popup, id));

    click (popup->button (Popup::monoButton));
    forgetMessages();
    // Going from one mode straight to another sends just the new mode, with no NORMAL in between.
    click (popup->button (Popup::differenceButton));
    EXPECT_EQ (sentMessages(), (Texts { R"({"audio": {"mode": "DIFF"}})" }));
    EXPECT_TRUE (lit (*popup, Popup::differenceButton));
    EXPECT_FALSE (lit (*popup, Popup::monoButton));

    auto audio = adapter().audioSettings();
    // The message carries the enabled flag along with the new state, so the record must hold true
    // for the expected text to match.
    audio.bmEnabled = true;
    adapter().audio.set (audio);
    stateChanged();
    forgetMessages();
    click (popup->button (Popup::bassManagementButton));
    EXPECT_EQ (sentMessages(), (Texts { R"({"audio": {"bm": {"enabled": true, "state": true}}})" }));

    // PRESET on: the lamp, and the preset's level as the user's, which the studio plays (the
    // analog output leaves its level to the network here); off: back to the level from before,
    // as the controller's own key.
    auto connectors = adapter().connectorSettings();
    connectors.adjA = false;
    adapter().setConnectors (connectors, false);
    volume = adapter().volumeSettings();
    volume.presetLevel = -40.0;
    volume.ref = 0.0;
    adapter().setVolume (volume, false);
    // The level to come back to: switching the preset off must restore -30, not stay at the
    // preset's -40.
    rig.controller().setVolume (-30.0f, "tav");
    // A lambda, so that each call reads the gain at that moment.
    const auto plays = [this] { return rig.controllerRig.network().masterGain(); };
    ASSERT_EQ (plays(), testsupport::masterGainOf (-30.0));
    forgetMessages();
    click (popup->button (Popup::presetButton));
    // Fatal when empty, because front() on an empty vector is undefined. Only the first message is
    // compared; others may follow it.
    ASSERT_FALSE (sentMessages().empty());
    EXPECT_EQ (sentMessages().front(), R"({"vol": {"ref": 0.0, "preset": {"state": true}}})");
    // The new level is checked in each place it has to reach: the device, the controller's user
    // level and the gain on the network.
    EXPECT_EQ (simulated->volume.level, -40.0);
    EXPECT_TRUE (simulated->volume.presetState);
    EXPECT_EQ (rig.controller().getUserLevel(), -40.0f);
    EXPECT_EQ (plays(), testsupport::masterGainOf (-40.0));
    EXPECT_TRUE (lit (*popup, Popup::presetButton));

    click (popup->button (Popup::presetButton));
    EXPECT_EQ (simulated->volume.level, -30.0);
    EXPECT_FALSE (simulated->volume.presetState);
    EXPECT_EQ (rig.controller().getUserLevel(), -30.0f);
    EXPECT_EQ (plays(), testsupport::masterGainOf (-30.0));
    EXPECT_FALSE (lit (*popup, Popup::presetButton));

    forgetMessages();
    // The synchronous notification runs the popup's handler before returning, so no pumping is
    // needed. The reference was set to 0.0 above, so the drop and the restore read the same here.
    popup->inputSelect().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (sentMessages(), (Texts { R"({"conn": {"in": "DIGITAL"}})", R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 0.0}})" }));
}

// The output picked in the popup decides the network's level at once: the poll's thread is
// stopped, so no pass comes in between. On headphones the loudspeakers are off; back on no
// output of its own the network plays the user's level again.
TEST_F (Z120Popup, AnOutputPickedDecidesTheNetworksLevelAtOnce)
{
    const auto networkGain = [this] { return rig.controllerRig.network().masterGain(); };
    auto connectors = adapter().connectorSettings();
    // Starts from no output, where the network plays the user's level; this gives the -30 that the
    // headphone click must take away and that must come back at the end.
    connectors.out = "NONE";
    adapter().setConnectors (connectors, false);
    rig.controller().setVolume (-30.0f, "tav");
    ASSERT_EQ (networkGain(), testsupport::masterGainOf (-30.0));
    auto popup = open();

    click (popup->button (Popup::headphoneButton));
    // Waits until the adapter's record holds the new output, since the checks below are about what
    // follows from it.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return adapter().connectorSettings().out == "HEADPHONE"; }));
    EXPECT_EQ (networkGain(), testsupport::masterGainOf (-120.0)) << "the loudspeakers off";
    EXPECT_EQ (rig.controllerRig.engine().getMasterLevel(), -120.0f) << "what the next discoveries send again";
    EXPECT_EQ (rig.controller().getUserLevel(), -30.0f) << "the user's level stays";

    connectors = adapter().connectorSettings();
    connectors.out = "NONE";
    adapter().setConnectors (connectors, false);
    EXPECT_EQ (networkGain(), testsupport::masterGainOf (-30.0)) << "no output of its own";
    EXPECT_EQ (rig.controllerRig.engine().getMasterLevel(), -30.0f);
}

// Every click is checked on the controller and on the simulated device, so a button that only
// changed its own lamp would fail.
TEST_F (Z120Popup, MuteAndDimGoThroughTheController)
{
    auto popup = open();
    click (popup->button (Popup::muteButton));
    EXPECT_TRUE (rig.controller().isMuteActive());
    EXPECT_TRUE (simulated->volume.mute);
    click (popup->button (Popup::dimButton));
    EXPECT_TRUE (rig.controller().isDimActive());
    EXPECT_TRUE (simulated->volume.dim);
    click (popup->button (Popup::muteButton));
    EXPECT_FALSE (rig.controller().isMuteActive());
    EXPECT_FALSE (simulated->volume.mute);
}

TEST_F (Z120Popup, AGroupClickActivatesThatGroupOnly)
{
    Z120GroupSettings groups;
    {
        // The node list is locked while the setup gains its second group; the inner scope releases
        // the lock before the controller is used again.
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        rig.setup().addGroup();
    }
    rig.controller().activateGroup (1);
    // Group 2 needs a name, since a button without one is disabled. Group 1 is active on both the
    // controller and the adapter, so the click is a real change.
    groups.name = { "One", "Two", "", "" };
    groups.active = 1;
    adapter().group.set (groups);
    auto popup = open();
    ASSERT_TRUE (lit (*popup, Popup::group1Button));
    forgetMessages();

    click (popup->button (Popup::group2Button));
    const auto activations = rig.controllerRig.broadcasts (0x1F);
    // The two texts differ only in the last byte, 02 for the clicked group and 01 for the one
    // active before. Exactly one of the first and none of the second rules out a repeated send and
    // a renewed activation of the old group.
    EXPECT_EQ (std::count (activations.begin(), activations.end(), "FF 1F 00 00 02"), 1);
    EXPECT_EQ (std::count (activations.begin(), activations.end(), "FF 1F 00 00 01"), 0);
}

TEST_F (Z120Popup, SettingsAndFirmwareActOnlyInsideACallOutBox)
{
    // Given to the factory before the adapter gets it, so that the updater already reports an
    // update when it is made and each popup opened below shows its firmware button.
    factory.configureGen2 = [] (RecordingGen2Updater& updater) { updater.stateText = "Update available."; };
    adapter().setFirmwareUpdaterFactory (&factory);
    std::vector<Adapter*> launched;
    refcontroller::installAdapterFirmwareLauncher ([&launched] (Adapter& a) { launched.push_back (&a); });

    {
        // With no call-out box around it, the popup must neither open a window nor ask a question.
        auto loose = open();
        click (loose->button (Popup::settingsButton));
        click (loose->button (Popup::firmwareButton));
        EXPECT_TRUE (rig.host.toolWindows.empty());
        EXPECT_TRUE (rig.prompts.shown.empty());
    }

    const uitest::ForegroundWindow inFront;   // keeps a shown call-out box open
    // Ownership of the popup moves into the call-out box, so the safe pointer is taken before the
    // move; it turns null once the box deletes the popup. The short pump lets the asynchronous
    // launch happen.
    auto launch = [this] {
        auto popup = open();
        juce::Component::SafePointer<Popup> shown (popup.get());
        juce::CallOutBox::launchAsynchronously (std::move (popup), { 100, 100, 20, 20 }, &rig.host.main);
        uitest::pump (20);
        return shown;
    };

    auto withSettings = launch();
    ASSERT_NE (withSettings.getComponent(), nullptr);
    // The box deletes itself after being dismissed, so it too is held by a pointer that notices.
    juce::Component::SafePointer<juce::CallOutBox> box (withSettings->findParentComponentOfClass<juce::CallOutBox>());
    ASSERT_NE (box.getComponent(), nullptr);
    withSettings->button (Popup::settingsButton).triggerClick();
    // The box may first be hidden and only later deleted, so the first wait accepts either sign
    // and the second insists on deletion.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return withSettings.getComponent() == nullptr || ! box->isVisible(); }));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return box.getComponent() == nullptr; }));
    ASSERT_EQ (rig.host.toolWindows.size(), 1u);
    EXPECT_EQ (rig.host.toolWindows[0].className, "WindowZ120Acu");
    EXPECT_EQ (rig.host.toolWindows[0].title, "Settings  - Z120A");
    EXPECT_EQ (rig.host.toolWindows[0].width, 800);
    EXPECT_EQ (rig.host.toolWindows[0].height, 650);
    rig.host.toolWindows.clear();

    // "No" comes first because the list of launches is not emptied between turns: it must still be
    // empty after "No" and hold exactly this adapter after "Yes".
    for (bool yes : { false, true })
    {
        SCOPED_TRACE (yes);
        // The answer has to be in place before the click, as the question is answered from this
        // script. Clearing the shown prompts keeps the count at one in both turns.
        rig.prompts.answers = { yes };
        rig.prompts.shown.clear();
        auto withFirmware = launch();
        ASSERT_NE (withFirmware.getComponent(), nullptr);
        withFirmware->button (Popup::firmwareButton).triggerClick();
        EXPECT_TRUE (uitest::pumpUntil ([&] { return withFirmware.getComponent() == nullptr; }));
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        const auto& question = rig.prompts.shown[0];
        EXPECT_EQ (question.kind, uitest::ScriptedPrompts::Kind::question);
        EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (question.title, "Firmware update");
        EXPECT_EQ (question.text, "Firmware will be updated, are you sure? ");
        EXPECT_EQ (question.firstButton, "Yes");
        EXPECT_EQ (question.secondButton, "No");
        EXPECT_EQ (launched, yes ? std::vector<Adapter*> { &adapter() } : std::vector<Adapter*> {});
    }

    // Without a launcher "Yes" does nothing.
    refcontroller::installAdapterFirmwareLauncher ({});
    // Still holds the adapter from the "Yes" turn, which would spoil the check for no launch.
    launched.clear();
    rig.prompts.answers = { true };
    auto unlaunched = launch();
    ASSERT_NE (unlaunched.getComponent(), nullptr);
    unlaunched->button (Popup::firmwareButton).triggerClick();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return unlaunched.getComponent() == nullptr; }));
    EXPECT_TRUE (launched.empty());
}

TEST_F (Z120Popup, Screenshot)
{
    Z120GroupSettings groups;
    groups.name = { "Music", "Film", "Mix", "" };
    groups.active = 2;
    adapter().group.set (groups);
    auto audio = adapter().audioSettings();
    audio.mode = "MONO";
    adapter().audio.set (audio);
    auto connectors = adapter().connectorSettings();
    connectors.out = "HEADPHONE";
    adapter().conn.set (connectors);
    Z120MonitorValues values;
    values.inPeakLeft = -12.0;
    values.inPeakRight = -18.5;
    values.outPeakLeft = -20.0;
    values.outPeakRight = -22.0;
    values.dose = 42.0;
    values.cpu = 33.0;
    values.micPlugged = true;
    values.micRms = 72.0;
    values.micPeak = 85.0;
    // All records are in place before the popup opens, so the picture shows them without a single
    // notification.
    adapter().mon.set (values);

    auto popup = open();
    EXPECT_TRUE (lit (*popup, Popup::monoButton));
    // The headphone output makes the active group amber, as in the colour table above.
    EXPECT_EQ (popup->button (Popup::group2Button).findColour (juce::TextButton::buttonOnColourId), kAmber);
    // Only the saving is checked; the picture is not compared with anything here.
    EXPECT_TRUE (uitest::saveScreenshot (*popup, "z120-popup"));
}
} // namespace
} // namespace TAV_FILE_ID
