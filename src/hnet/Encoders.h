#pragma once

#include "HNetCommand.h"
#include "HNetFrame.h"

#include <cstdint>
#include <initializer_list>

// Payload words and the request encoders of the device command set.
//
// Every encoder clears the message, writes the destination address and the command byte,
// appends its payload with HNetBuffer::append and sets tx.length to the bytes written plus 3.
// Encoders do no checking beyond the level clamps they name: a value outside its field is
// cut to the field's low bytes. Multi-byte integers are big-endian.
namespace hnet
{
// ---- payload words (24-bit words are returned in the low three bytes) ----

// Q23 level: 10^(dB/20) * 0x7FFFFF truncated toward zero, low three bytes. Not clamped.
uint32_t Q23 (double dB);

// Master level word: the linear factor 10^(dB/20) rounded to single precision, multiplied by
// 0x7FFFFF in single precision, truncated toward zero, low three bytes. Levels above 0 dB are
// held at full scale (past +6.02 dB the word would lose its top bit to the 24-bit cut); NaN and
// -inf give 0.
uint32_t masterLevelWord (float dB);

// 24-bit two's-complement fixed-point word: value * 0x7FFFFF truncated toward zero, modulo 2^24.
// Q23 is this word of the linear factor.
uint32_t fixedPointWord (double value);

void appendWord24 (HNetBuffer& buffer, uint32_t word);   // low three bytes, big-endian
void appendWord32 (HNetBuffer& buffer, uint32_t word);   // four bytes, big-endian

// Clears the message and writes address and command: the start of every request.
void beginRequest (HNetMessage& message, uint8_t address, HNetCommand command);
// Sets tx.length to the bytes written plus 3 (CRC high, CRC low, end flag).
void endRequest (HNetMessage& message);
// A whole request of address, command and plain payload bytes: the frames senders build inline.
void encodeRequest (HNetMessage& message, uint8_t address, HNetCommand command, std::initializer_list<uint8_t> payload = {});

// ---- encoders (frame bytes after the address in brackets) ----

void encodeMasterLevel (HNetMessage& message, float dB);                         // to 0xFF: [1F masterLevelWord(dB)]
void encodeFirmwareStep (HNetMessage& message, uint8_t address, uint8_t a, uint8_t b, uint8_t c, uint8_t d); // [07 a b c d]

// [0D, n << 4 | f, v]: selection 1..3 gives f = 1, v = selection; 4 gives f = 0, v = 1; else f = 1, v = 0.
void encodeInputSelect (HNetMessage& message, uint8_t address, int input, int selection);
void encodeAesChannel1 (HNetMessage& message, uint8_t address, int selection);
void encodeAesChannel2 (HNetMessage& message, uint8_t address, int selection);
void encodeAesChannel3 (HNetMessage& message, uint8_t address, int selection);
void encodeAesChannel4 (HNetMessage& message, uint8_t address, int selection);

void encodeLevel (HNetMessage& message, uint8_t address, double dB);             // [10 01 00 Q23(min(dB, 0))]
void encodeOptionalGain (HNetMessage& message, uint8_t address, double dB);      // [10 01 09 00 00 g], g = trunc(10 dB) in 0..180
void encodeOptionalGainSteps (HNetMessage& message, uint8_t address, double dB); // [10 01 FF 00 00 k], k = 1/2/3 for exactly 6/12/18 dB
void encodeDelay (HNetMessage& message, uint8_t address, double ms);             // [10 02 00 samples(3)], floor(ms * 48 + 0.5)
void encodeDelayControl (HNetMessage& message, uint8_t address);                 // [10 02 81 00 00 03]
void encodeAutoStandbyGen1 (HNetMessage& message, uint8_t address, uint8_t sensitivityCode, uint8_t delaySetting); // [10 02 85 s 00 d]
void encodeCrossover24 (HNetMessage& message, uint8_t address, double hz);       // [10 03 00 Hz(3)], nearest integer
void encodeBassManagementTail (HNetMessage& message, uint8_t address);           // [10 03 04 00 00 78]
void encodeRollOff (HNetMessage& message, uint8_t address, int rollOff);         // [10 08 00 00 00 r], r = rollOff / -2
void encodeLatencyRead (HNetMessage& message, uint8_t address);                  // [10 82 84]

// [11 x y]: x = 2 when plus10, else redirect (0/1); y = channel & 0xF0 when redirect, else channel & 0x0F.
void encodeBassManagement (HNetMessage& message, uint8_t address, int channel, bool plus10, bool redirect);

void encodePassThroughOff (HNetMessage& message, uint8_t address);               // [16 00]
void encodePackedSwitches (HNetMessage& message, uint8_t address, int a, int b, int c, int d); // [18 40 00 a|b<<2|c<<4|d<<6]
void encodeGlobalFlag2D (HNetMessage& message, uint8_t address, uint8_t value);  // [2D v]
void encodeAutoStandbyDelay (HNetMessage& message, uint8_t address, int32_t delay);        // [3A 01 delay(4)]
void encodeAutoStandbyThreshold (HNetMessage& message, uint8_t address, int32_t thresholdDb); // [3A 02 dB(4)]

// The power state a device is switched to: [3A 03 state].
enum class PowerState : uint8_t
{
    Off = 0x00,
    On = 0x01,
    Standby = 0x02,
    Wake = 0x7F,
};
void encodePowerState (HNetMessage& message, uint8_t address, PowerState state);

// [3B 00 Hz]: one byte, the nearest integer's low 8 bits. The three names build the same frame.
void encodeCrossoverHz (HNetMessage& message, uint8_t address, double hz);
void encodeCrossoverHz2 (HNetMessage& message, uint8_t address, double hz);
void encodeCrossoverHz3 (HNetMessage& message, uint8_t address, double hz);

void encodeGlobalFlag3D (HNetMessage& message, uint8_t address, uint8_t value);  // [3D 00 v]

// [3E 00 v]: v = dB truncated to whole dB; negative: two's complement with bit 7 set; positive: low 7 bits.
void encodeLfeLevel (HNetMessage& message, uint8_t address, double dB);

// [44 a t 00 00 00 00 w3 w2 w1 w0]: the selector word for routing types 2, 3 and 4, zeros otherwise.
void encodeRoutingGen2 (HNetMessage& message, uint8_t address, uint8_t a, uint8_t routingType, uint32_t selectorWord);

void encodeBassExtensionXO (HNetMessage& message, uint8_t address, double hz);   // [4B 00 Hz(3)], nearest integer
} // namespace hnet
