#pragma once

// The framework repaints each window from a timer that runs at the display's refresh rate
// whether or not anything changed (at 100 Hz when the display names no rate, as a virtual one
// does), so every open window wakes the idle program that often. Nothing the program shows
// changes faster than kMaxRepaintHz times a second.
constexpr int kMaxRepaintHz = 25;

// Caps the refresh rate the framework reads for each display; windows created afterwards take
// it. Call on the message thread before the first window. A change of displays while the
// program runs brings the displays' own rates back for windows moved or created after it.
void limitRepaintRate();
