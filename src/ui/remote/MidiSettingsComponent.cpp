/*
 * Builds the MIDI settings dialog and keeps its widgets in step with the application properties.
 * Loading takes a snapshot of the stored values into `held` and then fills the widgets from it.
 * From then on a change to a widget writes the whole set to the properties at once, so edits take
 * effect before Confirm. Confirm checks the numbers for duplicates and marks the dialog confirmed;
 * any other way of closing makes the destructor write the snapshot back. Device lists are rebuilt
 * whenever the handler reports a change, with the current pick carried over by identifier.
 */
#include "MidiSettingsComponent.h"

#include "core/AppProperties.h"
#include "remote/MidiHandler.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"

namespace
{
using F = MidiFunction;

// Where a row's widgets stand and what its toggle and value label say.
struct RowPlace
{
    const char* toggleText;
    // Top left corners only; the sizes are fixed where the widgets are made or laid out.
    // typeOrValue places the type combo, or the value label in a CC-only row.
    juce::Point<int> toggle, command, number, typeOrValue;
    bool ccOnly;
    const char* valueTooltip;   // CC-only rows: the value label's tooltip
};

RowPlace placeOf (MidiFunction function)
{
    switch (function)
    {
        case F::volume: return { "Volume", { 8, 269 }, { 153, 271 }, { 220, 271 }, { 325, 273 }, true,
                                 "Value defines a volume level between 0-127 (0= -130dB, 127 = 0dB) " };
        case F::volumeUp: return { "Volume+", { 8, 300 }, { 153, 301 }, { 220, 301 }, { 325, 301 }, false, nullptr };
        case F::volumeDown: return { "Volume-", { 8, 330 }, { 153, 331 }, { 220, 331 }, { 325, 331 }, false, nullptr };
        case F::mute: return { "Mute", { 8, 360 }, { 153, 361 }, { 220, 361 }, { 325, 361 }, false, nullptr };
        case F::dim: return { "Dim", { 8, 390 }, { 153, 391 }, { 220, 391 }, { 325, 391 }, false, nullptr };
        case F::activatePresetLevel1: return { "Preset Level1", { 8, 432 }, { 153, 433 }, { 220, 433 }, { 326, 433 }, false, nullptr };
        case F::activatePresetLevel2: return { "Preset Level2", { 8, 462 }, { 153, 463 }, { 220, 463 }, { 326, 463 }, false, nullptr };
        case F::bmBypass: return { "BM Bypass", { 8, 492 }, { 153, 493 }, { 220, 493 }, { 326, 493 }, false, nullptr };
        case F::power: return { "System Power", { 8, 523 }, { 153, 524 }, { 220, 524 }, { 326, 524 }, false, nullptr };
        case F::soloDev: return { "Solo Dev.", { 9, 621 }, { 154, 623 }, { 221, 623 }, { 326, 625 }, true,
                                  "Value defines a MIDI ID for the device to be soloed. " };
        case F::muteDev: return { "Mute Dev.", { 9, 651 }, { 154, 653 }, { 221, 653 }, { 326, 655 }, true,
                                  "Value defines a MIDI ID for the device to be muted. " };
        case F::activateGroup1: return { "Group1", { 448, 270 }, { 610, 271 }, { 677, 271 }, { 783, 271 }, false, nullptr };
        case F::activateGroup2: return { "Group2", { 448, 302 }, { 610, 301 }, { 677, 301 }, { 783, 301 }, false, nullptr };
        case F::activateGroup3: return { "Group3", { 448, 331 }, { 610, 331 }, { 677, 331 }, { 783, 331 }, false, nullptr };
        case F::activateGroup4: return { "Group4", { 448, 360 }, { 610, 361 }, { 677, 361 }, { 783, 361 }, false, nullptr };
        case F::activateGroup5: return { "Group5", { 448, 391 }, { 610, 391 }, { 677, 391 }, { 783, 391 }, false, nullptr };
        case F::activateGroup6: return { "Group6", { 448, 432 }, { 610, 433 }, { 677, 433 }, { 783, 433 }, false, nullptr };
        case F::activateGroup7: return { "Group7", { 448, 463 }, { 610, 463 }, { 677, 463 }, { 783, 463 }, false, nullptr };
        case F::activateGroup8: return { "Group8", { 448, 493 }, { 610, 493 }, { 677, 493 }, { 783, 493 }, false, nullptr };
        case F::activateGroup9: return { "Group9", { 448, 522 }, { 610, 523 }, { 677, 523 }, { 783, 523 }, false, nullptr };
        case F::activateGroup10: return { "Group10", { 448, 551 }, { 610, 553 }, { 677, 553 }, { 783, 553 }, false, nullptr };
        case F::groupChange: return { "Groupx", { 448, 589 }, { 610, 589 }, { 677, 589 }, { 783, 590 }, true,
                                      "Value defines a group number between 1-10 (1= first group, 10 = tenth group). " };
        case F::groupUp: return { "Group+", { 449, 620 }, { 610, 621 }, { 677, 621 }, { 784, 621 }, false, nullptr };
        case F::groupDown: return { "Group-", { 449, 650 }, { 610, 651 }, { 677, 651 }, { 784, 651 }, false, nullptr };
    }
    // A value that no case covers gives null texts and all positions at 0, 0.
    return {};
}

const char* const kTypeTooltip = "CC Type: Toggle type syncs data between TAV and MIDI controller if supported by MIDI "
                                 "controller; Momentary type only transfer data from MIDI controller to TAV. (Off=0, On = 127)";
const char* const kDeviceTooltip = "Selected MIDI device to be used with TAV.";
const char* const kStepTooltip = "Step size used with Volume+ and Volume- functions.";

// Stored types and commands are zero-based item indices, not combo ids: Toggle has id 1 and index
// 0, Momentary has id 2 and index 1.
constexpr int kTypeDefault = 1;         // Momentary
// Lies outside the two real indices 0 and 1. It stands in for soloDev and muteDev when nothing is
// stored, and a restore writes it back under their type keys.
constexpr int kNoTypeChoice = 4;        // the CC-only rows' stored type
// Both the top of the number sliders and the end of the duplicate scan in confirm(), so the scan
// covers every number a slider can give.
constexpr int kHighestNumber = 127;

// The number, type and command keys share one stem and differ in their ending, so the stem
// "volume" gives "volumeMessageId". The enable key is a complete key of its own. Changing a stem
// or an ending cuts the row off from settings already stored.
juce::String numberKey (MidiFunction f) { return juce::String (midiFunctionKeys (f).stem) + "MessageId"; }
juce::String typeKey (MidiFunction f) { return juce::String (midiFunctionKeys (f).stem) + "MessageType"; }
juce::String commandKey (MidiFunction f) { return juce::String (midiFunctionKeys (f).stem) + "MessageCommand"; }
juce::String enableKey (MidiFunction f) { return midiFunctionKeys (f).enableKey; }

bool isCcOnly (MidiFunction f)
{
    // Must name the same functions that makeWidgets() gives a value label in place of a type
    // combo. It also decides whether the command combo offers PC.
    return f == F::volume || f == F::groupChange || f == F::soloDev || f == F::muteDev;
}

// "volumeMessageType" and "groupChangeMessageType" are the handler's alone.
bool keepsType (MidiFunction f)
{
    // soloDev and muteDev pass this test although they have no type combo: their stored type is
    // read and restored, while saveSettings() leaves it untouched.
    return f != F::volume && f != F::groupChange;
}

void write (const juce::String& key, const juce::var& value)
{
    if (appProperties != nullptr)
        appProperties->setValue (key, value);
}

juce::String readText (const juce::String& key)
{
    return appProperties != nullptr ? appProperties->getValue (key, {}) : juce::String();
}

int readInt (const juce::String& key, int defaultValue)
{
    return appProperties != nullptr ? appProperties->getIntValue (key, defaultValue) : defaultValue;
}

// The device the combo shows, by its identifier; the stored one while it shows none (its
// device unlisted).
juce::String deviceOf (const juce::ComboBox& combo, const std::vector<juce::String>& identifiers, const char* key)
{
    // Combo ids are used directly as indices into the identifiers, and id 0 means no selection.
    // With { "", "a", "b" }, id 2 gives "b". The output list holds an empty identifier at 1, so
    // picking "No output" returns empty instead of falling back to the stored device.
    const int id = combo.getSelectedId();
    return id > 0 && id < (int) identifiers.size() ? identifiers[(size_t) id] : readText (key);
}

bool readBool (const juce::String& key, bool defaultValue)
{
    return appProperties != nullptr ? appProperties->getBoolValue (key, defaultValue) : defaultValue;
}

void announce()
{
    // Called once at the end of a save or restore, after the last key is written, so that the
    // announcement covers the complete set.
    if (appProperties != nullptr)
        appProperties->announceChange();
}
} // namespace

