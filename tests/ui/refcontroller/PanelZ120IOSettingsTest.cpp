/*
 * Tests the input/output page of the Z120 settings window, and the smaller block of the group
 * page, against a simulated controller. A test prepares the adapter's and the active group's
 * records, opens the page, works a control and then looks for the result in three places: the JSON
 * messages the simulator recorded, the boxes caught by the scripted prompts and the group's stored
 * copy. Since preparing and opening can send messages too, the record is cleared just before the
 * step under test. Messages are often compared by section name, such as "conn" or "vol", and their
 * order counts.
 */
#include "Z120PageFixture.h"
#include "ui/refcontroller/ComponentZ120Settings.h"
#include "ui/refcontroller/PanelZ120IOSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using z120test::labelWithText;
using z120test::sectionsOf;
using z120test::Texts;
using Kind = uitest::ScriptedPrompts::Kind;

const std::string kVolumeRef0 = R"({"vol": {"ref": 0}})";

// The title and the two texts are compared in full, so a change of wording on the page needs the
// same change here.
const juce::String kAnalogTitle ("Hovrin Z120A Analog Output");
const juce::String kAnalogFixedText ("When using Hovrin RUX monitors with the analog audio output, connect the TAV network cable to the "
                                     "monitors to enable level control. The analog audio output level is fixed and TAV controls the "
                                     "monitoring level in the RUX monitors using the TAV network.");
const juce::String kAnalogAdjustableText ("The analog output level is set to Adjustable and the level is controlled by the Z120A "
                                          "Vozuvodav Uruderizud volume setting. The RUX monitors on the TAV network will now mute. "
                                          "To enable level control of RUX monitors, select the TAV (fixed) output level option.");

// Looks at the direct children alone; a label nested deeper is not counted. It serves the caption
// that stands on the page twice, where finding one label would not show that the second is
// missing.
int labelsWithText (juce::Component& parent, const juce::String& text)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            ++count;
    return count;
}

// The block tests further down use this fixture too, for its adapter, group and simulator, without
// calling open().
class Z120IOPage : public z120test::Z120PageTest<PanelZ120IOSettings>
{
protected:
    // The I/O page in the settings window, the window's other pages empty.
    PanelZ120IOSettings& open()
    {
        // The reference returned is for the page of this window. Once a confirm or a cancel has
        // closed the window, take a new one from the next open().
        makeWindow (makersWithPageIn (&Z120PageMakers::inputOutput));
        uitest::pump (50);
        return *page;
    }

    void setAdapterConnectors (bool in24dBu, bool adjA)
    {
        // Works on a copy of the present settings, so the fields not named here keep their values.
        // The messages this causes are dropped at the end, or a test would take them for the
        // page's own.
        auto connectors = adapter().connectorSettings();
        connectors.in24dBu = in24dBu;
        connectors.adjA = adjA;
        adapter().setConnectors (connectors, false);
        simulated->messages.clear();
    }
};
} // namespace

