#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim
{
struct SimDeviceState;
struct SimRequest;
class SimReply;

// What a simulated node reports about itself to a node record: the status records of its ping
// replies, its serial-number text, its IP address, and the mute and LED bits it was sent.
//
// A scenario changes the values between pings; every ping reply carries the records of the
// values that are set, in this order: state code (0x47), temperature (0x41), input level
// (0x42), output levels (0x43, 0x44, 0x45), level 0x46, value 0x48, status words (0x90..0x93),
// the protection event (0x02 while on, 0x03 while off), the clip event (0x04), then
// `extraRecords` as they are. `pingData`, when set, replaces all of them.
struct SimNodeStatus
{
    std::optional<int> stateCode;
    std::optional<int> temperature;
    std::optional<int> inputLevel;
    std::optional<int> outputLevel43;
    std::optional<int> outputLevel44;
    std::optional<int> outputLevel45;
    std::optional<int> level46;
    std::optional<int> value48;
    std::array<std::optional<int>, 4> statusWords;
    std::optional<bool> protection;
    bool clip = false;
    std::vector<uint8_t> extraRecords;
    std::optional<std::vector<uint8_t>> pingData;

    // [58 81 00] answers with the address; when refused it answers with status 0x0A and byte 2
    // 0x10, and [54 81 00] gives the address in reply bytes 4..7.
    std::array<uint8_t, 4> ipAddress { 192, 168, 1, 20 };
    bool ipAddressRefused = false;

    // The byte of the last [2B bits] request; -1 before the first.
    int muteLedBits = -1;

    // The data bytes of the next ping reply.
    std::vector<uint8_t> pingReplyData() const;
    bool muted() const { return muteLedBits >= 0 && (muteLedBits & 0x01) != 0; }
};

// Answers the commands a node record sends about the node itself: ping ([08], with the status
// records), serial text ([19 01], the state's serial number), IP address ([58 81 00],
// [54 81 00]) and mute/LED bits ([2B bits]). False for every other request.
bool answerNodeStatusCommand (SimDeviceState& state, const SimRequest& request, SimReply& reply);
} // namespace sim
