#pragma once

#include "SimGen1Device.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace sim
{
// What a first-generation monitor keeps beyond the common first-generation frames.
struct SimGen1MonitorSettings
{
    // The words E, FS, G, S of [10 06 band ...] and C, FS, G, K, S, U of [10 07 band ...], per band byte.
    std::map<uint8_t, std::array<uint32_t, 4>> shelfWords;
    std::map<uint8_t, std::array<uint32_t, 6>> notchWords;
    uint8_t optionalGainSteps = 0;          // k of [10 01 FF 00 00 k]
    int optionalGainCount = 0;
    // s and d of [10 02 85 s 00 d]; the read [10 82 85] answers them as s, 00, d.
    uint8_t autoStandbySensitivity = 0;
    uint8_t autoStandbyDelay = 0;
    int autoStandbyCount = 0;
};

// A first-generation two-way or three-way monitor (U730A, U750A, V845A ...).
class SimGen1Monitor : public SimGen1Device
{
public:
    explicit SimGen1Monitor (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    SimGen1MonitorSettings monitor;

private:
    bool handleDspParameter (const SimRequest& request, SimReply& reply);
};

// True for the model codes of the first-generation monitors.
bool isGen1MonitorModelCode (const std::string& modelCode);
} // namespace sim