TEST_F (Z120IOPage, ControlsRangesTextsAndAQuietOpening)
{
    // Cleared before the opening and not after it, so that a message sent by the opening itself
    // would be seen.
    simulated->messages.clear();
    auto& p = open();
    EXPECT_TRUE (simulated->messages.empty());
    EXPECT_FALSE (window->confirmButton().isEnabled());
    EXPECT_EQ (p.getWidth(), 790);
    EXPECT_EQ (p.getHeight(), 470);

    // The ids start at 1 because a JUCE combo box keeps id 0 for "nothing selected": index 0 has
    // id 1 and index 1 has id 2.
    auto& sensitivity = p.sensitivityCombo();
    ASSERT_EQ (sensitivity.getNumItems(), 2);
    EXPECT_EQ (sensitivity.getItemText (0), "12");
    EXPECT_EQ (sensitivity.getItemId (0), 1);
    EXPECT_EQ (sensitivity.getItemText (1), "24");
    EXPECT_EQ (sensitivity.getItemId (1), 2);
    EXPECT_EQ (sensitivity.getTextWhenNothingSelected(), "12");
    EXPECT_EQ (sensitivity.getTextWhenNoChoicesAvailable(), "(no choices)");
    EXPECT_EQ (sensitivity.getTooltip(), "Analog input sensitivity");

    // The sliders are held by reference, so each row checks the live control. The digital output
    // differs from the rest in its maximum of 0 dB: it can be trimmed down but not up, while the
    // others reach 12 dB.
    const struct
    {
        juce::Slider& slider;
        const char* caption;
        const char* tooltip;
        double maximum;
    } trims[] = {
        { p.analogInputTrim(), "Analog Input (dB)", "Analog input level trim (default 0dB).", 12.0 },
        { p.digitalInputTrim(), "Digital Input (dB)", "Digital input level trim (default 0dB).", 12.0 },
        { p.usbInputTrim(), "USB Input (dB)", "USB input level trim (default 0dB).", 12.0 },
        { p.headphoneOutputTrim(), "Headphone Output (dB)", "Headphone output level trim (default 0dB)", 12.0 },
        { p.analogOutputTrim(), "Analog Output (dB)", "Analog output level trim (default 0dB)", 12.0 },
        { p.digitalOutputTrim(), "Digital Output (dB)", "Digital output level trim (default 0dB)", 0.0 },
    };
    for (const auto& trim : trims)
    {
        SCOPED_TRACE (trim.caption);
        EXPECT_EQ (trim.slider.getSliderStyle(), juce::Slider::IncDecButtons);
        EXPECT_EQ (trim.slider.getMinimum(), -30.0);
        EXPECT_EQ (trim.slider.getMaximum(), trim.maximum);
        EXPECT_DOUBLE_EQ (trim.slider.getInterval(), 0.1);
        EXPECT_EQ (trim.slider.getTextBoxWidth(), 40);
        EXPECT_EQ (trim.slider.getTooltip(), trim.tooltip);
        EXPECT_NE (labelWithText (p, trim.caption), nullptr);
    }

    EXPECT_EQ (p.analogFixedButton().getTooltip(),
               "Select TAV mode when using Hovrin RUX monitors and system level controlled through the TAV network. Analog output level is fixed.");
    EXPECT_EQ (p.analogAdjustableButton().getTooltip(),
               "Select Adjustable mode when no other level control is not available. Analog output level is adjusted in Z120.");
    EXPECT_EQ (p.digitalFixedButton().getTooltip(),
               "Select TAV mode when using Hovrin RUX monitors and system level controlled through the TAV network. Digital output level is fixed.");
    EXPECT_EQ (p.digitalAdjustableButton().getTooltip(),
               "Select Adjustable mode when no other level control is not available. Digital output level is adjusted in Z120A.");
    // JUCE switches off the other buttons of the same radio group under one parent. The analog and
    // digital pairs need different ids, or choosing a mode for one output would clear the choice
    // of the other.
    EXPECT_EQ (p.analogFixedButton().getRadioGroupId(), 1);
    EXPECT_EQ (p.digitalFixedButton().getRadioGroupId(), 2);
    EXPECT_EQ (p.analogFixedButton().getButtonText(), "TAV (fixed)");
    EXPECT_EQ (p.analogAdjustableButton().getButtonText(), "Adjustable");

    for (const char* text : { "Input  Settings", "Output Settings", "Analog Input Sensitivity", "Maximum Level (dBu)",
                              "Master Level Control", "Headphone Output", "Always adjustable", "Analog Output", "Digital Output" })
        EXPECT_NE (labelWithText (p, text), nullptr) << text;
    EXPECT_EQ (labelsWithText (p, "Level Trim"), 2);
    auto* inputBar = labelWithText (p, "Input  Settings");
    auto* outputBar = labelWithText (p, "Output Settings");
    // Stops here when a bar is missing, since the next lines go through both pointers.
    ASSERT_TRUE (inputBar != nullptr && outputBar != nullptr);
    EXPECT_EQ (inputBar->getBounds().getWidth(), 80);
    EXPECT_EQ (inputBar->getBounds().getHeight(), 188);
    EXPECT_EQ (outputBar->getBounds().getHeight(), 272);
}

