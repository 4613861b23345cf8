/*
 * Asks a device for its identity, serial text, presence and IP address, and decodes its status
 * replies. Most requests go through the shared message, and parseStatusReply reads whatever reply
 * lies there, so it must follow the status exchange directly. ping decides whether the node keeps
 * its address; once address_ is 0, serial reading and status parsing give up at once. A changed
 * state code is passed to updateState, which may send new mute/indicator bytes. The getters return
 * the last decoded values without any request.
 */
#include "NodeRecord.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace
{
// zpsDelay_ is counted in status replies, not in clock time.
constexpr int64_t kStatusRepliesPerDelayStep = 60;
constexpr int kMinSerialReply = 10;      // header, more than four text bytes, CRC and end flag
constexpr int kMaxSerialTextBytes = 99;
constexpr int kReplyOverhead = 5;        // address, status, CRC (2), end flag
constexpr int kReplyTrailer = 3;         // CRC (2), end flag

constexpr uint8_t kSerialTextSub = 0x01;
constexpr auto kIpAddressRead = static_cast<HNetCommand> (0x58);
constexpr auto kIpAddressReadAlt = static_cast<HNetCommand> (0x54);
constexpr auto kV870Resend = static_cast<HNetCommand> (0x57);
constexpr uint8_t kIpAddressRefused = 0x10;

// Status record tags.
constexpr uint8_t kEventProtectionOn = 0x02;
constexpr uint8_t kEventProtectionOff = 0x03;
constexpr uint8_t kEventClip = 0x04;
constexpr uint8_t kTagTemperature = 0x41;
constexpr uint8_t kTagInputLevel = 0x42;
constexpr uint8_t kTagOutputLevel43 = 0x43;
constexpr uint8_t kTagOutputLevel44 = 0x44;
constexpr uint8_t kTagOutputLevel45 = 0x45;
constexpr uint8_t kTagLevel46 = 0x46;
constexpr uint8_t kTagStateCode = 0x47;
constexpr uint8_t kTagValue48 = 0x48;
// First of four consecutive tags, 0x90 to 0x93, one for each entry of statusWords_.
constexpr uint8_t kTagFirstStatusWord = 0x90;

// Reply length as received, never beyond the buffer.
int replyLength (const HNetBuffer& reply)
{
    return std::clamp (reply.length, 0, reply.capacity);
}

void sendRequest (hovHNetEngine& engine, HNetMessage& message, uint8_t address, HNetCommand command,
                  std::initializer_list<uint8_t> payload)
{
    hnet::encodeRequest (message, address, command, payload);
    (void) engine.exchange (message);   // the callers read the reply
}

juce::String dottedQuad (const HNetBuffer& reply, int first)
{
    const auto at = (size_t) first;
    return juce::String::formatted ("%d.%d.%d.%d", reply.data[at], reply.data[at + 1], reply.data[at + 2],
                                    reply.data[at + 3]);
}
} // namespace

// Decides three things here: which identity request is used, whether status records are decoded,
// and whether the getters have values to give.
bool NodeRecord::isStatusClass() const
{
    return ModelCatalogue::hasTrait (className(), ModelCatalogue::ClassTrait::StatusRecords);
}

bool NodeRecord::readIdentity()
{
    return readIdentityFrom (0);
}

