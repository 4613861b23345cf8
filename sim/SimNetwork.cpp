/*
 * Simulates a device network behind a link: it takes request frames, lets the addressed devices
 * act on them and sends back what they reply. A frame is logged, checked, routed by its address
 * and dispatched, where a set fault may replace or delay the normal handling. The network itself
 * keeps what spans devices, namely the last master level, the alignment tones playing and the
 * recorded alignment commands, and from these it works out what a microphone in the room hears.
 * One non-recursive mutex guards all of it: public methods take it, while private helpers expect
 * it held. Replies are gathered under the lock and sent after it is released.
 */
#include "SimNetwork.h"
#include "SimDeviceFactory.h"
#include "SimGen1Device.h"
#include "SimReferenceController.h"
#include "SimSubwooferGen2.h"
#include "SimThreewayGen2.h"
#include "SimTwowayGen2.h"
#include "SimFrameCodes.h"
#include "SimWooferExtensionGen2.h"

#include "hnet/HNetFrame.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

namespace sim
{
namespace
{
constexpr size_t kOperatingModeFlagsByte = 3;   // [a 05 sub flags ...]: the driver-mute flags
using codes::kMemory;
// The bytes after the command byte that make a memory request the adapter's alignment command.
constexpr uint8_t kAlignmentHeader[] { 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0 };
// Address and command take 2 bytes and the header 6, so the first embedded frame's length byte is
// at index 8.
constexpr size_t kFirstEmbeddedFrame = 2 + std::size (kAlignmentHeader);
constexpr size_t kSmallestEmbeddedFrame = 4;   // address, command, CRC

bool isAlignmentCommand (const SimRequest& request)
{
    // The size test must come before the comparison, which reads six bytes from index 2 without
    // checking the end.
    return request.address() == kAdapterAddress && request.command() == kMemory
           && request.plain.size() >= kFirstEmbeddedFrame
           && std::equal (std::begin (kAlignmentHeader), std::end (kAlignmentHeader), request.plain.begin() + 2);
}

// The embedded frame whose length byte is at `at`, without its CRC, and `at` moved past it; none
// when it runs past the command's end or its CRC is wrong.
std::optional<std::vector<uint8_t>> embeddedFrame (const std::vector<uint8_t>& command, size_t& at)
{
    if (at >= command.size())
        return std::nullopt;
    const size_t length = command[at];
    // The length counts the CRC but not the length byte itself. Since `at` is below the size, the
    // subtraction cannot wrap. The minimum of 4 leaves at least an address and a command once the
    // CRC is taken off.
    if (length < kSmallestEmbeddedFrame || length > command.size() - at - 1)
        return std::nullopt;
    const auto begin = command.begin() + (std::ptrdiff_t) at + 1;
    std::vector<uint8_t> plain (begin, begin + (std::ptrdiff_t) length - 2);
    // The CRC is sent high byte first. With `at` 8 and length 4, the plain bytes are 9 and 10, the
    // CRC is in 11 and 12, and the next frame starts at 13.
    const auto sentCrc = (uint16_t) (command[at + length - 1] << 8 | command[at + length]);
    if (hnetCrc16 (plain.data(), plain.size()) != sentCrc)
        return std::nullopt;
    at += 1 + length;
    return plain;
}

// [a 05 08 b b b b b 16 xo(3) 00 02 DA]: a second-generation device's alignment tone at xo Hz.
constexpr size_t kGen2ToneFrameSize = 15;
// [a 05 00 80 00 63 L(3) F(3)]: a first-generation monitor's tone at F (phase increment per
// sample at 192 kHz, scaled to 2^23 - 1).
constexpr size_t kGen1ToneFrameSize = 12;
// About 274.5 per hertz, so a word of 27452 reads back as about 100 Hz.
constexpr double kGen1ToneWordPerHz = 8388607.0 * 2.0 * 3.14159265358979323846 / 192000.0;

// The frequency of the alignment tone an operating-mode frame starts; none for any other mode.
std::optional<double> alignmentToneFrequency (const SimRequest& request)
{
    // The command byte is not tested here; the caller passes operating-mode requests only. The
    // exact size is checked first, so the fixed indices below stay inside the frame.
    const auto& f = request.plain;
    if (f.size() == kGen2ToneFrameSize && f[2] == 0x08 && f[8] == 0x16 && f[12] == 0x00 && f[13] == 0x02
        && f[14] == 0xDA)
        return (double) request.bigEndianWord (9, 3);
    if (f.size() == kGen1ToneFrameSize && f[2] == 0x00 && f[3] == 0x80 && f[4] == 0x00 && f[5] == 0x63)
        return request.bigEndianWord (9, 3) / kGen1ToneWordPerHz;
    return std::nullopt;
}
} // namespace

// Takes ownership, and destroys the device when its unique id is already in use. Ids stay unique
// this way, so a lookup by id has at most one answer.
bool SimNetwork::addDevice (std::unique_ptr<SimDevice> device)
{
    if (device == nullptr)
        return false;
    std::lock_guard<std::mutex> guard (lock);
    if (withId (device->state.uniqueId) != nullptr)
        return false;
    // A device added later follows the current recording setting, as setRecording reaches only the
    // devices already here.
    device->state.recording = recording;
    devices.push_back (std::move (device));
    return true;
}

bool SimNetwork::addNode (uint32_t uniqueId, const std::string& modelCode)
{
    return addDevice (makeSimDevice (makeNodeState (uniqueId, modelCode), {}));
}

bool SimNetwork::addAdapter (int generation)
{
    return addDevice (makeSimDevice (makeAdapterState (generation), {}));
}

size_t SimNetwork::deviceCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return devices.size();
}

