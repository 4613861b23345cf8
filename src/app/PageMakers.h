#pragma once

// Registers the makers of the pages the program switches between (layout, group, monitor
// control panel, calibration, Syncora) and the optimisation window a measurement opens; the
// second removes them again.
void registerPageMakers();
void unregisterPageMakers();

// Registers the makers of the windows one folder opens of another (a device's settings dialog,
// the reference controller's popup) and the update window the popup's Firmware button opens;
// the second removes them again.
void registerWindowMakers();
void unregisterWindowMakers();
