#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uicommon
{
// A text button's text and tooltip, both translated; a null tooltip leaves the button's own.
void styleTextButton (juce::TextButton& button, const char* text, const char* tooltip);
} // namespace uicommon
