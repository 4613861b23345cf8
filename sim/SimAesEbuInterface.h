#pragma once

#include "SimDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim
{
// What a multichannel AES/EBU interface keeps of the frames it is sent.
struct SimAesEbuInterfaceSettings
{
    // Payloads of the two routing frames, [40 n ...] (four-pair) or [44 n ...] (eight-pair),
    // by frame number n; empty until one came.
    std::vector<uint8_t> routing[2];
    uint8_t routingCommand = 0;           // 0x40 or 0x44: the command of the last routing frame
    uint8_t bassManagementX = 0;          // x y of the last [11 x y]
    uint8_t bassManagementY = 0;
    int bassManagementCount = 0;
    int32_t autoStandbyDelay = 0;         // [3A 01 d(4)]
    int storeCount = 0;                   // [15 33 00]
    int factoryResetCount = 0;            // [15 34 FF]
};

// An AES/EBU interface (Z110A, Z110B, Z130A): keeps its routing, bass-management and
// auto-standby frames and counts stores and resets; everything else is the plain device's.
class SimAesEbuInterface : public SimDevice
{
public:
    explicit SimAesEbuInterface (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    SimAesEbuInterfaceSettings settings;
};

// True for the model codes of the AES/EBU interfaces.
bool isAesEbuInterfaceModelCode (const std::string& modelCode);
} // namespace sim
