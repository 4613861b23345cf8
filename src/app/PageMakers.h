#pragma once

// Registers the makers of the pages the program switches between (layout, group, monitor
// control panel, calibration, Syncora); the second removes them again.
void registerPageMakers();
void unregisterPageMakers();
