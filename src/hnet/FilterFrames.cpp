/*
 * Computes filter coefficients, packs them into DSP parameter frames, and reads a band's sample
 * rate out of a reply. First-generation filters become 24-bit fixed-point words, big-endian;
 * second-generation ones travel as five little-endian floats. In both cases beginDspWrite opens
 * the frame, the values follow in a fixed order, and the length is set last. The float encoders
 * test their coefficients before writing, while a non-finite fixed-point value simply becomes a
 * zero word.
 */
#include "FilterFrames.h"

#include "DeviceWord.h"
#include "Encoders.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace hnet
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kPiSingle = 3.1415927f;
constexpr float kTwoPiSingle = 6.2831855f;

constexpr uint8_t kSubwooferNotch = 0x05;
constexpr uint8_t kShelf = 0x06;
constexpr uint8_t kMonitorNotch = 0x07;
constexpr uint8_t kTeMonitorNotch = 0x0D;
constexpr uint8_t kBiquad = 0x0E;

uint32_t sampleRateWord (int32_t fs)
{
    return static_cast<uint32_t> (fs) & 0xFFFFFFu;
}

// Gains are sent halved.
double halfGain (double gainDb)
{
    // 0 dB becomes 0.5 and so the word 0x3FFFFF; the halving leaves room for boost before the
    // signed 24-bit word is full.
    return std::pow (10.0, gainDb / 20.0) / 2.0;
}

// The all-pass coefficient of a notch.
double notchK (double w0OverTwoQ)
{
    // Starts at 1 for an argument of 0 and reaches 0 at pi/4, where the tangent is 1. A wider
    // notch (smaller q) therefore gives a smaller K.
    const double t = std::tan (w0OverTwoQ);
    return (1.0 - t) / (1.0 + t);
}

double complement (double x)
{
    // Needs x within -1 to 1, as with 0.6 giving 0.8; outside it the root is NaN, which
    // fixedPointWord turns into 0.
    return std::sqrt (1.0 - x * x);
}

void appendFloat (HNetBuffer& buffer, float value)
{
    uint32_t bits = 0;
    // Copying the bytes reads the float's bit pattern without breaking aliasing rules: 1.0f is
    // 0x3F800000 and goes out as 00 00 80 3F.
    std::memcpy (&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8)
        buffer.append (static_cast<uint8_t> (bits >> shift));   // little-endian
}

bool allFinite (const BiquadFloats& b)
{
    return std::isfinite (b.b0) && std::isfinite (b.b1) && std::isfinite (b.b2)
        && std::isfinite (b.negA1) && std::isfinite (b.negA2);
}

void appendBiquad (HNetBuffer& buffer, const BiquadFloats& b)
{
    for (float value : { b.b0, b.b1, b.b2, b.negA1, b.negA2 })
        appendFloat (buffer, value);
}

void beginDspWrite (HNetMessage& message, uint8_t address, uint8_t sub, uint8_t band)
{
    beginRequest (message, address, HNetCommand::DspParameter);
    message.tx.append (sub);
    message.tx.append (band);
}

void encodeNotchFrame (HNetMessage& message, uint8_t address, uint8_t sub, uint8_t band, const Gen1NotchWords& w)
{
    beginDspWrite (message, address, sub, band);
    for (uint32_t word : { w.c, w.fs, w.g, w.k, w.s, w.u })
        appendWord24 (message.tx, word);
    endRequest (message);
}
} // namespace

Gen1NotchWords gen1NotchWords (double f, double gainDb, double q, int32_t fs)
{
    // An odd rate loses its half hertz: 44101 gives 22050. The rate must be at least 2, because
    // this value is a divisor below.
    const int32_t half = fs / 2;
    // cos(pi - w0) equals -cos(w0). For 12000 Hz at 48000 Hz the angle is pi/2, so the C word is 0
    // and the S word 0x7FFFFF.
    const double c = std::cos (kPi * (1.0 - f / half));
    const double w0 = kPi * f / half;
    const double k = notchK (w0 / (2.0 * q));

    Gen1NotchWords words;
    words.c = fixedPointWord (c);
    words.fs = sampleRateWord (fs);
    words.g = fixedPointWord (halfGain (gainDb));
    words.k = fixedPointWord (k);
    words.s = fixedPointWord (complement (c));
    words.u = fixedPointWord (complement (k));
    return words;
}

double shelfCornerValue (double f, int32_t fs)
{
    // The division and the doubling stay in single precision and only the product with f is
    // double; doing it all in double would shift the low bits of E.
    const float piOverFs = kPiSingle / static_cast<float> (fs);
    const float twoPiOverFs = piOverFs * 2.0f;
    const double w = f * static_cast<double> (twoPiOverFs);
    if (w > 2.03444)
        return -0.9999999;
    if (w < 0.0001)
        return 0.9999999;
    const double u = std::tan (w / 2.0);
    return (u - 1.0) / (u + 1.0);
}

