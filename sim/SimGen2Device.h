#pragma once

#include "SimDevice.h"
#include "SimLoudspeakerFrames.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim
{
// What a second-generation device keeps of the frames every such device takes.
struct SimGen2Settings : SimLoudspeakerSettings
{
    static constexpr int kBandCount = 20;   // low shelves 0, 1; high shelves 2, 3; notches 4..19

    uint8_t optionalGainByte = 0;           // g of [10 01 09 00 00 g]
    // b0, b1, b2, -a1, -a2 of [10 0E band ...]; the identity until a band is written.
    std::array<std::array<float, 5>, kBandCount> bands {};
    std::array<uint8_t, 3> inputRouting {}; // p1 p2 p3 of [40 00 p1 p2 p3]
    int32_t autoStandbyDelay = 0;           // [3A 01 d(4)]
    int32_t autoStandbyThresholdDb = 0;     // [3A 02 t(4)]
    uint8_t ledEnabled = 1;                 // [3A 06 v]
    std::vector<uint8_t> operatingMode;     // payload of the last [05 ...]
    int storeCount = 0;                     // [15 33 00]
    int factoryResetCount = 0;              // [15 34 FF]

    // Answers: the sample rate a band readback reports, and the status query's bytes.
    std::array<int32_t, kBandCount> bandRates {};
    std::array<uint8_t, 8> statusBytes {};
    uint8_t statusLevelByte = 0;            // byte 13 of the status reply: -value x 10

    // Every band readback reports `readbackRate` until a test changes it.
    explicit SimGen2Settings (int32_t readbackRate);
};

// The base of the simulated second-generation devices. Decodes levels, delays, optional gain,
// biquads (five little-endian floats) and the other settings frames into the class's settings,
// answers the band readback [10 8E band] and the status query [55 84], and leaves everything
// else to the plain device (acknowledged). A class decodes its own frames in recordOwnFrame.
//
// Reply layouts, chosen here:
// - readback: data = band, 00, 00, rate (3 bytes, big-endian), 14 zero bytes (20 data bytes);
// - status: data = the eight status bytes, three zero bytes, the level byte.
class SimGen2Device : public SimDevice
{
public:
    void handleCommand (const SimRequest& request, SimReply& reply) override;

protected:
    explicit SimGen2Device (SimDeviceState initial);

    // The settings the class keeps.
    virtual SimGen2Settings& gen2Settings() = 0;
    // Sees every request addressed to the device before the shared decoding, which still
    // follows and answers it.
    virtual void recordOwnFrame (const SimRequest&) {}

private:
    bool handleDspParameter (const SimRequest& request, SimReply& reply);
};
} // namespace sim
