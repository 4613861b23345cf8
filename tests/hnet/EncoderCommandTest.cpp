/*
 * Pins the byte-level output of the hnet encoders: command codes, decibel-to-word conversions, and
 * the frames built for levels, delays, crossovers, standby, bass management, routing and flags.
 * The conversion tests compare single words, while the frame tests hand expectFrames a table whose
 * rows hold a label, a lambda that encodes into an HNetMessage, the expected bytes and a length.
 * That length is three more than the bytes listed, which leaves room for two CRC bytes and the end
 * flag. The last test carries one frame through finishRequestFrame, which has to follow encoding
 * because it works on the bytes already built.
 */
#include "EncoderTestSupport.h"

#include "hnet/Encoders.h"

#include <gtest/gtest.h>

#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using namespace hnet;
using namespace encodertest;

// The codes are written out by hand so that a renumbered enumerator fails here instead of silently
// changing what goes on the wire. The table is a plain list, so a new HNetCommand value goes
// unchecked until a row is added for it.
TEST (EncoderCommand, CommandBytes)
{
    const std::vector<std::pair<HNetCommand, uint8_t>> commands {
        { HNetCommand::AssignAddress, 0x02 }, { HNetCommand::ResetAddresses, 0x03 }, { HNetCommand::Command04, 0x04 },
        { HNetCommand::OperatingMode, 0x05 }, { HNetCommand::FirmwareStep, 0x07 }, { HNetCommand::Ping, 0x08 },
        { HNetCommand::InputSelect, 0x0D }, { HNetCommand::DspParameter, 0x10 }, { HNetCommand::BassManagement, 0x11 },
        { HNetCommand::Memory, 0x15 }, { HNetCommand::PassThrough, 0x16 }, { HNetCommand::Control, 0x17 },
        { HNetCommand::PackedInputSelect, 0x18 }, { HNetCommand::SerialText, 0x19 }, { HNetCommand::MasterLevel, 0x1F },
        { HNetCommand::Identity, 0x22 }, { HNetCommand::StartupLevel, 0x23 }, { HNetCommand::MuteLed, 0x2B },
        { HNetCommand::GlobalFlag2D, 0x2D }, { HNetCommand::Version, 0x39 }, { HNetCommand::Power, 0x3A },
        { HNetCommand::Crossover, 0x3B }, { HNetCommand::PassThroughFlag, 0x3C }, { HNetCommand::GlobalFlag3D, 0x3D },
        { HNetCommand::LfeLevel, 0x3E }, { HNetCommand::InputRouting, 0x40 }, { HNetCommand::MultiChannelAes, 0x42 },
        { HNetCommand::GroupDelayCompensation, 0x43 }, { HNetCommand::InputRoutingWide, 0x44 },
        { HNetCommand::BassExtensionCrossover, 0x4B }, { HNetCommand::StatusGen2, 0x55 },
        { HNetCommand::JsonText, 0x70 },
        { HNetCommand::WhoIsUnaddressed, 0xFE },
    };
    for (const auto& [command, byte] : commands)
        EXPECT_EQ (toByte (command), byte);
}

// Q23 turns decibels into a linear factor, 10^(dB / 20), and scales it by 0x7FFFFF. The fraction
// is dropped, not rounded: -20 dB is 0.1 * 8388607 = 838860.7, sent as 0C CC CC (838860), where
// rounding would give 0C CC CD. Levels above 0 dB are left to the caller, because +3 dB sets the
// top bit and a signed 24-bit reader would take the word as negative.
TEST (EncoderCommand, Q23Words)
{
    const std::vector<std::pair<double, std::string>> cases {
        { 0.0, "7F FF FF" },
        { -6.0206, "3F FF FF" },
        { -120.0, "00 00 08" },
        { -20.0, "0C CC CC" },
        { 3.0, "B4 CE 06" },   // not clamped: 1.41 * 0x7FFFFF, past the signed 24-bit range
        { -3.0, "5A 9D F6" },  // double precision throughout
    };
    // The level is streamed into the failure text because a bare hex mismatch would not tell which
    // row went wrong.
    for (const auto& [dB, hex] : cases)
        EXPECT_EQ (wordHex (Q23 (dB)), hex) << dB << " dB";
}

