#include "Z120PageFixture.h"
#include "cloud/Utils.h"
#include "support/core/CloudStandInRig.h"
#include "core/MicrophoneSerial.h"
#include "core/SetupModel.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "ui/refcontroller/HeadphoneEqNames.h"
#include "ui/refcontroller/PanelZ120Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using z120test::Lock;
using z120test::sectionsOf;
using z120test::Texts;
using Tab = WindowZ120Acu::Tab;

// Stands for a meter reading that is no number; the labels must still show a plain "0" for it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Indexing a juce::var by a missing name gives a void value, which reads as 0, false or an empty
// text. Where a field could be absent, a test therefore has to ask hasProperty as well.
juce::var parsed (const std::string& message)
{
    return juce::JSON::parse (juce::String (message));
}

// The Common page in the settings window, the window's other pages empty.
class Z120CommonPage : public z120test::Z120PageTest<PanelZ120Settings>
{
protected:
    // Kept apart from open() for the tests that build their window as a local variable, to have it
    // destroyed at the end of a block.
    Z120PageMakers makers() { return makersWithPageIn (&Z120PageMakers::common); }

    PanelZ120Settings& open()
    {
        makeWindow (makers());
        uitest::pump (50);
        return *page;
    }

    // Clears the record of messages and queries; the simulator's settings stay as they are.
    void forgetMessages()
    {
        simulated->messages.clear();
        simulated->queries.clear();
    }

    // Needs an active group, as the pointer is used without a test. The lock covers both the
    // lookup and the read, and is released on return, so a caller that wants the lock itself takes
    // it after this call.
    int groupImpedance()
    {
        const Lock lock (rig.controller().nodeListMutex);
        return rig.controller().getActiveGroup()->headphoneImpedance;
    }

    // The slider's minus button, as the user presses it.
    static void pressMinus (juce::Slider& slider)
    {
        // Slider builds its plus and minus buttons as child components without giving access to
        // them, so the button is found by its text. The failure below is reached when no child
        // matches.
        for (auto* child : slider.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "-")
                return click (*button);
        ADD_FAILURE() << "no minus button";
    }
};
} // namespace

TEST_F (Z120CommonPage, ControlsTextsRangesAndBands)
{
    auto& p = open();
    EXPECT_EQ (p.getLocalBounds(), juce::Rectangle<int> (0, 0, 790, 550));

    // The step of 10 for the LED brightness is what one press of the minus button takes off: from
    // 100 to 90 in the test of the single changes.
    const struct
    {
        const char* name;
        juce::Slider& slider;
        double min, max, step;
        int boxWidth;
        const char* tooltip;
    } sliders[] = {
        { "screen saver", p.screenSaverSlider(), 30, 600, 1, 40, "Screen saver delay (seconds)" },
        { "LED brightness", p.ledBrightnessSlider(), 0, 100, 10, 40, "Led brightness (%)" },
        { "sensitivity", p.sensitivitySlider(), 80, 135, 0.1, 50, "Headphone sentivitity" },
        { "impedance", p.impedanceSlider(), 8, 600, 1, 50, "Headphone impedance" },
    };
    for (const auto& row : sliders)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.slider.getSliderStyle(), juce::Slider::IncDecButtons);
        EXPECT_EQ (row.slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
        EXPECT_TRUE (row.slider.isTextBoxEditable());
        EXPECT_EQ (row.slider.getTextBoxWidth(), row.boxWidth);
        EXPECT_EQ (row.slider.getTextBoxHeight(), 20);
        EXPECT_EQ (row.slider.getMinimum(), row.min);
        EXPECT_EQ (row.slider.getMaximum(), row.max);
        EXPECT_DOUBLE_EQ (row.slider.getInterval(), row.step);
        EXPECT_EQ (row.slider.getTooltip(), row.tooltip);
    }

    // The order of the items matters beyond the display. Their ids are the position plus 1, and
    // later tests choose by id or index: standard 3 is OSHA/MSHA and 7 is EU-OSHA, calibration
    // index 4 the right-hand Velvet cable.
    const struct
    {
        const char* name;
        juce::ComboBox& combo;
        juce::StringArray items;
        const char* nothingSelected;
        const char* tooltip;
    } combos[] = {
        { "standard", p.standardCombo(),
          { "H.870 mode 1", "H.870 mode 2", "OSHA/MSHA", "NIOSH/ACGIH", "DOD 3dB", "DOD 4dB", "EU-OSHA" }, "H.870 mode 1",
          "Select a sound exposure stardard to be used to calculate dose." },
        { "weighting", p.weightingCombo(), { "C", "A", "Z" }, "C", "Microphone weighting." },
        { "unit", p.sensitivityUnitCombo(), { "dB(1V)", "dB(1mW)" }, "dB(1V)", "" },
        { "headphone calibration", p.headphoneCalibrationCombo(),
          { "No calibration", "Hovrin X720A Leather (Cable on the Left)", "Hovrin X720A Leather (Cable on the Right)",
            "Hovrin X720A Velvet (Cable on the Left)", "Hovrin X720A Velvet (Cable on the Right)" },
          "Hovrin X720A Velvet (Cable on the Left)", "Select the headphone calibration." },
    };
    for (const auto& row : combos)
    {
        SCOPED_TRACE (row.name);
        ASSERT_EQ (row.combo.getNumItems(), row.items.size());
        for (int i = 0; i < row.items.size(); ++i)
        {
            EXPECT_EQ (row.combo.getItemText (i), row.items[i]);
            EXPECT_EQ (row.combo.getItemId (i), i + 1);
        }
        EXPECT_FALSE (row.combo.isTextEditable());
        EXPECT_EQ (row.combo.getTextWhenNothingSelected(), row.nothingSelected);
        EXPECT_EQ (row.combo.getTextWhenNoChoicesAvailable(), "(no choices)");
        EXPECT_EQ (row.combo.getTooltip(), row.tooltip);
    }

    // Without the X720 setting the equaliser button is hidden and disabled. The warnings toggle is
    // hidden too, which is why later tests set its state directly and do not click it.
    const struct
    {
        const char* name;
        juce::Button& button;
        const char* text;
        const char* tooltip;
        bool enabled, visible;
    } buttons[] = {
        { "load calibration", p.loadCalibrationButton(), "Load Cal", "Load the microphone calibration data and store it to Z120.", true, true },
        { "reset", p.doseResetButton(), "Reset", "", true, true },
        { "analog calibrate", p.analogCalibrateButton(), "Calibrate", "", false, true },
        { "digital calibrate", p.digitalCalibrateButton(), "Calibrate", "", false, true },
        { "warnings", p.warningsToggle(), "OFF", "Sound exposure warnings ON/OFF", true, false },
        { "LED sync", p.ledSyncToggle(), "ON", "LEDs are syncronized with the screen", true, true },
        { "load equaliser", p.loadEqualiserButton(), "Load to Z120", "Download a custom equalizer from the cloud and load it to Z120.", false, false },
    };
    for (const auto& row : buttons)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.button.getButtonText(), row.text);
        EXPECT_EQ (row.button.getTooltip(), row.tooltip);
        EXPECT_EQ (row.button.isEnabled(), row.enabled);
        EXPECT_EQ (row.button.isVisible(), row.visible);
    }
    EXPECT_FALSE (p.warningsCaption().isVisible());
    EXPECT_EQ (p.warningsCaption().getText(), "Warnings:");

    for (auto* box : { &p.microphoneSerialBox(), &p.headphoneSerialBox() })
    {
        EXPECT_FALSE (box->isMultiLine());
        // setText does not pass through the input filter, so the box first holds 30 characters.
        // Inserting over the selection does pass through it: all 30 old characters are replaced,
        // leaving room for 20 of the 30 sevens.
        box->setText (juce::String::repeatedString ("9", 30), false);
        box->selectAll();
        box->insertTextAtCaret (juce::String::repeatedString ("7", 30));
        EXPECT_EQ (box->getText().length(), 20) << "at most 20 characters";
    }
    EXPECT_EQ (p.microphoneSerialBox().getTooltip(), "Microphone serial number without V800A or U720A model name.");
    EXPECT_EQ (p.headphoneSerialBox().getTooltip(), "Type in the headphone serial number without the model name.");
    EXPECT_EQ (p.microphoneStatusLabel().getTooltip(), "Microphone status.");
    EXPECT_EQ (p.currentSplLabel().getTooltip(), "Rms level of the current source.");
    EXPECT_EQ (p.currentSplLabel().getText(), "42  / 51 dB SPL") << "until the first monitor reply";

    // An empty band would let the loop below pass without checking anything.
    ASSERT_FALSE (p.customEqualizerBand().empty());
    for (auto* part : p.customEqualizerBand())
        EXPECT_FALSE (part->isVisible());
    EXPECT_TRUE (uitest::saveScreenshot (p, "z120-common-page-opened"));
}

