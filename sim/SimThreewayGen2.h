#pragma once

#include "SimGen2Device.h"

#include <cstdint>
#include <string>
#include <utility>

namespace sim
{
// What a second-generation three-way monitor keeps: the shared settings with readbacks at
// 96 kHz, and its own frames.
struct SimThreewayGen2Settings : SimGen2Settings
{
    SimThreewayGen2Settings() : SimGen2Settings (96000) {}

    uint8_t groupDelayCompensation = 0;   // v of [43 00 v]
    uint32_t bassExtensionXO = 0;         // Hz of [4B 00 hz(3)]
    int twoBoxBypassCount = 0;            // [15 34 02]
};

// A second-generation three-way monitor (V825A ..., the upper box RIDU870Z).
class SimThreewayGen2 : public SimGen2Device
{
public:
    explicit SimThreewayGen2 (SimDeviceState initial) : SimGen2Device (std::move (initial)) {}

    SimThreewayGen2Settings settings;

protected:
    SimGen2Settings& gen2Settings() override { return settings; }
    void recordOwnFrame (const SimRequest& request) override;
};

// True for the model codes of the second-generation three-way monitors.
bool isThreewayGen2ModelCode (const std::string& modelCode);
} // namespace sim