// masterLevelWord uses the same scale as Q23 but computes in float and keeps the result between
// zero and full scale. The two can differ in the last bit, so swapping one for the other changes
// the bytes sent even at ordinary levels.
TEST (EncoderCommand, MasterLevelWords)
{
    // Small levels fade out through truncation: -130 dB is 3.16e-7 * 8388607 = 2.65, cut to 2, and
    // -150 dB is 0.27, cut to 0. The infinities and NaN have rows of their own because converting
    // NaN or an out-of-range float to an integer is undefined in C++. NaN has to come out as
    // silence, not as full scale.
    const std::vector<std::pair<float, std::string>> cases {
        { 0.0f, "7F FF FF" },
        { -6.0206f, "3F FF FF" },
        { -20.0f, "0C CC CC" },
        { -120.0f, "00 00 08" },
        { -130.0f, "00 00 02" },
        { -3.0f, "5A 9D F7" },   // single-precision factor and product; Q23 gives 5A 9D F6
        { -9.15f, "2C A3 77" },  // Q23 gives 2C A3 76
        { -150.0f, "00 00 00" },
        { 3.0f, "7F FF FF" },    // held at full scale
        { 12.0f, "7F FF FF" },   // unheld, the 24-bit cut would give FD 93 BE
        { -std::numeric_limits<float>::infinity(), "00 00 00" },
        { std::numeric_limits<float>::infinity(), "7F FF FF" },
        { std::numeric_limits<float>::quiet_NaN(), "00 00 00" },
    };
    for (const auto& [dB, hex] : cases)
        EXPECT_EQ (wordHex (masterLevelWord (dB)), hex) << dB << " dB";

    // encodeMasterLevel takes no address and its frames start with FF, unlike the encoders that
    // are passed kAddress and start with 05.
    expectFrames ({
        { "master level 0 dB", [] (HNetMessage& m) { encodeMasterLevel (m, 0.0f); }, "FF 1F 7F FF FF", 8 },
        { "master level -20 dB", [] (HNetMessage& m) { encodeMasterLevel (m, -20.0f); }, "FF 1F 0C CC CC", 8 },
    });
}

