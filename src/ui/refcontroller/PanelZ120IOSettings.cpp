/*
 * Builds the page for analog input sensitivity, input and output level trims and the fixed or
 * adjustable mode of two outputs, and carries edits to the adapter or the page's group. The
 * constructor lays out the controls, takes snapshots of the records and then fills the controls
 * without notifications. The change handlers mark the window as changed, take the current record,
 * alter one field and hand the record back through putGroupRecord. Sensitivity, modes and input
 * trims share the connector record, while the output trims have a record each. The destructor
 * reads commitOnClose to choose between storing the connectors and putting the snapshots back.
 */
#include "PanelZ120IOSettings.h"

#include "OutputModeTexts.h"
#include "PageFont.h"
#include "WindowZ120Acu.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"

#include <array>
#include <mutex>

using refcontroller::OutputKind;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kIOPageWidth = 790;
constexpr int kIOPageHeight = 470;
constexpr int kIOSideBarWidth = 80;
constexpr int kIORuleHeight = 2;
constexpr int kInputTop = 0;
constexpr int kInputHeight = 188;
// The output band starts under the rule at 0 + 188 + 2 = 190 and ends at 190 + 272 = 462, which
// fits the page height of 470.
constexpr int kOutputTop = kInputTop + kInputHeight + kIORuleHeight;
constexpr int kOutputHeight = 272;
constexpr float kHeadingHeight = 15.0f;
constexpr float kSideBarTextHeight = 12.0f;
constexpr double kTrimMinimum = -30.0;
constexpr double kTrimMaximum = 12.0;
constexpr double kDigitalOutMaximum = 0.0;
// These are combo box item IDs, not levels. JUCE keeps ID 0 for no selection, so they start at 1,
// while the code that loads and stores the choice uses the item index, 0 or 1.
constexpr int kSensitivity12 = 1;
constexpr int kSensitivity24 = 2;

// The three columns stand at the same places in every row.
constexpr std::array<int, 3> kColumns { 100, 330, 560 };
constexpr int kIOColumnWidth = 210;

const juce::Colour kIORuleFill (0xFF495358);
const juce::Colour kIORuleOutline (0xFF506060);
} // namespace

PanelZ120IOSettings::PanelZ120IOSettings (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : Z120SettingsPage (adapterToUse, owner, controllerToUse)
{
    buildControls();
    setSize (kIOPageWidth, kIOPageHeight);

    // The destructor restores from these, so they are taken before the user can edit. The
    // connectors get two snapshots because the adapter's state and the group's stored record can
    // differ; without a group the second falls back to the first.
    connectorSnapshot = adapter.connectorSettings();
    groupConnectorSnapshot = groupRecord (&GroupRecord::connector, connectorSnapshot);
    const OutputRecords outputs = currentOutputs();
    headphoneSnapshot = outputs.headphone;
    analogOutSnapshot = outputs.analogOut;
    digitalOutSnapshot = outputs.digitalOut;

    refreshFromAdapter();
}

PanelZ120IOSettings::~PanelZ120IOSettings()
{
    // The output trims need no work here, as sliderValueChanged has already passed them to
    // putGroupRecord.
    if (commitOnClose)
    {
        // The adapter's connectors are the page's group's only while that group plays; edits
        // made after another group began to play are in the group's record already.
        const Lock lock (controller.nodeListMutex);
        // Checked under the same lock as the copy below, so that code taking this lock cannot
        // switch groups between the two.
        if (groupPlays())
        {
            const auto connectors = adapter.connectorSettings();
            openedGroup.with ([&connectors] (GroupRecord& group) { group.connector.set (connectors); });
        }
        return;
    }
    // Discarding puts back two connector records: the group gets the one it held at opening, the
    // adapter the connectors it had then. The callbacks use the page's members, which are still
    // alive in the destructor's body.
    putGroupRecord (&GroupRecord::connector, groupConnectorSnapshot, [this] { adapter.setConnectors (connectorSnapshot, true); });
    putGroupRecord (&GroupRecord::headphone, headphoneSnapshot, [this] { adapter.setHeadphone (headphoneSnapshot, true); });
    putGroupRecord (&GroupRecord::analogOut, analogOutSnapshot, [this] { adapter.setAnalogOutLevels (analogOutSnapshot, true); });
    putGroupRecord (&GroupRecord::digitalOut, digitalOutSnapshot,
                    [this] { adapter.setDigitalOutLevels (digitalOutSnapshot, true); });
}

PanelZ120IOSettings::OutputRecords PanelZ120IOSettings::currentOutputs() const
{
    const auto state = adapter.setupBlockState();
    return { groupRecord (&GroupRecord::headphone, state.hp), groupRecord (&GroupRecord::analogOut, state.aout),
             groupRecord (&GroupRecord::digitalOut, state.dout) };
}

Z120ConnectorSettings PanelZ120IOSettings::currentConnectors() const
{
    const auto connectors = adapter.connectorSettings();
    // While the group plays, connector edits live in the adapter until the page closes. Starting
    // from the group's record then would drop an earlier edit as soon as the next one is written.
    return groupPlays() ? connectors : groupRecord (&GroupRecord::connector, connectors);
}

void PanelZ120IOSettings::putConnectors (const Z120ConnectorSettings& connectors)
{
    putGroupRecord (&GroupRecord::connector, connectors, [&] { adapter.setConnectors (connectors, false); });
}

// Creates a label that the page owns through the labels list. The list holds pointers, so the
// returned reference stays valid when later labels make the vector grow.
juce::Label& PanelZ120IOSettings::addLabel (const juce::String& text, juce::Rectangle<int> bounds, float height, bool bold)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (refcontroller::pageFont (height, bold));
    label->setBounds (bounds);
    addAndMakeVisible (*label);
    labels.push_back (std::move (label));
    return *labels.back();
}