// The values show which record feeds which control: the sensitivity, the modes and the input trim
// of -4.5 come from the adapter's connector settings, the output trim of -7.0 from the group's
// analog output record.
TEST_F (Z120IOPage, OpeningShowsTheAdapterAndTheGroup)
{
    auto connectors = adapter().connectorSettings();
    connectors.in24dBu = true;
    connectors.adjA = false;
    connectors.adjD = true;
    connectors.ainTrim = -4.5;
    adapter().setConnectors (connectors, false);
    auto analogOut = activeGroup().analogOut.get();
    analogOut.trim = -7.0;
    activeGroup().analogOut.set (analogOut);

    auto& p = open();
    EXPECT_EQ (p.sensitivityCombo().getText(), "24");
    EXPECT_TRUE (p.analogFixedButton().getToggleState());
    EXPECT_TRUE (p.digitalAdjustableButton().getToggleState());
    EXPECT_DOUBLE_EQ (p.analogInputTrim().getValue(), -4.5);
    EXPECT_DOUBLE_EQ (p.analogOutputTrim().getValue(), -7.0);
    // Filling the controls from the records must not count as a change made by the user.
    EXPECT_FALSE (window->confirmButton().isEnabled());
}

// Each row opens the page afresh, makes one change, checks what was sent and shown, and confirms.
// The group is not reset between rows, which the check after the loop relies on.
TEST_F (Z120IOPage, EachChangeSendsOneField)
{
    // "first" is the exact text of the first message, "sections" the section of each message in
    // order, and "boxText" the information box expected, empty for none. The connector changes are
    // followed by two "vol" messages; the analog output trim sends "aout" alone.
    const struct
    {
        const char* name;
        std::function<void (PanelZ120IOSettings&)> act;
        std::string first;
        Texts sections;
        juce::String boxText;
    } cases[] = {
        { "sensitivity 12", [] (PanelZ120IOSettings& p) { p.sensitivityCombo().setSelectedId (1, juce::sendNotificationSync); },
          R"({"conn": {"in24dBu": false}})", { "conn", "vol", "vol" }, {} },
        { "analog input trim", [] (PanelZ120IOSettings& p) { p.analogInputTrim().setValue (-3.5, juce::sendNotificationSync); },
          R"({"conn": {"ainTrim": -3.5}})", { "conn", "vol", "vol" }, {} },
        { "analog output trim", [] (PanelZ120IOSettings& p) { p.analogOutputTrim().setValue (-1.5, juce::sendNotificationSync); },
          R"({"aout": {"eqbp": true, "levels": {"trim": -1.5, "lGain": 0.0, "rGain": 0.0, "lMute": false, "rMute": false}}})",
          { "aout" }, {} },
        { "analog fixed", [] (PanelZ120IOSettings& p) { click (p.analogFixedButton()); }, R"({"conn": {"adjA": false}})",
          { "conn", "vol", "vol" }, kAnalogFixedText },
        { "adjustable already on", [] (PanelZ120IOSettings& p) { click (p.analogAdjustableButton()); }, {}, {},
          kAnalogAdjustableText },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        // Starts at 24 dBu and adjustable, so that choosing 12 or the fixed mode is a real change,
        // while the last row clicks a button that is on already.
        setAdapterConnectors (true, true);
        rig.prompts.shown.clear();
        auto& p = open();
        row.act (p);
        EXPECT_EQ (sectionsOf (simulated->messages), row.sections);
        // The sections were compared without stopping the test, so the list can still be empty
        // here and front() needs the guard.
        if (! row.first.empty() && ! simulated->messages.empty())
        {
            EXPECT_EQ (simulated->messages.front(), row.first);
        }
        // Holds for the last row too: clicking the mode already in use sends nothing, yet it marks
        // the window and shows its box.
        EXPECT_TRUE (window->confirmButton().isEnabled());
        if (row.boxText.isEmpty())
        {
            EXPECT_TRUE (rig.prompts.shown.empty());
        }
        else
        {
            ASSERT_EQ (rig.prompts.shown.size(), 1u);
            EXPECT_EQ (rig.prompts.shown[0].kind, Kind::asyncBox);
            EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
            EXPECT_EQ (rig.prompts.shown[0].title, kAnalogTitle);
            EXPECT_EQ (rig.prompts.shown[0].text, row.boxText);
        }
        // Confirming keeps the change and closes the window, which has to be gone before the next
        // row opens another.
        click (window->confirmButton());
        ASSERT_EQ (window.getComponent(), nullptr);
        simulated->messages.clear();
    }
    // The trim was set in the third row and is read after two more rows, so it also has to outlast
    // their openings and confirms.
    EXPECT_DOUBLE_EQ (activeGroup().analogOut.get().trim, -1.5) << "the group's copy follows at once";
}