TEST_F (Z120CommonPage, TheX720ConfigurationShowsTheCustomEqualizerBand)
{
    // Set before the window is built, because the page lays itself out by it: the band appears and
    // the height goes from 550 to 530.
    rig.properties.setValue ("configX720", true);
    PanelZ120Settings* first = nullptr;
    {
        // A local window, destroyed at the end of the block. The page pointer must not be used
        // after that.
        WindowZ120Acu w (adapter(), rig.controller(), makers());
        first = page;
        EXPECT_EQ (first->getLocalBounds(), juce::Rectangle<int> (0, 0, 790, 530));
        // No correction in use: the serial box and its caption stay hidden.
        for (auto* part : first->customEqualizerBand())
            EXPECT_EQ (part->isVisible(), part != &first->headphoneSerialBox() && part != first->customEqualizerBand()[2]);
        auto* sideBar = dynamic_cast<juce::Label*> (first->customEqualizerBand().front());
        ASSERT_NE (sideBar, nullptr);
        EXPECT_EQ (sideBar->getText(), "Custom Equalizer");
        EXPECT_EQ (sideBar->getBounds(), juce::Rectangle<int> (0, 397, 80, 95));
        EXPECT_EQ (sideBar->getFont().getHeight(), 10.0f);
        EXPECT_TRUE (sideBar->getFont().isBold());
        EXPECT_EQ (sideBar->findColour (juce::Label::backgroundColourId),
                   rig.lookAndFeel->findColour (juce::TextButton::buttonColourId));
        EXPECT_FALSE (first->loadEqualiserButton().isEnabled());
        EXPECT_TRUE (uitest::saveScreenshot (*first, "z120-common-page-x720"));
    }
}

// Queries and messages are recorded apart: the opening may ask, in this order, for the display,
// connector, volume and dose sections, but it must not set anything.
TEST_F (Z120CommonPage, OpeningAsksFourSectionsAndSendsNothing)
{
    forgetMessages();
    auto& p = open();
    EXPECT_EQ (simulated->queries, (Texts { "ui", "conn", "vol", "dose" }));
    EXPECT_TRUE (simulated->messages.empty());
    EXPECT_FALSE (window->confirmButton().isEnabled());
    EXPECT_EQ (window->tabButton (Tab::commonTab).getButtonText(), "Common");

    // Id 1 is dB(1V). The impedance does not enter into that unit, so its slider and the ohm label
    // stay hidden, though the slider already holds 32.
    EXPECT_EQ (p.sensitivityUnitCombo().getSelectedId(), 1);
    EXPECT_EQ (p.sensitivityUnitLabel().getText(), "dB(1V)");
    EXPECT_FALSE (p.impedanceSlider().isVisible());
    EXPECT_FALSE (p.ohmLabel().isVisible());
    EXPECT_EQ (p.impedanceSlider().getValue(), 32.0);
    EXPECT_DOUBLE_EQ (p.sensitivitySlider().getValue(), 103.7);
    EXPECT_TRUE (simulated->messages.empty()) << "the unit switch sends nothing";
}

// Unknown texts are treated in two ways. The standard "FOO" falls back to the first item, while
// the weighting "X" selects nothing, which is id 0, and still shows as "X".
TEST_F (Z120CommonPage, OpeningShowsTheControllersDisplayAndDoseSettings)
{
    const struct
    {
        const char* stand;
        const char* weight;
        const char* standardShown;
        int weightingId;
        const char* weightingShown;
    } cases[] = {
        { "EU", "Z", "EU-OSHA", 3, "Z" },
        { "OSHA", "C", "OSHA/MSHA", 1, "C" },
        { "FOO", "A", "H.870 mode 1", 2, "A" },
        { "MODE2", "X", "H.870 mode 2", 0, "X" },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.stand);
        simulated->dose.stand = row.stand;
        simulated->dose.weight = row.weight;
        // The page shows the active group's display settings.
        activeGroup().ui.set ({ 60, 120, true });
        {
            // Each case builds and destroys its own window, since the dose settings are read when
            // a page opens.
            WindowZ120Acu w (adapter(), rig.controller(), makers());
            EXPECT_EQ (page->standardCombo().getText(), row.standardShown);
            EXPECT_EQ (page->weightingCombo().getSelectedId(), row.weightingId);
            EXPECT_EQ (page->weightingCombo().getText(), row.weightingShown);
            EXPECT_EQ (page->ledBrightnessSlider().getValue(), 60.0);
            EXPECT_EQ (page->screenSaverSlider().getValue(), 120.0);
            EXPECT_TRUE (page->ledSyncToggle().getToggleState());
        }
    }
}

