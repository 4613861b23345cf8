/*
 * Runs HNet requests one at a time over the USB transport and keeps the table that maps bus
 * addresses to device unique ids, where 0 marks a free entry. The other methods build a request
 * and pass it to exchange, which finishes the frame, transfers it and unescapes the reply.
 * assignAddresses fills the table, pingAll empties entries of silent devices, and the identity
 * reads look devices up in it. exchange takes engineLock itself, so no caller may hold that lock;
 * masterLevelLock, where used, is taken before it.
 */
#include "hovHNetEngine.h"

#include "DeviceWord.h"
#include "Encoders.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// More than the 123 addresses from 2 to 124, so a search starting anywhere in that range goes
// right round it.
constexpr int kCandidatesPerSearch = 125;
constexpr int kProbePings = 4;
constexpr int kRefusalsBeforeGivingUp = 3;
constexpr int kIdentityFieldLimit = 14;
constexpr int kMinIdentityReply = 10;
// Leaves at least 14 text characters, which also keeps the count computed in readVersion from
// going negative.
constexpr int kMinVersionReply = 20;

// Byte 2 of the identity reply of the device at address 1.
constexpr uint8_t kLegacyGMarker = 0x47;
constexpr uint8_t kReferenceControllerMarker = 0x39;


// A broadcast is answered only when it asks who is unaddressed.
bool isBroadcastWithoutReply (const HNetBuffer& request)
{
    return request.data[0] == hnet::kBroadcast && request.data[1] != toByte (HNetCommand::WhoIsUnaddressed);
}

// What the transport runs for a request. `readsReply` is decided once with it.
hnet::ExchangeKind exchangeKindOf (const HNetBuffer& request, bool readsReply)
{
    // Tested first, because a measurement returns samples and must not be read as an ordinary
    // reply frame.
    if (hovUSBCapture::isMeasurementRequest (request))
        return hnet::ExchangeKind::Capture;
    if (! readsReply)
        return hnet::ExchangeKind::NoReply;
    return request.data[1] == toByte (HNetCommand::Memory) ? hnet::ExchangeKind::LongReply : hnet::ExchangeKind::Reply;
}

juce::String textOf (const uint8_t* bytes, int count)
{
    juce::String text;
    text.preallocateBytes ((size_t) count + 1);
    // Each byte becomes the character of the same code; nothing is decoded as UTF-8.
    for (int i = 0; i < count; ++i)
        text += (juce::juce_wchar) bytes[i];
    return text;
}

// "a-b-c" gives "b"; a part without "-" gives the empty text.
juce::String secondPiece (const juce::String& part)
{
    const int firstDash = part.indexOfChar ('-');
    if (firstDash < 0)
        return {};
    const juce::String rest = part.substring (firstDash + 1);
    const int secondDash = rest.indexOfChar ('-');
    // A second dash is optional: "a-b" also gives "b", and "a-" gives the empty text.
    return secondDash < 0 ? rest : rest.substring (0, secondDash);
}

// Every ";" splits, empty parts included.
std::vector<juce::String> splitAtSemicolons (const juce::String& text)
{
    std::vector<juce::String> parts;
    int start = 0;
    for (;;)
    {
        const int at = text.indexOfChar (start, ';');
        if (at < 0)
        {
            // The rest after the last ";" is a part too, so "a;;b" gives "a", "" and "b", and a
            // text without ";" gives itself.
            parts.push_back (text.substring (start));
            return parts;
        }
        parts.push_back (text.substring (start, at));
        start = at + 1;
    }
}
} // namespace

hovHNetEngine::hovHNetEngine (std::unique_ptr<platform::HidBackend> backend, platform::UsbAdapterIds ids)
    : transport (std::make_unique<hovUSB> (std::move (backend), ids))
{
    for (auto& entry : uniqueIds)
        entry.store (0);
}

hovHNetEngine::~hovHNetEngine()
{
    // Ends the transport while the engine's other members still exist, whatever order they are
    // declared in.
    transport.reset();
}