int SimNetwork::indexOf (uint32_t uniqueId) const
{
    std::lock_guard<std::mutex> guard (lock);
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i]->state.uniqueId == uniqueId)
            return (int) i;
    return -1;
}

// The lock covers only the lookup, not the caller's use of the reference; withDevice holds it
// during the use as well. An index out of range throws std::out_of_range.
SimDevice& SimNetwork::device (size_t index)
{
    std::lock_guard<std::mutex> guard (lock);
    return *devices.at (index);
}

SimDevice* SimNetwork::findDevice (uint32_t uniqueId)
{
    std::lock_guard<std::mutex> guard (lock);
    return withId (uniqueId);
}

bool SimNetwork::withDevice (uint32_t uniqueId, const std::function<void (SimDevice&)>& use)
{
    std::lock_guard<std::mutex> guard (lock);
    SimDevice* device = withId (uniqueId);
    if (device == nullptr)
        return false;
    // Runs with the network locked, so the callback must not call a method that takes the lock, or
    // it would wait for itself.
    use (*device);
    return true;
}

SimDeviceState SimNetwork::stateOf (size_t index) const
{
    std::lock_guard<std::mutex> guard (lock);
    return devices.at (index)->state;
}

// Returns a copy, or a default-constructed state when the id is unknown.
SimDeviceState SimNetwork::stateOfId (uint32_t uniqueId) const
{
    std::lock_guard<std::mutex> guard (lock);
    const SimDevice* d = withId (uniqueId);
    return d != nullptr ? d->state : SimDeviceState {};
}

void SimNetwork::setFault (uint32_t uniqueId, uint8_t command, SimFault fault)
{
    std::lock_guard<std::mutex> guard (lock);
    if (SimDevice* d = withId (uniqueId))
        d->setFault (command, fault);
}

void SimNetwork::clearFaults()
{
    std::lock_guard<std::mutex> guard (lock);
    for (auto& d : devices)
        d->clearFaults();
}

void SimNetwork::leave (uint32_t uniqueId)
{
    std::lock_guard<std::mutex> guard (lock);
    if (SimDevice* d = withId (uniqueId))
        d->leave();
}

void SimNetwork::rejoin (uint32_t uniqueId)
{
    std::lock_guard<std::mutex> guard (lock);
    if (SimDevice* d = withId (uniqueId))
        d->rejoin();
}

std::vector<SimLoggedRequest> SimNetwork::log() const
{
    std::lock_guard<std::mutex> guard (lock);
    return requests;
}

