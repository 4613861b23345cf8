/*
 * Turns the records of a ping reply into atomic knob, microphone and key fields, and sends the
 * byte-coded commands for version, barcode, levels, mute and store. parseKeyEvents walks the reply
 * in frames, the key decoders note the key and any request it makes, and computeVolumeStep then
 * turns a run of volume keys into one signed step. The take methods hand a request out once and
 * clear it. Commands built in frames hold framesLock from building the request until the reply has
 * been read. With the reference controller, levels go to its volume settings and microphone
 * readings come from its own records.
 */
#include "Adapter.h"

#include "devices/ModelCatalogue.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "platform/TextDecoding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// The USB network adapter's byte-coded commands, and the parse of its ping reply into knob,
// microphone and remote-key fields.

namespace
{
// Bytes after the data of every reply: CRC high, CRC low, end flag.
constexpr int kReplyTail = 3;
constexpr int kMaxBarcodeBytes = 99;
// Two bytes in front, six characters and the three tail bytes: 2 + 6 + 3 = 11.
constexpr int kMicrophoneSerialReplyLength = 11;
constexpr int kMicrophoneSerialChars = 6;

constexpr uint8_t kBarcodeSub = 0x01;
constexpr uint8_t kMicrophoneSerialSub = 0x82;
constexpr uint8_t kDspParameterLevel = 0x01;
constexpr uint8_t kMaxLevelItem = 0x0A;
constexpr uint8_t kStartLevelItem = 0x05;

// Ping reply records. Tags from 0x40 on carry a signed 32-bit big-endian value.
constexpr uint8_t kFirstValueTag = 0x40;
constexpr uint8_t kKnobLevelTag = 0xDF;
constexpr uint8_t kMicrophoneRmsTag = 0xDD;
constexpr uint8_t kMicrophonePeakTag = 0xDE;
constexpr uint8_t kKeyCodeTag = 0xDC;
constexpr uint8_t kKnobAttachedTag = 0x30;
constexpr uint8_t kKnobRemovedTag = 0x31;
constexpr uint8_t kMicrophoneAttachedTag = 0x32;
constexpr uint8_t kMicrophoneRemovedTag = 0x33;

// Each attached record adds one, up to this count. hasWiredPotentiometer asks for the full four,
// while key decoding and takeVolumeStep treat any count but zero as an attached knob.
constexpr int kKnobAttachedCount = 4;
constexpr int32_t kKnobFloor = -1200;        // tenths of a dB; anything below becomes kKnobOff
constexpr int32_t kKnobOff = -1300;
constexpr int64_t kOneDb = 10;
constexpr int kSmallMovesBeforeIgnoring = 20;

// Remote key codes. The adapter's DSP build number chooses the scheme.
constexpr int kNewKeySchemeBuild = 3000;
constexpr int32_t kHighBit = 0x800000;
constexpr int32_t kGroupUp = 0x100000;
constexpr int32_t kGroupDown = 0x108000;
constexpr int32_t kMuteToggle = 0x68000;
constexpr int32_t kVolumeUpFirst = 0x80000;
constexpr int32_t kVolumeUpLast = 0x80003;
constexpr int32_t kVolumeDown = 0x88000;
constexpr int32_t kPower = 0x60000;
constexpr int32_t kOldSchemeEnd = 0x800000;

const juce::String kVolumeUp ("Volume (+)");
const juce::String kVolumeDownText ("Volume (-)");
const juce::String kGroupUpText ("ChangeGroup (+)");
const juce::String kGroupDownText ("ChangeGroup (-)");

// The knob's small-change counter: one for the whole program, written only by the parse.
std::atomic<int> smallKnobMoves { 0 };


int32_t bigEndianInt32 (const HNetBuffer& buffer, int at)
{
    // The bytes are widened to unsigned before the shift, because a first byte of 0x80 or more
    // does not fit a signed int once shifted by 24. FF FF FB 50 gives 0xFFFFFB50, which is -1200.
    // The caller must have checked that four bytes are there.
    const uint32_t word = (uint32_t) buffer.data[(size_t) at] << 24 | (uint32_t) buffer.data[(size_t) at + 1] << 16
                          | (uint32_t) buffer.data[(size_t) at + 2] << 8 | (uint32_t) buffer.data[(size_t) at + 3];
    return (int32_t) word;
}

int replyLength (const HNetBuffer& reply)
{
    // A negative length, or one beyond the buffer, is pulled into range so that callers can use
    // the result as an index limit.
    return std::clamp (reply.length, 0, reply.capacity);
}

// Step in half dB for the number of consecutive volume key codes.
int volumeStepFor (int repeats)
{
    // One code gives 0.5 dB, two give no step, 3 to 7 give 1 dB, 8 to 12 give 5 dB, and more give
    // 10 dB. A count of 0, which a cancelled mute leaves behind, is treated like the first code.
    if (repeats <= 1)
        return 1;
    if (repeats == 2)
        return 0;
    if (repeats <= 7)
        return 2;
    if (repeats <= 12)
        return 10;
    return 20;
}

// 20 log10 (raw / 2^31) in single precision, truncated; raw values of 0 or below count as 1.
int rawToDb (int raw)
{
    // The lower bound of 1 keeps zero and negative values out of the logarithm. A raw value of
    // 2^30 is half of full scale, -6.02 dB, and gives -6; a raw value of 0 gives -186.
    const float ratio = (float) std::max (raw, 1) / 2147483648.0f;
    return (int) hnet::toDeviceWordTruncated (20.0f * std::log10 (ratio));
}

int truncatedDb (double dB)
{
    // The limit is applied while the value is still 64 bits wide, so the narrowing to int cannot
    // wrap.
    return (int) std::clamp<int64_t> (hnet::toDeviceWordTruncated (dB), INT_MIN, INT_MAX);
}
} // namespace

