#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the device settings dialogs share: how their captions, notes, rules and standard
// controls look and which items they hold, and the crossover's item numbering. Every text
// passes through the translation lookup.
namespace settingsframe
{
// Group-status combo item ids.
constexpr int kGroupOnId = 1;
constexpr int kGroupOffId = 2;
// Crossover value meaning "no bass management".
constexpr int kFullBand = 1;
// The group's input type for digital inputs.
constexpr int kDigitalInput = 1;

const juce::Colour kNameRuleColour { 0xFFF0FFFF };
const juce::Colour kRuleColour { 0xFF495358 };
const juce::Colour kRuleOutlineColour { 0xFF506060 };

// A caption: not editable, 15 px "Regular", transparent, in the look and feel's label colour.
void setUpCaption (juce::Label& label, const juce::String& text);
// The note "<- Set Globally" beside a control the group sets: 10 px "Regular", kerning 0.14.
void setUpGlobalNote (juce::Label& label);
// Rules are empty labels filled with their colour: the azure one under the name editor, and
// the outlined ones between rows (horizontal or vertical by their bounds).
void setUpNameRule (juce::Label& rule);
void setUpRule (juce::Label& rule);

// The single-line name editor, showing "Monitor Name" until the dialog fills it.
void setUpNameEditor (juce::TextEditor& editor, const juce::String& tooltip);
// A combo that is not editable, empty with nothing selected, "(no choices)" without items.
void setUpCombo (juce::ComboBox& combo, const juce::String& tooltip);
// "On" (kGroupOnId) and "Off" (kGroupOffId).
void setUpGroupStatusCombo (juce::ComboBox& combo, const juce::String& tooltip);
// Increment and decrement buttons with an editable 50 x 20 number box on their left; 0..100.
void setUpCalibrationSlider (juce::Slider& slider, const juce::String& tooltip);
void setUpToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::String& tooltip);
// "Full Band" (id 1), then "50Hz" (id 2) to "100Hz" (id 12) in steps of 5 Hz.
void setUpCrossoverCombo (juce::ComboBox& combo, const juce::String& tooltip);

// The input toggles as a device's input mask (A 1, B 2, analog 4), disabled toggles included.
int inputMaskOf (const juce::Button& channelA, const juce::Button& channelB, const juce::Button& analog);
// Shows an input mask on the toggles without notification.
void showInputMask (int mask, juce::Button& channelA, juce::Button& channelB, juce::Button& analog);

// The crossover an item index stands for: 1 (full band) for index 0, else 45 + 5 x index Hz.
int crossoverForItemIndex (int index);
// Shows a stored crossover without notification: "Full Band" for 1, else the value and "Hz",
// which selects the item of that text or, when there is none, is shown with nothing selected.
void showCrossover (juce::ComboBox& combo, int crossover);

// The rows a monitor's dialogs open with: the name editor over its rule, then group status and
// calibration group id over a rule, all `width` wide.
struct MonitorHeaderRows
{
    juce::TextEditor& nameEditor;
    juce::Label& nameRule;
    juce::Label& groupStatusCaption;
    juce::ComboBox& groupStatusCombo;
    juce::Label& calibrationCaption;
    juce::Slider& calibrationSlider;
    juce::Label& groupRule;
};
// Sets up, places and shows those rows on the dialog, in that order.
void addMonitorHeaderRows (juce::Component& dialog, const MonitorHeaderRows& rows, int width);

// Fills the dialog with the look and feel's window background.
void paintBackground (juce::Component& dialog, juce::Graphics& g);
} // namespace settingsframe