const std::array<MidiFunction, kMidiFunctionCount>& MidiSettingsComponent::heldRowOrder()
{
    // Index i in the `held` arrays belongs to order[i], not to the function with enum value i;
    // index 5, for example, is bmBypass. Each function has to appear exactly once: loading, saving
    // and restoring all walk this list, and a row left out would be skipped by all three.
    static const std::array<MidiFunction, kMidiFunctionCount> order {
        F::volume,          F::volumeUp,        F::volumeDown,      F::mute,            F::dim,
        F::bmBypass,        F::activatePresetLevel1, F::activatePresetLevel2, F::power, F::groupChange,
        F::activateGroup1,  F::activateGroup2,  F::activateGroup3,  F::activateGroup4,  F::activateGroup5,
        F::activateGroup6,  F::activateGroup7,  F::activateGroup8,  F::activateGroup9,  F::activateGroup10,
        F::groupUp,         F::groupDown,       F::soloDev,         F::muteDev,
    };
    return order;
}

MidiSettingsComponent::MidiSettingsComponent (MidiHandler& handlerToUse) : handler (handlerToUse)
{
    // Rows are indexed by enum value, which needs the functions to be numbered from 0 without
    // gaps. resized() reads the stored function back to find the row's position.
    for (int i = 0; i < kMidiFunctionCount; ++i)
        rows[(size_t) i].function = static_cast<MidiFunction> (i);

    // Has to come before setSize(), which calls resized() at once, and resized() uses the widgets
    // without checking for null.
    makeWidgets();
    setSize (900, 750);
    commandLog->setFont (juce::Font (12.0f).withTypefaceStyle ("Regular"));
    handler.logChanged.addChangeListener (this);
    handler.deviceListChanged.addChangeListener (this);
    loadSettings();
}

