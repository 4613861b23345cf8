#pragma once

namespace platform
{
// The one way the program waits a fixed time between frames. Tests may speed it up.
void pause (int milliseconds);

// Every pause is multiplied by this factor (1 by default; 0 makes pauses return at once).
void setPauseScale (double scale);
double pauseScale();
} // namespace platform
