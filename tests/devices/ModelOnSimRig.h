#pragma once

#include "devices/DeviceModel.h"
#include "hnet/hovHNetEngine.h"
#include "sim/SimNetwork.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace modeltest
{
using Frames = std::vector<std::string>;

// One device of the model code on a simulated network (adapter at 1, the device discovered) and
// a model of class Model online with it. The frame log starts empty.
template <class Model>
class ModelOnSimRig : public testsupport::SimRig
{
public:
    ModelOnSimRig (uint32_t id, const std::string& modelCode) : nodeId (id)
    {
        connected = connect();
        network().addAdapter (6);
        address = addAddressedDevice (nodeId, modelCode);
        model.setEngine (&engine());
        model.setUniqueId (nodeId);
        model.setAddress (address);
        network().clearLog();
    }

    void clearLog() { network().clearLog(); }
    // The engine forgets the device: the model's next online check fails.
    void takeOffline() { engine().setUniqueId (address, 0); }

    // "AA " + bytes: a frame to the device's address.
    std::string to (const std::string& bytes) const
    {
        static const char* digits = "0123456789ABCDEF";
        return std::string { digits[(address >> 4) & 0xF], digits[address & 0xF] } + " " + bytes;
    }
    Frames to (std::initializer_list<const char*> frames) const
    {
        Frames all;
        for (const char* frame : frames)
            all.push_back (to (frame));
        return all;
    }

    template <class Device>
    Device& simulated() { return dynamic_cast<Device&> (device (nodeId)); }

    const uint32_t nodeId;
    bool connected = false;
    int address = 0;
    Model model;
};

// The model's setup record as text.
inline juce::String recordText (DeviceModel& model)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (model.writeSetupRecord (out));
    return out.toString();
}

// Reads a record from the text; the result of readSetupRecord.
inline bool readRecordText (DeviceModel& model, const juce::String& text)
{
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
    return model.readSetupRecord (in);
}
} // namespace modeltest
