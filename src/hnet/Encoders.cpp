/*
 * Turns device settings into request frames held in an HNetMessage. An encoder opens the message
 * with beginRequest, appends its payload and closes with endRequest; the order matters because the
 * first clears the message and the last derives the length from the write position. DSP writes
 * made of a sub byte, an item byte and a 24-bit word share encodeDspWrite. Real-valued settings go
 * through the DeviceWord helpers before they are cut to the width of their field.
 */
#include "Encoders.h"

#include "DeviceWord.h"

#include <cmath>
#include <initializer_list>

namespace hnet
{
namespace
{
constexpr uint8_t kDspLevel = 0x01;
constexpr uint8_t kDspDelay = 0x02;
constexpr uint8_t kDspCrossover = 0x03;
constexpr uint8_t kDspRollOff = 0x08;
constexpr uint8_t kDspRead = 0x82;

// The low `byteCount` bytes of a device word, most significant first.
void appendBigEndian (HNetBuffer& buffer, uint64_t word, int byteCount)
{
    // The shift counts down so that the top byte goes out first: 16, 8, 0 for three bytes. Bits
    // above the first byte are dropped by the cast.
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        buffer.append (static_cast<uint8_t> (word >> shift));
}

uint8_t lowByte (int64_t word)
{
    // Going through uint64_t gives a negative word its two's-complement low byte: -3 yields 0xFD.
    return static_cast<uint8_t> (static_cast<uint64_t> (word) & 0xFFu);
}

// [10 sub item w2 w1 w0]: the DSP parameter writes with one item byte and a 24-bit word.
void encodeDspWrite (HNetMessage& message, uint8_t address, uint8_t sub, uint8_t item, uint32_t word24)
{
    beginRequest (message, address, HNetCommand::DspParameter);
    message.tx.append (sub);
    message.tx.append (item);
    appendWord24 (message.tx, word24);
    endRequest (message);
}

void encodeCrossoverByte (HNetMessage& message, uint8_t address, double hz)
{
    beginRequest (message, address, HNetCommand::Crossover);
    message.tx.append (0x00);
    // One byte holds 0 to 255 Hz and larger values wrap: 80 Hz sends 0x50, but 300 Hz sends 0x2C,
    // the same byte as 44 Hz.
    message.tx.append (lowByte (toDeviceWordRounded (hz)));
    endRequest (message);
}
} // namespace

uint32_t fixedPointWord (double value)
{
    // The scale is 2^23 - 1, so 1.0 gives 0x7FFFFF, -1.0 gives 0x800001, and 0.5 gives 4194303.5,
    // truncated to 0x3FFFFF.
    const int64_t n = toDeviceWordTruncated (value * 8388607.0);
    return static_cast<uint32_t> (static_cast<uint64_t> (n) & 0xFFFFFFu);
}

uint32_t Q23 (double dB)
{
    // Dividing by 20 makes this an amplitude ratio: 0 dB gives 0x7FFFFF and -20 dB gives 0.1, the
    // word 0x0CCCCC. A level such as +6 dB sets bit 23, the sign bit, which is why encodeLevel
    // clamps before calling.
    return fixedPointWord (std::pow (10.0, dB / 20.0));
}

uint32_t masterLevelWord (float dB)
{
    const float level = dB > 0.0f ? 0.0f : dB;   // NaN fails the test and stays NaN
    // The factor is rounded to single precision here and the product is rounded again below, so
    // merging the steps in double could change the low bits of the word.
    const float linear = toSingle (std::pow (10.0, static_cast<double> (level) / 20.0));
    const float scaled = linear * 8388607.0f;     // single precision, unlike the other Q23 levels
    return static_cast<uint32_t> (static_cast<uint64_t> (toDeviceWordTruncated (scaled)) & 0xFFFFFFu);
}

void appendWord24 (HNetBuffer& buffer, uint32_t word)
{
    appendBigEndian (buffer, word, 3);
}

void appendWord32 (HNetBuffer& buffer, uint32_t word)
{
    appendBigEndian (buffer, word, 4);
}

// Must run before any append. Gen2BiquadFrame also depends on the clear, since it counts one byte
// in its length that it never writes.
void beginRequest (HNetMessage& message, uint8_t address, HNetCommand command)
{
    message.clear();
    message.tx.append (address);
    message.tx.append (toByte (command));
}

// Must follow the last append, as bytes added later would not be counted. A latency read writes
// four bytes (address, command, 0x82, 0x84), so its length becomes 7.
void endRequest (HNetMessage& message)
{
    message.tx.length = message.tx.position + 3;
}

void encodeRequest (HNetMessage& message, uint8_t address, HNetCommand command, std::initializer_list<uint8_t> payload)
{
    beginRequest (message, address, command);
    for (const uint8_t byte : payload)
        message.tx.append (byte);
    endRequest (message);
}

void encodeMasterLevel (HNetMessage& message, float dB)
{
    beginRequest (message, kBroadcast, HNetCommand::MasterLevel);
    appendWord24 (message.tx, masterLevelWord (dB));
    endRequest (message);
}

void encodeFirmwareStep (HNetMessage& message, uint8_t address, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    beginRequest (message, address, HNetCommand::FirmwareStep);
    for (uint8_t byte : { a, b, c, d })
        message.tx.append (byte);
    endRequest (message);
}

void encodeInputSelect (HNetMessage& message, uint8_t address, int input, int selection)
{
    // These defaults serve every selection outside 1 to 4. For input 2, selection 3 sends 0x21
    // 0x03, selection 4 sends 0x20 0x01, and selection 0 sends 0x21 0x00.
    uint8_t f = 1;
    uint8_t v = 0;
    if (selection >= 1 && selection <= 3)
        v = static_cast<uint8_t> (selection);
    else if (selection == 4)
    {
        f = 0;
        v = 1;
    }
    beginRequest (message, address, HNetCommand::InputSelect);
    // The input number takes the high nibble, and the cast keeps only its low four bits.
    message.tx.append (static_cast<uint8_t> ((input << 4) | f));
    message.tx.append (v);
    endRequest (message);
}

void encodeAesChannel1 (HNetMessage& message, uint8_t address, int selection) { encodeInputSelect (message, address, 1, selection); }
void encodeAesChannel2 (HNetMessage& message, uint8_t address, int selection) { encodeInputSelect (message, address, 2, selection); }
void encodeAesChannel3 (HNetMessage& message, uint8_t address, int selection) { encodeInputSelect (message, address, 3, selection); }
void encodeAesChannel4 (HNetMessage& message, uint8_t address, int selection) { encodeInputSelect (message, address, 4, selection); }

void encodeLevel (HNetMessage& message, uint8_t address, double dB)
{
    // A loudspeaker level never goes above full scale.
    encodeDspWrite (message, address, kDspLevel, 0x00, Q23 (dB > 0.0 ? 0.0 : dB));
}

void encodeOptionalGain (HNetMessage& message, uint8_t address, double dB)
{
    // Limiting before truncating gives the same word for every finite value and keeps
    // the limits for infinities (NaN fails both tests and gives 0).
    double tenths = 10.0 * dB;
    tenths = tenths > 180.0 ? 180.0 : tenths;
    tenths = tenths < 0.0 ? 0.0 : tenths;
    // The unit is a tenth of a dB: 12.5 dB sends 125 (0x7D), 20 dB is held at 180 (0xB4), and -3
    // dB sends 0.
    encodeDspWrite (message, address, kDspLevel, 0x09, static_cast<uint32_t> (toDeviceWordTruncated (tenths)));
}

void encodeOptionalGainSteps (HNetMessage& message, uint8_t address, double dB)
{
    // The comparisons are exact, with no tolerance: 6.1 dB, a negative gain or NaN all leave the
    // step at 0.
    uint32_t steps = 0;
    if (dB == 6.0)
        steps = 1;
    else if (dB == 12.0)
        steps = 2;
    else if (dB == 18.0)
        steps = 3;
    encodeDspWrite (message, address, kDspLevel, 0xFF, steps);
}

void encodeDelay (HNetMessage& message, uint8_t address, double ms)
{
    // 2.5 ms is 120 samples, sent as 0x000078. The 24-bit cut below wraps delays past 16777215
    // samples, roughly 349525 ms.
    const int64_t samples = toDeviceWordRounded (ms * 48.0);   // 48 kHz sample clock
    encodeDspWrite (message, address, kDspDelay, 0x00, static_cast<uint32_t> (samples & 0xFFFFFF));
}

void encodeDelayControl (HNetMessage& message, uint8_t address)
{
    encodeDspWrite (message, address, kDspDelay, 0x81, 0x000003);
}

void encodeAutoStandbyGen1 (HNetMessage& message, uint8_t address, uint8_t sensitivityCode, uint8_t delaySetting)
{
    // The sensitivity goes in the top byte and the delay in the lowest, with the middle byte zero:
    // 2 and 10 give 0x02000A.
    encodeDspWrite (message, address, kDspDelay, 0x85, (uint32_t (sensitivityCode) << 16) | delaySetting);
}

void encodeCrossover24 (HNetMessage& message, uint8_t address, double hz)
{
    // Keeps 24 bits where encodeCrossoverByte keeps eight, so 300 Hz survives as 0x00012C.
    const int64_t word = toDeviceWordRounded (hz);
    encodeDspWrite (message, address, kDspCrossover, 0x00, static_cast<uint32_t> (word & 0xFFFFFF));
}

void encodeBassManagementTail (HNetMessage& message, uint8_t address)
{
    encodeDspWrite (message, address, kDspCrossover, 0x04, 0x000078);
}

void encodeRollOff (HNetMessage& message, uint8_t address, int rollOff)
{
    // The integer division flips the sign and halves toward zero: -24 sends 12 and -3 sends 1,
    // while +24 gives -12, sent as 0xF4 with the two upper bytes zero.
    encodeDspWrite (message, address, kDspRollOff, 0x00, lowByte (rollOff / -2));
}

void encodeLatencyRead (HNetMessage& message, uint8_t address)
{
    // Built by hand because encodeDspWrite would add an item byte and a 24-bit word, which this
    // read does not carry.
    beginRequest (message, address, HNetCommand::DspParameter);
    message.tx.append (kDspRead);
    message.tx.append (0x84);
    endRequest (message);
}

void encodeBassManagement (HNetMessage& message, uint8_t address, int channel, bool plus10, bool redirect)
{
    beginRequest (message, address, HNetCommand::BassManagement);
    // plus10 overrides redirect in this byte but not in the mask below. Channel 0x35 sends 2 and
    // 0x30 with both flags set, 2 and 0x05 with plus10 alone, and 1 and 0x30 with redirect alone.
    message.tx.append (plus10 ? 2 : (redirect ? 1 : 0));
    message.tx.append (static_cast<uint8_t> (channel & (redirect ? 0xF0 : 0x0F)));
    endRequest (message);
}

void encodePassThroughOff (HNetMessage& message, uint8_t address)
{
    beginRequest (message, address, HNetCommand::PassThrough);
    message.tx.append (0x00);
    endRequest (message);
}

void encodePackedSwitches (HNetMessage& message, uint8_t address, int a, int b, int c, int d)
{
    beginRequest (message, address, HNetCommand::PackedInputSelect);
    message.tx.append (0x40);
    message.tx.append (0x00);
    // Each switch is masked to two bits so that it cannot spill into its neighbour. The values 1,
    // 2, 3, 0 pack to 0x01 | 0x08 | 0x30 = 0x39.
    message.tx.append (static_cast<uint8_t> ((a & 3) | (b & 3) << 2 | (c & 3) << 4 | (d & 3) << 6));
    endRequest (message);
}

void encodeGlobalFlag2D (HNetMessage& message, uint8_t address, uint8_t value)
{
    beginRequest (message, address, HNetCommand::GlobalFlag2D);
    message.tx.append (value);
    endRequest (message);
}

void encodeAutoStandbyDelay (HNetMessage& message, uint8_t address, int32_t delay)
{
    beginRequest (message, address, HNetCommand::Power);
    message.tx.append (0x01);
    appendWord32 (message.tx, static_cast<uint32_t> (delay));
    endRequest (message);
}

void encodeAutoStandbyThreshold (HNetMessage& message, uint8_t address, int32_t thresholdDb)
{
    beginRequest (message, address, HNetCommand::Power);
    message.tx.append (0x02);
    // The cast keeps the two's-complement pattern, so -60 goes out as FF FF FF C4.
    appendWord32 (message.tx, static_cast<uint32_t> (thresholdDb));
    endRequest (message);
}

void encodePowerState (HNetMessage& message, uint8_t address, PowerState state)
{
    beginRequest (message, address, HNetCommand::Power);
    message.tx.append (0x03);
    message.tx.append (static_cast<uint8_t> (state));
    endRequest (message);
}

void encodeCrossoverHz (HNetMessage& message, uint8_t address, double hz) { encodeCrossoverByte (message, address, hz); }
void encodeCrossoverHz2 (HNetMessage& message, uint8_t address, double hz) { encodeCrossoverByte (message, address, hz); }
void encodeCrossoverHz3 (HNetMessage& message, uint8_t address, double hz) { encodeCrossoverByte (message, address, hz); }

void encodeGlobalFlag3D (HNetMessage& message, uint8_t address, uint8_t value)
{
    beginRequest (message, address, HNetCommand::GlobalFlag3D);
    message.tx.append (0x00);
    message.tx.append (value);
    endRequest (message);
}

void encodeLfeLevel (HNetMessage& message, uint8_t address, double dB)
{
    // The sign is tested after truncation, so -0.5 dB counts as 0. -3.7 dB becomes -3 and sends
    // 0xFD; 10 dB sends 0x0A. Out-of-range values keep their sign bit but not their size: -200
    // sends 0xB8 and 200 sends 0x48.
    const int64_t whole = toDeviceWordTruncated (dB);
    uint8_t byte = 0;
    if (whole < 0)
        byte = static_cast<uint8_t> (lowByte (whole) | 0x80);
    else if (whole > 0)
        byte = static_cast<uint8_t> (lowByte (whole) & 0x7F);
    beginRequest (message, address, HNetCommand::LfeLevel);
    message.tx.append (0x00);
    message.tx.append (byte);
    endRequest (message);
}

void encodeRoutingGen2 (HNetMessage& message, uint8_t address, uint8_t a, uint8_t routingType, uint32_t selectorWord)
{
    // The selector's four bytes are present for every routing type, so the frame length stays 15
    // whether or not the word is used.
    const bool sendsWord = routingType >= 2 && routingType <= 4;
    beginRequest (message, address, HNetCommand::InputRoutingWide);
    message.tx.append (a);
    message.tx.append (routingType);
    appendWord32 (message.tx, 0);
    appendWord32 (message.tx, sendsWord ? selectorWord : 0);
    endRequest (message);
}

void encodeBassExtensionXO (HNetMessage& message, uint8_t address, double hz)
{
    beginRequest (message, address, HNetCommand::BassExtensionCrossover);
    message.tx.append (0x00);
    // The mask comes after the rounding: 80.5 Hz goes up to 81 and is sent as 0x000051.
    appendWord24 (message.tx, static_cast<uint32_t> (toDeviceWordRounded (hz) & 0xFFFFFF));
    endRequest (message);
}
} // namespace hnet
