#pragma once

#include "TwowayGen2TestRig.h"
#include "platform/Pause.h"

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gen2test
{
using twowaytest::Frames;

// One device of the given code on a simulated network (adapter at 1, the device at address 2)
// and a model of the class online with it, told its model code. The frame log starts empty; the
// pauses the model asks for on the test's thread are noted among the frames as "pause <ms>".
template <class Model, class SimDeviceClass>
class ModelRig : public testsupport::SimRig
{
public:
    static constexpr uint32_t kNodeId = 0x30A001;

    explicit ModelRig (const char* modelCode)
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
    ~ModelRig() { platform::setPauseObserver (nullptr); }

    sim::SimNetwork& net() { return network(); }
    auto& device() { return dynamic_cast<SimDeviceClass&> (SimRig::device (kNodeId)).settings; }
    void clearLog()
    {
        net().clearLog();
        pauses.clear();
    }
    // The engine forgets the device: the model's next online check fails.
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
    Model model;
    std::vector<std::pair<size_t, int>> pauses;   // frames before the pause, ms
};

inline std::string identityFrame (int band)
{
    return twowaytest::biquadFrameHex (2, band, twowaytest::identityFloats());
}

inline Frames identityFrames (int first, int last)
{
    Frames frames;
    for (int band = first; band <= last; ++band)
        frames.push_back (identityFrame (band));
    return frames;
}

inline void append (Frames& to, const Frames& more)
{
    to.insert (to.end(), more.begin(), more.end());
}

// ---- records and result files ----

inline std::string recordOf (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (model.writeSetupRecord (out));
    return out.toString().toStdString();
}

// The group reader consumes the "Class:" line; the model reads from the next line on.
inline bool readRecord (DeviceModel& model, const std::string& record)
{
    juce::MemoryInputStream in (record.data(), record.size(), false);
    juce::String key, value;
    model.parseRecordLine (in, key, value);
    return model.readSetupRecord (in);
}

inline bool importRiVoz (DeviceModel& model, const char* text)
{
    juce::MemoryInputStream in (text, std::strlen (text), false);
    return model.importRiVozJson (in);
}
} // namespace gen2test
