#pragma once

#include "SimGen2Device.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace sim
{
// What a woofer unit keeps: the shared settings, readbacks at 48 kHz, and its own frames.
struct SimWooferExtensionGen2Settings : SimGen2Settings
{
    static constexpr int kBiquadBandCount = 26;   // band bytes of [10 0E band ...]: 4..25 are used
    static constexpr int kBankBandCount = 20;

    SimWooferExtensionGen2Settings();

    std::array<std::array<float, 5>, kBiquadBandCount> biquadBands {};
    std::array<std::array<float, 5>, kBankBandCount> bwBands {};   // [10 11 band ...]
    std::array<std::array<float, 5>, kBankBandCount> fwBands {};   // [10 12 band ...]
    int coefficientResetCount = 0;                                  // [15 34 01]
};

// A woofer unit of a woofer system (N920A, N910A, the lower box DUZI870D).
class SimWooferExtensionGen2 : public SimGen2Device
{
public:
    explicit SimWooferExtensionGen2 (SimDeviceState initial) : SimGen2Device (std::move (initial)) {}

    SimWooferExtensionGen2Settings settings;

protected:
    SimGen2Settings& gen2Settings() override { return settings; }
    void recordOwnFrame (const SimRequest& request) override;
};

// True for the model codes of the woofer units.
bool isWooferExtensionGen2ModelCode (const std::string& modelCode);
} // namespace sim