// The output in use decides what the level label shows. The headphone shows the output level as
// "dB SPL"; analog does so once it has a reference, as with 94, where 80.2 becomes "80 dB SPL".
// Otherwise the microphone level stands there without a unit, 63.7 as "63". Fractions are cut off,
// levels below 0 show as a bare "0", and 1e30 stops at the largest int, 2147483647.
TEST_F (Z120CommonPage, MonitorValuesRedrawTheLiveLabels)
{
    auto& p = open();
    const struct
    {
        const char* name;
        const char* out;
        double analogReference;
        Z120MonitorValues values;
        const char* status;
        const char* spl;
        const char* dose;
        const char* source;
    } cases[] = {
        { "SPL below 0", "HEADPHONE", 0, [] { Z120MonitorValues v; v.outSplRms = -0.5; v.micPlugged = true; return v; }(),
          "Connected", "0", "0.0 %", "Headphone" },
        { "SPL truncated", "headphone", 0, [] { Z120MonitorValues v; v.outSplRms = 71.9; v.dose = 35; return v; }(),
          "Disconnected", "71 dB SPL", "35.0 %", "Headphone" },
        { "analog uncalibrated", "ANALOG", 0, [] { Z120MonitorValues v; v.outSplRms = 80; v.micRms = 63.7; return v; }(),
          "Disconnected", "63", "0.0 %", "Microphone" },
        { "no microphone level", "ANALOG", 0, [] { Z120MonitorValues v; v.outSplRms = 80; v.micRms = -100; return v; }(),
          "Disconnected", "0", "0.0 %", "Microphone" },
        { "analog calibrated", "ANALOG", 94, [] { Z120MonitorValues v; v.outSplRms = 80.2; v.micRms = 63.7; return v; }(),
          "Disconnected", "80 dB SPL", "0.0 %", "Analog" },
        { "digital uncalibrated", "DIGITAL", 94, [] { Z120MonitorValues v; v.outSplRms = 80; v.micRms = 12; return v; }(),
          "Disconnected", "12", "0.0 %", "Microphone" },
        { "not numbers", "ANALOG", 0,
          [] { Z120MonitorValues v; v.outSplRms = kNaN; v.micRms = kNaN; v.dose = 1e300; return v; }(), "Disconnected", "0",
          nullptr, "Microphone" },
        { "beyond an int", "HEADPHONE", 0, [] { Z120MonitorValues v; v.outSplRms = 1e30; return v; }(), "Disconnected",
          "2147483647 dB SPL", "0.0 %", "Headphone" },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        auto connectors = adapter().connectorSettings();
        connectors.out = row.out;
        // Puts the output and the meter values straight into the adapter's records, so the rows do
        // not depend on a poll of the simulator.
        adapter().conn.set (connectors);
        auto output = activeGroup().analogOut.get();
        output.referenceSpl = row.analogReference;
        activeGroup().analogOut.set (output);
        adapter().mon.set (row.values);
        // Calls the listeners before it returns, so the labels can be read on the next line
        // without pumping.
        adapter().monitorUpdated.sendSynchronousChangeMessage();

        EXPECT_EQ (p.microphoneStatusLabel().getText(), row.status);
        EXPECT_EQ (p.currentSplLabel().getText(), row.spl);
        // The row with a dose of 1e300 gives no text to compare; it is there to have the label
        // drawn with such a value.
        if (row.dose != nullptr)
        {
            EXPECT_EQ (p.doseLabel().getText(), row.dose);
        }
        EXPECT_EQ (p.currentSourceLabel().getText(), row.source);
    }
}

TEST_F (Z120CommonPage, OpeningFillsAllButTheSplAndAPollPassRedrawsThem)
{
    simulated->monitor.micPlugged = false;
    simulated->monitor.dose = 12.34;
    simulated->connectors.out = "HEADPHONE";
    // One poll pass brings the simulator's values into the adapter before the page exists. The
    // page then fills the status, the dose and the source from them, but leaves the level at its
    // placeholder until the next monitor update.
    rig.controllerRig.passes (1);
    rig.controllerRig.dispatch();
    auto& p = open();
    EXPECT_EQ (p.microphoneStatusLabel().getText(), "Disconnected");
    EXPECT_EQ (p.doseLabel().getText(), "12.3 %");
    EXPECT_EQ (p.currentSourceLabel().getText(), "Headphone");
    EXPECT_EQ (p.currentSplLabel().getText(), "42  / 51 dB SPL");

    simulated->plugMicrophone ("4711");
    simulated->monitor.micPlugged = true;
    simulated->monitor.dose = 35.0;
    simulated->monitor.micRms = 58.2;
    simulated->monitor.outSplRms = 77.5;
    simulated->connectors.out = "ANALOG";
    // The new output is known to the simulator alone. The adapter has to ask for it before the
    // poll pass, or the labels would be drawn for the headphone.
    adapter().queryConnectors();
    rig.controllerRig.passes (1);
    // Waits for the dose because it changes from "12.3 %" to "35.0 %" in the same redraw as the
    // others. The output has no reference here, so the level is the microphone's 58.2, shown as
    // "58".
    ASSERT_TRUE (uitest::pumpUntil ([&p] { return p.doseLabel().getText() == "35.0 %"; }));
    EXPECT_EQ (p.microphoneStatusLabel().getText(), "Connected");
    EXPECT_EQ (p.currentSourceLabel().getText(), "Microphone");
    EXPECT_EQ (p.currentSplLabel().getText(), "58");
}

// Each row compares the complete list of messages, so a control that sent a second message or a
// field too many would fail. The unit switch is the row that neither sends nor marks: it changes
// how the sensitivity is shown, not the setting.
TEST_F (Z120CommonPage, EachChangeGoesToTheControllerAtOnce)
{
    const struct
    {
        const char* name;
        std::function<void (PanelZ120Settings&)> act;
        Texts messages;
        bool marked;
    } cases[] = {
        { "LED brightness minus", [] (PanelZ120Settings& p) { pressMinus (p.ledBrightnessSlider()); },
          { R"({"ui": {"ledBr": 90}})" }, true },
        { "LED brightness", [] (PanelZ120Settings& p) { p.ledBrightnessSlider().setValue (70, juce::sendNotificationSync); },
          { R"({"ui": {"ledBr": 70}})" }, true },
        { "screen saver", [] (PanelZ120Settings& p) { p.screenSaverSlider().setValue (45, juce::sendNotificationSync); },
          { R"({"ui": {"screenSaverT": 45}})" }, true },
        { "LED sync", [] (PanelZ120Settings& p) { click (p.ledSyncToggle()); }, { R"({"ui": {"ledSync": true}})" }, true },
        { "weighting C", [] (PanelZ120Settings& p) { p.weightingCombo().setSelectedId (1, juce::sendNotificationSync); },
          { R"({"dose": {"weight": "C"}})" }, true },
        { "standard OSHA/MSHA", [] (PanelZ120Settings& p) { p.standardCombo().setSelectedId (3, juce::sendNotificationSync); },
          { R"({"dose": {"stand": "OSHA"}})" }, true },
        { "standard EU-OSHA", [] (PanelZ120Settings& p) { p.standardCombo().setSelectedId (7, juce::sendNotificationSync); },
          { R"({"dose": {"stand": "EU"}})" }, true },
        { "the unit switch", [] (PanelZ120Settings& p) { p.sensitivityUnitCombo().setSelectedId (2, juce::sendNotificationSync); },
          {}, false },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        // A metered dose of 0 would go with every dose message.
        simulated->dose = { 35.0, "MODE1", "A" };
        // The starting settings differ from those the rows choose, as a combo box does not notify
        // when the selected item is selected again.
        auto& p = open();
        forgetMessages();
        row.act (p);
        EXPECT_EQ (simulated->messages, row.messages);
        EXPECT_EQ (window->confirmButton().isEnabled(), row.marked);
        EXPECT_EQ (window->tabButton (Tab::commonTab).getButtonText(), row.marked ? "Common*" : "Common");
        // An unmarked window has its confirm button disabled, so that row leaves by cancel.
        click (row.marked ? window->confirmButton() : window->cancelButton());
        ASSERT_EQ (window.getComponent(), nullptr);
    }
    // These are the last values set for each field: the brightness is 70 from the second row, not
    // the 90 of the minus button, and the rows after them must have left them alone.
    EXPECT_EQ (activeGroup().ui.get().ledSync, true) << "the group keeps its copy";
    EXPECT_EQ (activeGroup().ui.get().ledBr, 70);
    EXPECT_EQ (activeGroup().ui.get().screenSaverT, 45);
}

