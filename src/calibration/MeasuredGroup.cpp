/*
 * Holds the group fixed at construction, so that a finished run can ask whether it is still active
 * and name it if not.
 */
#include "MeasuredGroup.h"

namespace calibration
{
MeasuredGroup::MeasuredGroup (MainController& controller) : group (controller)
{
}

MeasuredGroup::MeasuredGroup (const OpenedGroup& measured) : group (measured)
{
}

bool MeasuredGroup::isActive() const
{
    return group.isActive();
}

juce::String MeasuredGroup::notAppliedText() const
{
    return "The group " + group.name() + " is no longer active: the calibration result was not applied.";
}
} // namespace calibration