MidiSettingsComponent::~MidiSettingsComponent()
{
    // Edits are already in the properties by now, so closing by Cancel or by the window itself has
    // to undo them here. Only a Confirm that passed its check skips this.
    if (! confirmed)
        restoreSettings();
    // Pointers to widgets kept in the rows and members are no longer usable after this loop, so
    // nothing below it may touch a widget. The restore above works from `held` alone.
    for (auto& widget : widgets)
        widget.reset();
    handler.logChanged.removeChangeListener (this);
    handler.deviceListChanged.removeChangeListener (this);
}

// ---- construction ----

template <typename Widget>
Widget& MidiSettingsComponent::own()
{
    // The component lives on the heap and `widgets` owns it, so the returned reference stays good
    // when the vector grows. Callers rely on this when they keep its address.
    auto widget = std::make_unique<Widget>();
    Widget& made = *widget;
    addAndMakeVisible (made);
    widgets.push_back (std::move (widget));
    return made;
}

juce::Label& MidiSettingsComponent::makeLabel (const juce::String& text, bool bold, const juce::String& tooltip)
{
    auto& label = own<juce::Label>();
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f).withTypefaceStyle (bold ? "Bold" : "Regular"));
    label.setJustificationType (juce::Justification::topLeft);
    label.setEditable (false, false, false);
    label.setTooltip (tooltip);
    return label;
}

juce::Slider& MidiSettingsComponent::makeSlider (double minimum, double maximum, double step, const juce::String& tooltip)
{
    auto& slider = own<juce::Slider>();
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    slider.setRange (minimum, maximum, step);
    slider.setTooltip (tooltip);
    // From here on a value set by code must pass dontSendNotification, or it ends up in
    // sliderValueChanged() and saves every setting.
    slider.addListener (this);
    return slider;
}

