#pragma once

#include "core/OpenedGroup.h"

#include <juce_core/juce_core.h>

class MainController;

namespace calibration
{
// The group a calibration run measured, remembered by object when the run starts. A run's result
// belongs to that group only: when another group (or another setup) has become active by the time
// the run ends, the result is not applied.
class MeasuredGroup
{
public:
    // The controller's active group now.
    explicit MeasuredGroup (MainController& controller);
    // The group an earlier step of the run (its measurement) was made for.
    explicit MeasuredGroup (const OpenedGroup& measured);

    // True while the remembered group is still the controller's active one.
    [[nodiscard]] bool isActive() const;
    // What the user is told when it no longer is.
    [[nodiscard]] juce::String notAppliedText() const;

private:
    const OpenedGroup group;
};
} // namespace calibration
