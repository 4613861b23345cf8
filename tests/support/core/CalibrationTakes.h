#pragma once

#include "ControllerRig.h"

#include <cstdint>
#include <vector>

namespace controllertest
{
// Measures each device of the active group once, in the order given, as a calibration's takes
// do: its take "<serial text>.wav" into the working folder, then its line in the optimiser's
// input file ("tofitora.json" when `json`, else "duet.txt"), at position 0.
::testing::AssertionResult measureForCalibration (ControllerRig& rig, const std::vector<uint32_t>& uniqueIds, bool json);
} // namespace controllertest
