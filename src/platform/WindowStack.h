#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace platform
{
// Stacks the desktop windows of `topDown` on the display in that order, each directly under the
// one before it; the first stays where it is. Their top-level windows are stacked, so a window
// manager's frames move with them. Windows not on the desktop are left out. Message thread
// only; does nothing off X11.
void stackTopDown (const std::vector<juce::Component*>& topDown);
} // namespace platform
