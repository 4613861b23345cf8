#pragma once

#include "HNetFrame.h"

#include <cstdint>

// Filter coefficient frames (command 0x10): first-generation 24-bit fixed-point words computed
// for the device's own sample rate, the second-generation float biquad, and the band readback.
namespace hnet
{
// ---- first generation (fixed-point words, see fixedPointWord in Encoders.h) ----

// Words of a notch. f in Hz, gain in dB, fs the band's sample rate (fs / 2 is an integer division).
struct Gen1NotchWords
{
    uint32_t c = 0;   // -cos(w0)
    uint32_t fs = 0;  // sample rate, 24-bit integer
    uint32_t g = 0;   // 10^(g/20) / 2
    uint32_t k = 0;   // (1 - tan(w0 / 2Q)) / (1 + tan(w0 / 2Q))
    uint32_t s = 0;   // sqrt(1 - C^2)
    uint32_t u = 0;   // sqrt(1 - K^2)
};

struct Gen1ShelfWords
{
    uint32_t e = 0;   // shelf corner word, see shelfCornerValue
    uint32_t fs = 0;
    uint32_t g = 0;
    uint32_t s = 0;   // sqrt(1 - E^2)
};

// The largest gain a first-generation notch word carries (20 log10 2 dB, in single precision
// just below it): its halved linear gain then fills the signed 24-bit word; above it the word wraps.
constexpr float kGen1NotchGainCeilingDb = 6.0205998f;

// Notch words in double precision (monitor and TE monitor notches).
Gen1NotchWords gen1NotchWords (double f, double gainDb, double q, int32_t fs);

// The shelf's E value before it becomes a word: w = f * (2 * (pi / fs)), the bracket in single
// precision; E = (tan(w/2) - 1) / (tan(w/2) + 1), -0.9999999 above w = 2.03444, +0.9999999 below 1e-4.
double shelfCornerValue (double f, int32_t fs);
Gen1ShelfWords gen1ShelfWords (double f, double gainDb, int32_t fs);

// [10 05 band C FS G K], length 19. Its K uses a single-precision pi * f / (fs / 2).
void encodeSubwooferNotch (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, double q, int32_t fs);
// [10 07 band C FS G K S U], length 25.
void encodeMonitorNotch (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, double q, int32_t fs);
// [10 0D band C FS G K S U], length 25; band = output + 16 * index + 15.
void encodeTeMonitorNotch (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, double q, int32_t fs);
// [10 06 band E FS G S], length 19; band = index + 1 (low shelves) or index + 0x81 (high shelves).
void encodeGen1Shelf (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, int32_t fs);

// ---- second generation (single-precision floats, little-endian) ----

// A biquad already normalised by a0, feedback terms negated, as the devices take it.
struct BiquadFloats
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float negA1 = 0.0f;   // -a1 / a0
    float negA2 = 0.0f;   // -a2 / a0
};

// Notch (peaking) biquad at the design rate fs, every term in double precision with
// w0 = f * 6.2831855f / fs; only the five results are rounded to float. Gain 0 gives the identity.
BiquadFloats gen2NotchBiquad (double f, double gainDb, double q, double fs);

// `Gen2BiquadFrame`: [10 0E band b0 b1 b2 -a1 -a2 00], length 28 (the trailing 0 is covered by the CRC).
// A non-finite coefficient is never sent: the message is left cleared (length 0, which
// finishRequestFrame refuses) and the result is false.
[[nodiscard]] bool Gen2BiquadFrame (HNetMessage& message, uint8_t address, uint8_t band, const BiquadFloats& biquad);

// Woofer-extension coefficients: [10 sub set b0 b1 b2 -a1 -a2] (sub 0x11 BW bank, 0x12 FW bank),
// length 27, no trailing byte. Non-finite coefficients: as Gen2BiquadFrame.
[[nodiscard]] bool encodeWooferExtensionCoefficients (HNetMessage& message, uint8_t address, uint8_t subCommand, uint8_t set,
                                                      const BiquadFloats& biquad);

// ---- readback ----

namespace FilterReadback
{
constexpr uint8_t SubwooferNotch = 0x85;  // first-generation subwoofer notches
constexpr uint8_t MonitorShelf = 0x86;    // first-generation monitor shelves
constexpr uint8_t MonitorNotch = 0x87;    // first-generation monitor notches
constexpr uint8_t TeMonitorNotch = 0x8D;  // TE monitor notches
constexpr uint8_t Gen2Band = 0x8E;        // second-generation bands
} // namespace FilterReadback

// [10 sub band], length 7.
void encodeFilterRead (HNetMessage& message, uint8_t address, uint8_t band,
                       uint8_t subCommand = FilterReadback::SubwooferNotch);

// The band's sample rate of an acknowledged readback reply (bytes 5, 6, 7, big-endian).
// False, and `sampleRate` untouched, unless the status is 0x09 and the reply holds those bytes.
[[nodiscard]] bool parseFilterReadSampleRate (const HNetBuffer& reply, int32_t& sampleRate);
} // namespace hnet
