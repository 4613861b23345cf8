#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;
namespace calibration
{
class MeasuredGroup;
}

// The steps an optimisation window takes at its end before it applies a result: the run's group
// must still be the active one, an unnamed setup gets a name (and is saved), a named one is asked
// about, and the group is checked once more since a question can stand while another group
// becomes active. True when the result may be applied; every refusal has told the user.
namespace resultconfirmation
{
// False, with the user told, when the run's group is no longer the active one.
bool measuredGroupStillActive (const calibration::MeasuredGroup& measuredGroup, juce::Component* over);

bool confirmApplying (MainController& controller, const calibration::MeasuredGroup& measuredGroup, juce::Component* over);
} // namespace resultconfirmation
