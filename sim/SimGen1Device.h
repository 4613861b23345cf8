#pragma once

#include "SimDevice.h"
#include "SimGen1Flash.h"
#include "SimLoudspeakerFrames.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sim
{
// What every first-generation device keeps of the frames it is sent, and what it answers.
struct SimGen1Settings : SimLoudspeakerSettings
{
    int delayControlCount = 0;              // [10 02 81 00 00 03]
    std::array<uint8_t, 2> inputSelect {};  // f, v of the last [0D f v]
    int inputSelectCount = 0;
    std::vector<std::vector<uint8_t>> operatingModes; // payload of every [05 ...], in order, while recording
    int storeCount = 0;                     // [15 17 02]

    // Answers: the four status bytes of [17 04]; the status and three data bytes of the latency
    // read [10 82 84] (a refusal status answers with the same bytes).
    std::array<uint8_t, 4> statusBytes {};
    uint8_t latencyStatus = kAck;
    std::array<uint8_t, 3> latencyBytes { 0x00, 0x3B, 0x6A };   // 15210 microseconds

    // Band readbacks [10 sub band], sub 0x85..0x8D: the rate per (sub, band), or a refusal
    // where the entry holds no rate; `defaultRate` for the others.
    int32_t defaultRate = 48000;
    std::map<std::pair<uint8_t, uint8_t>, std::optional<int32_t>> readbackRates;

    void setReadbackRate (uint8_t subCommand, uint8_t band, int32_t rate) { readbackRates[{ subCommand, band }] = rate; }
    void refuseReadback (uint8_t subCommand, uint8_t band) { readbackRates[{ subCommand, band }] = std::nullopt; }
};

// The N 24-bit big-endian words of a first-generation filter frame [10 sub band w1 .. wN].
template <size_t N>
std::array<uint32_t, N> gen1FilterWords (const SimRequest& request)
{
    std::array<uint32_t, N> words {};
    for (size_t i = 0; i < N; ++i)
        words[i] = request.bigEndianWord (4 + 3 * i, 3);
    return words;
}

// The frames every first-generation device takes: level, start-up level, delay, crossover,
// input select, operating mode, activation, status, latency, store and the band readbacks,
// and the flash memory's requests (`flash`, sim/SimGen1Flash.h). Every other addressed frame
// goes to the plain device (acknowledged). Family classes decode their own filter frames and
// call this one for the rest.
//
// Reply layouts, chosen here:
// - band readback: data = sub, band, 00, rate (3 bytes, big-endian), three zero bytes;
// - status: data = the four status bytes;
// - latency: data = the three latency bytes.
class SimGen1Device : public SimDevice
{
public:
    explicit SimGen1Device (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    SimGen1Settings gen1;
    SimGen1Flash flash;

private:
    bool handleDspParameter (const SimRequest& request, SimReply& reply);
};
} // namespace sim