// Status classes are asked for their version by node address. Other devices are asked by unique
// ID, at identityAddress if it is not 0. A TE channel outside the status classes sends no request
// and only has its version text rebuilt.
bool NodeRecord::readIdentityFrom (int identityAddress)
{
    const bool versionRequest = isStatusClass();
    if (versionRequest || ! isTeChannel())
    {
        if (engine_ == nullptr)
            return false;

        // Working copies of the fields, so a failed request that returns early leaves the record
        // unchanged.
        juce::String model = modelCode_.get(), type = type_.get(), hardware = hardwareVersion_.get(), micro = microVersion_.get(),
                     dsp = dspVersion_.get();
        const bool answered = versionRequest ? engine_.load()->readVersion (address_, model, type, hardware, micro, dsp)
                                             : identityAddress != 0
                                                 ? engine_.load()->readIdentityAt (identityAddress, (uint32_t) uniqueId_, model, type, hardware, micro, dsp)
                                                 : engine_.load()->readIdentity ((uint32_t) uniqueId_, model, type, hardware, micro, dsp);
        // Without an answer, a record that already has a model code is kept as it is.
        if (! answered && modelCode_.get().isNotEmpty())
            return false;

        modelCode_ = model;
        type_ = type;
        hardwareVersion_ = hardware;
        microVersion_ = micro;
        dspVersion_ = dsp;

        if (versionRequest)
        {
            // Looked up by the model code just stored, so it has to follow the assignments above.
            const juce::String repliedType = ModelCatalogue::typeAfterVersionReply (modelCode_.get());
            if (repliedType.isNotEmpty())
                type_ = repliedType;

            juce::StringArray pieces;
            pieces.addTokens (microVersion_.get().trimStart(), ".", "");
            if (pieces.size() >= 4)
                dspVersion_ = pieces[3];

            // The DSP version is not appended as it is in the text for other classes.
            versionText_ = modelCode_.get() + " " + type_.get() + " " + hardwareVersion_.get() + " " + microVersion_.get();
            return true;
        }
    }

    versionText_ = modelCode_.get() + " " + type_.get() + " " + hardwareVersion_.get() + " " + microVersion_.get() + " " + dspVersion_.get();
    return true;
}

// Reads the serial text, sends the follow-up requests that listed units need, and cuts off what
// precedes the model code. It returns false only if no usable reply came; the follow-ups do not
// affect the result.
bool NodeRecord::readSerial()
{
    if (address_ == 0 || isTeChannel() || engine_ == nullptr)
        return false;

    // A message of its own, so the shared one keeps its last reply unless a follow-up is sent.
    HNetMessage serialMessage;
    sendRequest (*engine_.load(), serialMessage, (uint8_t) address_, HNetCommand::SerialText, { kSerialTextSub });

    const HNetBuffer& reply = serialMessage.rx;
    const int length = replyLength (reply);
    if (! hnet::isAcknowledged (serialMessage.rx) || length < kMinSerialReply)
        return false;

    // The device's text is a C string: it ends at the CRC, at a NUL byte or after 99 bytes.
    const int count = std::min (length - kReplyOverhead, kMaxSerialTextBytes);
    juce::String text;
    for (int i = 0; i < count && reply.data[(size_t) (2 + i)] != 0; ++i)
        text += (juce::juce_wchar) reply.data[(size_t) (2 + i)];
    // Upper case comes first, because the comparisons below are made on the stored text.
    serialNumber_ = text.toUpperCase();

    // Must see the full text, before it is replaced or trimmed below.
    sendSerialFixUps();

    if (! serialNumber_.get().contains (ModelCatalogue::kSerialTrimmedModelCode))
        return true;

    // A fixed text for this unique ID replaces the one read. The resend request goes only to
    // listed units without a fixed text.
    const auto fixed = unitLists->v870FixedSerialTexts.find (uniqueId_);
    if (fixed != unitLists->v870FixedSerialTexts.end())
        serialNumber_ = fixed->second;
    else if (std::find (unitLists->v870ResendUniqueIds.begin(), unitLists->v870ResendUniqueIds.end(), uniqueId_)
             != unitLists->v870ResendUniqueIds.end())
        sendRequest (*engine_.load(), *message, (uint8_t) address_, kV870Resend, { 0x01, 0x01 });

    // Drops the characters in front of the model code. Nothing is cut when the text already starts
    // with it (0) or a fixed text lacks it (-1).
    const int start = serialNumber_.get().indexOf (ModelCatalogue::kSerialTrimmedModelCode);
    if (start > 0)
        serialNumber_ = serialNumber_.get().substring (start);
    return true;
}