// Runs the same steps with the answers No and Yes. After No, a cancel must leave the controller's
// 42.0 alone; after Yes, the dose stays at 0.0 even though the window is then cancelled.
TEST_F (Z120CommonPage, ResetAsksAndIsNeverUndone)
{
    for (const bool yes : { false, true })
    {
        SCOPED_TRACE (yes ? "yes" : "no");
        simulated->dose = { 42.0, "MODE2", "C" };
        rig.prompts.shown.clear();
        // One answer is enough: a reset does not mark the window, so the cancel further down has
        // nothing to ask.
        rig.prompts.answers = { yes };
        auto& p = open();
        // Drops the queries and messages of the opening, so the list below holds what the button
        // sent.
        forgetMessages();
        click (p.doseResetButton());

        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        const auto& question = rig.prompts.shown.front();
        EXPECT_EQ (question.kind, uitest::ScriptedPrompts::Kind::question);
        EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (question.title, "Confirm Reset");
        EXPECT_EQ (question.text, "The Daily noise dose metering will be reset. Are you sure that you want to reset?");
        EXPECT_EQ (question.firstButton, "Yes");
        EXPECT_EQ (question.secondButton, "No");
        EXPECT_EQ (simulated->messages, yes ? Texts { R"({"dose": {"dose": 0.0}})" } : Texts {});
        EXPECT_FALSE (window->confirmButton().isEnabled()) << "a reset does not mark the window";

        // Cancel: the discard sends the dose found at opening, or 0 after a reset.
        forgetMessages();
        click (window->cancelButton());
        ASSERT_EQ (window.getComponent(), nullptr);
        ASSERT_FALSE (simulated->messages.empty());
        const auto dose = parsed (simulated->messages.back())["dose"];
        ASSERT_NE (dose.getDynamicObject(), nullptr);
        // An unchanged metered dose is not sent back over what the controller measured since.
        EXPECT_EQ (dose.getDynamicObject()->hasProperty ("dose"), yes);
        // Passes after No as well, since a missing field reads as 0. The check of hasProperty
        // above is the one that tells the two runs apart.
        EXPECT_EQ ((double) dose["dose"], 0.0);
        EXPECT_EQ (dose["stand"].toString(), "MODE2");
        EXPECT_EQ (dose["weight"].toString(), "C");
        EXPECT_EQ (simulated->dose.dose, yes ? 0.0 : 42.0);
    }
}

// The controller takes the sensitivity for 1 V, so a number given for 1 mW is converted with the
// impedance: sent = shown + 20 * log10 (1 / sqrt (ohms / 1000)). With 100 dB at 32 ohms the second
// part is 14.9485, which makes 114.9485.
TEST_F (Z120CommonPage, HeadphoneSensitivityInEitherUnit)
{
    auto& p = open();
    p.sensitivityUnitCombo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (p.impedanceSlider().isVisible());
    EXPECT_TRUE (p.ohmLabel().isVisible());
    EXPECT_EQ (p.sensitivityUnitLabel().getText(), "dB(1mW)");
    EXPECT_DOUBLE_EQ (p.sensitivitySlider().getValue(), 103.7) << "the number shown is not converted";
    // The value of 114.9485 expected below holds for 32 ohms, so the test stops here if the slider
    // shows another impedance.
    ASSERT_EQ (p.impedanceSlider().getValue(), 32.0);

    forgetMessages();
    p.sensitivitySlider().setValue (100.0, juce::sendNotificationSync);
    // A change of sensitivity sends the headphone record first and then the volume section, which
    // is checked below to carry its full set of fields.
    ASSERT_EQ (sectionsOf (simulated->messages), (Texts { "hp", "vol" }));
    const double sent = parsed (simulated->messages[0])["hp"]["spl1vrms"];
    EXPECT_NEAR (sent, 114.9485, 1e-4);
    const auto volumeSection = parsed (simulated->messages[1])["vol"];
    const auto* volume = volumeSection.getDynamicObject();
    ASSERT_NE (volume, nullptr);
    for (const char* key : { "level", "mute", "dim", "max", "ref", "start" })
        EXPECT_TRUE (volume->hasProperty (key)) << key;
    EXPECT_NEAR (activeGroup().headphone.get().spl1vrms, 114.9485, 1e-4);
    EXPECT_TRUE (window->confirmButton().isEnabled());

    forgetMessages();
    // The shown sensitivity stays at 100 while the impedance doubles, so the converted value falls
    // to about 111.94 and has to be sent again.
    p.impedanceSlider().setValue (64.0, juce::sendNotificationSync);
    ASSERT_EQ (sectionsOf (simulated->messages), (Texts { "hp", "vol" }));
    EXPECT_NEAR ((double) parsed (simulated->messages[0])["hp"]["spl1vrms"], 100.0 + 20.0 * std::log10 (1.0 / std::sqrt (0.064)), 1e-4);
    EXPECT_EQ (groupImpedance(), 64);

    // Goes back to 32 ohms first, and forgets that traffic, so that the switch of the unit is
    // looked at alone and the value for 1 V is 114.9485 again.
    p.impedanceSlider().setValue (32.0, juce::sendNotificationSync);
    forgetMessages();
    p.sensitivityUnitCombo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (simulated->messages.empty());
    // Switching back shows the stored value for 1 V, rounded to the slider's step of 0.1.
    // Switching to 1 mW before did not convert the number.
    EXPECT_EQ (p.sensitivitySlider().getTextFromValue (p.sensitivitySlider().getValue()), "114.9");
    EXPECT_EQ (p.sensitivityUnitLabel().getText(), "dB(1V)");
    EXPECT_FALSE (p.impedanceSlider().isVisible());

    forgetMessages();
    // In dB(1V) the number goes out as typed, without the impedance, so it can be compared
    // exactly.
    p.sensitivitySlider().setValue (110.0, juce::sendNotificationSync);
    ASSERT_EQ (sectionsOf (simulated->messages), (Texts { "hp", "vol" }));
    EXPECT_EQ ((double) parsed (simulated->messages[0])["hp"]["spl1vrms"], 110.0);
}

// The group's stored output is NONE and the controller's is DIGITAL. The confirm has to bring the
// controller's output, the impedance and the warnings choice into the records.
TEST_F (Z120CommonPage, ConfirmStoresTheGroupsRecordsAndSendsNothing)
{
    {
        auto connectors = activeGroup().connector.get();
        connectors.out = "NONE";
        activeGroup().connector.set (connectors);
    }
    simulated->connectors.out = "DIGITAL";
    auto& p = open();
    p.sensitivityUnitCombo().setSelectedId (2, juce::sendNotificationSync);
    p.impedanceSlider().setValue (250.0, juce::sendNotificationSync);
    // Set without a notification: the confirm has to read the state of the toggle itself, where
    // "on" is stored as soundDoseWarningOff.
    p.warningsToggle().setToggleState (true, juce::dontSendNotification);
    // The impedance change has already sent its messages; from here on the list must stay empty.
    forgetMessages();
    click (window->confirmButton());
    ASSERT_EQ (window.getComponent(), nullptr);

    EXPECT_TRUE (simulated->messages.empty());
    EXPECT_EQ (activeGroup().connector.get().out, "DIGITAL");
    EXPECT_EQ (groupImpedance(), 250);
    // Taken after groupImpedance(), which locks the same mutex for itself.
    const Lock lock (rig.controller().nodeListMutex);
    EXPECT_TRUE (rig.controller().getSetupModel()->soundDoseWarningOff);
}

