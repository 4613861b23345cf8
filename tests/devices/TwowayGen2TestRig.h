#pragma once

#include "devices/TwowayGen2.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"
#include "sim/SimNetworkRig.h"
#include "sim/SimTwowayGen2.h"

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
    using TwowayGen2::highShelfFrequency;
    using TwowayGen2::highShelfGain;
    using TwowayGen2::highShelfRate;
    using TwowayGen2::levelSensitivity;
    using TwowayGen2::lowShelfFrequency;
    using TwowayGen2::lowShelfGain;
    using TwowayGen2::lowShelfRate;
    using TwowayGen2::notchFrequency;
    using TwowayGen2::notchGain;
    using TwowayGen2::notchQ;
    using TwowayGen2::notchRate;
    using TwowayGen2::optionalGain;
    using TwowayGen2::timeOfFlight;
    using TwowayGen2::videoDelay;
};

// One TwowayGen2 device on a simulated network (adapter at 1, the monitor at address 2) and
// a model online with it. The frame log starts empty.
class TwowayRig
{
public:
    TwowayRig()
    {
        platform::setPauseScale (0.0);
        connected = rig.connect();
        net().addAdapter (6);
        net().addDevice (std::make_unique<sim::SimTwowayGen2> (sim::makeNodeState (kNodeId, "V810A")));
        rig.engine().discover();
        address = rig.engine().findAddress (kNodeId);
        attach (model);
        net().clearLog();
    }

    void attach (TwowayGen2& m)
    {
        m.setEngine (&rig.engine());
        m.setUniqueId (kNodeId);
        m.setAddress (address);
    }

    sim::SimNetwork& net() { return rig.network(); }
    hovHNetEngine& engine() { return rig.engine(); }
    sim::SimTwowayGen2Settings& device()
    {
        return dynamic_cast<sim::SimTwowayGen2&> (*net().findDevice (kNodeId)).settings;
    }
    Frames frames() { return net().plainLog(); }
    void clearLog() { net().clearLog(); }
    // The engine forgets the device: the model's next online check fails.
    void takeOffline() { rig.engine().setUniqueId (address, 0); }

    sim::SimNetworkRig rig;
    bool connected = false;
    int address = 0;
    OpenTwowayGen2 model;
};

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

// ---- the expected floats, worked out here from the formulas of the two-way monitors:
// w0 in single precision, every term in double, rounded to float, divided by the float a0 ----

inline Floats identityFloats()
{
    return { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

inline Floats divideByA0 (double a0, double b0, double b1, double b2, double minusA1, double minusA2)
{
    const float a0f = (float) a0;
    return { (float) b0 / a0f, (float) b1 / a0f, (float) b2 / a0f, (float) minusA1 / a0f, (float) minusA2 / a0f };
}

inline Floats expectedLowShelf (float f, float g)
{
    if (g == 0.0f || f <= 10.0f)
        return identityFloats();
    const float w0 = f * 6.2831855f / 48000.0f;
    const double cw = std::cos ((double) w0), sw = std::sin ((double) w0);
    const double A = std::sqrt (std::pow (10.0, g / 20.0));
    const double T = 2.0 * std::sqrt (A) * sw / 0.6;
    return divideByA0 ((A + 1) + (A - 1) * cw + T, A * ((A + 1) - (A - 1) * cw + T), 2 * A * ((A - 1) - (A + 1) * cw),
                       A * ((A + 1) - (A - 1) * cw - T), 2 * ((A - 1) + (A + 1) * cw),
                       -((A + 1) + (A - 1) * cw - T));
}

inline Floats expectedHighShelf (float f, float g)
{
    if (g == 0.0f || f <= 10.0f)
        return identityFloats();
    const float w0 = f * 6.2831855f / 48000.0f;
    const double cw = std::cos ((double) w0), sw = std::sin ((double) w0);
    const double A = std::sqrt (std::pow (10.0, g / 20.0));
    const double T = 2.0 * std::sqrt (A) * sw;
    return divideByA0 ((A + 1) - (A - 1) * cw + T, A * ((A + 1) + (A - 1) * cw + T),
                       -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - T),
                       -2 * ((A - 1) - (A + 1) * cw), -((A + 1) - (A - 1) * cw - T));
}

inline Floats expectedNotch (float f, float g, float q)
{
    if (g == 0.0f)
        return identityFloats();
    const float w0 = f * 6.2831855f / 48000.0f;
    const double cw = std::cos ((double) w0), sw = std::sin ((double) w0);
    const double A = std::sqrt (std::pow (10.0, g / 20.0));
    const double alpha = sw / (2.0 * q);
    return divideByA0 (1 + alpha / A, 1 + alpha * A, -2 * cw, 1 - alpha * A, 2 * cw, -(1 - alpha / A));
}

// Magnitude in dB of the biquad as the device runs it: (b0 + b1 z^-1 + b2 z^-2) / (1 - c3 z^-1 - c4 z^-2).
inline double magnitudeDb (const Floats& c, double freqHz)
{
    const double w = 2.0 * M_PI * freqHz / 48000.0;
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
