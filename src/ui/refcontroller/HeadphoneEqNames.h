#pragma once

#include <juce_core/juce_core.h>

// The names of the reference controller's headphone corrections: a headphone serial followed by
// its variant suffix ("_LL", "_LR", "_VL", "_VR": leather or velvet, cable left or right).
namespace headphoneeq
{
// The suffix of the combo box item: "" for item 0 ("No calibration") and any other index.
juce::String suffixOfItem (int itemIndex);
// The item of the first suffix `sn` contains, ignoring case; 0 when it has none.
int itemOfSuffix (const juce::String& sn);
// The serial shown for `sn`: every "_" and the two capital letters of its suffix removed.
juce::String shownSerial (const juce::String& sn);
// The correction's name: the typed serial and the item's suffix, upper-cased.
juce::String correctionName (const juce::String& typedSerial, int itemIndex);
} // namespace headphoneeq