TEST_F (Z120IOPage, HeadphoneTrimSendsTheWholeSection)
{
    auto& p = open();
    simulated->messages.clear();
    p.headphoneOutputTrim().setValue (-2.0, juce::sendNotificationSync);
    ASSERT_EQ (sectionsOf (simulated->messages), (Texts { "hp" }));
    // Parsed instead of compared as text: the trim has to be -2.0, but of the other fields it
    // matters just that they are sent along.
    const auto hp = juce::JSON::parse (juce::String (simulated->messages[0]))["hp"];
    EXPECT_DOUBLE_EQ ((double) hp["levels"]["trim"], -2.0);
    for (const char* key : { "sn", "eqbp", "spl1vrms" })
        EXPECT_TRUE (hp.hasProperty (key)) << key;
    for (const char* key : { "lGain", "rGain", "lMute", "rMute" })
        EXPECT_TRUE (hp["levels"].hasProperty (key)) << key;
    EXPECT_DOUBLE_EQ (activeGroup().headphone.get().trim, -2.0);
}

// The group starts with USB_AUDIO and NONE while the controller has ANALOG and DIGITAL selected.
// After the confirm the group must hold the controller's pair together with the trim set on the
// page.
TEST_F (Z120IOPage, CommitStoresTheControllersSelectionInTheGroup)
{
    {
        auto connectors = activeGroup().connector.get();
        connectors.in = "USB_AUDIO";
        connectors.out = "NONE";
        activeGroup().connector.set (connectors);
    }
    simulated->selectInput ("ANALOG");
    simulated->selectOutput ("DIGITAL");
    // The selection was changed in the simulator, so the adapter has to ask for it before the page
    // opens.
    adapter().queryConnectors();
    auto& p = open();
    p.analogInputTrim().setValue (-6.0, juce::sendNotificationSync);
    // Drops the message of the trim change; what is checked below is that the confirm itself sends
    // nothing.
    simulated->messages.clear();
    click (window->confirmButton());
    ASSERT_EQ (window.getComponent(), nullptr);

    EXPECT_TRUE (simulated->messages.empty());
    const auto stored = activeGroup().connector.get();
    EXPECT_EQ (stored.in, "ANALOG");
    EXPECT_EQ (stored.out, "DIGITAL");
    EXPECT_DOUBLE_EQ (stored.ainTrim, -6.0);
}

TEST_F (Z120IOPage, DiscardSendsTheFourSnapshotsForcedInOrder)
{
    open();
    simulated->messages.clear();
    // Marks the window without changing a value. The cancel then puts its question, answered with
    // the scripted false, and the sections are sent although nothing on the page differs.
    window->markSettingsChanged();
    rig.prompts.answers = { false };
    click (window->cancelButton());
    ASSERT_EQ (window.getComponent(), nullptr);
    // The window puts its user equaliser back first.
    EXPECT_EQ (sectionsOf (simulated->messages), (Texts { "ueq", "conn", "vol", "vol", "hp", "aout", "dout" }));
    ASSERT_GE (simulated->messages.size(), 2u);
    // Index 1, because the user equaliser's message stands at index 0.
    const auto conn = juce::JSON::parse (juce::String (simulated->messages[1]))["conn"];
    for (const char* key : { "in", "out", "in24dBu", "adjA", "adjD", "ainTrim", "dinTrim", "usbTrim" })
        EXPECT_TRUE (conn.hasProperty (key)) << key;
}