// The single way to the bus for every request here. The kind is settled from the built bytes, then
// the lock is held from finishing the frame until the reply is unescaped, so no other thread's
// request can come between a request and its reply. NotSent returns early and leaves message.rx as
// the caller had it.
hnet::ExchangeOutcome hovHNetEngine::exchange (HNetMessage& message)
{
    HNetBuffer& request = message.tx;
    const bool readsReply = ! isBroadcastWithoutReply (request);
    const hnet::ExchangeKind kind = exchangeKindOf (request, readsReply);

    std::lock_guard<std::mutex> lock (engineLock);
    // A measurement starts a new capture whether or not it goes out: one that never went out
    // must not leave the last capture's figures to be read as its own.
    if (kind == hnet::ExchangeKind::Capture && transport != nullptr)
        transport->forgetCapture();
    // Byte 0 is the target address. It is 0 in a message that was cleared or never built, so such
    // a message is not sent.
    if (request.data[0] == 0 || ! finishRequestFrame (request))
        return hnet::ExchangeOutcome::NotSent;
    if (transport == nullptr || ! transport->isConnected())
        return hnet::ExchangeOutcome::NotSent;

    const hnet::ExchangeOutcome outcome = transport->transfer (message, kind);

    // The status byte is never escaped, so the outcome read before unescaping stands.
    if (readsReply)
        unescapeReply (message.rx);
    return outcome;
}

uint32_t hovHNetEngine::getUniqueId (int address) const
{
    // An address outside the table reads as 0, the same as a free entry.
    if (address < 0 || address >= (int) uniqueIds.size())
        return 0;
    return uniqueIds[(size_t) address].load();
}

void hovHNetEngine::setUniqueId (int address, uint32_t uniqueId)
{
    if (address < 0 || address >= (int) uniqueIds.size())
        return;
    uniqueIds[(size_t) address].store (uniqueId);
}

void hovHNetEngine::releaseEntry (int address, uint32_t uniqueId)
{
    if (address < 0 || address >= (int) uniqueIds.size() || uniqueId == 0)
        return;
    // Clears the entry only if it still holds this id, so an id stored there meanwhile by another
    // thread survives.
    uint32_t expected = uniqueId;
    (void) uniqueIds[(size_t) address].compare_exchange_strong (expected, 0);
}

// Keeps a unique id at one address only. If a device known at 5 is now given 9, entry 5 is freed
// before 9 is filled; a reader in between may briefly find the device nowhere, but not at its old
// address. It takes engineLock, so it must run after exchange has returned.
void hovHNetEngine::recordAssignment (int address, uint32_t uniqueId)
{
    std::lock_guard<std::mutex> lock (engineLock);
    for (int other = hnet::kFirstNodeAddress; other <= hnet::kLastNodeAddress; ++other)
        if (other != address)
            releaseEntry (other, uniqueId);
    setUniqueId (address, uniqueId);
}

int hovHNetEngine::findAddress (uint32_t uniqueId) const
{
    // Free entries hold 0, so a search for id 0 would return the first free address as if a device
    // were there.
    if (uniqueId == 0)
        return 0;
    for (int address = hnet::kFirstNodeAddress; address <= hnet::kLastNodeAddress; ++address)
        if (getUniqueId (address) == uniqueId)
            return address;
    return 0;
}

// Goes round the addresses from where the last search stopped, wrapping from 124 to 2, so an
// address just freed or refused is not the next one handed out. The result is not reserved: the
// entry stays free until recordAssignment stores an id in it. Returns 0 when every entry is taken.
int hovHNetEngine::takeFreeAddress()
{
    lastAssignedAddress.store (0);
    for (int tested = 0; tested < kCandidatesPerSearch; ++tested)
    {
        const int candidate = nextCandidateAddress.load();
        nextCandidateAddress.store (candidate >= hnet::kLastNodeAddress ? hnet::kFirstNodeAddress : candidate + 1);
        if (getUniqueId (candidate) == 0)
        {
            lastAssignedAddress.store (candidate);
            return candidate;
        }
    }
    return 0;
}