// Builds a trim in 0.1 dB steps from -30 dB up to the given maximum. The caller must keep the
// returned pointer, because addAndMakeVisible takes no ownership and a destroyed slider leaves the
// page. The listener is added after the starting value, so building a trim sends nothing.
std::unique_ptr<juce::Slider> PanelZ120IOSettings::makeTrim (double maximum, const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    slider->setRange (kTrimMinimum, maximum, 0.1);
    slider->setNumDecimalPlacesToDisplay (1);
    slider->setValue (0.0, juce::dontSendNotification);
    slider->setTooltip (tooltip);
    slider->setBounds (bounds);
    slider->addListener (this);
    addAndMakeVisible (*slider);
    return slider;
}

std::unique_ptr<juce::ToggleButton> PanelZ120IOSettings::makeModeButton (const juce::String& text, const juce::String& tooltip,
                                                                         int radioGroup, juce::Rectangle<int> bounds)
{
    return refcontroller::makeOutputModeButton (*this, *this, text, tooltip, radioGroup, bounds);
}

void PanelZ120IOSettings::buildControls()
{
    const auto sideBar = [this] (const juce::String& text, int top, int height) {
        auto& bar = addLabel (text, { 0, top, kIOSideBarWidth, height }, kSideBarTextHeight, true);
        bar.setJustificationType (juce::Justification::centred);
        bar.setColour (juce::Label::backgroundColourId, getLookAndFeel().findColour (juce::TextButton::buttonColourId));
    };
    const auto heading = [this] (const char* text, int top) { addLabel (TRANS (text), { kColumns[0], top, 400, 24 }, kHeadingHeight, true); };
    const auto caption = [this] (const char* text, int column, int top) {
        return &addLabel (TRANS (text), { kColumns[(size_t) column], top, kIOColumnWidth, 24 }, kHeadingHeight, false);
    };
    const auto trimBounds = [] (int column, int top) { return juce::Rectangle<int> (kColumns[(size_t) column], top, 120, 24); };

    // Input band.
    sideBar (TRANS ("Input  Settings"), kInputTop, kInputHeight);
    heading ("Analog Input Sensitivity", kInputTop + 6);
    caption ("Maximum Level (dBu)", 0, kInputTop + 36);
    sensitivity = std::make_unique<juce::ComboBox>();
    sensitivity->setEditableText (false);
    // The order matters: the selection is loaded and stored by item index, so 12 must stay at
    // index 0 and 24 at index 1.
    sensitivity->addItem (TRANS ("12"), kSensitivity12);
    sensitivity->addItem (TRANS ("24"), kSensitivity24);
    sensitivity->setTextWhenNothingSelected (TRANS ("12"));
    sensitivity->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    sensitivity->setTooltip (TRANS ("Analog input sensitivity"));
    sensitivity->setBounds (kColumns[1], kInputTop + 36, 80, 24);
    sensitivity->addListener (this);
    addAndMakeVisible (*sensitivity);

    heading ("Level Trim", kInputTop + 80);
    caption ("Analog Input (dB)", 0, kInputTop + 112);
    caption ("Digital Input (dB)", 1, kInputTop + 112);
    caption ("USB Input (dB)", 2, kInputTop + 112);
    analogInTrim = makeTrim (kTrimMaximum, TRANS ("Analog input level trim (default 0dB)."), trimBounds (0, kInputTop + 144));
    digitalInTrim = makeTrim (kTrimMaximum, TRANS ("Digital input level trim (default 0dB)."), trimBounds (1, kInputTop + 144));
    usbInTrim = makeTrim (kTrimMaximum, TRANS ("USB input level trim (default 0dB)."), trimBounds (2, kInputTop + 144));

    // The rule between the bands.
    auto& rule = addLabel ({}, { 0, kInputTop + kInputHeight, kIOPageWidth, kIORuleHeight }, kSideBarTextHeight, false);
    rule.setColour (juce::Label::backgroundColourId, kIORuleFill);
    rule.setColour (juce::Label::outlineColourId, kIORuleOutline);

    // Output band.
    sideBar (TRANS ("Output Settings"), kOutputTop, kOutputHeight);
    heading ("Level Trim", kOutputTop + 6);
    caption ("Headphone Output (dB)", 0, kOutputTop + 38);
    caption ("Analog Output (dB)", 1, kOutputTop + 38);
    caption ("Digital Output (dB)", 2, kOutputTop + 38);
    headphoneTrim = makeTrim (kTrimMaximum, TRANS ("Headphone output level trim (default 0dB)"), trimBounds (0, kOutputTop + 70));
    analogOutTrim = makeTrim (kTrimMaximum, TRANS ("Analog output level trim (default 0dB)"), trimBounds (1, kOutputTop + 70));
    digitalOutTrim = makeTrim (kDigitalOutMaximum, TRANS ("Digital output level trim (default 0dB)"), trimBounds (2, kOutputTop + 70));

    heading ("Master Level Control", kOutputTop + 116);
    caption ("Headphone Output", 0, kOutputTop + 148);
    caption ("Analog Output", 1, kOutputTop + 148);
    caption ("Digital Output", 2, kOutputTop + 148);
    caption ("Always adjustable", 0, kOutputTop + 180);
    const auto buttonBounds = [] (int column, int row) { return juce::Rectangle<int> (kColumns[(size_t) column], kOutputTop + 180 + 30 * row, 160, 24); };
    // Radio group 1 joins the analog pair and group 2 the digital pair. JUCE applies a radio group
    // among the children of one parent, so a shared number would let one output's choice switch
    // off the other's.
    analogFixed = makeModeButton (TRANS ("TAV (fixed)"), refcontroller::fixedModeTooltip (OutputKind::analog), 1, buttonBounds (1, 0));
    analogAdjustable = makeModeButton (TRANS ("Adjustable"), refcontroller::adjustableModeTooltip (OutputKind::analog), 1, buttonBounds (1, 1));
    digitalFixed = makeModeButton (TRANS ("TAV (fixed)"), refcontroller::fixedModeTooltip (OutputKind::digital), 2, buttonBounds (2, 0));
    digitalAdjustable = makeModeButton (TRANS ("Adjustable"), refcontroller::adjustableModeTooltip (OutputKind::digital), 2, buttonBounds (2, 1));
    analogAdjustable->setToggleState (true, juce::dontSendNotification);
    digitalAdjustable->setToggleState (true, juce::dontSendNotification);
}