void NodeRecord::sendSerialFixUps()
{
    // Both the serial number and the unique ID must be listed; one match alone sends nothing.
    const auto& ids = unitLists->fixUpUniqueIds;
    if (! unitLists->fixUpSerialNumbers.contains (serialNumber_.get())
        || std::find (ids.begin(), ids.end(), uniqueId_) == ids.end())
        return;

    const auto address = (uint8_t) address_;
    sendRequest (*engine_.load(), *message, address, HNetCommand::DspParameter, { 0x01, 0x01, 0x00, 0x00, 0x00 });
    sendRequest (*engine_.load(), *message, address, HNetCommand::DspParameter, { 0x01, 0x02, 0x00, 0x00, 0x00 });
    sendRequest (*engine_.load(), *message, address, HNetCommand::Memory, { 0x17, 0x02 });
}

// Returns whether the device is present. After kPingTries unanswered requests the node gives up
// its address, so later calls go straight to the offline part until it is addressed again.
bool NodeRecord::ping()
{
    if (isAddressed())
    {
        // A TE channel counts as seen without a request of its own.
        if (isTeChannel())
            return seen_ = true;

        hnet::encodeRequest (*message, (uint8_t) address_, HNetCommand::Ping);
        for (int attempt = 0; attempt < kPingTries; ++attempt)
        {
            // Clears the previous reply, so that an old acknowledgement cannot pass for an answer
            // to this attempt.
            message->rx.clear();
            (void) engine_.load()->exchange (*message);   // the reply's status decides
            if (hnet::isAcknowledged (message->rx))
                return seen_ = true;
        }

        // Clears the engine's entry for this address, so it has to run before address_ becomes 0.
        engine_.load()->setUniqueId (address_, 0);
        address_ = 0;
        statusMode_ = 0;
    }

    if (online_)
    {
        // Set before updateState, so that classes gated by the state code send nothing for a lost
        // device. Because online_ is cleared as well, this runs once per loss and not on every
        // failed ping.
        statusMode_ = 0;
        online_ = false;
        updateState();
    }
    statusMode_ = 0;
    seen_ = false;
    return false;
}

// Used when a status request is refused. The status words, the 0x48 value and the signal detection
// keep their last state.
void NodeRecord::resetStatusValues()
{
    temperature_ = 0;
    inputLevel_ = level46_ = outputLevel43_ = outputLevel44_ = outputLevel45_ = kNoLevel;
    protectionOn_ = clipOn_ = false;
}

// Decodes the reply in the shared message and calls updateState only if a record brought a
// different state code.
void NodeRecord::parseStatusReply()
{
    if (address_ == 0 || isTeChannel())
        return;

    const HNetBuffer& reply = message->rx;
    if (reply.data[1] != hnet::kAck)
    {
        resetStatusValues();
        return;
    }

    const int length = replyLength (reply);
    // A reply of either length sets the mode to 1. The comparison value is taken afterwards, so
    // this step alone does not trigger updateState.
    if (length == 7 || length == 9)
        statusMode_ = 1;

    int newStateCode = statusMode_;
    if (isStatusClass())
    {
        // Clip holds for one reply only, whereas protection stays on until its off event arrives.
        clipOn_ = false;
        readStatusRecords (newStateCode);
        // Needs the input level from this reply, so it follows the records.
        senseSignal();
    }

    if (newStateCode != statusMode_)
    {
        // Stored first, because updateState tests statusMode_.
        statusMode_ = newStateCode;
        updateState();
    }
}

