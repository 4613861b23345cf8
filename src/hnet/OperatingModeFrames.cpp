/*
 * Builds the operating-mode request for four device families from one common set of inputs. Each
 * encoder first picks a sub-command and flags through an if/else chain, so when several signals
 * are set the earliest in the chain wins; the order differs between families. Driver bits or an
 * output's channel bit complete the flags, and 24-bit level and frequency words follow where the
 * family's frame has them. endRequest closes every frame once its last byte is in.
 */
#include "OperatingModeFrames.h"

#include "DeviceWord.h"
#include "Encoders.h"

#include <cmath>

namespace hnet
{
namespace
{
constexpr double kTwoPiOver192k = 3.272492438554764e-05;

// Generator level words of the first-generation and TE tone frames.
uint32_t toneLevelWord (double exponent)
{
    // The exponent counts decades of amplitude, 20 dB each: -1.45 is -29 dB, -1.1 is -22 dB and
    // -6.1 is -122 dB.
    return fixedPointWord (std::pow (10.0, exponent));
}

uint32_t levelMinus1_45() { return toneLevelWord (-1.45); }   // 04 8A A7
uint32_t levelMinus1_1() { return toneLevelWord (-1.1); }     // 0A 2A DA
uint32_t levelMinus6_1() { return toneLevelWord (-6.1); }     // 00 00 06

uint32_t clampedLevelQ23 (int32_t level)
{
    // Levels above 0 are held at 0; negative ones pass unchanged.
    return Q23 (level > 0 ? 0.0 : static_cast<double> (level));
}

// Leaves the request open: the caller appends its words, if any, and must call endRequest.
void appendHeader (HNetMessage& message, uint8_t address, uint8_t sub, uint8_t mode, uint8_t flags)
{
    beginRequest (message, address, HNetCommand::OperatingMode);
    message.tx.append (sub);
    message.tx.append (mode);
    message.tx.append (0x00);
    message.tx.append (flags);
}
} // namespace

uint32_t F24 (int32_t frequency, double scale)
{
    // 1000 Hz at the TE scale gives 274516.56, truncated to 274516, which is sent as 04 30 54.
    const int64_t x = toDeviceWordTruncated (static_cast<double> (frequency) * scale * kTwoPiOver192k);
    // Each byte is the truncated quotient modulo 256, as the devices expect it.
    const auto byteOf = [x] (int64_t divisor) { return static_cast<uint32_t> (static_cast<uint64_t> (x / divisor) & 0xFFu); };
    // Dividing, unlike shifting, rounds negative values toward zero: x = -1 gives 00 00 FF, not FF
    // FF FF.
    return byteOf (65536) << 16 | byteOf (256) << 8 | byteOf (1);
}

void encodeOperatingMode (HNetMessage& message, uint8_t address, const OperatingModeInputs& in)
{
    uint8_t sub = 4;
    uint8_t flags = 0x80;
    uint32_t levelField = 0x000016;
    // A negative level goes out as 24-bit two's complement, so -20 becomes FF FF EC. Level 0 is
    // replaced by 0x000016.
    if (in.generator || in.pinkNoise)
        levelField = in.level == 0 ? 0x000016 : static_cast<uint32_t> (in.level) & 0xFFFFFFu;
    else if (in.sineTone)
        sub = 8;
    else if (in.measurement)
        sub = 5;
    else
    {
        flags = 0x00;
        levelField = 0xFFFFEA;
    }

    // allDrivers equals the three driver bits together. A generator with the woofer alone ends
    // with flags 0x90.
    if (in.allDrivers) flags |= 0x1C;
    if (in.woofer) flags |= 0x10;
    if (in.middle) flags |= 0x08;
    if (in.tweeter) flags |= 0x04;

    const uint32_t frequencyField = in.sineTone ? static_cast<uint32_t> (in.frequency) & 0xFFFFFFu : 0x000190;

    beginRequest (message, address, HNetCommand::OperatingMode);
    message.tx.append (sub);
    message.tx.append (flags);
    message.tx.append (0x00);
    message.tx.append (0x00);
    appendWord24 (message.tx, levelField);
    appendWord24 (message.tx, frequencyField);
    appendWord24 (message.tx, 0x0002DA);
    endRequest (message);
}

void encodeGen1MonitorMode (HNetMessage& message, uint8_t address, const OperatingModeInputs& in)
{
    uint8_t sub = 6;
    uint8_t flags = 0x03;
    if (in.generator || in.pinkNoise)
        sub = 4;
    else if (in.measurement)
        sub = 5;
    else if (in.sineTone)
        sub = 0;
    else
        flags = 0x00;

    // Assigning loses nothing here: flags is 0x03 or 0x00, and 0x23 contains both low bits.
    // Tweeter and woofer together give 0xA3.
    if (in.tweeter) flags = 0x23;
    if (in.middle) flags |= 0x43;
    if (in.woofer) flags |= 0x83;
    if (in.allDrivers) flags |= 0x03;

    appendHeader (message, address, sub, 0x80, flags);
    if (sub == 0)
    {
        appendWord24 (message.tx, levelMinus1_45());
        appendWord24 (message.tx, F24 (in.frequency, kF24ScaleGen1));
    }
    endRequest (message);
}

void encodeTeSubwooferMode (HNetMessage& message, uint8_t address, const OperatingModeInputs& in)
{
    uint8_t sub = 0;
    uint8_t flags = 0x00;
    if (in.generator)
        flags = 0x03;
    else if (in.sineTone)
        flags = 0xFF;
    else if (in.pinkNoise)
    {
        sub = 1;
        flags = 0xFF;
    }
    else if (in.measurement)
    {
        sub = 5;
        flags = 0xFF;
    }

    // allDrivers counts as the woofer only when neither middle nor tweeter is set. Where flags is
    // already 0xFF this changes nothing; a generator's 0x03 becomes 0x83.
    if (in.woofer || (in.allDrivers && ! in.middle && ! in.tweeter))
        flags |= 0x83;

    appendHeader (message, address, sub, 0x40, flags);
    // Normal operation also lands here, with flags 0x00, and still carries both tone words. Only
    // the sign of the level matters for the tone: it picks one of two fixed words.
    if (sub == 0)
    {
        appendWord24 (message.tx, in.level >= 0 ? levelMinus1_45() : levelMinus6_1());
        appendWord24 (message.tx, F24 (in.frequency, kF24ScaleTe));
    }
    else
        appendWord24 (message.tx, clampedLevelQ23 (in.level));
    endRequest (message);
}

void encodeTeMonitorMode (HNetMessage& message, uint8_t address, int output, const OperatingModeInputs& in)
{
    // Output 3 gives 1 << 2 = 0x04.
    const uint8_t channel = (output >= 1 && output <= 8) ? static_cast<uint8_t> (1u << (output - 1)) : 0;
    const uint32_t toneLevel = in.level >= 0 ? levelMinus1_1() : levelMinus6_1();

    const auto levelFrame = [&] (uint8_t sub)
    {
        appendHeader (message, address, sub, 0x40, channel);
        appendWord24 (message.tx, clampedLevelQ23 (in.level));
    };
    const auto toneFrame = [&] (uint8_t channelByte)
    {
        appendHeader (message, address, 0x00, 0x40, channelByte);
        appendWord24 (message.tx, toneLevel);
        appendWord24 (message.tx, F24 (in.frequency, kF24ScaleTe));
    };

    // Generator and pink noise produce the same frame. Normal operation is a tone frame with no
    // channel selected.
    if (in.generator)
        levelFrame (0x02);
    else if (in.sineTone)
        toneFrame (channel);
    else if (in.pinkNoise)
        levelFrame (0x02);
    else if (in.measurement)
        levelFrame (0x05);
    else
        toneFrame (0x00);
    endRequest (message);
}
} // namespace hnet