bool hovHNetEngine::assignAddresses()
{
    // Devices still holding the addresses of before the link went would never answer [FF FE].
    // They keep them while the link is away, and the table may lose them meanwhile (a ping that
    // went nowhere clears its entry): a link opened anew owes them a reset too.
    if (isUsbConnected())
    {
        const uint64_t connection = transport->connectionNumber();
        const uint64_t before = assignedOverConnection.exchange (connection);
        // A stored 0 means no earlier link was seen here, so the first link does not count as
        // opened anew.
        const bool linkOpenedAnew = before != 0 && before != connection;
        // The debt is taken before the reset runs, because resetNetwork stores it again when a
        // broadcast could not be sent.
        if (resetOwed.exchange (false) || linkOpenedAnew)
            resetNetwork();
    }

    HNetMessage message;
    bool assigned = false;
    std::vector<std::pair<uint32_t, int>> refusals; // unique id, refusals within this call

    // Each round finds one unaddressed device and gives it an address. The loop ends when nobody
    // acknowledges the question, when no address is free, or when one device has refused too
    // often.
    for (;;)
    {
        hnet::encodeRequest (message, hnet::kBroadcast, HNetCommand::WhoIsUnaddressed);
        if (! hnet::isAcknowledged (exchange (message)))
            break;

        // The id comes most significant byte first: 01 02 03 is 0x010203. The same three bytes are
        // sent back with the address, so that the device can tell it is meant.
        const uint8_t id[3] = { message.rx.data[2], message.rx.data[3], message.rx.data[4] };
        const uint32_t uniqueId = ((uint32_t) id[0] << 16) | ((uint32_t) id[1] << 8) | id[2];

        // With every address taken the device stays unaddressed; asking again would loop forever.
        const int address = takeFreeAddress();
        if (address == 0)
            break;

        hnet::encodeRequest (message, hnet::kAssignTarget, HNetCommand::AssignAddress, { id[0], id[1], id[2], (uint8_t) address });
        if (hnet::isAcknowledged (exchange (message)))
        {
            recordAssignment (address, uniqueId);
            assigned = true;
            continue;
        }

        // A refusing device answers the next [FF FE] again; bound that loop per device.
        auto counted = std::find_if (refusals.begin(), refusals.end(), [uniqueId] (const auto& r) { return r.first == uniqueId; });
        if (counted == refusals.end())
            counted = refusals.insert (refusals.end(), { uniqueId, 0 });
        // The count starts at 0, so the third refusal of the same id ends the whole call. Each
        // refusal has used up a candidate, so every new try offers a different address if more
        // than one is free.
        if (++counted->second >= kRefusalsBeforeGivingUp)
            break;
    }
    return assigned;
}

bool hovHNetEngine::discover()
{
    // Addresses come first and the level after them, so newly addressed devices are on the bus
    // when it is broadcast. It is sent even if nothing was assigned, and the result tells only
    // about addresses.
    const bool assigned = assignAddresses();
    rebroadcastMasterLevel();
    return assigned;
}

// Pings the devices in the table, two tries each, and frees the entries of those that do not
// acknowledge. With the link down every ping fails, so the whole table empties. Returns true when
// at least one entry was lost.
bool hovHNetEngine::pingAll()
{
    bool cleared = false;
    for (int address = hnet::kFirstNodeAddress; address <= hnet::kLastNodeAddress; ++address)
    {
        if (getUniqueId (address) == 0 || ping (address, 2))
            continue;
        setUniqueId (address, 0);
        cleared = true;
    }
    return cleared;
}

bool hovHNetEngine::ping (int address, int tries)
{
    HNetMessage message;
    hnet::encodeRequest (message, (uint8_t) address, HNetCommand::Ping);
    // The request is built once and sent again as it is, since finishing starts from the built
    // bytes each time.
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        // An exchange that sends nothing leaves the reply buffer alone, so an old reply is wiped
        // first.
        message.rx.clear();
        if (hnet::isAcknowledged (exchange (message)))
            return true;
    }
    return false;
}

void hovHNetEngine::forgetAdapterGeneration()
{
    // Waits for a running exchange to end; calling this with engineLock held would deadlock.
    std::lock_guard<std::mutex> lock (engineLock);
    adapterGeneration.store (AdapterNone);
}

