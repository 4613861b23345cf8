#include "RoomRig.h"

#include "sim/SimNetworkJson.h"
#include "sim/SimTwowayGen2.h"

#include <cmath>

namespace
{
using roomtest::RoomRig;

constexpr int kToneAt62Hz = 5;

class RoomCapture : public ::testing::TestWithParam<int>
{
};

TEST_P (RoomCapture, LevelFollowsSensitivityAndMasterLevel)
{
    RoomRig rig (GetParam());
    ASSERT_TRUE (rig.connected && rig.placed);
    rig.room->setEntry (roomtest::kFirstId, rig.flatRoom (-20.0));

    rig.network().clearLog();
    (void) rig.measure (0.0f);
    EXPECT_EQ (rig.frames (0x1F), std::vector<std::string> { "FF 1F 7F FF FF" });
    EXPECT_NEAR (rig.engine().getCaptureLevels(), -20.0, 0.1);
    EXPECT_EQ (rig.engine().getCaptureSampleCount(), 265922);

    rig.network().clearLog();
    (void) rig.measure (-10.0f);
    EXPECT_EQ (rig.frames (0x1F), std::vector<std::string> { "FF 1F 28 7A 26" });
    EXPECT_NEAR (rig.engine().getCaptureLevels(), -30.0, 0.1);
}

TEST_P (RoomCapture, ArrivalAndResponseFollowTheRoomAndTheDevice)
{
    RoomRig rig (GetParam());
    ASSERT_TRUE (rig.connected && rig.placed);
    auto entry = rig.flatRoom (-20.0, 4.0);
    rig.room->setEntry (roomtest::kFirstId, entry);

    const auto firstSound = [] (const juce::File& take) {
        const auto samples = RoomRig::samplesOf (take);
        for (size_t n = 0; n < samples.size(); ++n)
            if (samples[n] != 0)
                return roomtest::kLeadInFrames + (int) n;
        return -1;
    };
    const auto flat = RoomRig::analysed (rig.measure (0.0f, "flat.wav"));
    EXPECT_EQ (firstSound (rig.folder.getChildFile ("flat.wav")), 5025 + 730 + 192);

    ASSERT_TRUE (rig.model.setTimeOfFlightCompensation (2.0, true));
    EXPECT_EQ (firstSound (rig.measure (0.0f, "delayed.wav")), 5025 + 730 + 192 + 96);
    ASSERT_TRUE (rig.model.setTimeOfFlightCompensation (0.0, true));

    float hz = 62.5f, db = -8.0f, q = 4.3f;
    rig.model.setNotch (0, &hz, &db, &q, true);
    const auto notched = RoomRig::analysed (rig.measure (0.0f, "notched.wav"));
    EXPECT_NEAR (notched.toneLevelDb[kToneAt62Hz] - flat.toneLevelDb[kToneAt62Hz], -8.0, 0.3);
    const auto& device = dynamic_cast<sim::SimTwowayGen2&> (rig.device (roomtest::kFirstId));
    EXPECT_NEAR (rig.room->evaluate (roomtest::kFirstId, sim::SimPlayback::of (device)).toneLevelDb[kToneAt62Hz],
                 notched.toneLevelDb[kToneAt62Hz], 0.3);
    db = 0.0f;
    rig.model.setNotch (0, &hz, &db, &q, true);

    entry.peaks.push_back ({ 62.5, 8.0, 4.3 });
    rig.room->setEntry (roomtest::kFirstId, entry);
    const auto peaked = RoomRig::analysed (rig.measure (0.0f, "peaked.wav"));
    EXPECT_NEAR (peaked.toneLevelDb[kToneAt62Hz] - flat.toneLevelDb[kToneAt62Hz], 8.0, 0.3);
    const auto heard = rig.room->evaluate (roomtest::kFirstId, sim::SimPlayback::of (device));
    EXPECT_EQ (heard.arrivalSamples, 730 + 192);
    EXPECT_EQ (peaked.arrivalSamples, 730 + 192);
    for (size_t k = 0; k < heard.toneLevelDb.size(); ++k)
        EXPECT_NEAR (heard.toneLevelDb[k], peaked.toneLevelDb[k], 0.3) << "tone " << k;
}

INSTANTIATE_TEST_SUITE_P (BothReportSizes, RoomCapture, ::testing::Values (256, 65));

TEST (RoomWithoutRoom, TheSineStaysWithoutARoom)
{
    RoomRig rig;
    ASSERT_TRUE (rig.connected && rig.placed);
    rig.network().setRoom (nullptr);
    (void) rig.measure (0.0f);
    EXPECT_NEAR (rig.engine().getCaptureLevels(), 20.0 * std::log10 (16384.0 / 32767.0), 0.01);
}

TEST (RoomDescription, RoomEntriesAreCheckedByKey)
{
    struct Row
    {
        const char* room;
        const char* error;   // nullptr: accepted
    };
    const Row rows[] = {
        { R"({"timeOfFlightMs": 4, "sensitivityDb": -20, "filters": [{"hz": 62.5, "db": 8, "q": 4.3}]})", nullptr },
        { R"({"timeOfFlightMs": "abc"})", "timeOfFlightMs" },
        { R"({"sensitivityDb": 3})", "sensitivityDb" },
        { R"({"latencySamples": -1})", "latencySamples" },
        { R"({"filters": [{"hz": 62.5, "db": 8}]})", "\"q\"" },
        { R"({"filters": [{"hz":50,"db":1,"q":1},{"hz":60,"db":1,"q":1},{"hz":70,"db":1,"q":1},{"hz":80,"db":1,"q":1},{"hz":90,"db":1,"q":1}]})", "filters" },
        { R"("loud")", "room" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.room);
        const juce::String json = juce::String (R"({"devices": [{"model": "V810A", "id": 5, "room": )") + row.room + "}]}";
        sim::SimNetworkDescription description;
        juce::String error;
        EXPECT_EQ (sim::parseSimNetworkJson (json, description, error), row.error == nullptr);
        if (row.error != nullptr)
            EXPECT_TRUE (error.contains (row.error)) << error;
        else
            ASSERT_NE (description.network->room(), nullptr);
    }
}
} // namespace