TEST_F (Z120CommonPage, DiscardSendsBackWhatItFoundWithThePresentVolume)
{
    // This is the state the page finds and has to bring back: brightness 50, delay 60 and no LED
    // sync.
    activeGroup().ui.set ({ 50, 60, false });
    auto& p = open();
    p.ledBrightnessSlider().setValue (80, juce::sendNotificationSync);
    p.sensitivityUnitCombo().setSelectedId (2, juce::sendNotificationSync);
    p.impedanceSlider().setValue (300.0, juce::sendNotificationSync);
    p.warningsToggle().setToggleState (true, juce::dontSendNotification);
    // A mute set meanwhile on the monitor control panel.
    rig.controller().setMute (true, "panel");
    ASSERT_TRUE (adapter().volumeSettings().mute);

    forgetMessages();
    rig.prompts.answers = { false };
    click (window->cancelButton());
    ASSERT_EQ (window.getComponent(), nullptr);

    EXPECT_EQ (sectionsOf (simulated->messages), (Texts { "ueq", "ui", "conn", "vol", "vol", "vol", "mic", "dose" }));
    // The checks below go by position: after the user equaliser at 0 comes the display section at
    // 1, and the last of the three volume messages is at 5. The test stops if the count is not 8.
    ASSERT_EQ (simulated->messages.size(), 8u);
    const auto ui = parsed (simulated->messages[1])["ui"];
    EXPECT_EQ ((int) ui["ledBr"], 50);
    EXPECT_EQ ((int) ui["screenSaverT"], 60);
    EXPECT_TRUE ((bool) parsed (simulated->messages[5])["vol"]["mute"]) << "the mute stays";
    EXPECT_TRUE (simulated->volume.mute);
    EXPECT_EQ (simulated->ui.ledBr, 50);
    // The impedance and the warnings choice are kept in the group and the setup model, so they are
    // checked there and not in the messages.
    EXPECT_EQ (groupImpedance(), 32);
    const Lock lock (rig.controller().nodeListMutex);
    EXPECT_FALSE (rig.controller().getSetupModel()->soundDoseWarningOff);
}

TEST_F (Z120CommonPage, WithoutAnActiveGroupThePageKeepsItsImpedance)
{
    // Leaves the controller without an active group. The page then has no group record to read and
    // shows its defaults of 32 ohms and brightness 100, with the sensitivity of the adapter's own
    // headphone record.
    rig.controller().activateGroup (0);
    ASSERT_EQ (rig.controller().getActiveGroup(), nullptr);
    auto& p = open();
    EXPECT_EQ (p.impedanceSlider().getValue(), 32.0);
    EXPECT_EQ (p.ledBrightnessSlider().getValue(), 100.0) << "the display's defaults";
    EXPECT_DOUBLE_EQ (p.sensitivitySlider().getValue(), adapter().hp.get().spl1vrms);
    // These changes have no group to be stored in. What counts is that they and the confirm run
    // through and the window closes.
    p.sensitivityUnitCombo().setSelectedId (2, juce::sendNotificationSync);
    p.impedanceSlider().setValue (64.0, juce::sendNotificationSync);
    p.ledBrightnessSlider().setValue (40, juce::sendNotificationSync);
    click (window->confirmButton());
    EXPECT_EQ (window.getComponent(), nullptr);
}

// ---- the microphone filter and the headphone correction ----
namespace
{
using Kind = uitest::ScriptedPrompts::Kind;
using Icon = juce::MessageBoxIconType;

const char* const kNotInCloud =
    "Failed to find correction data for the given serial number from the cloud, please check the serial number and your internet connection.";
const char* const kMicrophoneNotLoaded = "Failed to load the microphone data to Hovrin Z120A!";

// The Common page on the X720 band with the cloud stand-in's correction files, which also hold
// "AB56_VR" naming its headphone "AB56".
class Z120CorrectionFiles : public Z120CommonPage
{
protected:
    // The order matters: the base class prepares the rig first, the cloud server must be running
    // before the correction files are seeded on it, and the X720 setting has to be there before a
    // test opens the page. The serial 777777 is the one the box goes back to after a failed load.
    void SetUp() override
    {
        Z120CommonPage::SetUp();
        ASSERT_TRUE (cloud.started);
        cloud.connect (rig.controller());
        files = std::make_unique<sim::CloudCorrectionFiles> (*cloud.server);
        files->seedHeadphoneFile ("AB56_VR", sim::CloudCorrectionFiles::headphoneText ("AB56"));
        rig.properties.setValue ("configX720", true);
        setMicrophoneSerial ("777777");
    }

    // Replaces the adapter's whole microphone record; the fields other than the serial take their
    // defaults.
    void setMicrophoneSerial (const juce::String& sn)
    {
        Z120MicrophoneSettings mic;
        mic.sn = sn;
        adapter().mic.set (mic);
    }

    // The group's and the adapter's headphone record.
    void setHeadphone (const juce::String& sn, bool eqbp)
    {
        // Both records get the same values, so the page finds no difference between the adapter
        // and the group. Fields not set here, such as the trim, are at their defaults.
        Z120HeadphoneSettings headphone;
        headphone.sn = sn;
        headphone.eqbp = eqbp;
        adapter().hp.set (headphone);
        activeGroup().headphone.set (headphone);
    }

    juce::String groupHeadphoneSerial() { return adapter().currentGroupHeadphoneSettings().sn; }

    // The request paths the stand-in received, without the service root.
    Texts requestPaths() const
    {
        // juce::File is used just to cut off the folders; nothing is looked up on the disk.
        Texts paths;
        for (const auto& request : cloud.server->requests())
            paths.push_back (juce::File::createFileWithoutCheckingPath (request.path).getFileName().toStdString());
        return paths;
    }

    // Clicks the button with the answers given to its question and waits for the boxes it shows.
    void clickAnswering (juce::Button& button, std::vector<bool> answers, size_t boxes = 2)
    {
        // "boxes" counts the question too: 2 waits for the question and the box with the outcome,
        // 1 for the question alone. An ASSERT that fails in here leaves this helper but not the
        // test, so the tests check the number of boxes again.
        rig.prompts.shown.clear();
        rig.prompts.answers.assign (answers.begin(), answers.end());
        button.triggerClick();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return rig.prompts.shown.size() >= boxes; }, 20000));
        // The box can be recorded while the progress window is still up, so the test goes on only
        // when nothing is modal any more.
        ASSERT_TRUE (uitest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 20000));
        uitest::pump (50);
    }

    // The box shown after the question.
    const uitest::ScriptedPrompts::Shown* lastBox() const
    {
        // With the question alone there is no outcome, hence null. Callers make sure of a second
        // box before they use the result.
        return rig.prompts.shown.size() >= 2 ? &rig.prompts.shown.back() : nullptr;
    }

    Texts setSections() { return sectionsOf (simulated->messages); }

    // Keeps what the page did and closes it, ready to open again.
    void closeKeeping()
    {
        // A marked window is confirmed, because a cancel would ask and send the old settings back.
        // TearDown is then called by hand, and the test framework calls it again at the end, so it
        // must stand being run more than once. SetUp does not run again: the cloud server and its
        // seeded files stay.
        if (window != nullptr)
            click (window->confirmButton().isEnabled() ? window->confirmButton() : window->cancelButton());
        TearDown();
    }

    void selectVariant (PanelZ120Settings& p, int item)
    {
        // The item is an index, not an id: 0 is no calibration, and 1 to 4 are the suffixes _LL,
        // _LR, _VL and _VR. The pump lets work that the selection posts to the message thread
        // finish.
        p.headphoneCalibrationCombo().setSelectedItemIndex (item, juce::sendNotificationSync);
        uitest::pump (20);
    }

    // Declared before "files", which works on this server: members are destroyed in reverse order,
    // so the server outlives its user.
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    std::unique_ptr<sim::CloudCorrectionFiles> files;
};