std::vector<std::string> SimNetwork::plainLog() const
{
    std::lock_guard<std::mutex> guard (lock);
    std::vector<std::string> lines;
    lines.reserve (requests.size());
    for (const auto& r : requests)
        lines.push_back (r.plainHex());
    return lines;
}

size_t SimNetwork::logSize() const
{
    std::lock_guard<std::mutex> guard (lock);
    return requests.size();
}

// Empties the three records together: the network's requests, the alignment commands and each
// device's received frames. Levels and playing tones are not touched.
void SimNetwork::clearLog()
{
    std::lock_guard<std::mutex> guard (lock);
    requests.clear();
    alignments.clear();
    for (auto& d : devices)
        d->state.received.clear();
}

std::vector<SimAlignmentCommand> SimNetwork::alignmentCommands() const
{
    std::lock_guard<std::mutex> guard (lock);
    return alignments;
}

void SimNetwork::setRecording (bool on)
{
    std::lock_guard<std::mutex> guard (lock);
    recording = on;
    for (auto& d : devices)
        d->state.recording = on;
}

// Null ends the streaming; requests are then only routed.
void SimNetwork::setCaptureStream (std::shared_ptr<SimCaptureStream> stream)
{
    std::lock_guard<std::mutex> guard (lock);
    captureStream = std::move (stream);
}

void SimNetwork::onFrame (const std::vector<uint8_t>& wireFrame, const std::vector<uint8_t>& plainFrame, bool crcOk,
                          SimReplyOut& out)
{
    SimReply reply (out.reportSize());
    {
        std::lock_guard<std::mutex> guard (lock);
        // Logged before the CRC check, so garbled frames appear in the log too.
        if (recording)
            requests.push_back ({ wireFrame, plainFrame, crcOk });
        // A garbled request is heard by nobody; the sender sees silence.
        if (! crcOk || plainFrame.size() < 2)
            return;
        const SimRequest request { plainFrame };
        // Devices act on the request before any capture is made, so the samples reflect the
        // settings it leaves behind.
        route (request, reply);
        // Needs three payload bytes for the word, where 0x7FFFFF is a gain of 1.0. The network
        // keeps its own copy because the level applies to all monitors, and the raw word because
        // the exact "off" value is compared later.
        if (request.isBroadcast() && request.command() == kMasterLevel && request.payloadSize() >= 3)
        {
            lastMasterWord = request.bigEndianWord (2, 3);
            lastMasterGain = lastMasterWord / double (0x7FFFFF);
        }
        if (captureStream != nullptr)
        {
            // Without a room, or for a request that is not a measurement, the stream gets no
            // samples from here.
            if (measurementRoom != nullptr && SimCaptureStream::isMeasurementRequest (request))
            {
                const auto samples = roomStream (request);
                captureStream->stream (request, reply, &samples);
            }
            else
            {
                captureStream->stream (request, reply);
            }
        }
    }
    // Outside the lock, so the receiver may call back into the network while it takes the reply.
    send (reply, out);
}

// Null removes the room: there is then no listening level, and measurement requests get no room
// samples.
void SimNetwork::setRoom (std::shared_ptr<SimRoom> newRoom)
{
    std::lock_guard<std::mutex> guard (lock);
    measurementRoom = std::move (newRoom);
}

std::shared_ptr<SimRoom> SimNetwork::room() const
{
    std::lock_guard<std::mutex> guard (lock);
    return measurementRoom;
}

double SimNetwork::masterGain() const
{
    std::lock_guard<std::mutex> guard (lock);
    return lastMasterGain;
}

