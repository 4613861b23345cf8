#pragma once

#include "FirstRoad.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace apptest
{
// The default studio's bass-managed T630A and the left V830A it is aligned with.
constexpr uint32_t kStudioSubwoofer = 0x10B004;
constexpr uint32_t kStudioLeftMonitor = 0x10A001;

// On the monitor control panel of the default studio: Group Preset > "Calibrate", "Skip FitOra"
// (the T630A is bass-managed at its 85 Hz default), the T630A's tile then the left V830A's,
// Start Calibration, `beforeTheSweep`, "Start"; the room's microphone hears the pair's tone as the
// subwoofer's phase steps, up to OK on "Syncora completed", back on the Syncora page with nothing
// confirmed. Pauses are off for the sweep (each settle wait reads the microphone first): the
// caller puts them back with `endSweepPauses` should the walk end early.
std::vector<RoadStep> syncoraSweepInTheStudio (ProgramFixture& program, std::function<void()> beforeTheSweep = {});
void endSweepPauses();
} // namespace apptest
