#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
// What the display itself shows, asked of the X server rather than of the framework's lists:
// which window a window manager (or none) stacks on top, and which holds the keyboard focus.

// The desktop window of this process that the display stacks above every other shown one of
// this process; null when none shows.
[[nodiscard]] juce::Component* topmostShownWindow();

// The desktop window of this process that holds the display's keyboard focus; null when none does.
[[nodiscard]] juce::Component* windowWithDisplayFocus();
} // namespace uitest
