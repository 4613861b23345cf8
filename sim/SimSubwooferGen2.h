#pragma once

#include "SimGen2Device.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim
{
// What a second-generation subwoofer keeps of the frames it is sent: the shared settings (band
// readbacks at 12 kHz) and its own frames.
struct SimSubwooferGen2Settings : SimGen2Settings
{
    static constexpr int32_t kBandRate = 12000;

    uint8_t passThroughFlag = 0;            // [3C 00 v]
    uint8_t lfeLevel = 0;                   // [3E 00 v]
    uint8_t multiChannelAes = 0;            // [42 00 v]
    // s a m of the two routing frames [40 00 s a m] and [40 01 s a m].
    std::array<std::array<uint8_t, 3>, 2> routing {};
    std::vector<uint8_t> generatorMode;     // payload of the last [05 04 ...] or [05 08 ...]
    std::vector<uint8_t> measurementMode;   // payload of the last [05 05 ...]

    SimSubwooferGen2Settings() : SimGen2Settings (kBandRate) {}
};

// A second-generation subwoofer (T630A ...): the shared second-generation frames, plus the
// pass-through flag, LFE level, AES/EBU pairing, both routing frames and the generator and
// measurement modes apart.
class SimSubwooferGen2 : public SimGen2Device
{
public:
    explicit SimSubwooferGen2 (SimDeviceState initial);

    SimSubwooferGen2Settings settings;

protected:
    SimGen2Settings& gen2Settings() override { return settings; }
    void recordOwnFrame (const SimRequest& request) override;
};

// True for the model codes of the second-generation subwoofers.
bool isSubwooferGen2ModelCode (const std::string& modelCode);
} // namespace sim
