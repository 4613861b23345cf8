#include "SimSubwooferGen2.h"

#include "SimGen2Frames.h"

#include <algorithm>
#include <utility>

namespace sim
{
namespace
{
constexpr uint8_t kDspParameter = 0x10;
constexpr uint8_t kMemory = 0x15;
constexpr uint8_t kControl = 0x17;
constexpr uint8_t kPower = 0x3A;
constexpr uint8_t kCrossover = 0x3B;
constexpr uint8_t kPassThroughFlag = 0x3C;
constexpr uint8_t kGlobalFlag3D = 0x3D;
constexpr uint8_t kLfeLevel = 0x3E;
constexpr uint8_t kInputRouting = 0x40;
constexpr uint8_t kMultiChannelAes = 0x42;
constexpr uint8_t kStatusGen2 = 0x55;

constexpr uint8_t kMeasurementSub = 0x05;
} // namespace

SimSubwooferGen2Settings::SimSubwooferGen2Settings()
{
    for (auto& band : bands)
        band = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

SimSubwooferGen2::SimSubwooferGen2 (SimDeviceState initial) : SimDevice (std::move (initial))
{
}

void SimSubwooferGen2::handleCommand (const SimRequest& request, SimReply& reply)
{
    if (request.isBroadcast() || request.address() == kAssignTarget)
    {
        SimDevice::handleCommand (request, reply);
        return;
    }

    auto& s = settings;
    switch (request.command())
    {
        case kDspParameter:
            if (handleDspParameter (request, reply))
                return;
            break;
        case kOperatingMode:
            (request.byte (2) == kMeasurementSub ? s.measurementMode : s.generatorMode)
                .assign (request.plain.begin() + 2, request.plain.end());
            break;
        case kMemory:
            if (request.byte (2) == 0x33)
                ++s.storeCount;
            else if (request.byte (2) == 0x34 && request.byte (3) == 0xFF)
                ++s.factoryResetCount;
            break;
        case kControl:
            if (request.byte (2) == 0x01)
                ++s.activateCount;
            break;
        case kPower:
            if (request.byte (2) == 0x01)
                s.autoStandbyDelay = gen2::word32 (request, 3);
            else if (request.byte (2) == 0x02)
                s.autoStandbyThresholdDb = gen2::word32 (request, 3);
            else if (request.byte (2) == 0x06)
                s.ledEnabled = request.byte (3);
            break;
        case kCrossover: s.crossover = request.byte (3); break;
        case kPassThroughFlag: s.passThroughFlag = request.byte (3); break;
        case kGlobalFlag3D: s.flag3D = request.byte (3); break;
        case kLfeLevel: s.lfeLevel = request.byte (3); break;
        case kMultiChannelAes: s.multiChannelAes = request.byte (3); break;
        case kInputRouting:
            if (request.byte (2) < s.routing.size())
                s.routing[request.byte (2)] = { request.byte (3), request.byte (4), request.byte (5) };
            break;
        case kStatusGen2:
            if (request.byte (2) == 0x84)
            {
                answer (reply, kAck, gen2::statusData (s.statusBytes, s.statusLevelByte));
                return;
            }
            break;
        default:
            break;
    }
    SimDevice::handleCommand (request, reply);
}

// Decodes the DSP parameter frames; true when it answered itself.
bool SimSubwooferGen2::handleDspParameter (const SimRequest& request, SimReply& reply)
{
    auto& s = settings;
    const uint8_t sub = request.byte (2);
    const uint8_t parameter = request.byte (3);
    const bool band = parameter < SimSubwooferGen2Settings::kBandCount;

    if (sub == 0x01 && parameter == 0x00)
        s.levelWord = request.bigEndianWord (4, 3);
    else if (sub == 0x01 && parameter == 0x05)
        s.startupLevelWord = request.bigEndianWord (4, 3);
    else if (sub == 0x01 && parameter == 0x09)
        s.optionalGainByte = request.byte (6);
    else if (sub == 0x02 && parameter == 0x00)
        s.delaySamples = request.bigEndianWord (4, 3);
    else if (sub == 0x0E && band)
        (void) gen2::readBiquad (request, s.bands[parameter]);
    else if (sub == 0x8E && band)
    {
        answer (reply, kAck, gen2::bandReadbackData (parameter, SimSubwooferGen2Settings::kBandRate));
        return true;
    }
    return false;
}

bool isSubwooferGen2ModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "T630A", "T640A", "T650A", "T655A", "T660A", "T665A" };
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}
} // namespace sim