bool contains (const Texts& texts, const std::string& text)
{
    return std::find (texts.begin(), texts.end(), text) != texts.end();
}
} // namespace

TEST (HeadphoneEqNames, SuffixesShownSerialsAndFileNames)
{
    // A correction's name is the serial in capitals plus the suffix of the item, so "ab56" with
    // item 4 gives "AB56_VR" and item 0 adds nothing. The microphone's file name keeps the letters
    // as typed.
    EXPECT_EQ (microphoneserial::filterFileName ("abc"), "HovrinU720Aabc_filter.json");
    EXPECT_EQ (headphoneeq::correctionName ("ab56", 4), "AB56_VR");
    EXPECT_EQ (headphoneeq::correctionName ("", 1), "_LL");
    EXPECT_EQ (headphoneeq::correctionName ("x", 0), "X");
    // The suffix is recognised in small letters too, but the shown serial then loses just the
    // underscore: "56789_lr" is item 2 and shows "56789lr". With two suffixes in one name, _VL
    // decides over the _VR behind it.
    const struct
    {
        const char* sn;
        int item;
        const char* shown;
    } rows[] {
        { "56789_LL", 1, "56789" }, { "56789_lr", 2, "56789lr" }, { "AB56_VR", 4, "AB56" },
        { "A_VL_VR", 3, "AR" },     { "56789", 0, "56789" },      { "", 0, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sn);
        EXPECT_EQ (headphoneeq::itemOfSuffix (row.sn), row.item);
        EXPECT_EQ (headphoneeq::shownSerial (row.sn), row.shown);
    }
}