Gen1ShelfWords gen1ShelfWords (double f, double gainDb, int32_t fs)
{
    // The result stays strictly between -1 and 1 for finite w, so complement has a real root to
    // take.
    const double e = shelfCornerValue (f, fs);
    Gen1ShelfWords words;
    words.e = fixedPointWord (e);
    words.fs = sampleRateWord (fs);
    words.g = fixedPointWord (halfGain (gainDb));
    words.s = fixedPointWord (complement (e));
    return words;
}

void encodeSubwooferNotch (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, double q, int32_t fs)
{
    const Gen1NotchWords words = gen1NotchWords (f, gainDb, q, fs);
    // This frame's K starts from a single-precision w0.
    const float w0 = kPiSingle * toSingle (f) / static_cast<float> (fs / 2);
    // Sent in place of words.k. The frame also leaves out S and U, so encodeNotchFrame cannot
    // build it.
    const uint32_t k = fixedPointWord (notchK (static_cast<double> (w0) / (2.0 * q)));

    beginDspWrite (message, address, kSubwooferNotch, band);
    for (uint32_t word : { words.c, words.fs, words.g, k })
        appendWord24 (message.tx, word);
    endRequest (message);
}

void encodeMonitorNotch (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, double q, int32_t fs)
{
    encodeNotchFrame (message, address, kMonitorNotch, band, gen1NotchWords (f, gainDb, q, fs));
}

void encodeTeMonitorNotch (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, double q, int32_t fs)
{
    encodeNotchFrame (message, address, kTeMonitorNotch, band, gen1NotchWords (f, gainDb, q, fs));
}

void encodeGen1Shelf (HNetMessage& message, uint8_t address, uint8_t band, double f, double gainDb, int32_t fs)
{
    const Gen1ShelfWords w = gen1ShelfWords (f, gainDb, fs);
    beginDspWrite (message, address, kShelf, band);
    for (uint32_t word : { w.e, w.fs, w.g, w.s })
        appendWord24 (message.tx, word);
    endRequest (message);
}

BiquadFloats gen2NotchBiquad (double f, double gainDb, double q, double fs)
{
    // An exact zero returns the default biquad, b0 = 1 and the rest 0, without using f, q or fs.
    if (gainDb == 0.0)
        return {};

    // At the centre frequency the response is (alpha * a) / (alpha / a) = a squared, so a must be
    // the root of the linear gain: +20 dB is a factor of 10 and a is about 3.162.
    const double a = std::sqrt (std::pow (10.0, gainDb / 20.0));
    const double w0 = f * static_cast<double> (kTwoPiSingle) / fs;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cosW0 = std::cos (w0);
    const double a0 = 1.0 + alpha / a;

    BiquadFloats b;
    b.b0 = toSingle ((1.0 + alpha * a) / a0);
    b.b1 = toSingle (-2.0 * cosW0 / a0);
    b.b2 = toSingle ((1.0 - alpha * a) / a0);
    // A peaking filter has equal b1 and a1, so this is b1 with its sign flipped.
    b.negA1 = toSingle (2.0 * cosW0 / a0);
    b.negA2 = toSingle (-(1.0 - alpha / a) / a0);
    return b;
}

bool Gen2BiquadFrame (HNetMessage& message, uint8_t address, uint8_t band, const BiquadFloats& biquad)
{
    if (! allFinite (biquad))
    {
        // Drops whatever an earlier call left in the message, so a caller that ignores the result
        // cannot send a stale request.
        message.clear();
        return false;
    }
    beginDspWrite (message, address, kBiquad, band);
    appendBiquad (message.tx, biquad);
    // The devices expect one zero byte after the floats: it is never appended, it is the
    // cleared byte that the length (written bytes + 4) takes into the CRC.
    message.tx.length = message.tx.position + 4;
    return true;
}

bool encodeWooferExtensionCoefficients (HNetMessage& message, uint8_t address, uint8_t subCommand, uint8_t set,
                                        const BiquadFloats& biquad)
{
    if (! allFinite (biquad))
    {
        message.clear();
        return false;
    }
    beginDspWrite (message, address, subCommand, set);
    appendBiquad (message.tx, biquad);
    // The plain ending fits here: 24 written bytes give 27, one less than Gen2BiquadFrame with its
    // extra zero.
    endRequest (message);
    return true;
}

void encodeFilterRead (HNetMessage& message, uint8_t address, uint8_t band, uint8_t subCommand)
{
    // beginDspWrite takes the sub-command before the band, the reverse of this function's
    // parameters; both are uint8_t, so a swap would compile.
    beginDspWrite (message, address, subCommand, band);
    endRequest (message);
}

bool parseFilterReadSampleRate (const HNetBuffer& reply, int32_t& sampleRate)
{
    // Bytes 5..7 followed by CRC high, CRC low and the end flag.
    constexpr int kMinimumLength = 8 + 3;
    // The length test comes first, and sampleRate is assigned only once both tests pass.
    if (reply.length < kMinimumLength || ! isAcknowledged (reply))
        return false;
    // Bytes 00 BB 80 give 48000.
    sampleRate = reply.data[5] << 16 | reply.data[6] << 8 | reply.data[7];
    return true;
}
} // namespace hnet