namespace
{
// What a second-generation monitor's [05 ...] frame holds while it plays its level-calibration signal.
const std::vector<uint8_t> kLevelCalibrationMode { 0x04, 0x80, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA };
// The master word of -120 dB: what a reference controller broadcasts when the network level does
// not reach its output.
constexpr uint32_t kMasterOffWord = 8;

const SimGen2Settings* secondGenerationMonitorSettings (const SimDevice& device)
{
    // Only two-way and three-way monitors qualify. Subwoofers and woofer extensions give null here
    // and so never count as sources of the calibration signal.
    if (const auto* twoway = dynamic_cast<const SimTwowayGen2*> (&device))
        return &twoway->settings;
    if (const auto* threeway = dynamic_cast<const SimThreewayGen2*> (&device))
        return &threeway->settings;
    return nullptr;
}

// What a loudspeaker of either generation keeps of its level and delay; none for other devices.
const SimLoudspeakerSettings* loudspeakerSettingsOf (const SimDevice& device)
{
    if (const auto* settings = secondGenerationMonitorSettings (device))
        return settings;
    if (const auto* subwoofer = dynamic_cast<const SimSubwooferGen2*> (&device))
        return &subwoofer->settings;
    if (const auto* unit = dynamic_cast<const SimWooferExtensionGen2*> (&device))
        return &unit->settings;
    if (const auto* gen1 = dynamic_cast<const SimGen1Device*> (&device))
        return &gen1->gen1;
    return nullptr;
}

// A player at this level or below is off.
constexpr double kSilentLevelDb = -120.0;
// A second of delay: far beyond any device's, and safe in an int.
constexpr uint32_t kLongestToneDelay = 48000;

// Full scale, 0x7FFFFF, is 0 dB and 0x400000 about -6 dB. A word of 8 gives about -120.4 dB, which
// is below the silent level.
double levelWordDb (uint32_t word)
{
    // A monitor that was never sent a level plays at its power-on 0 dB.
    return word == 0 ? 0.0 : 20.0 * std::log10 (word / double (0x7FFFFF));
}
} // namespace

std::optional<double> SimNetwork::listeningLevelDb() const
{
    std::lock_guard<std::mutex> guard (lock);
    return listeningLevelLocked();
}

// The lock must be held: handle calls this in the middle of a request, where taking it again would
// block. It collects the sounding devices and leaves the acoustics to the room.
std::optional<double> SimNetwork::listeningLevelLocked() const
{
    if (measurementRoom == nullptr)
        return std::nullopt;

    double masterDb = 20.0 * std::log10 (lastMasterGain);
    std::vector<SimRoom::Source> sources;
    std::vector<SimRoom::TonePlayer> tonePlayers;
    for (const auto& d : devices)
    {
        if (! d->state.present)
            continue;
        if (const auto* controller = dynamic_cast<const SimReferenceController*> (d.get()))
        {
            // With the "off" word on the network, the controller's own volume is the master level
            // instead. It is applied after the loop, so the controller's place in the device list
            // does not matter.
            if (lastMasterWord == kMasterOffWord)
                masterDb = controller->volume.level;
            continue;
        }
        if (d->state.nodeStatus.muted())
            continue;
        // Tones cover loudspeakers of both generations, while the calibration signal below covers
        // second-generation monitors only. Each tone carries its level, delay and frequency to the
        // room.
        if (const auto tone = alignmentTones.find (d->state.uniqueId); tone != alignmentTones.end())
        {
            if (const SimLoudspeakerSettings* played = loudspeakerSettingsOf (*d))
            {
                const double levelDb = levelWordDb (played->levelWord);
                // The word 8 is left out at about -120.4 dB, while 9, at about -119.4 dB, still
                // plays.
                if (levelDb > kSilentLevelDb)
                    tonePlayers.push_back ({ d->state.uniqueId, levelDb, (int) std::min<uint32_t> (played->delaySamples, kLongestToneDelay),
                                             tone->second });
            }
        }
        const auto* settings = secondGenerationMonitorSettings (*d);
        // The whole stored mode must match, so a monitor in any other operating mode adds nothing.
        if (settings == nullptr || settings->operatingMode != kLevelCalibrationMode)
            continue;
        sources.push_back ({ d->state.uniqueId, levelWordDb (settings->levelWord) });
    }
    return measurementRoom->listeningLevelDb (sources, masterDb, tonePlayers);
}

