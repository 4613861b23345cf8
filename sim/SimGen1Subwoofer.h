#pragma once

#include "SimGen1Device.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace sim
{
// What a first-generation subwoofer keeps beyond the common first-generation frames.
struct SimGen1SubwooferSettings
{
    std::array<uint8_t, 4> inputSelect {};  // v of the last [0D n<<4|f v] per input n = 1..4
    uint32_t crossoverHz = 0;               // [10 03 00 Hz(3)]
    int bassManagementTailCount = 0;        // [10 03 04 00 00 78]
    uint8_t rollOff = 0;                    // r of [10 08 00 00 00 r]
    std::array<uint8_t, 2> bassManagement {}; // x, y of [11 x y]
    uint8_t passThrough = 0;                // [16 v]
    uint8_t packedSwitches = 0;             // p of [18 40 00 p]
    uint8_t flag2D = 0;                     // [2D v]
    // The words C, FS, G, K of [10 05 band ...], per band byte.
    std::map<uint8_t, std::array<uint32_t, 4>> notchWords;
    uint32_t storedStartupLevelWord = 0;    // Q23 of [15 23 w 01]
    int activationStoreCount = 0;           // [15 31 01]
};

// A first-generation subwoofer (T610A, T620A, T625A). Keeps its settings frames; the band
// readback [10 85 band] and the status [17 04] are the first-generation device's.
class SimGen1Subwoofer : public SimGen1Device
{
public:
    explicit SimGen1Subwoofer (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    SimGen1SubwooferSettings subwoofer;

private:
    bool handleDspParameter (const SimRequest& request);
};

// What the TE subwoofer keeps for its eight outputs and its own frames.
struct SimTeSubwooferSettings
{
    std::array<uint32_t, 8> outputLevelWord {};  // Q23 of [10 0A ch w], per channel byte 0..7
    std::array<uint32_t, 8> outputDelaySamples {}; // [10 0B ch s]
    // The words C, FS, G, K, S, U of [10 0D notch-byte ...], per notch byte.
    std::map<uint8_t, std::array<uint32_t, 6>> outputNotchWords;
    int activationParameterCount = 0;        // [10 09 00 00 00 FF]
    uint32_t startupLevelWord = 0;           // Q23 of [23 w]
};

// The TE615A: a first-generation subwoofer that also drives eight outputs, addressed inside the
// payload of frames sent to the subwoofer. Answers the outputs' rate readback [10 8D notch-byte]
// as the first-generation device answers every readback.
class SimTeSubwoofer : public SimGen1Subwoofer
{
public:
    explicit SimTeSubwoofer (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    SimTeSubwooferSettings te;

private:
    bool handleDspParameter (const SimRequest& request);
};

// True for the model codes of the first-generation subwoofers without outputs.
bool isGen1SubwooferModelCode (const std::string& modelCode);
// True for the model code of the TE subwoofer.
bool isTeSubwooferModelCode (const std::string& modelCode);
} // namespace sim