juce::ComboBox& MidiSettingsComponent::makeCombo (const juce::String& nothingSelectedText, const juce::String& tooltip)
{
    auto& combo = own<juce::ComboBox>();
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected (nothingSelectedText);
    combo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    combo.setTooltip (tooltip);
    return combo;   // items first, then the listener
}

juce::ToggleButton& MidiSettingsComponent::makeToggle (const juce::String& text, const juce::String& tooltip)
{
    auto& toggle = own<juce::ToggleButton>();
    toggle.setButtonText (text);
    toggle.setTooltip (tooltip);
    return toggle;
}

juce::TextButton& MidiSettingsComponent::makeTextButton (const juce::String& text, const juce::String& tooltip)
{
    auto& button = own<juce::TextButton>();
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.addListener (this);
    return button;
}

void MidiSettingsComponent::makeWidgets()
{
    // These helpers each make one part of a row and record its address in row (f), where loading,
    // saving and confirm() look for it. Every function needs a number, a command and an enable
    // widget, since those are used unchecked. The type may be absent, and is tested for null.
    auto header = [this] (const char* text, juce::Rectangle<int> bounds) {
        makeLabel (TRANS (text), true, {}).setBounds (bounds);
    };
    auto numberSlider = [this] (MidiFunction f) {
        auto& slider = makeSlider (0.0, kHighestNumber, 1.0, TRANS ("Control Change number"));
        slider.setBounds (juce::Rectangle<int> (100, 20).withPosition (placeOf (f).number));
        row (f).number = &slider;
    };
    auto typeCombo = [this] (MidiFunction f) {
        const bool withTooltip = f != F::bmBypass && f != F::power;
        auto& combo = makeCombo ({}, withTooltip ? TRANS (kTypeTooltip) : juce::String());
        combo.addItem (TRANS ("Toggle"), 1);
        combo.addItem (TRANS ("Momentary"), 2);
        combo.addListener (this);
        combo.setBounds (juce::Rectangle<int> (104, 20).withPosition (placeOf (f).typeOrValue));
        row (f).type = &combo;
    };
    auto valueLabel = [this] (MidiFunction f) {
        const auto place = placeOf (f);
        auto& label = makeLabel (TRANS ("Value (0-127)"), false, TRANS (place.valueTooltip));
        if (f == F::groupChange)
            label.setText (TRANS ("Value (1-10)"), juce::dontSendNotification);
        label.setBounds (juce::Rectangle<int> (115, 16).withPosition (place.typeOrValue));
        row (f).valueLabel = &label;
    };
    auto rowToggle = [this] (MidiFunction f) {
        auto& toggle = makeToggle (TRANS (placeOf (f).toggleText), TRANS ("Enable function"));
        // Set before the listener is added, and without notification; loadSettings() replaces it
        // with the stored state.
        toggle.setToggleState (true, juce::dontSendNotification);
        toggle.addListener (this);
        row (f).enable = &toggle;
    };
    auto commandCombo = [this] (MidiFunction f) {
        const bool ccOnly = isCcOnly (f);
        // The text for no selection is "CC" as well, so a stored command index that has no item,
        // such as 1 in a CC-only row, still reads as CC.
        auto& combo = makeCombo (TRANS ("CC"), ccOnly ? TRANS ("Only Control Change (CC) supported")
                                                      : TRANS ("Control Change (CC), Program Change (PC)"));
        combo.addItem (TRANS ("CC"), 1);
        if (! ccOnly)
            combo.addItem (TRANS ("PC"), 2);
        combo.addListener (this);
        combo.setBounds (juce::Rectangle<int> (64, 20).withPosition (placeOf (f).command));
        row (f).command = &combo;
    };
    auto groupRows = [] (int first, int last) {
        std::vector<MidiFunction> functions;
        // Both ends are included and groups count from 1: groupRows (2, 10) gives nine functions.
        for (int k = first; k <= last; ++k)
            functions.push_back (groupRowFunction (k));
        return functions;
    };

    enableToggle = &makeToggle (TRANS ("Enable TAV MIDI interface"), TRANS ("Enable MIDI control in TAV."));
    enableToggle->addListener (this);
    header ("CC", { 220, 248, 92, 24 });
    numberSlider (F::volume);
    makeLabel (TRANS ("MIDI Input Device"), false, TRANS ("TAV receives MIDI commands from this device."))
        .setBounds (10, 66, 376, 24);
    inputCombo = &makeCombo ({}, TRANS (kDeviceTooltip));
    inputCombo->addListener (this);

    commandLog = &own<juce::TextEditor>();
    commandLog->setMultiLine (true, true);
    commandLog->setReturnKeyStartsNewLine (true);
    commandLog->setReadOnly (true);
    commandLog->setScrollbarsShown (true);
    commandLog->setCaretVisible (false);
    commandLog->setPopupMenuEnabled (true);
    commandLog->setTooltip (TRANS ("MIDI commands received from the selected MIDI device. TIP: A message type and ID for "
                                   "desired control can be solved by touching the control and read from this log."));

    channelSlider = &makeSlider (1.0, 16.0, 1.0, TRANS ("Select MIDI device channel to receive MIDI commands."));
    channelSlider->setBounds (16, 201, 100, 24);
    makeLabel (TRANS ("MIDI Channel"), false, {}).setBounds (12, 180, 296, 24);
    makeLabel (TRANS ("MIDI Output Device"), false, TRANS ("TAV sends MIDI commants to this device."))
        .setBounds (10, 120, 376, 24);
    outputCombo = &makeCombo ({}, TRANS (kDeviceTooltip));
    outputCombo->addListener (this);
    outputCombo->setBounds (16, 144, 416, 24);
    commandLogLabel = &makeLabel (TRANS ("MIDI Command Log"), false, {});
    header ("TAV Function", { 5, 248, 140, 24 });

    // Group1 is made here, which is why the later loop starts at group 2. Making a slider twice
    // for one function would leave the first visible and listening but no longer reachable through
    // its row.
    for (auto f : { F::volumeUp, F::volumeDown, F::mute, F::dim, F::activatePresetLevel1, F::activatePresetLevel2,
                    F::bmBypass, F::activateGroup1 })
        numberSlider (f);
    header ("TAV Function", { 448, 248, 140, 24 });
    for (auto f : groupRows (2, 10))
        numberSlider (f);

    confirmButton = &makeTextButton (TRANS ("Confirm"), TRANS ("Confirm changes and exit."));
    cancelButton = &makeTextButton (TRANS ("Cancel"), TRANS ("Cancel changes and exit."));
    numberSlider (F::groupChange);
    typeCombo (F::volumeUp);
    valueLabel (F::volume);
    valueLabel (F::groupChange);
    // The combo of volumeUp is made above, apart from the others. Functions in the CC-only set are
    // missing from these calls on purpose: their row has a value label in the same place.
    for (auto f : { F::volumeDown, F::mute, F::dim, F::activatePresetLevel1, F::activatePresetLevel2, F::bmBypass })
        typeCombo (f);
    for (auto f : groupRows (1, 10))
        typeCombo (f);
    header ("CC", { 677, 248, 100, 24 });
    header ("Type", { 325, 248, 100, 20 });
    header ("Type", { 785, 248, 100, 20 });

    auto& stepLabel = makeLabel (TRANS ("Volume Step Size"), false, TRANS (kStepTooltip));
    stepLabel.setJustificationType (juce::Justification::topRight);
    stepLabel.setBounds (32, 576, 182, 20);
    // Steps of 0.5 from 0.5 to 6.0 give twelve values, each exact as a float, so holding the step
    // size as a float loses nothing.
    stepSlider = &makeSlider (0.5, 6.0, 0.5, TRANS (kStepTooltip));
    stepSlider->setBounds (220, 576, 100, 20);

    for (auto f : { F::volume, F::volumeUp, F::volumeDown, F::mute, F::dim, F::activatePresetLevel1,
                    F::activatePresetLevel2, F::bmBypass })
        rowToggle (f);
    for (auto f : groupRows (1, 10))
        rowToggle (f);
    rowToggle (F::groupChange);
    numberSlider (F::power);
    typeCombo (F::power);
    rowToggle (F::power);
    numberSlider (F::groupUp);
    numberSlider (F::groupDown);
    typeCombo (F::groupUp);
    typeCombo (F::groupDown);
    rowToggle (F::groupUp);
    rowToggle (F::groupDown);
    for (auto f : groupRows (1, 10))
        commandCombo (f);
    for (auto f : { F::groupChange, F::groupUp, F::groupDown, F::volume, F::volumeUp, F::volumeDown, F::mute, F::dim,
                    F::activatePresetLevel1, F::activatePresetLevel2, F::bmBypass, F::power })
        commandCombo (f);
    // Everything these two rows need is made here, including the number, enable and command
    // widgets that the loops above give the other rows.
    for (auto f : { F::soloDev, F::muteDev })
    {
        numberSlider (f);
        valueLabel (f);
        rowToggle (f);
        commandCombo (f);
    }
}