// Copies the records into the controls. Notifications are suppressed, or loading would run the
// change handlers, which mark the window as changed and send the values back.
void PanelZ120IOSettings::refreshFromAdapter()
{
    const auto connectors = adapter.connectorSettings();
    // A true in24dBu gives index 1, the 24 dBu item. The mode lines that follow just switch the
    // right button on, as its radio partner then goes off by itself: a false adjA selects
    // analogFixed.
    sensitivity->setSelectedItemIndex (connectors.in24dBu ? 1 : 0, juce::dontSendNotification);
    (connectors.adjA ? analogAdjustable : analogFixed)->setToggleState (true, juce::dontSendNotification);
    (connectors.adjD ? digitalAdjustable : digitalFixed)->setToggleState (true, juce::dontSendNotification);
    analogInTrim->setValue (connectors.ainTrim, juce::dontSendNotification);
    digitalInTrim->setValue (connectors.dinTrim, juce::dontSendNotification);
    usbInTrim->setValue (connectors.usbTrim, juce::dontSendNotification);

    const OutputRecords outputs = currentOutputs();
    headphoneTrim->setValue (outputs.headphone.trim, juce::dontSendNotification);
    analogOutTrim->setValue (outputs.analogOut.trim, juce::dontSendNotification);
    digitalOutTrim->setValue (outputs.digitalOut.trim, juce::dontSendNotification);
}