// Reports which kind of adapter sits at address 1, or AdapterNone. Presence is tested on every
// call with up to four pings, but the identity is asked only while no generation is stored. Losing
// the link or the adapter clears the stored value, so whatever is plugged in next is identified
// afresh.
int32_t hovHNetEngine::probeAdapter()
{
    if (! isUsbConnected())
    {
        forgetAdapterGeneration();
        return AdapterNone;
    }

    HNetMessage message;
    bool present = false;
    for (int attempt = 0; attempt < kProbePings && ! present; ++attempt)
    {
        hnet::encodeRequest (message, hnet::kAdapterAddress, HNetCommand::Ping);
        (void) exchange (message);   // presence is the reply's address, whatever its status
        present = message.rx.data[0] == hnet::kAdapterAddress;
    }
    if (! present)
    {
        forgetAdapterGeneration();
        return AdapterNone;
    }

    if (adapterGeneration.load() == AdapterNone)
    {
        hnet::encodeRequest (message, hnet::kAdapterAddress, HNetCommand::Identity);
        (void) exchange (message);   // the generation is read from the reply's marker byte
        const uint8_t marker = message.rx.data[2];
        // A marker byte other than these two counts as AdapterLegacy.
        adapterGeneration.store (marker == kLegacyGMarker                ? AdapterLegacyG
                                 : marker == kReferenceControllerMarker ? AdapterReferenceController
                                                                        : AdapterLegacy);
    }
    return adapterGeneration.load();
}

bool hovHNetEngine::readIdentity (uint32_t uniqueId, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                                  juce::String& microVersion, juce::String& dspVersion)
{
    // An unknown id gives address 0, which readIdentityAt turns down before anything is sent.
    return readIdentityAt (findAddress (uniqueId), uniqueId, model, type, hardwareVersion, microVersion, dspVersion);
}

bool hovHNetEngine::readIdentityAt (int address, uint32_t uniqueId, juce::String& model, juce::String& type,
                                    juce::String& hardwareVersion, juce::String& microVersion, juce::String& dspVersion)
{
    // The table must still hold this id at this address; otherwise the texts of one device could
    // be reported for another.
    if (uniqueId == 0 || address < hnet::kFirstNodeAddress || address > hnet::kLastNodeAddress
        || getUniqueId (address) != uniqueId)
        return false;

    HNetMessage message;
    hnet::encodeRequest (message, (uint8_t) address, HNetCommand::Identity);
    const bool acknowledged = hnet::isAcknowledged (exchange (message));

    const HNetBuffer& reply = message.rx;
    if (! acknowledged || reply.length < kMinIdentityReply)
        return false;

    // Fields end at a space or full stop (consumed), at the CRC, or when they hold 14 characters.
    const int crcAt = std::min (reply.length, reply.capacity) - 3;
    int position = 2;
    juce::String fields[5];
    // "M1 T2 3.4.5" gives M1, T2, 3, 4 and 5. Two separators in a row give an empty field, and so
    // does text that runs out early.
    for (auto& field : fields)
    {
        int start = position, count = 0;
        while (position < crcAt && count < kIdentityFieldLimit)
        {
            const uint8_t c = reply.data[(size_t) position];
            if (c == ' ' || c == '.')
                break;
            ++position;
            ++count;
        }
        field = textOf (reply.data.data() + start, count);
        // A field stopped by the 14-character limit has met no separator, so the next one starts
        // right at the following character.
        if (position < crcAt && count < kIdentityFieldLimit)
            ++position; // the separator
    }

    // The caller's texts are written only here; every failure above leaves them as they were.
    model = fields[0];
    type = fields[1];
    hardwareVersion = fields[2];
    microVersion = fields[3];
    dspVersion = fields[4];
    return true;
}