// Expects the ping reply in frames->rx. A reply that is not acknowledged changes no knob or
// microphone field but still reaches computeVolumeStep; the reference controller and the old
// scheme's end code leave early without it.
void Adapter::parseKeyEvents()
{
    HNetBuffer& reply = frames->rx;
    reply.position = 2;

    if (hnet::isAcknowledged (reply))
    {
        if (engine != nullptr && engine->probeAdapter() == AdapterReferenceController)
            return;

        // Records end where the CRC begins; a value that would reach it ends the parse.
        const int end = replyLength (reply) - kReplyTail;
        while (reply.position < end)
        {
            const uint8_t tag = reply.data[(size_t) reply.position++];
            // Tags below 0x40 are a single byte with no value behind them. Unknown tags on either
            // side of that limit are still stepped over by their full size, which keeps the parse
            // aligned with the next record.
            if (tag < kFirstValueTag)
            {
                switch (tag)
                {
                    case kKnobAttachedTag:
                        if (wiredPotentiometerCount.load() < kKnobAttachedCount)
                        {
                            ++wiredPotentiometerCount;
                            notifyControllerStateChanged();
                        }
                        break;
                    case kKnobRemovedTag:
                        if (wiredPotentiometerCount.load() != 0)
                            notifyControllerStateChanged();
                        // One removed record clears the whole count, however many attached records
                        // had raised it.
                        wiredPotentiometerCount.store (0);
                        break;
                    case kMicrophoneAttachedTag:
                        if (microphonePresent.load() == 0)
                            notifyControllerStateChanged();
                        microphonePresent.store (1);
                        break;
                    case kMicrophoneRemovedTag:
                        if (microphonePresent.load() == 1)
                            notifyControllerStateChanged();
                        microphonePresent.store (0);
                        // The raw levels are cleared with the microphone, so that the last reading
                        // does not stay on display after it is unplugged.
                        microphoneRmsRaw.store (0);
                        microphonePeakRaw.store (0);
                        break;
                    default:
                        break;
                }
                continue;
            }

            // With the position at 7 and the end at 10, the value would need bytes 7 to 10 and the
            // last of them is already CRC. This break leaves the loop, not the method, so the
            // volume step is still computed from the records before it.
            if (reply.position + 4 > end)
                break;
            const int32_t value = bigEndianInt32 (reply, reply.position);
            reply.position += 4;

            switch (tag)
            {
                case kKnobLevelTag:
                    readKnobLevel (value);
                    break;
                case kMicrophoneRmsTag:
                    microphoneRmsRaw.store (value);
                    break;
                case kMicrophonePeakTag:
                    microphonePeakRaw.store (value);
                    break;
                case kKeyCodeTag:
                    // Counts every key record, including codes that the decoder goes on to ignore.
                    ++keyCodeCount;
                    // A false result abandons the rest of the reply and skips computeVolumeStep,
                    // so volumeStep keeps the value it had before this reply.
                    if (! decodeKey (value))
                        return;
                    break;
                default:
                    break;
            }
        }
    }

    computeVolumeStep();
}

