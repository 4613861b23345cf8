#pragma once

#include <cstdint>

// The command and parameter bytes the simulated devices answer to.
namespace sim::codes
{
// Commands.
constexpr uint8_t kDspParameter = 0x10;
constexpr uint8_t kMemory = 0x15;
constexpr uint8_t kControl = 0x17;
constexpr uint8_t kSerialText = 0x19;
constexpr uint8_t kMuteLed = 0x2B;
constexpr uint8_t kInputSelect = 0x0D;
// Parameters of a DSP-parameter frame.
constexpr uint8_t kLevelParameter = 0x01;
constexpr uint8_t kDelayParameter = 0x02;
constexpr uint8_t kBiquad = 0x0E;
constexpr uint8_t kInputRouting = 0x40;
} // namespace sim::codes
