#pragma once

// How often the program's windows paint what changed (`platform::WindowRefreshClock`). Nothing
// the program shows changes faster; the framework would otherwise use the display's rate for
// each window, 100 Hz on a display that names none, as a virtual one.
constexpr int kRepaintHz = 25;