// ---- layout ----

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MidiSettingsComponent::resized()
{
    enableToggle->setBounds (16, 8, 376, 24);
    inputCombo->setBounds (16, 90, 416, 24);
    commandLogLabel->setBounds (449, 63, 376, 24);
    commandLog->setBounds (456, 88, 424, 140);
    // Both buttons are placed from the bottom edge. At 900 by 750, Confirm starts at 740, 709 and
    // ends at 890, 741, leaving margins of 10 and 9.
    confirmButton->setBounds (getWidth() - 160, getHeight() - 41, 150, 32);
    cancelButton->setBounds (10, getHeight() - 41, 150, 32);
    // The row toggles get their bounds here and nowhere else; the other row widgets are placed as
    // they are made.
    for (auto& functionRow : rows)
        functionRow.enable->setBounds (juce::Rectangle<int> (152, 24).withPosition (placeOf (functionRow.function).toggle));
}

// ---- settings ----

void MidiSettingsComponent::loadSettings()
{
    // Loading has two passes: the first reads the properties into `held`, the second copies `held`
    // to the widgets. The widgets are filled without notification, because a callback halfway
    // through would save values not yet loaded over the stored ones.
    held.midiOn = readBool ("midiEnabled", false);
    enableToggle->setToggleState (held.midiOn, juce::dontSendNotification);

    // The devices and the channel are held once, here: a device list rebuilt later reselects
    // from the settings but leaves what a Cancel writes back alone.
    held.inputDevice = readText ("midiInputDevice");
    held.outputDevice = readText ("midiOutputDevice");
    loadDeviceLists();
    held.channel = readInt ("midiChannel", 1);
    channelSlider->setValue (held.channel, juce::dontSendNotification);

    const auto& order = heldRowOrder();
    for (size_t i = 0; i < order.size(); ++i)
    {
        const MidiFunction f = order[i];
        held.numbers[i] = readInt (numberKey (f), midiFunctionKeys (f).defaults.number);
        // The 0 for volume and groupChange is a filler. restoreSettings() applies the same
        // keepsType() test, so it is not written to the properties.
        held.types[i] = keepsType (f) ? readInt (typeKey (f), isCcOnly (f) ? kNoTypeChoice : kTypeDefault) : 0;
        held.commands[i] = readInt (commandKey (f), 0);
        held.enables[i] = readBool (enableKey (f), true);
    }
    held.stepSize = (float) (appProperties != nullptr ? appProperties->getDoubleValue ("volumeStepsize", 0.5) : 0.5);

    for (size_t i = 0; i < order.size(); ++i)
    {
        auto& functionRow = row (order[i]);
        functionRow.number->setValue (held.numbers[i], juce::dontSendNotification);
        // CC-only rows have no type combo, though a type may be held for them.
        if (functionRow.type != nullptr)
            functionRow.type->setSelectedItemIndex (held.types[i], juce::dontSendNotification);
        functionRow.command->setSelectedItemIndex (held.commands[i], juce::dontSendNotification);
        functionRow.enable->setToggleState (held.enables[i], juce::dontSendNotification);
    }
    stepSlider->setValue (held.stepSize, juce::dontSendNotification);
}

