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

// The display's top-level window (a child of the root) that holds the X window `window`: the
// window itself, or the window manager's frame around it. 0 when the display does not know it,
// and off X11.
unsigned long topLevelWindowOf (unsigned long window);
} // namespace platform
