/*
 * Configures the standard controls of the device settings dialogs and converts between what those
 * controls show and the numbers a device stores. The setup functions build on each other: a
 * specialised one calls the general one first and then overrides or adds to it, so the order of
 * those calls matters. Texts are translated in here, so callers pass them untranslated. The
 * functions that show a stored value send no notification, which lets a dialog fill its controls
 * without its own listeners reacting.
 */
#include "SettingsDialogFrame.h"

namespace settingsframe
{
namespace
{
constexpr float kCaptionHeight = 15.0f;
constexpr float kNoteHeight = 10.0f;
constexpr float kNoteKerning = 0.14f;
constexpr int kNumberBoxWidth = 50;
constexpr int kNumberBoxHeight = 20;
constexpr int kFirstCrossoverHz = 45;   // item index i stands for 45 + 5 x i Hz
constexpr int kCrossoverStepHz = 5;
constexpr int kCrossoverItemCount = 12;
// Input mask bits, one for each input toggle.
constexpr int kChannelA = 1;
constexpr int kChannelB = 2;
constexpr int kAnalog = 4;

juce::Font regularFont (float height)
{
    return juce::Font (height).withTypefaceStyle ("Regular");
}

// A label with no text serves as a coloured rectangle, and the bounds given to it later decide
// whether it is a horizontal or a vertical line.
void setUpFilledLabel (juce::Label& rule, juce::Colour colour)
{
    rule.setText ({}, juce::dontSendNotification);
    rule.setEditable (false, false, false);
    rule.setColour (juce::Label::backgroundColourId, colour);
}
} // namespace

void setUpCombo (juce::ComboBox& combo, const juce::String& tooltip)
{
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    // The tooltip is translated here, at the time of the call, so the caller's string has to be
    // the lookup key itself.
    combo.setTooltip (TRANS (tooltip));
}

void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (regularFont (kCaptionHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

void setUpGlobalNote (juce::Label& label)
{
    setUpCaption (label, "<- Set Globally");
    // Has to follow setUpCaption(), which would otherwise put the 15 px caption font back.
    label.setFont (regularFont (kNoteHeight).withExtraKerningFactor (kNoteKerning));
}

void setUpNameRule (juce::Label& rule)
{
    setUpFilledLabel (rule, kNameRuleColour);
}

void setUpRule (juce::Label& rule)
{
    setUpFilledLabel (rule, kRuleColour);
    // The outline is the one thing that sets this rule's setup apart from the name rule's, besides
    // the fill colour.
    rule.setColour (juce::Label::outlineColourId, kRuleOutlineColour);
}

void setUpNameEditor (juce::TextEditor& editor, const juce::String& tooltip)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setReadOnly (false);
    editor.setScrollbarsShown (true);
    editor.setCaretVisible (true);
    editor.setPopupMenuEnabled (true);
    // The false argument keeps the placeholder text from being reported as an edit.
    editor.setText (TRANS ("Monitor Name"), false);
    editor.setTooltip (TRANS (tooltip));
}

void setUpGroupStatusCombo (juce::ComboBox& combo, const juce::String& tooltip)
{
    setUpCombo (combo, tooltip);
    combo.addItem (TRANS ("On"), kGroupOnId);
    combo.addItem (TRANS ("Off"), kGroupOffId);
}

void setUpCalibrationSlider (juce::Slider& slider, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    // The false argument leaves the number box editable; true would make it read-only.
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, kNumberBoxWidth, kNumberBoxHeight);
    // The interval of 1 keeps the value a whole number, so callers can convert it to int without
    // losing anything.
    slider.setRange (0.0, 100.0, 1.0);
    slider.setTooltip (TRANS (tooltip));
}

void setUpToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::String& tooltip)
{
    toggle.setButtonText (TRANS (text));
    toggle.setTooltip (TRANS (tooltip));
}

void setUpCrossoverCombo (juce::ComboBox& combo, const juce::String& tooltip)
{
    setUpCombo (combo, tooltip);
    combo.addItem (TRANS ("Full Band"), 1);
    // Starts at 1 because index 0 is "Full Band". Ids are one above the index since JUCE reserves
    // id 0 for "nothing selected": index 8 becomes "85Hz" with id 9.
    for (int index = 1; index < kCrossoverItemCount; ++index)
        combo.addItem (TRANS (juce::String (crossoverForItemIndex (index)) + "Hz"), index + 1);
}

// The index is not checked. A combo reports -1 when nothing is selected, which would give 45 - 5 =
// 40 Hz here, so callers must rule that out first.
int crossoverForItemIndex (int index)
{
    return index == 0 ? kFullBand : kFirstCrossoverHz + kCrossoverStepHz * index;
}

void showCrossover (juce::ComboBox& combo, int crossover)
{
    if (crossover == kFullBand)
        combo.setSelectedItemIndex (0, juce::dontSendNotification);
    else
        combo.setText (juce::String (crossover) + "Hz", juce::dontSendNotification);
}

int inputMaskOf (const juce::Button& channelA, const juce::Button& channelB, const juce::Button& analog)
{
    // Each toggle adds its own bit, so the sum equals a bitwise or: channel A and analog together
    // give 1 + 4 = 5.
    return (channelA.getToggleState() ? kChannelA : 0) + (channelB.getToggleState() ? kChannelB : 0)
           + (analog.getToggleState() ? kAnalog : 0);
}

void showInputMask (int mask, juce::Button& channelA, juce::Button& channelB, juce::Button& analog)
{
    // Bits other than these three are ignored, so a mask read back with inputMaskOf() no longer
    // contains them.
    channelA.setToggleState ((mask & kChannelA) != 0, juce::dontSendNotification);
    channelB.setToggleState ((mask & kChannelB) != 0, juce::dontSendNotification);
    analog.setToggleState ((mask & kAnalog) != 0, juce::dontSendNotification);
}

// Only the two rules use `width`. The other controls have fixed positions whose right edge is at
// 292 or 298, so a dialog narrower than 300 would cut into them or lose its margin.
void addMonitorHeaderRows (juce::Component& dialog, const MonitorHeaderRows& rows, int width)
{
    auto place = [&dialog] (juce::Component& control, int x, int y, int w, int h) {
        control.setBounds (x, y, w, h);
        dialog.addAndMakeVisible (control);
    };

    setUpNameEditor (rows.nameEditor, "Name of the monitor.");
    place (rows.nameEditor, 8, 8, 284, 24);
    setUpNameRule (rows.nameRule);
    place (rows.nameRule, 0, 38, width, 2);

    setUpCaption (rows.groupStatusCaption, "Group Status");
    place (rows.groupStatusCaption, 8, 46, 136, 20);
    setUpGroupStatusCombo (rows.groupStatusCombo,
                           "Select if the monitor should be active or deactive in the current group.");
    place (rows.groupStatusCombo, 8, 68, 136, 24);
    setUpCaption (rows.calibrationCaption, "Calibration Group ID");
    place (rows.calibrationCaption, 156, 46, 142, 20);
    setUpCalibrationSlider (rows.calibrationSlider,
                            "Set a calibration group ID number, all monitors sharing the same ID number "
                            "are calibrated as a symmetric group. Set to 0 to always calibrate individually.");
    place (rows.calibrationSlider, 156, 68, 136, 24);
    setUpRule (rows.groupRule);
    place (rows.groupRule, 0, 100, width, 2);
}

void paintBackground (juce::Component& dialog, juce::Graphics& g)
{
    // The colour is looked up at each paint, so a changed look and feel shows at the next repaint.
    g.fillAll (dialog.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
} // namespace settingsframe
