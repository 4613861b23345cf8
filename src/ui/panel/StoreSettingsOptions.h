#pragma once

#include <juce_core/juce_core.h>

// The store dialog's option combo boxes and the setup values behind them. The boxes are read
// and set by position (first item 0): the position decides the value.
namespace storeoptions
{
juce::StringArray zpsDelayItems();
juce::StringArray zpsSensitivityItems();
juce::StringArray ledItems();
juce::StringArray inputItems();

// Setup value -> position; any value without an item of its own takes the first position.
int zpsDelayPosition (int minutes);
int zpsSensitivityPosition (int sensitivity);
int ledPosition (int ledDisable);
int inputPosition (int inputMode);

// Position -> setup value.
int zpsDelayMinutes (int position);    // -1 for "Never Sleep"
int zpsSensitivityValue (int position);
int ledDisableValue (int position);
int inputModeValue (int position);
} // namespace storeoptions
