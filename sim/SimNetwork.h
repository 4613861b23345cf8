#pragma once

#include "SimCapture.h"
#include "SimDevice.h"
#include "SimHidBackend.h"
#include "SimRoom.h"

#include <map>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim
{
// One request frame as the network received it.
struct SimLoggedRequest
{
    std::vector<uint8_t> wire;  // escaped, CRC and end flag included
    std::vector<uint8_t> plain; // address, command, payload
    bool crcOk = true;

    std::string wireHex() const { return toHex (wire); }
    std::string plainHex() const { return toHex (plain); }
};

// The two frames of one alignment command of the adapter, as plain frames (address, command,
// payload) without their CRCs, in the order the command carried them.
struct SimAlignmentCommand
{
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;

    std::string firstHex() const { return toHex (first); }
    std::string secondHex() const { return toHex (second); }
};

// The HNet device network behind the simulated adapter: a list of devices and the rules of
// the bus (who answers what), plugged into a SimHidBackend as the adapter's frame handler.
//
// Routing of a request with a good CRC:
// - [FF FE]: the first present, unaddressed node in list order answers;
// - other broadcasts: every present device handles it, nobody answers;
// - [F0 02 id2 id1 id0 a]: the present node with that unique id;
// - any other address: the first present device holding it; nobody when none does.
// A request with a bad CRC is logged and heard by nobody.
// The adapter's alignment command [01 15 05 0B 00 00 0F A0, n1, frame 1, n2, frame 2] (each
// embedded frame with its CRC, n counting it) puts both frames on the bus, each heard by the
// device at its address (a broadcast by every device) without a reply, and is acknowledged; one
// whose lengths run past its end or whose embedded CRCs are wrong is refused and delivers nothing.
// Every call is thread-safe; `device` hands out a reference for use between exchanges.
class SimNetwork : public SimFrameHandler
{
public:
    SimNetwork() = default;

    // Appends a device; false (and nothing added) when its unique id is already on the network.
    bool addDevice (std::unique_ptr<SimDevice> device);
    bool addNode (uint32_t uniqueId, const std::string& modelCode);
    bool addAdapter (int generation);

    size_t deviceCount() const;
    // -1 when no device has the id.
    int indexOf (uint32_t uniqueId) const;
    // The device itself, for tests and device classes; do not hold it across exchanges run by other threads.
    SimDevice& device (size_t index);
    SimDevice* findDevice (uint32_t uniqueId);
    // Runs `use` on the device with the id under the lock, so that a test may act on a device
    // (press a controller's key) or read it while other threads exchange frames. False when no
    // device has the id.
    bool withDevice (uint32_t uniqueId, const std::function<void (SimDevice&)>& use);
    // A copy of a device's state, taken under the lock.
    SimDeviceState stateOf (size_t index) const;
    SimDeviceState stateOfId (uint32_t uniqueId) const;

    // Faults per device (by unique id) and command byte; a device that refuses its address is
    // setFault (id, 0x02, SimFault::refusal()).
    void setFault (uint32_t uniqueId, uint8_t command, SimFault fault);
    void clearFaults();
    // The device leaves the network (hears nothing) and comes back unaddressed.
    void leave (uint32_t uniqueId);
    void rejoin (uint32_t uniqueId);

    // Every request frame received, in order.
    std::vector<SimLoggedRequest> log() const;
    std::vector<std::string> plainLog() const; // the plain frames as hex
    size_t logSize() const;
    void clearLog(); // the network's log, the alignment commands and every device's `received`
    // Every alignment command the adapter accepted, in order.
    std::vector<SimAlignmentCommand> alignmentCommands() const;
    // Off: neither the network's log nor the devices' records grow (long runs); devices added
    // later follow.
    void setRecording (bool on);

    // The adapter's measurement stream, added after routing to the answer of every 05 05
    // request; a stream of default settings unless replaced (nullptr: the adapter streams nothing).
    void setCaptureStream (std::shared_ptr<SimCaptureStream> stream);

    // While a room is set, a measurement stream carries what its microphone hears from the
    // device addressed (for a broadcast, every present device the room knows) in place of the
    // capture stream's sine; the stream's faults keep working. nullptr: back to the sine.
    void setRoom (std::shared_ptr<SimRoom> room);
    std::shared_ptr<SimRoom> room() const;
    // The last master level broadcast ([FF 1F n2 n1 n0]) as a gain, n / 0x7FFFFF; 1 at start.
    double masterGain() const;
    // While a room is set: what its microphone hears now (SimRoom::listeningLevelDb) from every
    // present second-generation monitor that plays its level-calibration signal and is not
    // muted, at the last master level. That level is the off word a reference controller sends
    // for an output the network level does not reach, so then the controller's own "vol" level
    // counts. The reference controller's "mon" micRms and micPeak report it while its
    // microphone is plugged. Without a room: nothing.
    std::optional<double> listeningLevelDb() const;
    // The phase-alignment tone a device plays: from the frame that starts it (a second-generation
    // device's [a 05 08 .. 16 xo(3) 00 02 DA], a first-generation monitor's [a 05 00 80 00 63
    // L(3) F(3)], alone or inside the adapter's alignment command) until its next operating-mode
    // frame. Its frequency in Hz; none while it plays no tone.
    std::optional<double> alignmentToneHz (uint32_t uniqueId) const;

    void onFrame (const std::vector<uint8_t>& wireFrame, const std::vector<uint8_t>& plainFrame, bool crcOk,
                  SimReplyOut& out) override;

private:
    void route (const SimRequest& request, SimReply& reply);
    // Hands the request to one device with its fault for this command applied.
    void dispatch (SimDevice& device, const SimRequest& request, SimReply& reply);
    // What a device does with a request that reached it: the adapter's alignment command is the
    // network's, everything else the device's own.
    void handle (SimDevice& device, const SimRequest& request, SimReply& reply);
    void handleAlignmentCommand (const SimRequest& request, SimReply& reply);
    // An operating-mode frame a node took: it starts or ends the node's alignment tone.
    void noteOperatingMode (const SimDevice& device, const SimRequest& request);
    // One embedded frame heard on the bus: by the device at its address, or every device for a broadcast.
    void hear (const std::vector<uint8_t>& plainFrame);
    // Ids are unique on the network (addDevice sees to it). The lock is held by the caller.
    SimDevice* withId (uint32_t uniqueId) const;
    SimDevice* firstUnaddressedNode();
    SimDevice* nodeWithId (uint32_t uniqueId);
    SimDevice* deviceAt (int address);
    static void send (const SimReply& reply, SimReplyOut& out);

    mutable std::mutex lock;
    std::vector<std::unique_ptr<SimDevice>> devices;
    std::vector<SimLoggedRequest> requests;
    std::vector<SimAlignmentCommand> alignments;
    bool recording = true;
    std::shared_ptr<SimCaptureStream> captureStream = std::make_shared<SimCaptureStream>();
    std::shared_ptr<SimRoom> measurementRoom;
    std::map<uint32_t, double> alignmentTones;   // by unique id: the frequency each plays
    double lastMasterGain = 1.0;
    uint32_t lastMasterWord = 0x7FFFFF;

    // The room's stream for a measurement request (the lock is held by the caller).
    std::vector<int16_t> roomStream (const SimRequest& request) const;
    // listeningLevelDb with the lock held by the caller.
    std::optional<double> listeningLevelLocked() const;
};
} // namespace sim
