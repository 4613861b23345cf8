#pragma once

#include "TwowayGen2TestRig.h"
#include "devices/ThreewayGen2.h"
#include "platform/Pause.h"
#include "sim/SimThreewayGen2.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace threewaytest
{
using twowaytest::Frames;

constexpr uint32_t kNodeId = 0x30A001;

// ThreewayGen2 with the stored fields opened for the tests.
class OpenThreewayGen2 : public ThreewayGen2
{
public:
    OpenThreewayGen2() = default;
    OpenThreewayGen2 (const ThreewayGen2& source, bool withCalibration) : ThreewayGen2 (source, withCalibration) {}

    using ThreewayGen2::address;
    using ThreewayGen2::bassExtensionMode;
    using ThreewayGen2::bassExtensionXO;
    using ThreewayGen2::bypass;
    using ThreewayGen2::calibrationStatusFlag;
    using ThreewayGen2::crossoverFrequency;
    using ThreewayGen2::groupDelayCompensation;
    using ThreewayGen2::highShelves;
    using ThreewayGen2::levelSensitivity;
    using ThreewayGen2::lowShelves;
    using ThreewayGen2::notches;
    using ThreewayGen2::optionalGain;
    using ThreewayGen2::rateCorrelated;
    using ThreewayGen2::rateFlatness;
    using ThreewayGen2::timeOfFlight;
    using ThreewayGen2::videoDelay;
};

// One three-way monitor of the given code on a simulated network (adapter at 1, the monitor at
// address 2) and a model online with it, told its model code. The frame log starts empty; the
// pauses the model asks for on the test's thread are noted among the frames as "pause <ms>".
class ThreewayRig : public testsupport::SimRig
{
public:
    explicit ThreewayRig (const char* modelCode = "V825A")
    {
        connected = connect();
        net().addAdapter (6);
        address = addAddressedDevice (kNodeId, modelCode);
        model.setModelCode (modelCode);
        model.setEngine (&engine());
        model.setUniqueId (kNodeId);
        model.setAddress (address);
        net().clearLog();
        // Only the model's pauses: the transport's thread has waits of its own.
        platform::setPauseObserver ([this, testThread = std::this_thread::get_id()] (int ms) {
            if (std::this_thread::get_id() == testThread)
                pauses.push_back ({ frames().size(), ms });
        });
    }
    ~ThreewayRig() { platform::setPauseObserver (nullptr); }

    sim::SimNetwork& net() { return network(); }
    sim::SimThreewayGen2Settings& device()
    {
        return dynamic_cast<sim::SimThreewayGen2&> (SimRig::device (kNodeId)).settings;
    }
    void clearLog()
    {
        net().clearLog();
        pauses.clear();
    }
    void takeOffline() { engine().setUniqueId (address, 0); }

    // The frames since the last clearLog with the pauses in their places.
    Frames framesAndPauses()
    {
        Frames all = frames();
        for (auto it = pauses.rbegin(); it != pauses.rend(); ++it)
            all.insert (all.begin() + (std::ptrdiff_t) it->first, "pause " + std::to_string (it->second));
        return all;
    }

    bool connected = false;
    int address = 0;
    OpenThreewayGen2 model;
    std::vector<std::pair<size_t, int>> pauses;   // frames before the pause, ms
};

inline std::string identityFrame (int band)
{
    return twowaytest::biquadFrameHex (2, band, twowaytest::identityFloats());
}
} // namespace threewaytest
