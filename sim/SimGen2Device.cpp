/*
 * Decodes the settings frames second-generation devices share into the object that the derived
 * class returns from gen2Settings(). An addressed request first passes recordOwnFrame, then the
 * decoding common to loudspeakers, then the switch here. Writes end in SimDevice::handleCommand
 * for their answer, while the band readback and the status query are answered here and stop.
 */
#include "SimGen2Device.h"
#include "SimFrameCodes.h"

#include "SimGen2Frames.h"

#include <utility>

namespace sim
{
namespace
{
using codes::kDspParameter;
using codes::kMemory;
constexpr uint8_t kPower = 0x3A;
using codes::kInputRouting;
constexpr uint8_t kStatusGen2 = 0x55;

using codes::kLevelParameter;
using codes::kBiquad;
constexpr uint8_t kBandReadback = 0x8E;
} // namespace

SimGen2Settings::SimGen2Settings (int32_t readbackRate)
{
    // b0 = 1 with the other four at 0 passes a signal unchanged; all zeros would silence it.
    for (auto& band : bands)
        band = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    bandRates.fill (readbackRate);
}

SimGen2Device::SimGen2Device (SimDeviceState initial) : SimDevice (std::move (initial))
{
}

void SimGen2Device::handleCommand (const SimRequest& request, SimReply& reply)
{
    // Broadcasts, address assignments and the frames both generations take get the plain answer.
    auto& s = gen2Settings();
    // The hook returns nothing, so a derived class can record a frame here but cannot stop the
    // shared handling.
    if (request.isAddressed())
        recordOwnFrame (request);
    // The address test comes first, so a broadcast never reaches the recorder and cannot alter the
    // settings.
    if (! request.isAddressed() || recordLoudspeakerFrame (request, s))
    {
        SimDevice::handleCommand (request, reply);
        return;
    }
    switch (request.command())
    {
        case kDspParameter:
            // True only for a readback, which has already been answered; a recorded write still
            // needs the base device's answer.
            if (handleDspParameter (request, reply))
                return;
            break;
        case kOperatingMode:
            // Skips the address and the command: [a 05 x y] keeps x, y. The frame must have at
            // least two bytes for this range to be valid.
            s.operatingMode.assign (request.plain.begin() + 2, request.plain.end());
            break;
        case kMemory:
            if (request.byte (2) == 0x33)
                ++s.storeCount;
            else if (request.byte (2) == 0x34 && request.byte (3) == 0xFF)
                ++s.factoryResetCount;
            break;
        case kPower:
            if (request.byte (2) == 0x01)
                s.autoStandbyDelay = gen2::word32 (request, 3);
            else if (request.byte (2) == 0x02)
                s.autoStandbyThresholdDb = gen2::word32 (request, 3);
            else if (request.byte (2) == 0x06)
                s.ledEnabled = request.byte (3);
            break;
        case kInputRouting:
            s.inputRouting = { request.byte (3), request.byte (4), request.byte (5) };
            break;
        case kStatusGen2:
            if (request.byte (2) == 0x84)
            {
                // The reply is complete here, so the base call must not follow.
                answer (reply, kAck, gen2::statusData (s.statusBytes, s.statusLevelByte));
                return;
            }
            break;
        default:
            break;
    }
    SimDevice::handleCommand (request, reply);
}

// Decodes the DSP parameter frames of this family; true when it answered itself.
bool SimGen2Device::handleDspParameter (const SimRequest& request, SimReply& reply)
{
    auto& s = gen2Settings();
    const uint8_t sub = request.byte (2);
    const uint8_t parameter = request.byte (3);

    // Recording a gain or biquad still ends in false. Band bytes of 20 and above match nothing,
    // which keeps both band arrays within bounds.
    if (sub == kLevelParameter && parameter == 0x09)
        s.optionalGainByte = request.byte (6);
    else if (sub == kBiquad && parameter < SimGen2Settings::kBandCount)
        (void) gen2::readBiquad (request, s.bands[parameter]);   // a short frame changes nothing
    else if (sub == kBandReadback && parameter < SimGen2Settings::kBandCount)
    {
        answer (reply, kAck, gen2::bandReadbackData (parameter, s.bandRates[parameter]));
        return true;
    }
    return false;
}
} // namespace sim
