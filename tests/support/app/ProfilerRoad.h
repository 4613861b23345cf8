#pragma once

#include "FirstRoad.h"

#include <functional>
#include <vector>

namespace apptest
{
// On the monitor control panel, once `ready` answers true: Group Preset > "Tonal Balance
// Profiler" (`when` tells the steps apart in a failure).
void profilerFromTheMenu (std::vector<RoadStep>& road, ProgramFixture& program, const juce::String& when,
                          std::function<bool()> ready);

// In the open profiler: the preset list opened and "Modified X-Curve" (four below "None") picked,
// up to the active group playing it; nothing confirmed.
std::vector<RoadStep> pickModifiedXCurveInTheProfiler();
} // namespace apptest