// ---- the group page's block ----

TEST (Z120BlockMapping, PresetValuesAndIndexes)
{
    // A value unknown to a list falls back to that list's default: index 0 for inputs and 3 for
    // outputs. So HEADPHONE, which is no input, reads as input 0, and USB_AUDIO, which is no
    // output, reads as output 3.
    const struct
    {
        const char* value;
        int input, output;
    } reads[] = { { "USB_AUDIO", 0, 3 }, { "ANALOG", 1, 1 }, { "DIGITAL", 2, 2 }, { "HEADPHONE", 0, 0 },
                  { "NONE", 0, 3 },      { "FOO", 0, 3 },    { "BAR", 0, 3 },     { "", 0, 3 } };
    for (const auto& row : reads)
    {
        EXPECT_EQ (ComponentZ120Settings::inputIndexOf (row.value), row.input) << row.value;
        EXPECT_EQ (ComponentZ120Settings::outputIndexOf (row.value), row.output) << row.value;
    }
    const char* inputs[] = { "USB_AUDIO", "ANALOG", "DIGITAL", "USB_AUDIO", "USB_AUDIO" };
    const char* outputs[] = { "HEADPHONE", "ANALOG", "DIGITAL", "NONE", "NONE" };
    // Runs past the end of both lists, which have three inputs and four outputs. Input indexes 3
    // and 4 give USB_AUDIO and output index 4 gives NONE, as does -1 below, the index of an empty
    // selection.
    for (int index = 0; index < 5; ++index)
    {
        EXPECT_EQ (ComponentZ120Settings::inputValueOf (index), inputs[index]) << index;
        EXPECT_EQ (ComponentZ120Settings::outputValueOf (index), outputs[index]) << index;
    }
    EXPECT_EQ (ComponentZ120Settings::inputValueOf (-1), "USB_AUDIO");
    EXPECT_EQ (ComponentZ120Settings::outputValueOf (-1), "NONE");
}

TEST_F (Z120IOPage, BlockControlsAndOpening)
{
    {
        auto connectors = activeGroup().connector.get();
        connectors.in = "FOO";
        connectors.out = "BAR";
        connectors.adjA = true;
        activeGroup().connector.set (connectors);
    }
    // The group was just set to adjustable and the controller is set to fixed here, so the buttons
    // checked below tell which of the two the block follows.
    setAdapterConnectors (true, false);
    ComponentZ120Settings block (rig.controller(), nullptr);
    EXPECT_EQ (block.getWidth(), 320);
    EXPECT_EQ (block.getHeight(), 220);
    EXPECT_EQ (block.nameEditor().getText(), "Hovrin Z120");
    EXPECT_TRUE (block.nameEditor().isReadOnly());
    EXPECT_EQ (block.nameEditor().getTooltip(), "Name of the monitor.");
    EXPECT_EQ (block.inputPresetCombo().getText(), "USB Audio");
    EXPECT_EQ (block.outputPresetCombo().getText(), "No Output");
    EXPECT_EQ (block.inputPresetCombo().getNumItems(), 3);
    EXPECT_EQ (block.outputPresetCombo().getNumItems(), 4);
    EXPECT_EQ (block.inputPresetCombo().getTooltip(), "Select an input to be activated when a group is selected.");
    EXPECT_EQ (block.outputPresetCombo().getTooltip(), "Select an output be activated when group is selected. When using another "
                                                         "audio source than Z120A then No Output must be selected.");
    // Both adjustable tooltips name the controller in full here.
    EXPECT_EQ (block.analogAdjustableButton().getTooltip(),
               "Select Adjustable mode when no other level control is not available. Analog output level is adjusted in Z120A.");
    EXPECT_EQ (block.digitalAdjustableButton().getTooltip(),
               "Select Adjustable mode when no other level control is not available. Digital output level is adjusted in Z120A.");
    EXPECT_TRUE (block.analogFixedButton().getToggleState()) << "the controller's mode, not the group's";
    EXPECT_TRUE (block.digitalAdjustableButton().getToggleState());

    block.setSize (400, 220);
    EXPECT_EQ (block.nameEditor().getRight(), 403);

    // Choosing a preset changes the group's record at once but sends nothing to the controller.
    // Output index 0 is stored as HEADPHONE and 3 as NONE, input index 2 as DIGITAL.
    simulated->messages.clear();
    block.outputPresetCombo().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (activeGroup().connector.get().out, "HEADPHONE");
    block.outputPresetCombo().setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (activeGroup().connector.get().out, "NONE");
    block.inputPresetCombo().setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (activeGroup().connector.get().in, "DIGITAL");
    EXPECT_TRUE (simulated->messages.empty());
}

