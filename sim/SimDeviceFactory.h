#pragma once

#include "SimDevice.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace sim
{
// Creates the simulated device for a state read from a network description. The device
// classes of the models are chosen here by model code, the adapter's (USB adapter or reference controller) by its generation; `entry` is the device's JSON object,
// for classes that read more of it (initial settings and the like). Any other code gets the
// plain SimDevice.
std::unique_ptr<SimDevice> makeSimDevice (SimDeviceState state, const juce::var& entry);
} // namespace sim
