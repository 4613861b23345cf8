/*
 * Routes a first-generation device's frames through a chain of handlers. Frames without an address
 * and those recordLoudspeakerFrame takes go straight to SimDevice; the rest are offered to the
 * flash, then decoded here. A branch that answers by itself returns, while one that only records
 * into gen1 falls through to SimDevice for the reply, so a frame is not answered twice.
 */
#include "SimGen1Device.h"
#include "SimFrameCodes.h"

#include <utility>

namespace sim
{
namespace
{
using codes::kInputSelect;
using codes::kDspParameter;
using codes::kMemory;
using codes::kControl;

using codes::kDelayParameter;
constexpr uint8_t kValueRead = 0x82;
constexpr uint8_t kFirstBandReadback = 0x85;
constexpr uint8_t kLastBandReadback = 0x8D;
} // namespace

SimGen1Device::SimGen1Device (SimDeviceState initial) : SimDevice (std::move (initial))
{
}

void SimGen1Device::handleCommand (const SimRequest& request, SimReply& reply)
{
    // Broadcasts, address assignments and the frames both generations take get the plain answer.
    auto& s = gen1;
    if (! request.isAddressed() || recordLoudspeakerFrame (request, s))
    {
        SimDevice::handleCommand (request, reply);
        return;
    }
    // The flash shares the kMemory command with the store request below. It returns false for
    // sub-commands it does not know, which is how 0x17 still reaches the switch.
    if (flash.handle (state, request, reply))
        return;
    switch (request.command())
    {
        case kDspParameter:
            if (handleDspParameter (request, reply))
                return;
            break;
        case kOperatingMode:
            if (state.recording)
                s.operatingModes.emplace_back (request.plain.begin() + 2, request.plain.end());
            break;
        case kInputSelect:
            s.inputSelect = { request.byte (2), request.byte (3) };
            ++s.inputSelectCount;
            break;
        case kMemory:
            if (request.byte (2) == 0x17 && request.byte (3) == 0x02)
                ++s.storeCount;
            break;
        case kControl:
            if (request.byte (2) == 0x04)
            {
                acknowledge (reply, { s.statusBytes.begin(), s.statusBytes.end() });
                return;
            }
            break;
        default:
            break;
    }
    SimDevice::handleCommand (request, reply);
}

// Decodes the DSP parameter frames every first-generation device takes; true when it answered.
bool SimGen1Device::handleDspParameter (const SimRequest& request, SimReply& reply)
{
    auto& s = gen1;
    const uint8_t sub = request.byte (2);
    const uint8_t parameter = request.byte (3);

    // Only counted: the false returned at the end leaves the reply to SimDevice.
    if (sub == kDelayParameter && parameter == 0x81)
        ++s.delayControlCount;
    else if (sub == kValueRead && parameter == 0x84)
    {
        answer (reply, s.latencyStatus, { s.latencyBytes.begin(), s.latencyBytes.end() });
        return true;
    }
    else if (sub >= kFirstBandReadback && sub <= kLastBandReadback)
    {
        const auto entry = s.readbackRates.find ({ sub, parameter });
        // A missing entry means the default rate, while an entry holding nullopt means a refusal.
        // A rate of 48000 is 0x00BB80 and goes out as 00 BB 80.
        const std::optional<int32_t> rate = entry == s.readbackRates.end() ? s.defaultRate : entry->second;
        if (! rate)
            answer (reply, kRefused);
        else
            acknowledge (reply, { sub, parameter, 0x00, (uint8_t) (*rate >> 16), (uint8_t) (*rate >> 8),
                                  (uint8_t) *rate, 0x00, 0x00, 0x00 });
        return true;
    }
    return false;
}
} // namespace sim