// Records from byte 2 up to the CRC: a tag, then 0, 1 or 2 value bytes by the tag's top bits.
// A record whose value would run into the CRC ends the reading: its value is not the device's.
void NodeRecord::readStatusRecords (int& newStateCode)
{
    const HNetBuffer& reply = message->rx;
    // A reply of 9 bytes gives end = 6, so the records fill bytes 2 to 5.
    const int end = replyLength (reply) - kReplyTrailer;
    int position = 2;
    while (position < end)
    {
        const uint8_t tag = reply.data[(size_t) position++];
        const int topBits = tag >> 6;
        if (topBits == 0)
        {
            if (tag == kEventProtectionOn)
                protectionOn_ = true;
            else if (tag == kEventProtectionOff)
                protectionOn_ = false;
            else if (tag == kEventClip)
                clipOn_ = true;
            continue;
        }

        // Tag 0x90 has top bits 2 and takes two bytes; 0x41 has 1 and takes one, as do tags with
        // top bits 3.
        const int valueBytes = topBits == 2 ? 2 : 1;
        if (position + valueBytes > end)
            break;

        if (valueBytes == 2)
        {
            // High byte first: 0x01 0x2C is 300.
            const int value = (reply.data[(size_t) position] << 8) | reply.data[(size_t) position + 1];
            if (tag >= kTagFirstStatusWord && tag < kTagFirstStatusWord + 4)
                statusWords_[(size_t) (tag - kTagFirstStatusWord)] = value;
        }
        else
        {
            // One-byte values are signed: 0xC4 is -60.
            const int value = (int8_t) reply.data[(size_t) position];
            switch (tag)
            {
                case kTagTemperature: temperature_ = value; break;
                case kTagInputLevel: inputLevel_ = value; break;
                case kTagOutputLevel43: outputLevel43_ = value; break;
                case kTagOutputLevel44: outputLevel44_ = value; break;
                case kTagOutputLevel45: outputLevel45_ = value; break;
                case kTagLevel46: level46_ = value; break;
                // Handed back rather than stored, so the caller can still compare it with the old
                // mode.
                case kTagStateCode: newStateCode = value; break;
                case kTagValue48: statusValue48_ = value; break;
                default: break;
            }
        }
        // Unknown tags are stepped over by their length too, which keeps the following records
        // aligned.
        position += valueBytes;
    }
}

// One reply at or above the threshold brings the signal back at once; losing it takes an unbroken
// run of quieter replies. A delay of 2 needs 2 * 60 = 120 of them. A delay of 0 or less turns
// detection off, and the signal counts as present.
void NodeRecord::senseSignal()
{
    if (zpsDelay_ <= 0 || inputLevel_ >= zpsThreshold_)
    {
        signalPresent_ = true;
        silenceCount_ = 0;
        return;
    }
    // Stops at the largest int, since counting on through a long silence would overflow.
    if (silenceCount_ < std::numeric_limits<int>::max())
        ++silenceCount_;
    // In 64 bits: the delay comes from the setup file and may be any int.
    if ((int64_t) silenceCount_ >= (int64_t) zpsDelay_ * kStatusRepliesPerDelayStep)
        signalPresent_ = false;
}

int NodeRecord::temperature() const
{
    return isStatusClass() ? temperature_.load() : kNotAvailable;
}

int NodeRecord::inputLevel() const
{
    return isStatusClass() ? inputLevel_.load() : kNotAvailable;
}

int NodeRecord::outputLevel() const
{
    if (! isStatusClass())
        return kNotAvailable;
    // Each level is read once, so the comparison and the result use the same value even if a new
    // reply arrives meanwhile.
    const int level43 = outputLevel43_, level44 = outputLevel44_, level45 = outputLevel45_;
    return level43 > level45 ? level43 : std::max (level44, level45);
}

bool NodeRecord::isProtectionOn() const
{
    return isStatusClass() && protectionOn_;
}

bool NodeRecord::isClipOn() const
{
    return isStatusClass() && clipOn_;
}

// Gives an empty text if the model is offline or neither command is acknowledged.
juce::String NodeRecord::ipAddressText()
{
    if (! isModelOnline() || engine_ == nullptr)
        return {};

    sendRequest (*engine_.load(), *message, (uint8_t) address_, kIpAddressRead, { 0x81, 0x00 });
    if (hnet::isAcknowledged (message->rx))
        return dottedQuad (message->rx, 2);

    // Only this refusal code leads to the second command; any other failure ends without a retry.
    // In the second reply the address starts at byte 4 instead of 2.
    if (message->rx.data[2] == kIpAddressRefused)
    {
        sendRequest (*engine_.load(), *message, (uint8_t) address_, kIpAddressReadAlt, { 0x81, 0x00 });
        if (hnet::isAcknowledged (message->rx))
            return dottedQuad (message->rx, 4);
    }
    return {};
}
