#pragma once

#include "SimDevice.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim
{
// What a second-generation subwoofer keeps of the frames it is sent.
struct SimSubwooferGen2Settings
{
    static constexpr int kBandCount = 20;
    static constexpr int32_t kBandRate = 12000;

    uint32_t levelWord = 0;                 // Q23 of [10 01 00 w]
    uint32_t startupLevelWord = 0;          // Q23 of [10 01 05 w]
    uint8_t optionalGainByte = 0;           // g of [10 01 09 00 00 g]
    uint32_t delaySamples = 0;              // [10 02 00 s]
    // b0, b1, b2, -a1, -a2 of [10 0E band ...]; the identity until a band is written.
    std::array<std::array<float, 5>, kBandCount> bands {};
    uint8_t crossover = 0;                  // [3B 00 v]
    uint8_t passThroughFlag = 0;            // [3C 00 v]
    uint8_t flag3D = 0;                     // [3D 00 v]
    uint8_t lfeLevel = 0;                   // [3E 00 v]
    uint8_t multiChannelAes = 0;            // [42 00 v]
    // s a m of the two routing frames [40 00 s a m] and [40 01 s a m].
    std::array<std::array<uint8_t, 3>, 2> routing {};
    int32_t autoStandbyDelay = 0;           // [3A 01 d(4)]
    int32_t autoStandbyThresholdDb = 0;     // [3A 02 t(4)]
    uint8_t ledEnabled = 1;                 // [3A 06 v]
    std::vector<uint8_t> generatorMode;     // payload of the last [05 04 ...] or [05 08 ...]
    std::vector<uint8_t> measurementMode;   // payload of the last [05 05 ...]
    int activateCount = 0;                  // [17 01]
    int storeCount = 0;                     // [15 33 00]
    int factoryResetCount = 0;              // [15 34 FF]

    // Answers of the status query [55 84].
    std::array<uint8_t, 8> statusBytes {};
    uint8_t statusLevelByte = 0;            // byte 13 of the status reply: -value x 10

    SimSubwooferGen2Settings();
};

// A second-generation subwoofer (T630A ...). Decodes its settings frames into `settings`,
// answers the band readback [10 8E band] with rate 12000 in 20 data bytes and the status query
// [55 84], and leaves everything else to the plain device (acknowledged).
class SimSubwooferGen2 : public SimDevice
{
public:
    explicit SimSubwooferGen2 (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    SimSubwooferGen2Settings settings;

private:
    bool handleDspParameter (const SimRequest& request, SimReply& reply);
};

// True for the model codes of the second-generation subwoofers.
bool isSubwooferGen2ModelCode (const std::string& modelCode);
} // namespace sim