// encodeLevel holds anything above 0 dB at full scale, where Q23 alone would give B4 CE 06 for +3
// dB. Delays are counted in samples at 48 per millisecond and rounded to the nearest: 200 ms is
// 9600 (0x2580), 0.03125 ms is 1.5 and goes up to 2, and 0.01 ms is 0.48 and falls to 0.
TEST (EncoderCommand, LevelDelayAndGainFrames)
{
    // Optional gain is sent in tenths of a decibel, limited to 0 to 18 dB and truncated: 20 dB
    // becomes 180 (0xB4), and 2.57 dB is 25.7 and becomes 25 (0x19). The steps variant maps 6, 12
    // and 18 dB to 1, 2 and 3, while 7 dB gives 0 rather than the nearest step. The latency read
    // carries no data word, so its frame is three bytes shorter than the others.
    expectFrames ({
        { "level +3 dB clamps", [] (HNetMessage& m) { encodeLevel (m, kAddress, 3.0); }, "05 10 01 00 7F FF FF", 10 },
        { "level 0 dB", [] (HNetMessage& m) { encodeLevel (m, kAddress, 0.0); }, "05 10 01 00 7F FF FF", 10 },
        { "level -20 dB", [] (HNetMessage& m) { encodeLevel (m, kAddress, -20.0); }, "05 10 01 00 0C CC CC", 10 },
        { "level -120 dB", [] (HNetMessage& m) { encodeLevel (m, kAddress, -120.0); }, "05 10 01 00 00 00 08", 10 },
        { "delay 200 ms", [] (HNetMessage& m) { encodeDelay (m, kAddress, 200.0); }, "05 10 02 00 00 25 80", 10 },
        { "delay 0.01 ms", [] (HNetMessage& m) { encodeDelay (m, kAddress, 0.01); }, "05 10 02 00 00 00 00", 10 },
        { "delay 1 ms", [] (HNetMessage& m) { encodeDelay (m, kAddress, 1.0); }, "05 10 02 00 00 00 30", 10 },
        { "delay half sample up", [] (HNetMessage& m) { encodeDelay (m, kAddress, 0.03125); }, "05 10 02 00 00 00 02", 10 },
        { "optional gain 20 dB", [] (HNetMessage& m) { encodeOptionalGain (m, kAddress, 20.0); }, "05 10 01 09 00 00 B4", 10 },
        { "optional gain -1 dB", [] (HNetMessage& m) { encodeOptionalGain (m, kAddress, -1.0); }, "05 10 01 09 00 00 00", 10 },
        { "optional gain 2.57 dB", [] (HNetMessage& m) { encodeOptionalGain (m, kAddress, 2.57); }, "05 10 01 09 00 00 19", 10 },
        { "optional gain 18 dB", [] (HNetMessage& m) { encodeOptionalGain (m, kAddress, 18.0); }, "05 10 01 09 00 00 B4", 10 },
        { "gain steps 6", [] (HNetMessage& m) { encodeOptionalGainSteps (m, kAddress, 6.0); }, "05 10 01 FF 00 00 01", 10 },
        { "gain steps 12", [] (HNetMessage& m) { encodeOptionalGainSteps (m, kAddress, 12.0); }, "05 10 01 FF 00 00 02", 10 },
        { "gain steps 18", [] (HNetMessage& m) { encodeOptionalGainSteps (m, kAddress, 18.0); }, "05 10 01 FF 00 00 03", 10 },
        { "gain steps 7", [] (HNetMessage& m) { encodeOptionalGainSteps (m, kAddress, 7.0); }, "05 10 01 FF 00 00 00", 10 },
        { "delay control", [] (HNetMessage& m) { encodeDelayControl (m, kAddress); }, "05 10 02 81 00 00 03", 10 },
        { "auto-standby gen1", [] (HNetMessage& m) { encodeAutoStandbyGen1 (m, kAddress, 48, 2); }, "05 10 02 85 30 00 02", 10 },
        { "latency read", [] (HNetMessage& m) { encodeLatencyRead (m, kAddress); }, "05 10 82 84", 7 },
    });
}