bool hovHNetEngine::readVersion (int address, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                                 juce::String& microVersion, juce::String& dspVersion)
{
    HNetMessage message;
    hnet::encodeRequest (message, (uint8_t) address, HNetCommand::Version);
    if (! hnet::isAcknowledged (exchange (message)))
        return false;

    const HNetBuffer& reply = message.rx;
    // True here means only that the device acknowledged: the texts stay untouched, so callers
    // cannot take true as proof that they were filled.
    if (reply.length < kMinVersionReply)
        return true;

    // Reply data without its last byte: bytes 2 .. length - 5.
    const int length = std::min (reply.length, reply.capacity);
    const auto parts = splitAtSemicolons (textOf (reply.data.data() + 2, length - 6));
    if (parts.size() < 5)
        return false;

    // The parts come in the order type, model, micro, hardware, DSP, unlike the parameters.
    // "x-T;x-M;x-1;x-2;x-3" gives type T, model M, micro 1, hardware 2 and DSP 3. Parts beyond the
    // fifth are ignored.
    type = secondPiece (parts[0]);
    model = secondPiece (parts[1]);
    microVersion = secondPiece (parts[2]);
    hardwareVersion = secondPiece (parts[3]);
    dspVersion = secondPiece (parts[4]);
    return true;
}

// Makes every device drop its address and empties the table to match. The table is cleared even if
// the broadcasts did not go out; resetOwed then makes the next assignAddresses over a working link
// repeat the reset.
void hovHNetEngine::resetNetwork()
{
    lastAssignedAddress.store (0);
    const bool first = broadcastReset();
    // Kept as its own statement so that the second broadcast goes out even when the first failed;
    // joining the calls with && would skip it.
    const bool second = broadcastReset();
    resetOwed.store (! (first && second));
    for (auto& entry : uniqueIds)
        entry.store (0);
}

bool hovHNetEngine::broadcastReset()
{
    HNetMessage message;
    hnet::encodeRequest (message, hnet::kBroadcast, HNetCommand::ResetAddresses);
    // A broadcast: nobody answers, so only a frame not sent is told.
    return exchange (message) != hnet::ExchangeOutcome::NotSent;
}

void hovHNetEngine::broadcastCommand4()
{
    HNetMessage message;
    hnet::encodeRequest (message, hnet::kBroadcast, HNetCommand::Command04);
    (void) exchange (message);   // a broadcast: nobody answers
}

void hovHNetEngine::setMasterLevel (float dB)
{
    // Held over both the store and the broadcast, so with two threads setting levels the last
    // value remembered is also the last one sent.
    const std::lock_guard<std::mutex> lock (masterLevelLock);
    // +3 dB is stored as 0 and -20 dB as it is; NaN is kept and handed to the encoder.
    masterLevel.store (std::isnan (dB) ? dB : std::min (dB, 0.0f));
    broadcastRememberedMasterLevel();
}

void hovHNetEngine::rebroadcastMasterLevel()
{
    const std::lock_guard<std::mutex> lock (masterLevelLock);
    broadcastRememberedMasterLevel();
}

// The caller must hold masterLevelLock. The level is read at sending time, so a rebroadcast sends
// the latest one set.
void hovHNetEngine::broadcastRememberedMasterLevel()
{
    HNetMessage message;
    hnet::encodeMasterLevel (message, masterLevel.load());
    (void) exchange (message);   // a broadcast: nobody answers
}

bool hovHNetEngine::isUsbConnected() const
{
    return transport != nullptr && transport->isConnected();
}

// Does not take engineLock, so it does not queue behind a running exchange as requests do.
// exchange forgets the old capture before each measurement, even one that cannot be sent.
double hovHNetEngine::getCaptureLevels()
{
    return transport->getCaptureLevels();
}

void hovHNetEngine::getCaptureLevels (double& peakDb, double& meanDb)
{
    transport->getCaptureLevels (peakDb, meanDb);
}

void hovHNetEngine::forgetCapture()
{
    // Waits for a running measurement, so its capture is not dropped halfway. exchange already
    // holds this lock and therefore calls the transport directly.
    std::lock_guard<std::mutex> lock (engineLock);
    transport->forgetCapture();
}

// The number assignAddresses compares to notice that the link was opened anew.
uint64_t hovHNetEngine::linkNumber() const
{
    return transport->connectionNumber();
}

int32_t hovHNetEngine::getCaptureSampleCount() const
{
    return transport->getCaptureSampleCount();
}

void hovHNetEngine::setCaptureFile (const juce::String& path)
{
    transport->setCaptureFile (path);
}