// The sources are tried in order: a filter in the local folder is used without a request,
// otherwise the cloud is asked whether it has the serial and then for the file. A failure puts the
// old serial back.
TEST_F (Z120CorrectionFiles, LoadCalTakesTheLocalFilterOrTheCloudsOrTellsWhyNot)
{
    const juce::File microphones = rig.controller().microphonesFolder;
    ASSERT_TRUE (microphones.createDirectory());
    // The local file is found by its name, which is the one filterFileName gives for 054321.
    ASSERT_TRUE (juce::File (TAV_FIXTURES_DIR "/refcontroller/HovrinU720A054321_filter.json")
                     .copyFileTo (microphones.getChildFile ("HovrinU720A054321_filter.json")));
    // The serial 1234567 ends after the first request, as the cloud does not have it. "../x" gets
    // the same text without a request. Both still mark the window. Answering No leaves the typed
    // serial in the box, sends nothing and marks nothing.
    const struct
    {
        const char* typed;
        std::vector<bool> answers;
        Texts requests;
        const char* box;   // "" no box after the question
        const char* serialAfter;
        const char* simulatorSerial;   // "" nothing sent
        bool marked;
    } rows[] {
        { "054321", { true }, {}, "Microphone data loaded to Hovrin Z120A.", "054321", "054321", true },
        { "200001", { true }, { "check-mic.php", "download-mic.php" }, "Microphone data loaded to Hovrin Z120A.", "200001", "200001", true },
        { "1234567", { true }, { "check-mic.php" }, kNotInCloud, "777777", "", true },
        { "../x", { true }, {}, kNotInCloud, "777777", "", true },
        { "200001", { false }, {}, "", "200001", "", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        // An earlier row may have left its own serial in the adapter; each row needs 777777 to go
        // back to.
        setMicrophoneSerial ("777777");
        auto& p = open();
        p.microphoneSerialBox().setText (row.typed, false);
        forgetMessages();
        cloud.server->clearRequests();
        clickAnswering (p.loadCalibrationButton(), row.answers, *row.box != 0 ? 2 : 1);

        ASSERT_FALSE (rig.prompts.shown.empty());
        EXPECT_EQ (rig.prompts.shown[0].title, "Microphone Serial");
        EXPECT_EQ (rig.prompts.shown[0].text, "The measurement microphone filter will be changed. Are you sure that you want to change?");
        if (*row.box == 0)
            EXPECT_EQ (rig.prompts.shown.size(), 1u);
        else
        {
            ASSERT_EQ (rig.prompts.shown.size(), 2u);
            EXPECT_EQ (lastBox()->kind, Kind::asyncBox);
            EXPECT_EQ (lastBox()->title, "Microphone Serial");
            EXPECT_EQ (lastBox()->text, row.box);
        }
        EXPECT_EQ (requestPaths(), row.requests);
        EXPECT_EQ (p.microphoneSerialBox().getText(), row.serialAfter);
        // Asks for a "mic" section anywhere in the list, so other sections sent along do not
        // matter here.
        EXPECT_EQ (contains (setSections(), "mic"), *row.simulatorSerial != 0);
        if (*row.simulatorSerial != 0)
        {
            EXPECT_EQ (simulated->microphone.sn, row.simulatorSerial);
        }
        EXPECT_EQ (window->confirmButton().isEnabled(), row.marked);
        closeKeeping();
    }
}

TEST_F (Z120CorrectionFiles, TheFilterOfAnotherMicrophoneIsReportedAndTheSerialGoesBack)
{
    const juce::File microphones = rig.controller().microphonesFolder;
    ASSERT_TRUE (microphones.createDirectory());
    // The filter of 054321 is stored under the name that belongs to 54321. It is found by that
    // name, but it is for another serial, so it must be refused with a warning.
    ASSERT_TRUE (juce::File (TAV_FIXTURES_DIR "/refcontroller/HovrinU720A054321_filter.json")
                     .copyFileTo (microphones.getChildFile ("HovrinU720A54321_filter.json")));
    auto& p = open();
    p.microphoneSerialBox().setText ("54321", false);
    clickAnswering (p.loadCalibrationButton(), { true });
    ASSERT_NE (lastBox(), nullptr);
    EXPECT_EQ (lastBox()->text, kMicrophoneNotLoaded);
    EXPECT_EQ (lastBox()->icon, Icon::WarningIcon);
    EXPECT_EQ (p.microphoneSerialBox().getText(), "777777");
}

// Shows how the stored name and the bypass choose the item. A suffix selects its variant; a name
// without one selects nothing, index -1; an empty name or a bypassed correction selects item 0 and
// hides the serial. The state is 1 whenever a correction is in use, whichever variant it is.
TEST_F (Z120CorrectionFiles, OpeningShowsTheVariantInUse)
{
    const struct
    {
        const char* sn;
        bool eqbp;
        int item;   // -1 none selected
        bool serialShown;
        const char* serial;
        int state;
    } rows[] {
        { "56789_LL", false, 1, true, "56789", 1 },  { "56789_lr", false, 2, true, "56789lr", 1 },
        { "56789", false, -1, true, "56789", 1 },    { "", false, 0, false, "", 0 },
        { "56789_LL", true, 0, false, "56789_LL", 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sn + juce::String (row.eqbp ? " bypassed" : ""));
        setHeadphone (row.sn, row.eqbp);
        forgetMessages();
        auto& p = open();
        EXPECT_EQ (p.headphoneCalibrationCombo().getSelectedItemIndex(), row.item);
        EXPECT_EQ (p.headphoneSerialBox().isVisible(), row.serialShown);
        EXPECT_EQ (p.customEqualizerBand()[2]->isVisible(), row.serialShown) << "the Serial caption";
        EXPECT_EQ (p.headphoneSerialBox().getText(), row.serial);
        EXPECT_EQ (p.headphoneEqStateAtOpen, row.state);
        // Nothing has been changed yet, so there is nothing to load, and the opening must not send
        // the headphone record either.
        EXPECT_FALSE (p.loadEqualiserButton().isEnabled());
        EXPECT_FALSE (contains (setSections(), "hp"));
        closeKeeping();
    }
}

TEST_F (Z120CorrectionFiles, VariantSelectionSendsTheBypassAndMarksAgainstTheStateAtOpening)
{
    setHeadphone ("56789_LL", false);
    auto& p = open();
    forgetMessages();

    // Choosing no calibration turns the bypass on at once and marks the window: item 0 differs
    // from the state 1 found at opening. The button becomes enabled, now to clear the correction.
    selectVariant (p, 0);
    EXPECT_EQ (simulated->messages, Texts { R"({"hp": {"eqbp": true}})" });
    EXPECT_TRUE (window->confirmButton().isEnabled());
    EXPECT_TRUE (p.loadEqualiserButton().isEnabled());
    EXPECT_FALSE (p.headphoneSerialBox().isVisible());

    forgetMessages();
    // Choosing a variant lifts the bypass and brings the serial box back, with the serial shown
    // without its suffix.
    selectVariant (p, 3);
    EXPECT_EQ (simulated->messages, Texts { R"({"hp": {"eqbp": false}})" });
    EXPECT_TRUE (p.headphoneSerialBox().isVisible());
    EXPECT_EQ (p.headphoneSerialBox().getText(), "56789");
    closeKeeping();

    // Set anew because the first part has changed the records. This time the page opens on item 2,
    // again with the state 1.
    setHeadphone ("56789_LR", false);
    auto& again = open();
    forgetMessages();
    selectVariant (again, 1);
    EXPECT_FALSE (window->confirmButton().isEnabled()) << "item 1 against the state 1";
    EXPECT_TRUE (simulated->messages.empty()) << "the bypass is off already";
    closeKeeping();

    auto& typed = open();
    // Unlike the other tests, this setText notifies the listeners, as typing would. The
    // notification is posted, hence the pump before the button is checked.
    typed.headphoneSerialBox().setText ("1");
    uitest::pump (50);
    EXPECT_TRUE (typed.loadEqualiserButton().isEnabled());
}

TEST_F (Z120CorrectionFiles, LoadToZ120LoadsTheCorrectionOrPutsThePreviousOneBack)
{
    // What comes back depends on how far the load got. If no file was fetched, the old serial
    // returns but the chosen item stays, 1 in these rows. If the file turns out to name another
    // headphone, the item follows the old name as well: _LR is item 2. An empty box text is not
    // compared.
    const struct
    {
        const char* name;
        const char* typed;
        int item;
        const char* boxTitle;
        const char* boxText;
        Icon icon;
        int itemAfter;
        const char* serialAfter;
        const char* groupSerial;
    } rows[] {
        { "loaded", "ab56", 4, "Headphone EQ", "The headphone EQ loaded to Hovrin Z120A. [AB56_VR]", Icon::InfoIcon, 4, "ab56", "AB56_VR" },
        { "unknown to the cloud", "XYZ", 1, "Error", "", Icon::WarningIcon, 1, "56789", "56789_LR" },
        { "names another headphone", "ab56", 3, "Headphone EQ", "Failed to load the headphone EQ to Hovrin Z120A! [AB56_VL]",
          Icon::WarningIcon, 2, "56789", "AB56_VR_VL" },
        { "unsafe name", "../x", 1, "Error", "", Icon::WarningIcon, 1, "56789", "56789_LR" },
    };
    // "AB56_VL" carries the serial "AB56_VR": loaded, the group names "AB56_VR_VL", not the name.
    files->seedHeadphoneFile ("AB56_VL", sim::CloudCorrectionFiles::headphoneText ("AB56_VR"));
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // An earlier row leaves its own correction behind; each one has to start from 56789_LR.
        setHeadphone ("56789_LR", false);
        auto& p = open();
        selectVariant (p, row.item);
        p.headphoneSerialBox().setText (row.typed, false);
        forgetMessages();
        cloud.server->clearRequests();
        clickAnswering (p.loadEqualiserButton(), { true });

        ASSERT_EQ (rig.prompts.shown.size(), 2u);
        EXPECT_EQ (rig.prompts.shown[0].text, "The headphone EQ will be changed. Are you sure that you want to change?");
        EXPECT_EQ (lastBox()->title, row.boxTitle);
        if (*row.boxText != 0)
        {
            EXPECT_EQ (lastBox()->text, row.boxText);
        }
        EXPECT_EQ (lastBox()->icon, row.icon);
        EXPECT_EQ (p.headphoneCalibrationCombo().getSelectedItemIndex(), row.itemAfter);
        EXPECT_EQ (p.headphoneSerialBox().getText(), row.serialAfter);
        EXPECT_EQ (groupHeadphoneSerial(), row.groupSerial);
        EXPECT_FALSE (p.loadEqualiserButton().isEnabled());
        if (std::string (row.name) == "loaded")
        {
            // A successful load sends a single headphone message, which includes the filter, and
            // makes a single request, with the name in capitals. The file is kept in the system
            // folder.
            ASSERT_EQ (sectionsOf (simulated->messages), Texts { "hp" });
            const auto hp = parsed (simulated->messages[0])["hp"];
            EXPECT_EQ (hp["sn"].toString(), "AB56_VR");
            EXPECT_TRUE (hp.hasProperty ("filt")) << "forced";
            EXPECT_EQ (requestPaths(), Texts { "download-hp.php" });
            EXPECT_EQ (cloud.server->requests()[0].field ("hp_serial"), "AB56_VR");
            EXPECT_TRUE (rig.controller().systemFolder.getChildFile ("AB56_VR.json").existsAsFile());
        }
        // A name that would lead out of the folder is refused before the network or the controller
        // is touched.
        if (std::string (row.name) == "unsafe name")
        {
            EXPECT_TRUE (requestPaths().empty());
            EXPECT_TRUE (simulated->messages.empty());
        }
        closeKeeping();
    }
}

