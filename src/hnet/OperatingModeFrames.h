#pragma once

#include "HNetFrame.h"

#include <cstdint>

// Operating-mode frames (command 0x05): normal operation, generator, tone, measurement and
// driver bits. Four device families, one common list of inputs.
namespace hnet
{
// The common inputs, in their fixed order (aggregate-initialise them in this order).
struct OperatingModeInputs
{
    bool generator = false;     // level-calibration signal
    bool pinkNoise = false;
    bool ignoredThird = false;  // keeps its place in the input order; no frame uses it
    bool sineTone = false;      // sine tone at `frequency`
    bool measurement = false;
    bool allDrivers = false;
    bool woofer = false;
    bool middle = false;
    bool tweeter = false;
    int32_t level = 0;          // generator level
    int32_t frequency = 0;      // tone frequency in Hz
};

constexpr double kF24ScaleTe = 8388608.0;    // TE subwoofer and TE monitor frames
constexpr double kF24ScaleGen1 = 8388607.0;  // first-generation monitor frames

// Tone-frequency word: frequency * scale * 2 pi / 192000 truncated toward zero, low three bytes.
uint32_t F24 (int32_t frequency, double scale);

// Second-generation devices: [05 sub flags 00 00 L(3) F(3) 00 02 DA], length 18.
void encodeOperatingMode (HNetMessage& message, uint8_t address, const OperatingModeInputs& inputs);

// First-generation monitors: [05 00 80 00 flags 04 8A A7 F24(3)] (tone, length 15) or [05 sub 80 00 flags] (length 9).
void encodeGen1MonitorMode (HNetMessage& message, uint8_t address, const OperatingModeInputs& inputs);

// First-generation subwoofers and the TE subwoofer: length 12 (sub 1, 5) or 15 (sub 0).
void encodeTeSubwooferMode (HNetMessage& message, uint8_t address, const OperatingModeInputs& inputs);

// One output (1..8) of the TE subwoofer, sent to the subwoofer's address; channel byte 2^(output - 1),
// 0 for an output outside 1..8. Driver bits are not sent.
void encodeTeMonitorMode (HNetMessage& message, uint8_t address, int output, const OperatingModeInputs& inputs);
} // namespace hnet
