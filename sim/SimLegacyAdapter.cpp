/*
 * Handles the commands addressed to the adapter itself; broadcasts and frames for other addresses
 * go straight to SimDevice. Pings and the two text requests are answered here and return at once.
 * Level, store and mute frames only leave their values in the public members and then go on to
 * SimDevice::handleCommand.
 */
#include "SimLegacyAdapter.h"
#include "SimFrameCodes.h"

#include <algorithm>
#include <utility>

namespace sim
{
namespace
{
using codes::kDspParameter;
using codes::kLevelParameter;
constexpr uint8_t kMaxLevelItem = 0x0A;
constexpr uint8_t kStartLevelItem = 0x05;
using codes::kSerialText;
using codes::kMuteLed;
constexpr uint8_t kStore = 0x33;
constexpr uint8_t kMicrophoneSerial = 0x51;
constexpr uint8_t kMicrophoneSerialSub = 0x82;
} // namespace

SimLegacyAdapter::SimLegacyAdapter (SimDeviceState initial) : SimDevice (std::move (initial))
{
}

void SimLegacyAdapter::queueEvent (uint8_t tag)
{
    queued.push_back (tag);
}

void SimLegacyAdapter::queueEvent (uint8_t tag, int32_t value)
{
    // Shifting the unsigned form keeps the two's complement bytes: tag 0x41 with -2 queues 41 FF
    // FF FF FE.
    const auto word = (uint32_t) value;
    queueRawBytes ({ tag, (uint8_t) (word >> 24), (uint8_t) (word >> 16), (uint8_t) (word >> 8), (uint8_t) word });
}

void SimLegacyAdapter::queueRawBytes (const std::vector<uint8_t>& bytes)
{
    queued.insert (queued.end(), bytes.begin(), bytes.end());
}

void SimLegacyAdapter::handleCommand (const SimRequest& request, SimReply& reply)
{
    if (request.isBroadcast() || request.address() != state.address)
    {
        SimDevice::handleCommand (request, reply);
        return;
    }

    switch (request.command())
    {
        case kPing:
            acknowledge (reply, queued);
            // Cleared once handed to the reply, so the next ping does not repeat the events.
            queued.clear();
            return;
        case kSerialText:
            if (request.byte (2) == 0x01)
            {
                acknowledge (reply, bytesOf (barcode));
                return;
            }
            break;
        case kMicrophoneSerial:
            if (request.byte (2) == kMicrophoneSerialSub)
            {
                std::string text = microphoneSerial;
                // Cuts or pads: "M12345" with a count of 8 gives "M1234500", and a negative count
                // gives an empty text.
                text.resize ((size_t) std::max (microphoneSerialBytes, 0), '0');
                acknowledge (reply, bytesOf (text));
                return;
            }
            break;
        case kDspParameter:
            // Sub-command, item and three value bytes make five; a shorter frame leaves the stored
            // level alone.
            if (request.byte (2) == kLevelParameter && request.payloadSize() >= 5)
            {
                const auto word = (int64_t) request.bigEndianWord (4, 3);
                if (request.byte (3) == kMaxLevelItem)
                    maxLevelWord = word;
                else if (request.byte (3) == kStartLevelItem)
                    startLevelWord = word;
            }
            break;
        case kStore:
            ++storeCount;
            break;
        case kMuteLed:
            muteFlag = request.byte (2);
            break;
        default:
            break;
    }
    SimDevice::handleCommand (request, reply);
}
} // namespace sim