// Takes the level in tenths of a dB: -1250 is below the floor and becomes -1300, while -1200 stays
// as it is.
void Adapter::readKnobLevel (int32_t tenthsDb)
{
    const int32_t level = tenthsDb < kKnobFloor ? kKnobOff : tenthsDb;
    const int32_t previous = potentiometerLevel.load();
    // The difference is taken in 64 bits, since two 32-bit levels can lie further apart than an
    // int32_t holds.
    const int64_t distance = std::llabs ((int64_t) previous - (int64_t) level);

    if (distance > kOneDb)
    {
        smallKnobMoves.store (0);
    }
    else
    {
        // After a run of small moves the knob is taken as jittering: ignore it until it really moves.
        if (smallKnobMoves.load() > kSmallMovesBeforeIgnoring)
            return;
        // An unchanged reading counts as a small move too, while a move of exactly 1 dB neither
        // counts nor resets. After 21 counted readings at -300, a reading of -305 is dropped. The
        // stored level stays at -300, so a slow drift is taken once it is more than 10 away, as at
        // -311.
        if (distance < kOneDb)
            ++smallKnobMoves;
    }

    if (level != previous)
        potentiometerChanged.sendChangeMessage();
    potentiometerLevel.store (level);
}

// Returns false only for the old scheme's end code, which tells parseKeyEvents to stop. The scheme
// follows the number at the start of dspSwVersion, which readVersion fills with the build number.
bool Adapter::decodeKey (int32_t code)
{
    const bool knobAttached = wiredPotentiometerCount.load() != 0;
    if (platform::leadingInteger (dspSwVersion.get()) >= kNewKeySchemeBuild)
    {
        decodeNewSchemeKey (code, knobAttached);
        return true;
    }
    if (code == kOldSchemeEnd)
    {
        keyPending.store (true);
        return false;
    }
    decodeOldSchemeKey (code, knobAttached);
    return true;
}

void Adapter::decodeNewSchemeKey (int32_t code, bool knobAttached)
{
    // Only the group codes are matched without the high bit: 0x900000 counts as group up just like
    // 0x100000. The other keys must match with that bit as received.
    const int32_t withoutHighBit = code & ~kHighBit;
    if (withoutHighBit == kGroupUp || withoutHighBit == kGroupDown)
    {
        const bool up = withoutHighBit == kGroupUp;
        lastKey.set (up ? kGroupUpText : kGroupDownText);
        groupStep.store (up ? 1 : -1);
    }
    else if (code == kMuteToggle)
    {
        // The request toggles, so two mute codes that arrive before takeMuteRequest is called
        // cancel each other and leave 0.
        const int toggled = muteRequest.load() == 0 ? 1 : 0;
        muteRequest.store (toggled);
        lastKey.set (toggled == 1 ? "Mute" : "UnMute");
    }
    else if ((code >= kVolumeUpFirst && code <= kVolumeUpLast) || code == kVolumeDown)
    {
        takeVolumeKey (code != kVolumeDown, knobAttached);
    }
    else if (code == kPower)
    {
        lastKey.set ("Power");
    }
    else
    {
        // An unknown code returns before keyPending is set and leaves the last key as it was.
        return;
    }
    keyPending.store (true);
}

// A volume key steps the group instead while a knob is attached.
void Adapter::takeVolumeKey (bool up, bool knobAttached)
{
    if (knobAttached)
    {
        lastKey.set (up ? kGroupUpText : kGroupDownText);
        groupStep.store (up ? 1 : -1);
    }
    else
    {
        lastKey.set (up ? kVolumeUp : kVolumeDownText);
        // Up and down share this count, and the direction comes from the last key alone: up, up,
        // down counts 3 and gives a step of -2.
        ++volumeKeyRepeats;
    }
}

void Adapter::decodeOldSchemeKey (int32_t code, bool knobAttached)
{
    // The sign is the direction. A code of 0 keeps the last key and the repeat count but still
    // marks a key as pending.
    if (code != 0)
        takeVolumeKey (code > 0, knobAttached);
    keyPending.store (true);
}

// Must run after the records have been read, because it works from the final lastKey and repeat
// count. The count survives from one reply to the next as long as each brings a volume key; once
// the step has been taken, a reply without a key finds keyPending cleared and resets it.
void Adapter::computeVolumeStep()
{
    const juce::String key = lastKey.get();
    const bool volumeKey = key == kVolumeUp || key == kVolumeDownText;
    if (! keyPending.load() || ! volumeKey)
    {
        volumeKeyRepeats.store (0);
        volumeStep.store (0);
        return;
    }

    // A volume key cancels a pending mute and starts its steps afresh.
    if (muteRequest.load() != 0)
    {
        muteRequest.store (0);
        volumeKeyRepeats.store (0);
    }
    const int step = volumeStepFor (volumeKeyRepeats.load());
    volumeStep.store (key == kVolumeUp ? step : -step);
}