// Needs the lock held and a room set, both of which onFrame sees to. It gathers the nodes that
// play for this request and lets the room render them at the last master gain.
std::vector<int16_t> SimNetwork::roomStream (const SimRequest& request) const
{
    std::vector<SimRoom::Player> players;
    for (const auto& d : devices)
    {
        if (! d->state.present || d->state.role != SimRole::Node)
            continue;
        // A broadcast plays every present node the room has an entry for; an addressed request
        // plays only the node with that address.
        const bool plays = request.isBroadcast() ? measurementRoom->hasEntry (d->state.uniqueId)
                                                 : d->state.address == request.address();
        if (plays)
        {
            SimPlayback playback = SimPlayback::of (*d);
            // The share depends on the request's flags byte, so the gain is set for this
            // measurement and not stored in the device.
            playback.gain *= SimPlayback::measuredDriverShare (*d, request.byte (kOperatingModeFlagsByte));
            players.push_back ({ d->state.uniqueId, playback });
        }
        // One node answers an address, so the search ends at the first match.
        if (plays && ! request.isBroadcast())
            break;
    }
    return measurementRoom->render (players, lastMasterGain);
}

void SimNetwork::route (const SimRequest& request, SimReply& reply)
{
    const uint8_t address = request.address();
    const uint8_t command = request.command();

    if (address == kBroadcast)
    {
        // Many nodes may lack an address, but only the first in the list answers. Once it has been
        // given one, the same request reaches the next, so nodes can be found one by one.
        if (command == kWhoIsUnaddressed)
        {
            if (SimDevice* d = firstUnaddressedNode())
                dispatch (*d, request, reply);
            return;
        }
        for (auto& d : devices)
        {
            if (! d->state.present)
                continue;
            // Every present device acts on a broadcast, but its answer goes into a reply that is
            // thrown away, so the sender hears nothing.
            SimReply unheard (reply.reportSize);
            dispatch (*d, request, unheard);
        }
        return;
    }

    if (address == kAssignTarget)
    {
        // The payload needs at least four bytes, the first three being the unique id of the node
        // meant. A shorter one, another command or an unknown id is met with silence.
        if (command != kAssignAddress || request.payloadSize() < 4)
            return;
        if (SimDevice* d = nodeWithId (request.bigEndianWord (2, 3)))
            dispatch (*d, request, reply);
        return;
    }

    if (SimDevice* d = deviceAt (address))
        dispatch (*d, request, reply);
}

// The single way to a device, for direct, broadcast and embedded frames alike, so recording and
// faults apply to all of them.
void SimNetwork::dispatch (SimDevice& device, const SimRequest& request, SimReply& reply)
{
    // Recorded before the fault is looked up, so a request that is then ignored or refused still
    // shows as received.
    if (recording)
        device.state.received.push_back (request.plain);

    const SimFault fault = device.takeFault (request.command());
    switch (fault.kind)
    {
        case SimFault::Kind::Silence:
            return;
        case SimFault::Kind::Refusal:
            // The request is not handled, so the device's state stays as it was and only the
            // fault's status goes back.
            reply.frame ((uint8_t) device.state.address, fault.status);
            return;
        case SimFault::Kind::LateReply:
            handle (device, request, reply);
            // The request takes effect at once and only its reply is late. With no reply there is
            // nothing to delay, and no silences are added.
            if (! reply.empty())
                reply.prependSilences (fault.silentReads);
            return;
        case SimFault::Kind::None:
            handle (device, request, reply);
            return;
    }
}

void SimNetwork::handle (SimDevice& device, const SimRequest& request, SimReply& reply)
{
    if (auto* controller = dynamic_cast<SimReferenceController*> (&device); controller != nullptr && controller->monitor.micPlugged)
    {
        // Refreshed before the controller handles the request, so an answer about the microphone
        // carries the level of this moment. Without a listening level the old readings stay.
        if (const auto heard = listeningLevelLocked())
            controller->monitor.micRms = controller->monitor.micPeak = *heard;
    }
    // The network handles this one itself, because its embedded frames are meant for other
    // devices, which the adapter cannot reach.
    if (device.state.role == SimRole::Adapter && isAlignmentCommand (request))
        handleAlignmentCommand (request, reply);
    else
    {
        // Noted only for requests that get past the faults, so a silenced or refused one leaves
        // the tone as it was.
        if (device.state.role == SimRole::Node && request.command() == kOperatingMode)
            noteOperatingMode (device, request);
        device.handleRequest (request, reply);
    }
}