void MidiSettingsComponent::loadDeviceLists()
{
    // A device the user has just picked stays picked while its change is still on its way to be
    // stored (the lists are read again when a device comes or goes, and at the device watch's
    // first look after MIDI is enabled). "No output" is such a pick although its identifier is
    // empty.
    const juce::String shownInput = deviceOf (*inputCombo, inputIdentifiers, "midiInputDevice");
    const juce::String shownOutput = deviceOf (*outputCombo, outputIdentifiers, "midiOutputDevice");
    // An empty identifier alone cannot tell "No output" from no selection at all, so whether
    // something was picked is remembered separately. This and the identifiers must be read before
    // the combos are cleared below.
    const bool inputPicked = inputCombo->getSelectedId() != 0;
    const bool outputPicked = outputCombo->getSelectedId() != 0;
    // Clearing with a notification would reach comboBoxChanged() and start a save while the lists
    // are half built.
    outputCombo->clear (juce::dontSendNotification);
    inputCombo->clear (juce::dontSendNotification);

    auto& ports = handler.midiPorts();
    const auto inputs = ports.inputs();
    const auto outputs = ports.outputs();
    // Without a MIDI service the empty lists say why, where the user looks for a device.
    const juce::String unavailable = ports.unavailableReason();
    const juce::String noDeviceText = unavailable.isNotEmpty() ? TRANS (unavailable) : juce::String();
    for (juce::ComboBox* combo : { inputCombo, outputCombo })
    {
        combo->setTextWhenNothingSelected (noDeviceText);
        combo->setTextWhenNoChoicesAvailable (unavailable.isNotEmpty() ? noDeviceText : TRANS ("(no choices)"));
    }
    // Index 0 is a filler, because a combo id of 0 means no selection. Each identifier is added
    // before its item, so the id equals its index: the first input makes the size 2 and gets id 1.
    inputIdentifiers.assign (1, {});
    for (const auto& entry : inputs)
    {
        inputIdentifiers.push_back (entry.identifier);
        inputCombo->addItem (entry.name, (int) inputIdentifiers.size() - 1);
    }
    // Two empty entries: the filler at 0 and "No output" at 1. The first real output therefore
    // gets id 2.
    outputIdentifiers.assign (2, {});
    outputCombo->addItem ("No output", 1);
    for (const auto& entry : outputs)
    {
        outputIdentifiers.push_back (entry.identifier);
        outputCombo->addItem (entry.name, (int) outputIdentifiers.size() - 1);
    }

    // The device's own entry, found by its identifier (never by a name inside another). An
    // empty identifier is looked for only when it was picked: stored alone it selects nothing.
    auto select = [] (juce::ComboBox& combo, const std::vector<juce::String>& identifiers, const juce::String& wanted,
                      bool picked) {
        // With nothing picked and an empty stored output, the combo stays without a selection.
        // With "No output" picked, the empty identifier is searched for and found at index 1.
        if (wanted.isEmpty() && ! picked)
            return;
        // Starts past the filler, which would otherwise match an empty identifier and select id 0.
        // If no entry matches, the combo stays empty and deviceOf() returns the stored identifier,
        // so a save while the device is unplugged does not lose it.
        for (int id = 1; id < (int) identifiers.size(); ++id)
            if (identifiers[(size_t) id] == wanted)
            {
                // The notification leads to saveSettings(). Sent asynchronously, it arrives after
                // the constructor has loaded the remaining widgets; sent at once, the first load
                // would overwrite the stored numbers with the sliders' starting values.
                combo.setSelectedId (id, juce::sendNotificationAsync);
                return;
            }
    };
    select (*inputCombo, inputIdentifiers, shownInput, inputPicked);
    select (*outputCombo, outputIdentifiers, shownOutput, outputPicked);
}

