#pragma once

// Registers the makers of the pages the program switches between (layout, group, monitor
// control panel, calibration, Syncora) and the optimisation window a measurement opens; the
// second removes them again.
void registerPageMakers();
void unregisterPageMakers();