TEST_F (Z120IOPage, BlockModeClickSendsTheGroupsRecordAndLeavesItsBox)
{
    {
        auto connectors = activeGroup().connector.get();
        connectors.in = "ANALOG";
        connectors.out = "DIGITAL";
        connectors.adjA = true;
        activeGroup().connector.set (connectors);
    }
    // Makes the controller's selection differ from the group's ANALOG and DIGITAL, so the message
    // expected below can have its "in" and "out" from the group alone.
    simulated->selectInput ("USB_AUDIO");
    simulated->selectOutput ("HEADPHONE");
    adapter().queryConnectors();
    setAdapterConnectors (adapter().connectorSettings().in24dBu, true);
    {
        // Brings the group's other connector fields in line with the controller. The two then
        // differ in "in" and "out", and in "adjA" after the click, which are the three fields the
        // exact message below contains.
        auto connectors = activeGroup().connector.get();
        const auto present = adapter().connectorSettings();
        connectors.in24dBu = present.in24dBu;
        connectors.ainTrim = present.ainTrim;
        connectors.dinTrim = present.dinTrim;
        connectors.usbTrim = present.usbTrim;
        connectors.adjD = present.adjD;
        activeGroup().connector.set (connectors);
    }

    // A visible parent on the desktop, for the call-out box to open in.
    juce::Component owner;
    owner.setSize (600, 400);
    owner.addToDesktop (0);
    owner.setVisible (true);
    auto made = std::make_unique<ComponentZ120Settings> (rig.controller(), nullptr);
    // Taken before the block is moved into the box, which owns it from then on. Both safe pointers
    // turn null when their component is deleted, and the end of the test waits for that.
    juce::Component::SafePointer<ComponentZ120Settings> block (made.get());
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (made), { 10, 10, 20, 20 }, &owner);
    juce::Component::SafePointer<juce::CallOutBox> boxPointer (&box);
    uitest::pump (50);
    rig.prompts.shown.clear();
    simulated->messages.clear();

    // triggerClick posts the click, so the message loop has to run before anything can be checked.
    // It runs with no waiting time, to see the box hidden at once and not after a delay.
    block->analogFixedButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    // Accepts a box already deleted as well as one that is hidden and still waiting for its
    // deletion.
    EXPECT_FALSE (boxPointer != nullptr && boxPointer->isVisible()) << "hidden at once";
    ASSERT_FALSE (simulated->messages.empty());
    EXPECT_EQ (simulated->messages.front(), R"({"conn": {"out": "DIGITAL", "in": "ANALOG", "adjA": false}})");
    EXPECT_FALSE (activeGroup().connector.get().adjA);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, kAnalogTitle);
    EXPECT_EQ (rig.prompts.shown[0].text, kAnalogFixedText);
    // The deletion comes later through the message loop. The block has to go with the box that
    // owns it.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return boxPointer == nullptr && block == nullptr; }, 10000)) << "the box stayed";
    // The box was modal; a modal state left behind would block input to other windows.
    EXPECT_FALSE (juce::Component::getCurrentlyModalComponent() != nullptr);
}
} // namespace
} // namespace TAV_FILE_ID
