#pragma once

#include <functional>

namespace platform
{
// The one way the program waits a fixed time between frames. Tests may speed it up.
void pause (int milliseconds);

// A pause that the calling thread's stop request ends at once: requested, observed and scaled
// as pause(). False when the thread was asked to stop (before or during the wait), true when
// the whole time passed. A caller that is not a framework thread simply waits.
[[nodiscard]] bool pauseInterruptible (int milliseconds);

// Every pause is multiplied by this factor (1 by default; 0 makes pauses return at once).
void setPauseScale (double scale);
double pauseScale();

// Test hook: receives every requested pause in ms, before scaling, on the pausing thread.
// An empty function removes it. Only tests set it; the program leaves it unset.
using PauseObserver = std::function<void (int milliseconds)>;
void setPauseObserver (PauseObserver observer);
} // namespace platform
