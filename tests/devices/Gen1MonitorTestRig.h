#pragma once

#include "devices/ThreewayGen1.h"
#include "devices/ThreewayGen1_1.h"
#include "devices/TwowayGen1.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"
#include "sim/SimGen1Monitor.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gen1test
{
using Frames = std::vector<std::string>;

constexpr uint32_t kNodeId = 0x20B001;

// A first-generation model with its stored fields opened for the tests.
template <class Model>
class Open : public Model
{
public:
    Open() = default;
    Open (const Model& source, bool withCalibration) : Model (source, withCalibration) {}

    using Model::address;
    using Model::bypass;
    using Model::calibrationStatusFlag;
    using Model::crossoverFrequency;
    using Model::groupSensitivity;
    using Model::highShelves;
    using Model::levelSensitivity;
    using Model::lowShelves;
    using Model::notches;
    using Model::timeOfFlight;
    using Model::videoDelay;

    // Every band's rate, as a readback would have set it.
    void setAllRates (int32_t rate)
    {
        for (auto& band : lowShelves)
            band.rate = rate;
        for (auto& band : highShelves)
            band.rate = rate;
        for (auto& band : notches)
            band.rate = rate;
    }
};

class OpenVariant : public Open<ThreewayGen1_1>
{
public:
    OpenVariant() = default;
    OpenVariant (const ThreewayGen1_1& source, bool withCalibration) : Open (source, withCalibration) {}
    using ThreewayGen1_1::optionalGain;
};

template <class Model>
struct OpenOf
{
    using type = Open<Model>;
};
template <>
struct OpenOf<ThreewayGen1_1>
{
    using type = OpenVariant;
};

// A model code of each class, as the devices report it.
template <class Model>
const char* modelCodeOf();
template <>
inline const char* modelCodeOf<TwowayGen1>() { return "U730A"; }
template <>
inline const char* modelCodeOf<ThreewayGen1>() { return "U750A"; }
template <>
inline const char* modelCodeOf<ThreewayGen1_1>() { return "V845A"; }

inline std::string hexByte (unsigned value)
{
    static const char* digits = "0123456789ABCDEF";
    return { digits[(value >> 4) & 0xF], digits[value & 0xF] };
}

// One first-generation monitor on a simulated network (adapter at 1) and a model of the class
// online with it. The frame log starts empty; every requested pause is logged among the frames
// as "pause <ms>" (see framesAndPauses).
template <class Model>
class Gen1Rig : public testsupport::SimRig
{
public:
    Gen1Rig()
    {
        connected = connect();
        network().addAdapter (6);
        address = addAddressedDevice (kNodeId, modelCodeOf<Model>());
        model.setEngine (&engine());
        model.setUniqueId (kNodeId);
        model.setAddress (address);
        network().clearLog();
        platform::setPauseObserver ([this] (int ms) { pauses.emplace_back (network().logSize(), ms); });
    }
    ~Gen1Rig() { platform::setPauseObserver (nullptr); }

    Gen1Rig (const Gen1Rig&) = delete;
    Gen1Rig& operator= (const Gen1Rig&) = delete;

    sim::SimGen1Device& simDevice() { return dynamic_cast<sim::SimGen1Device&> (SimRig::device (kNodeId)); }
    sim::SimGen1Settings& gen1() { return simDevice().gen1; }
    sim::SimGen1MonitorSettings& monitor() { return dynamic_cast<sim::SimGen1Monitor&> (simDevice()).monitor; }

    void clearLog()
    {
        network().clearLog();
        pauses.clear();
    }
    // The engine forgets the device: the model's next online check fails.
    void takeOffline() { engine().setUniqueId (address, 0); }
    // Refuses every request with this command byte (status 0x0A).
    void refuse (uint8_t command, int times = -1) { network().setFault (kNodeId, command, sim::SimFault::refusal (times)); }

    // "AA rest": the frame of the model's address.
    std::string at (const std::string& rest) const { return hexByte ((unsigned) address) + " " + rest; }

    Frames framesAndPauses()
    {
        const Frames wire = frames();
        Frames all;
        size_t next = 0;
        for (const auto& [framesBefore, ms] : pauses)
        {
            for (; next < framesBefore && next < wire.size(); ++next)
                all.push_back (wire[next]);
            all.push_back ("pause " + std::to_string (ms));
        }
        for (; next < wire.size(); ++next)
            all.push_back (wire[next]);
        return all;
    }

    bool connected = false;
    int address = 0;
    typename OpenOf<Model>::type model;

private:
    std::vector<std::pair<size_t, int>> pauses;
};

// ---- expected words, worked out once outside this program from the fixed-point formulas ----

// Shelf parameter words E FS G S at 48 kHz.
constexpr const char* kLowShelfFlatWords = "81 AA 28 00 BB 80 3F FF FF 14 93 7E";     // 100 Hz, 0 dB
constexpr const char* kHighShelfFlatWords = "CA FB 0E 00 BB 80 3F FF FF 74 80 C4";    // 6000 Hz, 0 dB
// Notch words C FS G K S U at 48 kHz.
constexpr const char* kNotchFlatWords = "81 18 57 00 BB 80 3F FF FF 70 40 C2 10 B5 14 3D 82 1D";   // 1000 Hz, 0 dB, Q 1
constexpr const char* kNotch800Words = "80 B3 83 00 BB 80 28 61 9A 79 77 AA 0D 61 30 28 5E 75";    // 800 Hz, -4 dB, Q 2

// The flat equaliser of a model with default frequencies and known rates of 48 kHz.
template <class Model>
Frames flatEqualiser (const Gen1Rig<Model>& r, int notchCount)
{
    Frames frames { r.at ("10 06 01 ") + kLowShelfFlatWords, r.at ("10 06 02 ") + kLowShelfFlatWords,
                    r.at ("10 06 81 ") + kHighShelfFlatWords, r.at ("10 06 82 ") + kHighShelfFlatWords };
    for (int n = 1; n <= notchCount; ++n)
        frames.push_back (r.at ("10 07 0" + std::to_string (n) + " ") + kNotchFlatWords);
    return frames;
}

inline Frames operator+ (Frames a, const Frames& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace gen1test