void SimNetwork::noteOperatingMode (const SimDevice& device, const SimRequest& request)
{
    // Any other operating mode ends the tone, so an entry exists only while the last mode handled
    // was an alignment tone.
    if (const auto frequency = alignmentToneFrequency (request))
        alignmentTones[device.state.uniqueId] = *frequency;
    else
        alignmentTones.erase (device.state.uniqueId);
}

std::optional<double> SimNetwork::alignmentToneHz (uint32_t uniqueId) const
{
    std::lock_guard<std::mutex> guard (lock);
    const auto found = alignmentTones.find (uniqueId);
    return found != alignmentTones.end() ? std::optional<double> (found->second) : std::nullopt;
}

// All or nothing: both frames are checked before either is heard, so a bad second frame leaves the
// first without effect too.
void SimNetwork::handleAlignmentCommand (const SimRequest& request, SimReply& reply)
{
    size_t at = kFirstEmbeddedFrame;
    auto first = embeddedFrame (request.plain, at);
    // The first call moved `at` to the second length byte, and is the reason the two must be read
    // in this order.
    auto second = first.has_value() ? embeddedFrame (request.plain, at) : std::nullopt;
    // Stray bytes after the second frame are as wrong as a length running past the end.
    if (! first.has_value() || ! second.has_value() || at != request.plain.size())
    {
        reply.frame (kAdapterAddress, kRefused);
        return;
    }
    if (recording)
        alignments.push_back ({ *first, *second });
    // The frames act one after the other, so the second meets the state the first left behind.
    hear (*first);
    hear (*second);
    reply.frame (kAdapterAddress, kAck);
}

// Passes an embedded frame straight to dispatch. It skips onFrame, so it is not added to the
// request log, though the devices still record it. Answers are dropped, as the adapter alone
// replies to the command.
void SimNetwork::hear (const std::vector<uint8_t>& plainFrame)
{
    const SimRequest request { plainFrame };
    SimReply unheard (256);
    if (request.isBroadcast())
    {
        for (auto& d : devices)
            if (d->state.present)
                dispatch (*d, request, unheard);
    }
    else if (SimDevice* d = deviceAt (request.address()))
    {
        dispatch (*d, request, unheard);
    }
}

// Also finds devices that are not present, which rejoin relies on to bring one back. The caller
// must hold the lock, as for the lookups below.
SimDevice* SimNetwork::withId (uint32_t uniqueId) const
{
    for (const auto& d : devices)
        if (d->state.uniqueId == uniqueId)
            return d.get();
    return nullptr;
}

SimDevice* SimNetwork::firstUnaddressedNode()
{
    for (auto& d : devices)
        if (d->state.present && d->state.role == SimRole::Node && d->state.address == 0)
            return d.get();
    return nullptr;
}

// Unlike withId, this passes over absent devices and those that are not nodes, so an address can
// be assigned only to a present node.
SimDevice* SimNetwork::nodeWithId (uint32_t uniqueId)
{
    for (auto& d : devices)
        if (d->state.present && d->state.role == SimRole::Node && d->state.uniqueId == uniqueId)
            return d.get();
    return nullptr;
}

SimDevice* SimNetwork::deviceAt (int address)
{
    if (address == 0) // unaddressed devices answer no address
        return nullptr;
    // Should two devices share an address, the one added first answers.
    for (auto& d : devices)
        if (d->state.present && d->state.address == address)
            return d.get();
    return nullptr;
}

// Plays the items back in the order they were gathered, so silences put in front of a late reply
// reach the link before its frames.
void SimNetwork::send (const SimReply& reply, SimReplyOut& out)
{
    for (const auto& item : reply.items)
    {
        switch (item.kind)
        {
            case SimReply::Item::Kind::Frame: out.replyFrame (item.bytes); break;
            case SimReply::Item::Kind::Report: out.pushReport (item.bytes); break;
            case SimReply::Item::Kind::Silence: out.pushSilence(); break;
            case SimReply::Item::Kind::FailedRead: out.pushFailedRead(); break;
            case SimReply::Item::Kind::Restart: out.restartLink (item.downMs); break;
        }
    }
}
} // namespace sim