// Fractional frequencies round to the nearest whole hertz, with halves going up: 99.5 becomes 100
// (0x64) while 99.49 stays at 99 (0x63). Thresholds are negative and go out as four bytes of two's
// complement, so -75 is FF FF FF B5. Padding the low byte with zeros instead would turn it into
// 181.
TEST (EncoderCommand, IntegerWordFrames)
{
    // Field widths differ between encoders. 300 (0x12C) survives as 01 2C in the auto-standby
    // delay, but encodeCrossoverHz sends one byte and keeps just 0x2C, which is 44. The 70000 row
    // (0x11170) shows that the bass-extension crossover is not cut at 16 bits.
    expectFrames ({
        { "crossover24 85", [] (HNetMessage& m) { encodeCrossover24 (m, kAddress, 85.0); }, "05 10 03 00 00 00 55", 10 },
        { "crossover24 halves up", [] (HNetMessage& m) { encodeCrossover24 (m, kAddress, 99.5); }, "05 10 03 00 00 00 64", 10 },
        { "crossover24 below half", [] (HNetMessage& m) { encodeCrossover24 (m, kAddress, 99.49); }, "05 10 03 00 00 00 63", 10 },
        { "bass-extension XO 120", [] (HNetMessage& m) { encodeBassExtensionXO (m, kAddress, 120.0); }, "05 4B 00 00 00 78", 9 },
        { "bass-extension XO 70000", [] (HNetMessage& m) { encodeBassExtensionXO (m, kAddress, 70000.0); }, "05 4B 00 01 11 70", 9 },
        { "auto-standby delay 255", [] (HNetMessage& m) { encodeAutoStandbyDelay (m, kAddress, 255); }, "05 3A 01 00 00 00 FF", 10 },
        { "auto-standby delay 300", [] (HNetMessage& m) { encodeAutoStandbyDelay (m, kAddress, 300); }, "05 3A 01 00 00 01 2C", 10 },
        { "threshold -75", [] (HNetMessage& m) { encodeAutoStandbyThreshold (m, kAddress, -75); }, "05 3A 02 FF FF FF B5", 10 },
        { "threshold -68", [] (HNetMessage& m) { encodeAutoStandbyThreshold (m, kAddress, -68); }, "05 3A 02 FF FF FF BC", 10 },
        { "threshold -61", [] (HNetMessage& m) { encodeAutoStandbyThreshold (m, kAddress, -61); }, "05 3A 02 FF FF FF C3", 10 },
        { "power wake", [] (HNetMessage& m) { encodePowerState (m, kAddress, PowerState::Wake); }, "05 3A 03 7F", 7 },
        { "power standby", [] (HNetMessage& m) { encodePowerState (m, kAddress, PowerState::Standby); }, "05 3A 03 02", 7 },
        { "crossover 80", [] (HNetMessage& m) { encodeCrossoverHz (m, kAddress, 80.0); }, "05 3B 00 50", 7 },
        { "crossover2 full band", [] (HNetMessage& m) { encodeCrossoverHz2 (m, kAddress, 1.0); }, "05 3B 00 01", 7 },
        { "crossover3 119.5", [] (HNetMessage& m) { encodeCrossoverHz3 (m, kAddress, 119.5); }, "05 3B 00 78", 7 },
        { "crossover low 8 bits", [] (HNetMessage& m) { encodeCrossoverHz (m, kAddress, 300.0); }, "05 3B 00 2C", 7 },
        { "firmware step", [] (HNetMessage& m) { encodeFirmwareStep (m, kAddress, 1, 2, 0xFE, 4); }, "05 07 01 02 FE 04", 9 },
    });
}

