#pragma once

#include <juce_core/juce_core.h>

// Installs the translation that a value of the settings key "language" names as the
// framework's current one, replacing (and deleting) the one before. The values are the English
// names of the offered languages, compared with regard to case; an absent or empty value
// means English. A value that names no offered language changes nothing: the current
// translation, or none, stays.
void applyLanguage (const juce::String& language);

// The same for the value of "language" in the user settings (absent: English).
void applyLanguage();
