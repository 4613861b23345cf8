#pragma once

#include "devices/TwowayGen2.h"
#include "sim/SimRoom.h"
#include "sim/optimiser/TakeAnalysis.h"
#include "support/SimRig.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace roomtest
{
constexpr uint32_t kFirstId = 0x10A001;
constexpr int kFirstAddress = 5;
constexpr int kLeadInFrames = 5025;   // the capture's 5,000 silent frames, 24 marks and one silent frame

// Two-way monitors at addresses 5, 6 ... in a room behind the simulated adapter's microphone,
// and one model that is bound to whichever of them is measured.
class RoomRig : public testsupport::SimRig
{
public:
    explicit RoomRig (int reportSize = 256, int monitors = 1) : SimRig (reportSize)
    {
        connected = connect();
        network().addAdapter (6);
        for (int i = 0; i < monitors; ++i)
            placed = placeNode (kFirstId + (uint32_t) i, kFirstAddress + i, "V810A") && placed;
        network().setRoom (room);
        model.setEngine (&engine());
        select (0);
        folder = testsupport::makeUniqueTempFolder ("tav-room");
    }
    ~RoomRig() { (void) folder.deleteRecursively(); }

    // The model speaks to monitor i from here on.
    void select (int i)
    {
        model.setUniqueId (kFirstId + (uint32_t) i);
        model.setAddress (kFirstAddress + i);
    }

    sim::SimRoomEntry flatRoom (double sensitivityDb = -20.0, double timeOfFlightMs = 0.0) const
    {
        sim::SimRoomEntry entry;
        entry.sensitivityDb = sensitivityDb;
        entry.timeOfFlightMs = timeOfFlightMs;
        return entry;
    }

    // Measures the selected monitor at the master level into the folder's take file.
    juce::File measure (float masterLevelDb, const juce::String& takeName = "take.wav")
    {
        const auto take = folder.getChildFile (takeName);
        engine().setCaptureFile (take.getFullPathName());
        EXPECT_TRUE (model.prepareMeasurement (masterLevelDb, 0, false, false, false));
        return take;
    }

    // Channel 0 of a take after its lead-in, as the stand-in reads it.
    static std::vector<int> samplesOf (const juce::File& take)
    {
        std::vector<int> samples;
        std::string error;
        EXPECT_TRUE (optimiser::readTake (take.getFullPathName().toStdString(), samples, error)) << error;
        return samples;
    }

    static optimiser::TakeResult analysed (const juce::File& take)
    {
        optimiser::TakeResult result;
        std::string error;
        EXPECT_TRUE (optimiser::analyseTake (samplesOf (take), result, error)) << error;
        return result;
    }

    bool connected = false;
    bool placed = true;
    std::shared_ptr<sim::SimRoom> room = std::make_shared<sim::SimRoom>();
    TwowayGen2 model;
    juce::File folder;
};
} // namespace roomtest