void MidiSettingsComponent::saveSettings()
{
    // A combo without a selection (its device unlisted) leaves its key as it is.
    write ("midiInputDevice", deviceOf (*inputCombo, inputIdentifiers, "midiInputDevice"));
    write ("midiOutputDevice", deviceOf (*outputCombo, outputIdentifiers, "midiOutputDevice"));
    // Every setting is written on each save, whichever widget changed, so all widgets must hold
    // loaded values before the first save.
    write ("midiEnabled", enableToggle->getToggleState());
    write ("midiChannel", (int) channelSlider->getValue());

    const auto& order = heldRowOrder();
    for (const auto f : order)
    {
        write (numberKey (f), row (f).number->getValue());
        // The step size belongs to no row. It is tied to volumeDown, which occurs once in the
        // order, so it is written once per save; restoreSettings() does the same.
        if (f == F::volumeDown)
            write ("volumeStepsize", stepSlider->getValue());
    }
    for (const auto f : order)
        if (row (f).type != nullptr)
            write (typeKey (f), row (f).type->getSelectedItemIndex());
    for (const auto f : order)
        write (commandKey (f), row (f).command->getSelectedItemIndex());
    for (const auto f : order)
        write (enableKey (f), row (f).enable->getToggleState());
    announce();
}

void MidiSettingsComponent::restoreSettings()
{
    // Works from `held` and reads no widget. A key that was absent at opening is written with the
    // default it was read as, so it exists afterwards.
    write ("midiEnabled", held.midiOn);
    write ("midiInputDevice", held.inputDevice);
    write ("midiOutputDevice", held.outputDevice);
    write ("midiChannel", held.channel);

    const auto& order = heldRowOrder();
    for (size_t i = 0; i < order.size(); ++i)
    {
        write (numberKey (order[i]), held.numbers[i]);
        if (order[i] == F::volumeDown)
            write ("volumeStepsize", (double) held.stepSize);
    }
    // Tests the function and not the row's combo, so the held types of soloDev and muteDev are
    // written back too.
    for (size_t i = 0; i < order.size(); ++i)
        if (keepsType (order[i]))
            write (typeKey (order[i]), held.types[i]);
    for (size_t i = 0; i < order.size(); ++i)
        write (commandKey (order[i]), held.commands[i]);
    for (size_t i = 0; i < order.size(); ++i)
        write (enableKey (order[i]), held.enables[i]);
    announce();
}