bool Adapter::readVersion()
{
    if (engine == nullptr)
        return false;

    // The locals start from the stored texts, so an item the engine leaves unwritten keeps its
    // present value.
    juce::String readModel = model.get(), readType = type.get(), hardware = hardwareVersion.get(),
                 micro = microSwVersion.get(), dsp = dspSwVersion.get();
    const bool read = engine->readVersion (hnet::kAdapterAddress, readModel, readType, hardware, micro, dsp);
    const int found = generation();
    // The reference controller gets fixed model, type and hardware texts and counts as read
    // whatever the engine returned; only the two software versions come from the device.
    if (found == AdapterReferenceController)
    {
        model.set (ModelCatalogue::kReferenceControllerModelCode);
        type.set ("0");
        hardwareVersion.set ("1000");
        microSwVersion.set (micro);
        dspSwVersion.set (dsp);
        return true;
    }
    // The fields are stored before the result is judged, so they are written even when this method
    // returns false.
    model.set (readModel);
    type.set (readType);
    hardwareVersion.set (hardware);
    microSwVersion.set (micro);
    dspSwVersion.set (dsp);
    if (found == AdapterNone || ! read || readModel.isEmpty())
        return false;

    // The fourth part of the software version is the build number.
    juce::StringArray parts;
    parts.addTokens (micro.trim(), ".", "");
    // A version of 1.0.2.2704 stores 2704, the number that decodeKey and firmwareAbove2704
    // compare. With fewer than four parts, the DSP text from the engine stays.
    if (parts.size() > 3)
        dspSwVersion.set (parts[3]);
    return true;
}

bool Adapter::readBarcode()
{
    if (engine == nullptr)
        return false;

    HNetMessage message;
    hnet::encodeRequest (message, hnet::kAdapterAddress, HNetCommand::SerialText, { kBarcodeSub });
    (void) engine->exchange (message);   // the reply's status decides
    if (! hnet::isAcknowledged (message.rx))
        return false;

    // A C string from byte 2 up to the CRC, cut at a NUL byte and after 99 bytes.
    const HNetBuffer& reply = message.rx;
    // A reply of 15 bytes holds 15 - 2 - 3 = 10 characters. A reply too short for any gives zero
    // or less, the loop does not run and the barcode becomes empty.
    const int count = std::min (replyLength (reply) - 2 - kReplyTail, kMaxBarcodeBytes);
    juce::String text;
    for (int i = 0; i < count && reply.data[(size_t) (2 + i)] != 0; ++i)
        text += (juce::juce_wchar) reply.data[(size_t) (2 + i)];
    barcode.set (text);
    return true;
}

juce::String Adapter::readMicrophoneSerial()
{
    // While offline, and after an exchange that fails or has another length, the caller gets the
    // serial number stored last.
    if (! online.load())
        return microphoneSerial.get();

    if (isReferenceController())
    {
        microphoneSerial.set (mic.get().sn);
        return microphoneSerial.get();
    }

    if (engine != nullptr)
    {
        std::lock_guard<std::mutex> lock (framesLock);
        hnet::encodeRequest (*frames, hnet::kAdapterAddress, HNetCommand::MicrophoneSerial, { kMicrophoneSerialSub });
        if (exchangeFrames() && frames->rx.length == kMicrophoneSerialReplyLength)
        {
            juce::String text;
            for (int i = 0; i < kMicrophoneSerialChars; ++i)
                text += (juce::juce_wchar) frames->rx.data[(size_t) (2 + i)];
            microphoneSerial.set (text);
        }
    }
    return microphoneSerial.get();
}

bool Adapter::setMaxLevel (float dB)
{
    return setStoredLevel (kMaxLevelItem, &Z120VolumeSettings::max, dB);
}

bool Adapter::setStartLevel (float dB)
{
    return setStoredLevel (kStartLevelItem, &Z120VolumeSettings::start, dB);
}

// The item selects the level for the USB adapter and the field selects it for the reference
// controller, so both must name the same setting.
bool Adapter::setStoredLevel (uint8_t item, double Z120VolumeSettings::*field, float dB)
{
    if (! online.load())
        return false;
    if (isReferenceController())
    {
        // The reference controller keeps its levels in its volume settings.
        auto settings = vol.get();
        settings.*field = dB;
        setVolume (settings, false);
        return true;
    }
    return sendLevelWithStore (item, dB);
}

