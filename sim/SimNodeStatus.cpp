/*
 * Answers the commands that ask a node about itself, from the values held in its device state.
 * answerNodeStatusCommand picks the reply by command byte and, where needed, by the byte after it;
 * for a ping it has pingReplyData assemble the records of the values currently set. Returning
 * false means that no reply was written, so the caller can try the request elsewhere.
 */
#include "SimNodeStatus.h"
#include "SimFrameCodes.h"

#include "SimDevice.h"

namespace sim
{
namespace
{
using codes::kSerialText;
using codes::kMuteLed;
constexpr uint8_t kIpAddress = 0x58;
constexpr uint8_t kIpAddressAlt = 0x54;
constexpr uint8_t kIpAddressSub = 0x81;
constexpr uint8_t kIpRefusalMarker = 0x10;

// An unset value adds neither tag nor byte. Only the low byte is sent: a temperature of 45 gives
// 41 2D, and -1 goes out as FF.
void addRecord (std::vector<uint8_t>& data, uint8_t tag, const std::optional<int>& value)
{
    if (! value)
        return;
    data.push_back (tag);
    data.push_back ((uint8_t) *value);
}
} // namespace

std::vector<uint8_t> SimNodeStatus::pingReplyData() const
{
    if (pingData)
        return *pingData;

    std::vector<uint8_t> data;
    addRecord (data, 0x47, stateCode);
    addRecord (data, 0x41, temperature);
    addRecord (data, 0x42, inputLevel);
    addRecord (data, 0x43, outputLevel43);
    addRecord (data, 0x44, outputLevel44);
    addRecord (data, 0x45, outputLevel45);
    addRecord (data, 0x46, level46);
    addRecord (data, 0x48, value48);
    // The tag follows the word's position, so unset words do not shift the others. Words go high
    // byte first: word 2 holding 0x1234 gives 92 12 34.
    for (size_t i = 0; i < statusWords.size(); ++i)
    {
        if (! statusWords[i])
            continue;
        data.push_back ((uint8_t) (0x90 + i));
        data.push_back ((uint8_t) (*statusWords[i] >> 8));
        data.push_back ((uint8_t) *statusWords[i]);
    }
    // Three cases: unset adds nothing, on adds 02, off adds 03. These events are a single byte
    // without a value.
    if (protection)
        data.push_back (*protection ? 0x02 : 0x03);
    if (clip)
        data.push_back (0x04);
    data.insert (data.end(), extraRecords.begin(), extraRecords.end());
    return data;
}

bool answerNodeStatusCommand (SimDeviceState& state, const SimRequest& request, SimReply& out)
{
    SimNodeStatus& status = state.nodeStatus;
    const auto address = (uint8_t) state.address;
    switch (request.command())
    {
        case kPing:
            out.frame (address, kAck, status.pingReplyData());
            return true;

        case kSerialText:
            if (request.byte (2) != 0x01)
                return false;
            out.frame (address, kAck, { state.serialNumber.begin(), state.serialNumber.end() });
            return true;

        case kMuteLed:
            // Replaces the whole byte rather than merging bits; muted() then reads bit 0, so 0x03
            // counts as muted and 0x02 does not.
            status.muteLedBits = request.byte (2);
            out.frame (address, kAck);
            return true;

        case kIpAddress:
            if (request.byte (2) != kIpAddressSub)
                return false;
            if (status.ipAddressRefused)
                out.frame (address, kRefused, { kIpRefusalMarker });
            else
                out.frame (address, kAck, { status.ipAddress.begin(), status.ipAddress.end() });
            return true;

        case kIpAddressAlt:
        {
            if (request.byte (2) != kIpAddressSub)
                return false;
            // Address and status are reply bytes 0 and 1, so these two bytes put the IP address at
            // bytes 4 to 7. The refusal flag is not consulted here, so this form answers even
            // while the other is refused.
            std::vector<uint8_t> data { kIpAddressSub, 0x00 };
            data.insert (data.end(), status.ipAddress.begin(), status.ipAddress.end());
            out.frame (address, kAck, data);
            return true;
        }

        default:
            return false;
    }
}
} // namespace sim
