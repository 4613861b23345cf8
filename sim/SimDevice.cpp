/*
 * Implements the behaviour the simulated devices share and builds their starting states.
 * handleRequest sends upload frames to the firmware receiver and the rest to the virtual
 * handleCommand, which sorts them into broadcasts, address assignments and addressed commands. A
 * node's address goes from 0 to the assigned number and back to 0 on a reset or rejoin, and
 * replies carry the address held at that moment. Faults are kept by command byte and handed out by
 * takeFault; the handlers here don't apply them.
 */
#include "SimDevice.h"

#include "SimGen1Subwoofer.h"
#include "SimSubwooferGen2.h"

#include <cstdio>
#include <utility>

namespace sim
{
namespace
{
constexpr uint8_t kResetAddresses = 0x03;
constexpr uint8_t kIdentity = 0x22;
constexpr uint8_t kVersion = 0x39;
constexpr uint8_t kVersionTrailer = 0x00;

std::string idHex (uint32_t uniqueId)
{
    // The mask limits the text to six digits, so it fits with its terminator: 0xA005 becomes
    // 00A005.
    char text[8];
    std::snprintf (text, sizeof (text), "%06X", (unsigned) (uniqueId & 0xFFFFFF));
    return text;
}

// The "ways" type a device reports: 1 for a subwoofer, 2 for the others the simulator has.
std::string reportedTypeOf (const std::string& modelCode)
{
    const bool subwoofer = isSubwooferGen2ModelCode (modelCode) || isGen1SubwooferModelCode (modelCode)
                           || isTeSubwooferModelCode (modelCode);
    return subwoofer ? "1" : "2";
}
} // namespace

SimDevice::SimDevice (SimDeviceState initial) : state (std::move (initial))
{
    if (state.role == SimRole::Adapter)
        state.address = kAdapterAddress;
}

void SimDevice::handleCommand (const SimRequest& request, SimReply& reply)
{
    const uint8_t command = request.command();
    const bool isNode = state.role == SimRole::Node;

    if (request.isBroadcast())
    {
        // Forgetting the address makes the node answer kWhoIsUnaddressed again; the reset itself
        // gets no reply, and an adapter keeps its address.
        if (command == kResetAddresses && isNode)
            state.address = 0;
        else if (command == kWhoIsUnaddressed && isNode && state.address == 0)
            answer (reply, kAck, { (uint8_t) (state.uniqueId >> 16), (uint8_t) (state.uniqueId >> 8), (uint8_t) state.uniqueId });
        return;
    }

    if (request.address() == kAssignTarget)
    {
        if (command == kAssignAddress && isNode)
        {
            // Byte 5 is the new address. It is stored before the acknowledgement, which therefore
            // already comes from that address. The id in bytes 2 to 4 isn't compared here, so the
            // frame must be handed only to the device it names.
            state.address = request.byte (5);
            acknowledge (reply);
        }
        return;
    }

    // This comes before the switch because a command answered here must not also get the default
    // acknowledgement.
    if (isNode && answerNodeStatusCommand (state, request, reply))
        return;

    switch (command)
    {
        case kPing:
            acknowledge (reply);
            break;
        case kIdentity:
            acknowledge (reply, bytesOf (state.identityText));
            break;
        case kVersion:
        {
            auto data = bytesOf (state.versionText);
            data.push_back (kVersionTrailer);
            acknowledge (reply, data);
            break;
        }
        default:
            acknowledge (reply);
            break;
    }
}

void SimDevice::handleRequest (const SimRequest& request, SimReply& reply)
{
    // Upload frames bypass handleCommand, so a derived class's override doesn't see them through
    // this path.
    if (SimFirmwareReceiver::isUploadFrame (request))
        firmware.receive (state, request, reply);
    else
        handleCommand (request, reply);
}

void SimDevice::leave()
{
    state.present = false;
}

void SimDevice::rejoin()
{
    state.present = true;
    // A returning node has to be given an address anew; an adapter keeps its fixed one.
    if (state.role == SimRole::Node)
        state.address = 0;
}

void SimDevice::setFault (uint8_t command, SimFault fault)
{
    // Setting None removes the entry; any other fault replaces the old one together with its
    // remaining count.
    if (fault.kind == SimFault::Kind::None)
        faults.erase (command);
    else
        faults[command] = fault;
}

void SimDevice::clearFaults()
{
    faults.clear();
}

SimFault SimDevice::takeFault (uint8_t command)
{
    const auto found = faults.find (command);
    if (found == faults.end())
        return {};
    // Copied first because the last use erases the entry. With times = 2 the first call leaves 1,
    // the second removes the entry and the third finds none; -1 is never counted down.
    const SimFault fault = found->second;
    if (found->second.times > 0 && --found->second.times == 0)
        faults.erase (found);
    return fault;
}

void SimDevice::acknowledge (SimReply& reply, const std::vector<uint8_t>& data) const
{
    answer (reply, kAck, data);
}

void SimDevice::answer (SimReply& reply, uint8_t status, const std::vector<uint8_t>& data) const
{
    reply.frame ((uint8_t) state.address, status, data);
}

std::vector<uint8_t> SimDevice::bytesOf (const std::string& text)
{
    return { text.begin(), text.end() };
}

SimDeviceState makeNodeState (uint32_t uniqueId, const std::string& modelCode)
{
    SimDeviceState s;
    s.role = SimRole::Node;
    s.uniqueId = uniqueId & 0xFFFFFF;
    s.modelCode = modelCode;
    const std::string type = reportedTypeOf (modelCode);
    s.identityText = modelCode + " " + type + " 0008 0154 0250";
    s.versionText = "T-" + type + ";M-" + modelCode + ";S-2.1.0.4;H-0003;D-0004";
    s.serialNumber = modelCode + "-" + idHex (uniqueId);
    return s;
}

SimDeviceState makeAdapterState (int generation)
{
    // Byte 2 of the identity reply tells the generation: 'G' (0x47) for 5, '9' (0x39) for 6.
    const char* model = generation == 5 ? "GNA5" : generation == 6 ? "9RC6" : "HNA4";
    SimDeviceState s;
    s.role = SimRole::Adapter;
    s.generation = generation;
    // Generation 6 gives the id 0x00A006, and so the serial number 9RC6-00A006.
    s.uniqueId = (uint32_t) (0x00A000 + generation);
    s.modelCode = model;
    s.identityText = std::string (model) + " 1 0003 0120 0110";
    // The USB adapter names itself as its firmware images do and runs an older build than the
    // simulator's image, so its update is offered.
    s.versionText = generation == 5 ? std::string ("T-1;M-TAV Adapter;S-1.3.2.5000;H-0.0.0;D-0110")
                                    : std::string ("T-1;M-") + model + ";S-1.2.0.0;H-0003;D-0110";
    s.serialNumber = std::string (model) + "-" + idHex (s.uniqueId);
    s.address = kAdapterAddress;
    return s;
}
} // namespace sim