// Uses the same mismatched file, but the old name "56789" has no suffix. Going back therefore ends
// on item 0, which hides the serial box and switches the bypass on as if the user had chosen it.
TEST_F (Z120CorrectionFiles, ReturningToNoSuffixSendsTheBypass)
{
    files->seedHeadphoneFile ("AB56_VL", sim::CloudCorrectionFiles::headphoneText ("AB56_VR"));
    setHeadphone ("56789", false);
    auto& p = open();
    selectVariant (p, 3);
    p.headphoneSerialBox().setText ("ab56", false);
    forgetMessages();
    clickAnswering (p.loadEqualiserButton(), { true });
    // The item is set back after the box has been shown, so the test waits for it and then for the
    // message it causes.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return p.headphoneCalibrationCombo().getSelectedItemIndex() == 0; }));
    uitest::pump (50);
    EXPECT_FALSE (p.headphoneSerialBox().isVisible());
    EXPECT_EQ (simulated->messages.back(), R"({"hp": {"eqbp": true}})");
}

TEST_F (Z120CorrectionFiles, ClearSendsTheDefaultRecordForced)
{
    setHeadphone ("56789_LL", false);
    auto& p = open();
    // With item 0 chosen the same button clears instead of loading, and it asks a different
    // question.
    selectVariant (p, 0);
    // Choosing item 0 has already sent the bypass. Forgetting it leaves the one message that the
    // clearing sends.
    forgetMessages();
    clickAnswering (p.loadEqualiserButton(), { true });
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Headphone EQ");
    EXPECT_EQ (rig.prompts.shown[0].text, "The headphone EQ will be cleared. Are you sure that you want to clear?");
    EXPECT_EQ (lastBox()->text, "Headphone EQ cleared from Hovrin Z120A.");
    EXPECT_EQ (lastBox()->icon, Icon::InfoIcon);
    ASSERT_EQ (sectionsOf (simulated->messages), Texts { "hp" });
    // The record sent is the default one: no serial, bypass on and a sensitivity of 103.7, so the
    // correction does not stay behind in the controller.
    const auto hp = parsed (simulated->messages[0])["hp"];
    EXPECT_EQ (hp["sn"].toString(), "");
    EXPECT_TRUE ((bool) hp["eqbp"]);
    EXPECT_DOUBLE_EQ ((double) hp["spl1vrms"], 103.7);
    EXPECT_TRUE (groupHeadphoneSerial().isEmpty());
    EXPECT_FALSE (p.loadEqualiserButton().isEnabled());
}

// A stored name without a variant opens with no item selected; a typed serial enables the
// button, whose click then neither loads nor clears: no question, no message, no request.
TEST_F (Z120CorrectionFiles, LoadToZ120WithNoItemSelectedDoesNothing)
{
    // The sensitivity of 110.0 and the trim of -3.0 differ from the defaults, so a clearing of the
    // record by mistake would show up below.
    Z120HeadphoneSettings headphone;
    headphone.sn = "56789";
    headphone.eqbp = false;
    headphone.spl1vrms = 110.0;
    headphone.trim = -3.0;
    adapter().hp.set (headphone);
    activeGroup().headphone.set (headphone);
    auto& p = open();
    ASSERT_EQ (p.headphoneCalibrationCombo().getSelectedItemIndex(), -1);
    // Notifies the listeners, which is what enables the button although no item is selected.
    p.headphoneSerialBox().setText ("12345");
    uitest::pump (50);
    ASSERT_TRUE (p.loadEqualiserButton().isEnabled());
    forgetMessages();
    cloud.server->clearRequests();
    rig.prompts.shown.clear();
    rig.prompts.answers = { true };   // a question, were one asked, answered Yes

    // Not done through clickAnswering, which would wait for a box that must not appear.
    click (p.loadEqualiserButton());

    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_TRUE (simulated->messages.empty());
    EXPECT_TRUE (requestPaths().empty());
    const auto kept = activeGroup().headphone.get();
    EXPECT_EQ (kept.sn, "56789");
    EXPECT_FALSE (kept.eqbp);
    EXPECT_EQ (kept.spl1vrms, 110.0);
    EXPECT_EQ (kept.trim, -3.0);
    EXPECT_EQ (adapter().hp.get().spl1vrms, 110.0);
    EXPECT_EQ (p.headphoneCalibrationCombo().getSelectedItemIndex(), -1);
    EXPECT_EQ (p.headphoneSerialBox().getText(), "12345");
    EXPECT_TRUE (p.loadEqualiserButton().isEnabled());
}

TEST_F (Z120CorrectionFiles, AHeldReplyLeavesTheMessageThreadFreeAndCancelRestores)
{
    // A held route accepts the request but keeps its reply back, so the worker is certain to be
    // waiting when the test presses Cancel. The two routes are the first request of each kind of
    // load.
    sim::CloudRoute held;
    held.held = true;
    for (const char* route : { "check-mic.php", "download-hp.php" })
        cloud.server->setRoute ("GET", std::string (sim::CloudServer::kFitoraRootPath) + route, held);
    setHeadphone ("56789_LR", false);
    auto& p = open();
    forgetMessages();

    // The page is told of the cancel only once the worker has returned, after the window went.
    const auto cancelWhileHeld = [&] (juce::Button& button, const char* title, std::function<bool()> restored) {
        rig.prompts.shown.clear();
        rig.prompts.answers = { true };
        cloud.server->clearRequests();
        button.triggerClick();
        // A cancel before this point could come ahead of the request and would not test the
        // waiting worker.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! cloud.server->requests().empty(); }));
        // The message thread still runs timers while the reply is held.
        bool ticked = false;
        // If the message thread were blocked by the request, this timer could not fire and the
        // wait below would run out.
        juce::Timer::callAfterDelay (10, [&ticked] { ticked = true; });
        EXPECT_TRUE (uitest::pumpUntil ([&] { return ticked; }));
        // The progress window is the modal component while the load runs, and its name is the
        // title of the load. The pointer is not used after the click on Cancel, which closes the
        // window.
        auto* progress = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (progress, nullptr);
        EXPECT_EQ (progress->getName(), title);
        progress->triggerButtonClick ("Cancel");
        ASSERT_TRUE (uitest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        // The old value comes back later than the window goes, so it gets a wait of its own, of up
        // to 10 seconds.
        EXPECT_TRUE (uitest::pumpUntil (restored, 10000));
        uitest::pump (50);
        // The one box is the question. A cancel by the user is not reported as a failed load.
        EXPECT_EQ (rig.prompts.shown.size(), 1u) << "no box after the question";
    };

    p.microphoneSerialBox().setText ("654321", false);
    cancelWhileHeld (p.loadCalibrationButton(), "Microphone Serial", [&] { return p.microphoneSerialBox().getText() == "777777"; });
    EXPECT_EQ (p.microphoneSerialBox().getText(), "777777");

    // Choosing the item sends the change of the variant, so the messages are forgotten once more
    // before the button is pressed. The name asked for is then "4321_VR".
    selectVariant (p, 4);
    p.headphoneSerialBox().setText ("4321", false);
    forgetMessages();
    cancelWhileHeld (p.loadEqualiserButton(), "Headphone EQ", [&] { return p.headphoneSerialBox().getText() == "56789"; });
    EXPECT_EQ (p.headphoneSerialBox().getText(), "56789");
    // The cancel puts the serial back but leaves the chosen item, as with the other loads that end
    // before a file arrives.
    EXPECT_EQ (p.headphoneCalibrationCombo().getSelectedItemIndex(), 4);
    EXPECT_TRUE (simulated->messages.empty());
    // A cancelled load must not leave a file behind, which a later load could take for a complete
    // one.
    EXPECT_FALSE (rig.controller().systemFolder.getChildFile ("4321_VR.json").exists());
}
} // namespace
} // namespace TAV_FILE_ID
