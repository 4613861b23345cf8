#pragma once

#include "SimFirmwareReceiver.h"
#include "SimNodeStatus.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim
{
// Bus bytes the simulated network and its devices share.
constexpr uint8_t kBroadcast = 0xFF;
constexpr uint8_t kAssignTarget = 0xF0;      // [F0 02 id2 id1 id0 a]
constexpr uint8_t kAdapterAddress = 0x01;
constexpr uint8_t kAck = 0x09;
constexpr uint8_t kRefused = 0x0A;           // the refusal status sent unless a test picks another
constexpr uint8_t kAssignAddress = 0x02;
constexpr uint8_t kOperatingMode = 0x05;
constexpr uint8_t kPing = 0x08;
constexpr uint8_t kMasterLevel = 0x1F;       // [FF 1F n2 n1 n0]
constexpr uint8_t kWhoIsUnaddressed = 0xFE;

// One request as a simulated device sees it: the plain frame (address, command, payload).
struct SimRequest
{
    const std::vector<uint8_t>& plain;

    uint8_t address() const { return plain[0]; }
    uint8_t command() const { return plain[1]; }
    // Frame byte i (0 address, 1 command, 2.. payload); 0 past the end.
    uint8_t byte (size_t i) const { return i < plain.size() ? plain[i] : 0; }
    // The big-endian word of `count` (up to 4) bytes from byte `first` on.
    uint32_t bigEndianWord (size_t first, size_t count) const
    {
        uint32_t word = 0;
        for (size_t i = 0; i < count; ++i)
            word = (word << 8) | byte (first + i);
        return word;
    }
    size_t payloadSize() const { return plain.size() - 2; }
    bool isBroadcast() const { return address() == kBroadcast; }
    // Sent to one device by its address: neither a broadcast nor an address assignment.
    bool isAddressed() const { return ! isBroadcast() && address() != kAssignTarget; }
};

// What a device answers to one request, collected in order and sent once it is handled,
// so that faults (late reply) can be put in front of it.
class SimReply
{
public:
    struct Item
    {
        enum class Kind { Frame, Report, Silence, FailedRead, Restart } kind;
        std::vector<uint8_t> bytes; // Frame: plain reply (address, status, data); Report: one raw input report
        int downMs = 0;             // Restart: how long the USB link stays away
    };

    explicit SimReply (int reportSizeInBytes) : reportSize (reportSizeInBytes) {}

    // A reply frame in plain bytes; the port adds CRC, escapes and end flag.
    void frame (std::vector<uint8_t> plainReply) { items.push_back ({ Item::Kind::Frame, std::move (plainReply) }); }
    // The reply frame of the device at `address`: address, status, data.
    void frame (uint8_t address, uint8_t status, const std::vector<uint8_t>& data = {})
    {
        std::vector<uint8_t> plainReply { address, status };
        plainReply.insert (plainReply.end(), data.begin(), data.end());
        frame (std::move (plainReply));
    }
    // One raw input report (streams such as the measurement capture).
    void report (std::vector<uint8_t> rawReport) { items.push_back ({ Item::Kind::Report, std::move (rawReport) }); }

    void prependSilences (int count) { items.insert (items.begin(), (size_t) count, Item { Item::Kind::Silence, {} }); }
    // Reads that find no data, and a read that fails, in the reply's order.
    void silences (int count) { items.insert (items.end(), (size_t) std::max (0, count), Item { Item::Kind::Silence, {} }); }
    void failedRead() { items.push_back ({ Item::Kind::FailedRead, {} }); }
    // The device at the USB end restarts once what comes before has been read: its link goes
    // and comes back `downMs` later (SimReplyOut::restartLink).
    void restartLink (int downMs) { items.push_back ({ Item::Kind::Restart, {}, downMs }); }
    void clear() { items.clear(); }
    bool empty() const { return items.empty(); }

    const int reportSize; // 65 or 256: the adapter's report size
    std::vector<Item> items;
};

// A fault switched on for one device and one command byte.
struct SimFault
{
    enum class Kind
    {
        None,
        Silence,  // the request is not heard: not handled, no reply
        Refusal,  // not handled; the reply carries `status` (not 0x09)
        LateReply // handled, but the reply comes only after `silentReads` reads without data
    };

    Kind kind = Kind::None;
    int times = -1;            // how many requests it hits before it switches itself off; -1 for ever
    uint8_t status = kRefused; // Refusal: the status byte sent
    int silentReads = 1;       // LateReply: reads that find no data first

    static SimFault silence (int times = -1) { return { Kind::Silence, times, kRefused, 1 }; }
    static SimFault refusal (int times = -1, uint8_t status = kRefused) { return { Kind::Refusal, times, status, 1 }; }
    static SimFault lateReply (int silentReads = 1, int times = -1) { return { Kind::LateReply, times, kRefused, silentReads }; }
};

// Role of a device on the network.
enum class SimRole
{
    Node,   // a loudspeaker, subwoofer or interface: unaddressed until it is given an address
    Adapter // the USB adapter or the reference controller: always at address 1
};

// The state of one simulated device that tests assert on. Device classes that decode more
// (levels, filters, routing ...) keep their own fields in their classes, beside this one.
struct SimDeviceState
{
    SimRole role = SimRole::Node;
    uint32_t uniqueId = 0;         // 24 bits
    std::string modelCode;
    std::string identityText;      // data of the [22] reply: model, type, hardware, micro, DSP versions
    std::string versionText;       // text of the [39] reply (one trailing byte follows it)
    std::string serialNumber;
    int generation = 0;            // Adapter: 4 or 5 legacy adapter, 6 reference controller
    int address = 0;               // 0 while unaddressed
    bool present = true;           // false while the device is off the network
    std::vector<std::vector<uint8_t>> received; // plain request frames handed to this device
    bool recording = true;         // false: neither `received` nor a device class's own records grow
    SimNodeStatus nodeStatus;      // status records, serial text, IP address, mute and LED bits
};

// One simulated device. The base answers what every device answers (address assignment,
// [FF 03], ping, identity, version) and acknowledges every other addressed command; device
// classes override handleCommand for their own commands and call the base for the rest.
class SimDevice
{
public:
    explicit SimDevice (SimDeviceState initial);
    virtual ~SimDevice() = default;

    // Handles a request meant for this device: addressed to it, an assignment of its id, or
    // a broadcast. Whatever is put into `reply` is sent (broadcast replies are only sent for [FF FE]).
    virtual void handleCommand (const SimRequest& request, SimReply& reply);
    // What the network hands a device: firmware upload frames go to its receiver, every other
    // request to handleCommand.
    void handleRequest (const SimRequest& request, SimReply& reply);

    // Leaves the network (hears nothing) or comes back, unaddressed.
    void leave();
    void rejoin();

    void setFault (uint8_t command, SimFault fault);
    void clearFaults();
    // The fault for this command, counted as used; Kind::None when there is none.
    SimFault takeFault (uint8_t command);

    SimDeviceState state;
    SimFirmwareReceiver firmware;

protected:
    // Reply frames from this device: its address, the status, the data.
    void acknowledge (SimReply& reply, const std::vector<uint8_t>& data = {}) const;
    void answer (SimReply& reply, uint8_t status, const std::vector<uint8_t>& data = {}) const;
    static std::vector<uint8_t> bytesOf (const std::string& text);

private:
    std::map<uint8_t, SimFault> faults;
};

// Default identity and version texts, serial number and, for the adapter, identity marker
// for a device of this role, model code, unique id and generation.
SimDeviceState makeNodeState (uint32_t uniqueId, const std::string& modelCode);
SimDeviceState makeAdapterState (int generation);
} // namespace sim