// The two flags of encodeBassManagement do separate jobs. plus10 sets the mode byte to 02 whatever
// redirect says, redirect alone sets it to 01, and neither leaves it at 00. redirect also picks
// the nibble that is kept: 0x78 becomes 0x70 with it, and 0x08 with plus10 alone.
TEST (EncoderCommand, BassManagementLfeAndRollOff)
{
    // The LFE level is truncated toward zero, then sent as its low seven bits with the sign in bit
    // 7. -200 ends in 0x38 and becomes 0xB8 with the sign set, while +200 is 0xC8 and drops to
    // 0x48, so levels out of range wrap instead of clamping. Roll-off is the negated value halved,
    // which makes -5 give 2, the same as -4.
    expectFrames ({
        { "tail", [] (HNetMessage& m) { encodeBassManagementTail (m, kAddress); }, "05 10 03 04 00 00 78", 10 },
        { "plus10 keeps low nibble", [] (HNetMessage& m) { encodeBassManagement (m, kAddress, 0x78, true, false); }, "05 11 02 08", 7 },
        { "plus10 wins over redirect", [] (HNetMessage& m) { encodeBassManagement (m, kAddress, 0x78, true, true); }, "05 11 02 70", 7 },
        { "redirect keeps high nibble", [] (HNetMessage& m) { encodeBassManagement (m, kAddress, 0x78, false, true); }, "05 11 01 70", 7 },
        { "plain channel 7", [] (HNetMessage& m) { encodeBassManagement (m, kAddress, 7, false, false); }, "05 11 00 07", 7 },
        { "lfe -10", [] (HNetMessage& m) { encodeLfeLevel (m, kAddress, -10.0); }, "05 3E 00 F6", 7 },
        { "lfe +10", [] (HNetMessage& m) { encodeLfeLevel (m, kAddress, 10.0); }, "05 3E 00 0A", 7 },
        { "lfe 0", [] (HNetMessage& m) { encodeLfeLevel (m, kAddress, 0.0); }, "05 3E 00 00", 7 },
        { "lfe -10.9 truncates", [] (HNetMessage& m) { encodeLfeLevel (m, kAddress, -10.9); }, "05 3E 00 F6", 7 },
        { "lfe -0.5 is 0", [] (HNetMessage& m) { encodeLfeLevel (m, kAddress, -0.5); }, "05 3E 00 00", 7 },
        { "lfe -200 keeps bit 7", [] (HNetMessage& m) { encodeLfeLevel (m, kAddress, -200.0); }, "05 3E 00 B8", 7 },
        { "lfe +200 low 7 bits", [] (HNetMessage& m) { encodeLfeLevel (m, kAddress, 200.0); }, "05 3E 00 48", 7 },
        { "roll-off 0", [] (HNetMessage& m) { encodeRollOff (m, kAddress, 0); }, "05 10 08 00 00 00 00", 10 },
        { "roll-off -2", [] (HNetMessage& m) { encodeRollOff (m, kAddress, -2); }, "05 10 08 00 00 00 01", 10 },
        { "roll-off -4", [] (HNetMessage& m) { encodeRollOff (m, kAddress, -4); }, "05 10 08 00 00 00 02", 10 },
        { "roll-off -6", [] (HNetMessage& m) { encodeRollOff (m, kAddress, -6); }, "05 10 08 00 00 00 03", 10 },
        { "roll-off -5 truncates", [] (HNetMessage& m) { encodeRollOff (m, kAddress, -5); }, "05 10 08 00 00 00 02", 10 },
    });
}