void MidiSettingsComponent::confirm()
{
    // The scan starts at 1, so any number of functions may share 0. With volume and mute both at
    // 7, the pass for 7 counts two and stops the confirmation.
    for (int n = 1; n <= kHighestNumber; ++n)
    {
        int count = 0;
        // Disabled rows count too, and CC and PC numbers are compared as one range.
        for (const auto& functionRow : rows)
            count += (int) functionRow.number->getValue() == n ? 1 : 0;
        if (count > 1)
        {
            uicommon::prompts().showMessageBoxAsync (
                juce::MessageBoxIconType::WarningIcon, TRANS ("MIDI Setting Error"),
                TRANS ("Duplicate MIDI command number found. Use unique MIDI command numbers for each TAV function."));
            // `confirmed` stays false and the dialog stays open, so closing it afterwards still
            // restores the settings held at opening.
            return;
        }
    }
    saveSettings();
    // Must be set before the dialog closes, because the destructor reads it to decide on the
    // restore. Closing comes last since it can destroy this component.
    confirmed = true;
    uicommon::closeDialogOf (this);
}

// ---- callbacks ----

void MidiSettingsComponent::showLog()
{
    juce::String text;
    // Each line is put in front of the text so far, so the last line of the log comes out on top:
    // "a" then "b" gives "b", then "a".
    for (const auto& line : handler.getLogLines())
        text = line + "\n" + text;
    commandLog->setText (text, false);
}

void MidiSettingsComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &handler.logChanged)
        showLog();
    else if (source == &handler.deviceListChanged)
        loadDeviceLists();
}

void MidiSettingsComponent::buttonClicked (juce::Button* button)
{
    // Cancel just closes the dialog; the destructor does the taking back.
    if (button == confirmButton)
        confirm();
    else if (button == cancelButton)
        uicommon::closeDialogOf (this);
    else
        saveSettings();   // the enable toggle or a row's
}

void MidiSettingsComponent::sliderValueChanged (juce::Slider*)
{
    saveSettings();
}

void MidiSettingsComponent::comboBoxChanged (juce::ComboBox*)
{
    // Also reached, a little later, when loadDeviceLists() reselects a device, so a save can
    // follow opening the dialog or a device coming or going without any action by the user.
    saveSettings();
}
