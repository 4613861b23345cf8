/*
 * Shared helpers for the woofer tests: a model class that opens the stored fields, a rig that
 * pairs it with its simulator, and builders for the expected frames. The tables list just the rows
 * whose values are known, by band number. setFrames turns such a table into a whole upload through
 * bankFrames, which has bankFrameHex build each frame and puts in the unit filter where a row is
 * missing.
 */
#pragma once

#include "Gen2ModelRig.h"
#include "devices/WooferExtensionGen2.h"
#include "sim/SimWooferExtensionGen2.h"

#include <array>
#include <map>
#include <string>

namespace woofertest
{
using twowaytest::Frames;
using Row = std::array<double, 5>;

// WooferExtensionGen2 with the stored fields opened for the tests.
class OpenWooferExtensionGen2 : public WooferExtensionGen2
{
public:
    OpenWooferExtensionGen2() = default;
    // Passes the flag on to the model's own copying, so a test can decide whether calibration
    // values come along.
    OpenWooferExtensionGen2 (const WooferExtensionGen2& source, bool withCalibration)
        : WooferExtensionGen2 (source, withCalibration)
    {
    }

    using WooferExtensionGen2::address;
    using WooferExtensionGen2::bassExtensionMode;
    using WooferExtensionGen2::bassExtensionXO;
    using WooferExtensionGen2::biquadBank;
    using WooferExtensionGen2::bwBank;
    using WooferExtensionGen2::bypass;
    using WooferExtensionGen2::calibrationStatusFlag;
    using WooferExtensionGen2::crossoverFrequency;
    using WooferExtensionGen2::fwBank;
    using WooferExtensionGen2::groupDelayCompensation;
    using WooferExtensionGen2::highShelves;
    using WooferExtensionGen2::levelSensitivity;
    using WooferExtensionGen2::lowShelves;
    using WooferExtensionGen2::optionalGain;
    using WooferExtensionGen2::rateCorrelated;
    using WooferExtensionGen2::rateFlatness;
    using WooferExtensionGen2::timeOfFlight;
    using WooferExtensionGen2::videoDelay;
};

class WooferRig : public gen2test::ModelRig<OpenWooferExtensionGen2, sim::SimWooferExtensionGen2>
{
public:
    explicit WooferRig (const char* modelCode = "N920A") : ModelRig (modelCode) {}
};

constexpr uint32_t kNodeId = WooferRig::kNodeId;

// The rows of the built-in tables whose values are known, as b0, b1, b2, -a1, -a2; every other
// row goes out as the unit filter.
struct KnownRows
{
    // Keyed by band number from 0 to 19. bankFrames asks for no other key, so a row beyond that
    // would be left out without notice.
    std::map<int, Row> bw, fw;
};

inline const KnownRows& n920Set1()
{
    static const Row bw6 { 0.9970523761, -1.9941047523, 0.9970523761, 1.9940996564, -0.994109848 };
    static const Row bw10 { 0.0001115735, 0.000223147, 0.0001115735, 1.9608998085, -0.9613461025 };
    static const KnownRows rows {
        { { 2, { 1.0008849202, -1.9997337348, 0.9988563858, 1.9997337348, -0.999741306 } },
          { 6, bw6 },
          { 8, bw6 },
          { 10, bw10 },
          { 12, bw10 },
          { 14, { 0.9945120785, -1.9937281108, 1.0, 1.9937281108, -0.9945120785 } },
          { 16, { 7.6551002167, -15.3448011177, 7.7022272015, 1.9922550603, -0.9938813821 } } },
        { { 14, { 1.0479805246, -2.1820370895, 1.1359137675, 1.9209531146, -0.9225881001 } } },
    };
    return rows;
}

inline const KnownRows& v870Set()
{
    static const Row bw4 { 0.1550510257, 0.3101020514, 0.1550510257, 0.6202041029, -0.2404082058 };
    static const Row fw2 { 0.9926225428, -1.9852450855, 0.9926225428, 1.9851906579, -0.9852995131 };
    // A row with just b0 is a plain gain without filtering: BW band 7 multiplies by about 1.06, FW
    // band 10 by about 0.47.
    static const KnownRows rows {
        { { 4, bw4 }, { 5, bw4 }, { 7, { 1.059253725173249, 0, 0, 0, 0 } } },
        { { 2, fw2 }, { 3, fw2 }, { 10, { 0.473151258951124, 0, 0, 0, 0 } } },
    };
    return rows;
}

inline twowaytest::Floats floatsOf (const Row& row)
{
    // The model holds floats, so the rounding to float has to come before the bytes are taken.
    return { (float) row[0], (float) row[1], (float) row[2], (float) row[3], (float) row[4] };
}

// [address 10 sub band, five little-endian floats], no trailing byte.
inline std::string bankFrameHex (int sub, int band, const twowaytest::Floats& floats)
{
    std::string text = "02 10 " + twowaytest::hexByte ((unsigned) sub) + " " + twowaytest::hexByte ((unsigned) band);
    for (float f : floats)
    {
        // Shifting the bits gives the low byte first on any host: 1.0 is 3F800000 and becomes 00
        // 00 80 3F.
        const uint32_t bits = twowaytest::bitsOf (f);
        for (int i = 0; i < 4; ++i)
            text += " " + twowaytest::hexByte ((bits >> (8 * i)) & 0xFF);
    }
    return text;
}

// The twenty BW frames, then the twenty FW frames, of a set.
inline Frames bankFrames (const KnownRows& rows)
{
    Frames frames;
    // The pairs hold pointers, so the maps are not copied. Sub-address 11 comes before 12, as in
    // the upload.
    for (const auto& [sub, known] : { std::pair { 0x11, &rows.bw }, std::pair { 0x12, &rows.fw } })
        for (int band = 0; band < 20; ++band)
        {
            const auto found = known->find (band);
            frames.push_back (bankFrameHex (sub, band, found == known->end() ? twowaytest::identityFloats()
                                                                             : floatsOf (found->second)));
        }
    return frames;
}

// A set upload: the twelve notches flat, the six room filters unit, then the banks.
inline Frames setFrames (const KnownRows& rows)
{
    // Frames 4 to 21 are biquad bands 0 to 17, so a set has 18 + 40 = 58 frames. Frames 0 to 3 are
    // not part of it.
    Frames frames = gen2test::identityFrames (4, 21);
    gen2test::append (frames, bankFrames (rows));
    return frames;
}

inline std::string levelFrame (double dB)
{
    return "02 10 01 00 " + twowaytest::word24Hex (twowaytest::levelWord (dB));
}
} // namespace woofertest
