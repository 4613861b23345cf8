#pragma once

#include "SimGen2Device.h"

#include <string>
#include <utility>

namespace sim
{
// What a second-generation two-way monitor keeps: the shared settings, readbacks at 48 kHz.
struct SimTwowayGen2Settings : SimGen2Settings
{
    SimTwowayGen2Settings() : SimGen2Settings (48000) {}
};

// A second-generation two-way monitor (V810A ...): the shared second-generation frames only.
class SimTwowayGen2 : public SimGen2Device
{
public:
    explicit SimTwowayGen2 (SimDeviceState initial) : SimGen2Device (std::move (initial)) {}

    SimTwowayGen2Settings settings;

protected:
    SimGen2Settings& gen2Settings() override { return settings; }
};

// True for the model codes of the second-generation two-way monitors.
bool isTwowayGen2ModelCode (const std::string& modelCode);
} // namespace sim
