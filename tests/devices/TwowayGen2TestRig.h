#pragma once

#include "devices/BiquadDesign.h"
#include "devices/TwowayGen2.h"
#include "hnet/hovHNetEngine.h"
#include "sim/SimTwowayGen2.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace twowaytest
{
using Frames = std::vector<std::string>;
using Floats = std::array<float, 5>;

constexpr uint32_t kNodeId = 0x10A001;

// TwowayGen2 with the stored fields opened for the tests.
class OpenTwowayGen2 : public TwowayGen2
{
public:
    OpenTwowayGen2() = default;
    OpenTwowayGen2 (const TwowayGen2& source, bool withCalibration) : TwowayGen2 (source, withCalibration) {}

    using TwowayGen2::address;
    using TwowayGen2::backup;
    using TwowayGen2::bypass;
    using TwowayGen2::calibrationLevel;
    using TwowayGen2::calibrationStatusFlag;
    using TwowayGen2::crossoverFrequency;
    using TwowayGen2::groupSensitivity;
    using TwowayGen2::highShelves;
    using TwowayGen2::lowShelves;
    using TwowayGen2::notches;
    using TwowayGen2::levelSensitivity;
    using TwowayGen2::optionalGain;
    using TwowayGen2::timeOfFlight;
    using TwowayGen2::videoDelay;
};

// One TwowayGen2 device on a simulated network (adapter at 1, the monitor at address 2) and
// a model online with it. The frame log starts empty.
class TwowayRig : public testsupport::SimRig
{
public:
    TwowayRig()
    {
        connected = connect();
        net().addAdapter (6);
        address = addAddressedDevice (kNodeId, "V810A");
        attach (model);
        net().clearLog();
    }

    void attach (TwowayGen2& m)
    {
        m.setEngine (&engine());
        m.setUniqueId (kNodeId);
        m.setAddress (address);
    }

    sim::SimNetwork& net() { return network(); }
    sim::SimTwowayGen2Settings& device() { return dynamic_cast<sim::SimTwowayGen2&> (SimRig::device (kNodeId)).settings; }
    void clearLog() { net().clearLog(); }
    // The engine forgets the device: the model's next online check fails.
    void takeOffline() { engine().setUniqueId (address, 0); }

    bool connected = false;
    int address = 0;
    OpenTwowayGen2 model;
};

// One field of every band, as an array: each (m.notches, &BiquadBand::gain).
template <typename T, size_t N>
std::array<T, N> each (const std::array<BiquadBand, N>& bands, T BiquadBand::*field)
{
    std::array<T, N> values {};
    for (size_t i = 0; i < N; ++i)
        values[i] = bands[i].*field;
    return values;
}

template <typename T, size_t N>
void setEach (std::array<BiquadBand, N>& bands, T BiquadBand::*field, const std::array<T, N>& values)
{
    for (size_t i = 0; i < N; ++i)
        bands[i].*field = values[i];
}

inline uint32_t bitsOf (float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

inline std::string hexByte (unsigned value)
{
    static const char* digits = "0123456789ABCDEF";
    return { digits[(value >> 4) & 0xF], digits[value & 0xF] };
}

// The biquad frame as hex: address, 10 0E, band, five little-endian floats, 00.
inline std::string biquadFrameHex (int address, int band, const Floats& floats)
{
    std::string text = hexByte ((unsigned) address) + " 10 0E " + hexByte ((unsigned) band);
    for (float f : floats)
    {
        const uint32_t bits = bitsOf (f);
        for (int i = 0; i < 4; ++i)
            text += " " + hexByte ((bits >> (8 * i)) & 0xFF);
    }
    return text + " 00";
}

// ---- the expected floats ----

inline Floats identityFloats()
{
    return { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

// The biquads the tests send, worked out once outside this program from the two-way monitors'
// formulas at 48 kHz: w0 = f * 6.2831855f / 48000 in single precision, sin, cos and A in double,
// each term in double rounded to float and divided by the float a0 in single precision; low shelf
// slope 2 sqrt(A) sin(w0) / 0.6, high shelf 2 sqrt(A) sin(w0). Kind 'L', 'H' or 'N' (notch, with Q).
struct ExpectedBiquad
{
    char kind;
    float frequency, gain, q;
    Floats floats;
};

inline const std::vector<ExpectedBiquad>& expectedBiquads()
{
    static const std::vector<ExpectedBiquad> table {
        { 'L', 80.0f, 4.0f, 0.0f, { 1.00397837f, -1.96925545f, 0.965413034f, 1.96928048f, -0.969366372f } },
        { 'L', 200.0f, -2.0f, 0.0f, { 0.995158672f, -1.91099834f, 0.9164235f, 1.91092277f, -0.911657691f } },
        { 'L', 100.0f, 6.0f, 0.0f, { 1.00746572f, -1.96377122f, 0.956543088f, 1.96383047f, -0.963949621f } },
        { 'L', 100.0f, -30.0f, 0.0f, { 0.95934397f, -1.90116775f, 0.941852808f, 1.90072429f, -0.901640236f } },
        { 'L', 10.5f, -3.0f, 0.0f, { 0.999604762f, -1.99501598f, 0.995412707f, 1.9950155f, -0.995017767f } },
        { 'L', 80.0f, 3.0f, 0.0f, { 1.00297952f, -1.9683764f, 0.965525091f, 1.96839511f, -0.968485951f } },
        { 'H', 8000.0f, 2.0f, 0.0f, { 1.15716171f, -0.681460142f, 0.100329086f, 0.482066393f, -0.0580970012f } },
        { 'H', 12000.0f, -3.0f, 0.0f, { 0.84139514f, 0.0726068243f, 0.00156637211f, 0.0862932876f, -0.00186163292f } },
        { 'H', 6000.0f, 3.0f, 0.0f, { 1.27658594f, -1.1472162f, 0.257739216f, 0.75563848f, -0.142747372f } },
        { 'H', 30000.0f, -2.0f, 0.0f, { 1.17725909f, 5.37843466f, 6.14298916f, -5.12704229f, -6.57164049f } },
        { 'N', 1000.0f, 6.0f, 1.0f, { 1.04395306f, -1.89532065f, 0.867722273f, 1.89532065f, -0.911675334f } },
        { 'N', 500.0f, -4.0f, 2.0f, { 0.992556632f, -1.95546567f, 0.967104733f, 1.95546567f, -0.959661484f } },
        { 'N', 1000.0f, -3.0f, 30.0f, { 0.999246895f, -1.97777617f, 0.995595455f, 1.97777617f, -0.994842291f } },
        { 'N', 1000.0f, -3.0f, 0.1f, { 0.872422814f, -1.11670995f, 0.253923148f, 1.11670995f, -0.126345962f } },
        { 'N', 500.0f, -6.0f, 4.0f, { 0.994305432f, -1.97293437f, 0.982862115f, 1.97293437f, -0.977167606f } },
        { 'N', 430.0f, 2.5f, 1.5f, { 1.00532949f, -1.96492434f, 0.962711692f, 1.96492434f, -0.968041182f } },
        { 'N', 800.0f, 1.0f, 2.5f, { 1.00236154f, -1.95054722f, 0.958929837f, 1.95054722f, -0.961291432f } },
        { 'N', 1540.0f, -2.0f, 4.5f, { 0.994991064f, -1.91177964f, 0.95630151f, 1.91177964f, -0.951292694f } },
        { 'N', 1910.0f, -3.5f, 5.5f, { 0.991119325f, -1.88592732f, 0.955327153f, 1.88592732f, -0.946446478f } },
        { 'N', 2650.0f, -6.5f, 7.5f, { 0.983194351f, -1.82087624f, 0.953008831f, 1.82087624f, -0.936203182f } },
        { 'N', 3020.0f, -8.0f, 8.5f, { 0.979139388f, -1.78177845f, 0.951543987f, 1.78177845f, -0.930683494f } },
        { 'N', 3760.0f, -11.0f, 10.5f, { 0.97079736f, -1.69093382f, 0.947876513f, 1.69093382f, -0.918673813f } },
        { 'N', 4130.0f, -12.5f, 11.5f, { 0.96648556f, -1.63944936f, 0.945649564f, 1.63944936f, -0.912135243f } },
        { 'N', 4870.0f, -15.5f, 13.5f, { 0.957517684f, -1.52514231f, 0.940376103f, 1.52514231f, -0.897893846f } },
        { 'N', 5240.0f, -17.0f, 14.5f, { 0.95283711f, -1.46268082f, 0.937321663f, 1.46268082f, -0.890158832f } },
    };
    return table;
}

// A gain of 0, and for shelves a frequency of 10 Hz or less, sends the identity filter.
inline Floats expectedBiquad (char kind, float f, float g, float q)
{
    if (g == 0.0f || (kind != 'N' && f <= 10.0f))
        return identityFloats();
    for (const auto& e : expectedBiquads())
        if (e.kind == kind && e.frequency == f && e.gain == g && (kind != 'N' || e.q == q))
            return e.floats;
    ADD_FAILURE() << "no expected biquad for " << kind << " " << f << " Hz " << g << " dB Q " << q;
    return {};
}

inline Floats expectedLowShelf (float f, float g)
{
    return expectedBiquad ('L', f, g, 0.0f);
}

inline Floats expectedHighShelf (float f, float g)
{
    return expectedBiquad ('H', f, g, 0.0f);
}

inline Floats expectedNotch (float f, float g, float q)
{
    return expectedBiquad ('N', f, g, q);
}

// Magnitude in dB of the biquad as the device runs it: (b0 + b1 z^-1 + b2 z^-2) / (1 - c3 z^-1 - c4 z^-2),
// at the device's sample rate.
inline double magnitudeDb (const Floats& c, double freqHz, double sampleRate = 48000.0)
{
    const double w = 2.0 * M_PI * freqHz / sampleRate;
    const double nr = c[0] + c[1] * std::cos (w) + c[2] * std::cos (2 * w);
    const double ni = -(c[1] * std::sin (w) + c[2] * std::sin (2 * w));
    const double dr = 1.0 - c[3] * std::cos (w) - c[4] * std::cos (2 * w);
    const double di = c[3] * std::sin (w) + c[4] * std::sin (2 * w);
    return 10.0 * std::log10 ((nr * nr + ni * ni) / (dr * dr + di * di));
}

inline void expectSameBits (const Floats& actual, const Floats& expected)
{
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (bitsOf (actual[i]), bitsOf (expected[i])) << "coefficient " << i << ": " << actual[i] << " vs "
                                                             << expected[i];
}

// Q23 of a loudspeaker level: limited to 0 dB, 10^(dB/20) x 0x7FFFFF truncated.
inline uint32_t levelWord (double dB)
{
    return (uint32_t) std::trunc (std::pow (10.0, std::min (dB, 0.0) / 20.0) * 8388607.0);
}

inline std::string word24Hex (uint32_t word)
{
    return hexByte (word >> 16) + " " + hexByte (word >> 8) + " " + hexByte (word);
}
} // namespace twowaytest