// For inputs 1 to 3 the first data byte holds the input number in its high nibble and 1 in its low
// nibble, and the second holds the selection. Selections 5 and -1 come out as 0. Input 4 with
// selection 4 breaks the pattern with 40 01, so encodeAesChannel4 cannot be folded into the
// others.
TEST (EncoderCommand, InputSelectionAndRouting)
{
    // Packed switches take two bits each, the first argument lowest: 1, 2, 3, 0 is 1 + 2 * 4 + 3 *
    // 16 = 57 (0x39). Masking keeps a large value from spilling into its neighbour, so 5, 4, 0, 6
    // is packed as 1, 0, 0, 2, giving 0x81. Wide routing writes its 16-bit value high byte first
    // for types 2, 3 and 4. The rows for types 0, 1 and 5 pass 0xBEEF to prove that it is left
    // out.
    expectFrames ({
        { "input 4 selection 4", [] (HNetMessage& m) { encodeAesChannel4 (m, kAddress, 4); }, "05 0D 40 01", 7 },
        { "input 4 selection 0", [] (HNetMessage& m) { encodeAesChannel4 (m, kAddress, 0); }, "05 0D 41 00", 7 },
        { "input 1 selection 1", [] (HNetMessage& m) { encodeAesChannel1 (m, kAddress, 1); }, "05 0D 11 01", 7 },
        { "input 2 selection 2", [] (HNetMessage& m) { encodeAesChannel2 (m, kAddress, 2); }, "05 0D 21 02", 7 },
        { "input 3 selection 3", [] (HNetMessage& m) { encodeAesChannel3 (m, kAddress, 3); }, "05 0D 31 03", 7 },
        { "input 3 selection 5", [] (HNetMessage& m) { encodeAesChannel3 (m, kAddress, 5); }, "05 0D 31 00", 7 },
        { "input 1 selection -1", [] (HNetMessage& m) { encodeAesChannel1 (m, kAddress, -1); }, "05 0D 11 00", 7 },
        { "packed 3 3 3 3", [] (HNetMessage& m) { encodePackedSwitches (m, kAddress, 3, 3, 3, 3); }, "05 18 40 00 FF", 8 },
        { "packed 1 2 3 0", [] (HNetMessage& m) { encodePackedSwitches (m, kAddress, 1, 2, 3, 0); }, "05 18 40 00 39", 8 },
        { "packed masks to 2 bits", [] (HNetMessage& m) { encodePackedSwitches (m, kAddress, 5, 4, 0, 6); }, "05 18 40 00 81", 8 },
        { "wide routing type 1", [] (HNetMessage& m) { encodeRoutingGen2 (m, kAddress, 0x01, 1, 0xBEEF); }, "05 44 01 01 00 00 00 00 00 00 00 00", 15 },
        { "wide routing type 0", [] (HNetMessage& m) { encodeRoutingGen2 (m, kAddress, 0x01, 0, 0xBEEF); }, "05 44 01 00 00 00 00 00 00 00 00 00", 15 },
        { "wide routing type 5", [] (HNetMessage& m) { encodeRoutingGen2 (m, kAddress, 0x01, 5, 0xBEEF); }, "05 44 01 05 00 00 00 00 00 00 00 00", 15 },
        { "wide routing type 2", [] (HNetMessage& m) { encodeRoutingGen2 (m, kAddress, 0x02, 2, 0x1234); }, "05 44 02 02 00 00 00 00 00 00 12 34", 15 },
        { "wide routing type 3", [] (HNetMessage& m) { encodeRoutingGen2 (m, kAddress, 0x02, 3, 0xBEEF); }, "05 44 02 03 00 00 00 00 00 00 BE EF", 15 },
        { "wide routing type 4", [] (HNetMessage& m) { encodeRoutingGen2 (m, kAddress, 0x02, 4, 0x8001); }, "05 44 02 04 00 00 00 00 00 00 80 01", 15 },
    });
}

// Flag 2D has one data byte while flag 3D puts a zero byte ahead of its value, so the two encoders
// are not interchangeable. The row with 0xFF shows that the address argument goes out as given.
TEST (EncoderCommand, FlagsAndPassThrough)
{
    expectFrames ({
        { "pass-through off", [] (HNetMessage& m) { encodePassThroughOff (m, kAddress); }, "05 16 00", 6 },
        { "flag 2D on", [] (HNetMessage& m) { encodeGlobalFlag2D (m, kAddress, 1); }, "05 2D 01", 6 },
        { "flag 2D broadcast off", [] (HNetMessage& m) { encodeGlobalFlag2D (m, 0xFF, 0); }, "FF 2D 00", 6 },
        { "flag 3D off", [] (HNetMessage& m) { encodeGlobalFlag3D (m, kAddress, 0); }, "05 3D 00 00", 7 },
        { "flag 3D on", [] (HNetMessage& m) { encodeGlobalFlag3D (m, kAddress, 1); }, "05 3D 00 01", 7 },
    });
}

// The tail frame as it goes on the wire: CRC over the built bytes, end flag, nothing escaped here.
TEST (EncoderCommand, FinishedTailFrame)
{
    HNetMessage message;
    encodeBassManagementTail (message, kAddress);
    // Stops the test when finishing fails, since the wire bytes would mean nothing then. The seven
    // built bytes grow to ten: the CRC bytes 47 60 and the end flag 7E are added.
    ASSERT_TRUE (finishRequestFrame (message.tx));
    EXPECT_EQ (sim::toHex (message.tx.wire.data(), (size_t) message.tx.wireLength), "05 10 03 04 00 00 78 47 60 7E");
}
} // namespace
} // namespace TAV_FILE_ID