void PanelZ120IOSettings::comboBoxChanged (juce::ComboBox* combo)
{
    window.markSettingsChanged();
    if (combo != sensitivity.get())
        return;
    // The whole connector record is sent, so the edit starts from the present one to keep the
    // modes and input trims as they are.
    auto connectors = currentConnectors();
    connectors.in24dBu = sensitivity->getSelectedItemIndex() != 0;
    putConnectors (connectors);
}

void PanelZ120IOSettings::sliderValueChanged (juce::Slider* slider)
{
    window.markSettingsChanged();
    const double value = slider->getValue();
    // The field choice below ends in usbTrim for whatever is not one of the other two, so this
    // condition must let just these three sliders through.
    if (slider == analogInTrim.get() || slider == digitalInTrim.get() || slider == usbInTrim.get())
    {
        auto connectors = currentConnectors();
        (slider == analogInTrim.get() ? connectors.ainTrim : slider == digitalInTrim.get() ? connectors.dinTrim : connectors.usbTrim) = value;
        putConnectors (connectors);
        return;
    }
    // Each output trim has its own record, and just the edited one is put back. Moving the analog
    // output to -3.5 dB writes analogOut with that trim and leaves the headphone and digital
    // records unsent.
    OutputRecords outputs = currentOutputs();
    if (slider == headphoneTrim.get())
    {
        outputs.headphone.trim = value;
        putGroupRecord (&GroupRecord::headphone, outputs.headphone, [&] { adapter.setHeadphone (outputs.headphone, true); });
    }
    else if (slider == analogOutTrim.get())
    {
        outputs.analogOut.trim = value;
        putGroupRecord (&GroupRecord::analogOut, outputs.analogOut,
                        [&] { adapter.setAnalogOutLevels (outputs.analogOut, true); });
    }
    else if (slider == digitalOutTrim.get())
    {
        outputs.digitalOut.trim = value;
        putGroupRecord (&GroupRecord::digitalOut, outputs.digitalOut,
                        [&] { adapter.setDigitalOutLevels (outputs.digitalOut, true); });
    }
}

void PanelZ120IOSettings::buttonClicked (juce::Button* button)
{
    window.markSettingsChanged();
    // JUCE can also report the radio partner that is being switched off. The button now on carries
    // the new mode, so the other is ignored.
    if (! button->getToggleState())
        return;
    const bool analog = button == analogFixed.get() || button == analogAdjustable.get();
    const bool digital = button == digitalFixed.get() || button == digitalAdjustable.get();
    if (! analog && ! digital)
        return;
    const bool adjustable = button == analogAdjustable.get() || button == digitalAdjustable.get();
    auto connectors = currentConnectors();
    (analog ? connectors.adjA : connectors.adjD) = adjustable;
    putConnectors (connectors);
    refcontroller::showOutputModeBox (analog ? OutputKind::analog : OutputKind::digital, adjustable);
}