bool Adapter::sendLevelWithStore (uint8_t item, float dB)
{
    if (engine == nullptr)
        return false;

    std::lock_guard<std::mutex> lock (framesLock);
    hnet::beginRequest (*frames, hnet::kAdapterAddress, HNetCommand::DspParameter);
    frames->tx.append (kDspParameterLevel);
    frames->tx.append (item);
    hnet::appendWord24 (frames->tx, hnet::Q23 (dB));
    hnet::endRequest (*frames);
    // The store request goes out only if the level was acknowledged. Both exchanges run under the
    // one lock, so no other command can use frames between them.
    return exchangeFrames() && storeStep();
}

bool Adapter::storeToMemory()
{
    if (! online.load() || engine == nullptr)
        return false;
    std::lock_guard<std::mutex> lock (framesLock);
    return storeStep();
}

// The caller must already hold framesLock and have checked engine. Locking here would lock the
// same std::mutex twice on one thread.
bool Adapter::storeStep()
{
    hnet::encodeRequest (*frames, hnet::kAdapterAddress, HNetCommand::AdapterStore, { 0x00 });
    return exchangeFrames();
}

bool Adapter::sendMute (int flag)
{
    if (! online.load() || engine == nullptr)
        return false;
    std::lock_guard<std::mutex> lock (framesLock);
    hnet::encodeRequest (*frames, hnet::kAdapterAddress, HNetCommand::MuteLed, { (uint8_t) (flag != 0 ? 1 : 0) });
    return exchangeFrames();
}

// Overwrites the reply in frames, so the caller must hold framesLock until it has read what it
// needs, and must have checked engine.
bool Adapter::exchangeFrames()
{
    (void) engine->exchange (*frames);   // the reply's status decides
    return hnet::isAcknowledged (frames->rx);
}

bool Adapter::firmwareAbove2704() const
{
    return platform::leadingInteger (dspSwVersion.get()) > 2704;
}

// Rounds to the nearest half dB and caps the result at 0. A level of -123 is -12.3 dB, 0.3 below
// -12, and gives -12.5; -127 lies 0.3 above -13 and also gives -12.5; -122 gives -12.
float Adapter::potentiometerLevelDb() const
{
    const float level = std::min ((float) potentiometerLevel.load() / 10.0f, 0.0f);
    const float nearest = std::round (level);
    const float offset = level - nearest;
    if (offset < -0.25f)
        return nearest - 0.5f;
    if (offset > 0.25f)
        return nearest + 0.5f;
    return nearest;
}

int Adapter::microphoneRmsDb() const
{
    return microphoneLevelDb (&Z120MonitorValues::micRms, microphoneRmsRaw.load());
}

int Adapter::microphonePeakDb() const
{
    return microphoneLevelDb (&Z120MonitorValues::micPeak, microphonePeakRaw.load());
}

// The reference controller reports its microphone in its monitor values; the USB adapter in raw
// values from its ping replies.
int Adapter::microphoneLevelDb (double Z120MonitorValues::*level, int raw) const
{
    if (isReferenceController())
    {
        const auto values = mon.get();
        // With no microphone plugged in, the reference controller falls through to the raw values
        // below.
        if (values.micPlugged)
            return truncatedDb (values.*level);
    }
    return rawToDb (raw);
}

bool Adapter::isMicrophonePresent() const
{
    if (! isReferenceController())
        return microphonePresent.load() != 0;
    // The monitor values outlast a lost connection, so the online flag is needed as well.
    return online.load() && mon.get().micPlugged;
}

bool Adapter::hasWiredPotentiometer() const
{
    return ! busy.load() && wiredPotentiometerCount.load() == kKnobAttachedCount;
}

int Adapter::takeVolumeStep()
{
    // With a knob attached the key step is dropped, not kept for later: the caller gets 0 and the
    // stored step is cleared all the same.
    const int step = wiredPotentiometerCount.load() != 0 ? 0 : volumeStep.load();
    volumeStep.store (0);
    keyPending.store (false);
    return step;
}

int Adapter::takeMuteRequest()
{
    // Reads and clears in one atomic step, so a request stored by another thread in between is not
    // lost.
    const int request = muteRequest.exchange (0);
    keyPending.store (false);
    return request;
}

int Adapter::takeGroupStep()
{
    const int step = groupStep.exchange (0);
    // The three take methods clear the same flag, so taking one kind of request also ends the
    // pending state of the others.
    keyPending.store (false);
    return step;
}
