/*
 * Takes measurements through the simulated network and checks that the capture matches the room
 * entry and the settings the device holds. In the room captures a model sends its frames, the
 * engine writes a take, and the take's level, first sound and tone levels are compared with
 * expected numbers or with the room's own evaluation. Two later tests need no take: one fills
 * device settings directly and reads the resulting playback, the other parses room descriptions
 * from JSON.
 */
#include "RoomRig.h"

#include "devices/WooferExtensionGen2.h"
#include "sim/SimNetworkJson.h"
#include "sim/SimThreewayGen2.h"
#include "sim/SimTwowayGen2.h"
#include "sim/SimWooferExtensionGen2.h"

#include <cmath>

namespace TAV_FILE_ID
{
namespace
{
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

    // The log is emptied so that the comparison sees this measurement's frames alone; matching a
    // one-element vector also proves that the master level went out exactly once.
    rig.network().clearLog();
    (void) rig.measure (0.0f);
    EXPECT_EQ (rig.frames (0x1F), std::vector<std::string> { "FF 1F 7F FF FF" });
    EXPECT_NEAR (rig.engine().getCaptureLevels(), -20.0, 0.1);
    EXPECT_EQ (rig.engine().getCaptureSampleCount(), 265922);

    rig.network().clearLog();
    (void) rig.measure (-10.0f);
    // -10 dB scales full scale 0x7FFFFF by 0.3162, which gives 2652710 or 0x287A26; with the
    // sensitivity of -20 dB the capture then reads -30 dB.
    EXPECT_EQ (rig.frames (0x1F), std::vector<std::string> { "FF 1F 28 7A 26" });
    EXPECT_NEAR (rig.engine().getCaptureLevels(), -30.0, 0.1);
}

TEST_P (RoomCapture, ArrivalAndResponseFollowTheRoomAndTheDevice)
{
    RoomRig rig (GetParam());
    ASSERT_TRUE (rig.connected && rig.placed);
    auto entry = rig.flatRoom (-20.0, 4.0);
    rig.room->setEntry (roomtest::kFirstId, entry);

    // Finds the first non-zero sample and counts it from the start of the file: samplesOf has
    // dropped the lead-in, so it is added back. A silent take gives -1, which matches no expected
    // position.
    const auto firstSound = [] (const juce::File& take) {
        const auto samples = RoomRig::samplesOf (take);
        for (size_t n = 0; n < samples.size(); ++n)
            if (samples[n] != 0)
                return roomtest::kLeadInFrames + (int) n;
        return -1;
    };
    const auto flat = RoomRig::analysed (rig.measure (0.0f, "flat.wav"));
    // The 4 ms of flight are 192 samples, or 48 a millisecond, so the compensation of 2 ms below
    // adds another 96.
    EXPECT_EQ (firstSound (rig.folder.getChildFile ("flat.wav")), 5025 + 730 + 192);

    ASSERT_TRUE (rig.model.setTimeOfFlightCompensation (2.0, true));
    EXPECT_EQ (firstSound (rig.measure (0.0f, "delayed.wav")), 5025 + 730 + 192 + 96);
    // Back to zero, since the arrival checked at the end counts 730 + 192 samples without this
    // delay.
    ASSERT_TRUE (rig.model.setTimeOfFlightCompensation (0.0, true));

    float hz = 62.5f, db = -8.0f, q = 4.3f;
    rig.model.setNotch (0, &hz, &db, &q, true);
    const auto notched = RoomRig::analysed (rig.measure (0.0f, "notched.wav"));
    EXPECT_NEAR (notched.toneLevelDb[kToneAt62Hz] - flat.toneLevelDb[kToneAt62Hz], -8.0, 0.3);
    const auto& device = dynamic_cast<sim::SimTwowayGen2&> (rig.device (roomtest::kFirstId));
    EXPECT_NEAR (rig.room->evaluate (roomtest::kFirstId, sim::SimPlayback::of (device)).toneLevelDb[kToneAt62Hz],
                 notched.toneLevelDb[kToneAt62Hz], 0.3);
    // A gain of 0 dB flattens the notch again; left at -8 dB it would cancel the room's peak of +8
    // dB at the same frequency and q, and the rise against the flat take would vanish.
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
    // With no room gain applied, 16384 / 32767 comes to about -6.02 dB.
    EXPECT_NEAR (rig.engine().getCaptureLevels(), 20.0 * std::log10 (16384.0 / 32767.0), 0.01);
}

// A woofer unit (its back driver the woofer, its front driver the middle one) measured with
// each driver-mute combination its takes use.
TEST (RoomWooferSystem, EachDriverOfAUnitAloneIsHalfTheUnit)
{
    constexpr uint32_t kUnit = 0x10B001;
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.connect());
    rig.network().addAdapter (6);
    ASSERT_TRUE (rig.placeNode (kUnit, 5, "N920A"));
    auto room = std::make_shared<sim::SimRoom>();
    sim::SimRoomEntry entry;
    entry.sensitivityDb = -20.0;
    room->setEntry (kUnit, entry);
    rig.network().setRoom (room);
    WooferExtensionGen2 unit;
    unit.setEngine (&rig.engine());
    unit.setUniqueId (kUnit);
    unit.setAddress (5);
    const auto folder = testsupport::makeUniqueTempFolder ("tav-woofer-room");

    // The take's rms level in dBFS, and the operating-mode frame's flags byte.
    const auto take = [&] (bool muteWoofer, bool muteMiddle, bool muteTweeter) {
        // Cleared for each take, so that the last 0x05 frame in the log belongs to this one.
        rig.network().clearLog();
        rig.engine().setCaptureFile (folder.getChildFile ("take.wav").getFullPathName());
        EXPECT_TRUE (unit.prepareWooferMeasurement (-10.0f, 0, false, false, false, muteWoofer, muteMiddle, muteTweeter));
        double peak = 0.0, mean = 0.0;
        rig.engine().getCaptureLevels (peak, mean);
        const auto modes = rig.frames (0x05);
        // Each byte of a frame's text takes three characters with its space, so offset 9 is the
        // fourth byte. Without a frame the text is empty and the comparison with the expected
        // flags fails.
        return std::make_pair (mean, modes.empty() ? std::string() : modes.back().substr (9, 2));
    };
    const auto both = take (false, false, false);
    const auto front = take (true, false, true);
    const auto back = take (false, true, true);
    const auto tweeterMuted = take (false, false, true);
    // Both takes with one driver left add 0x04 to 0x80 for the muted tweeter; 0x10 comes with the
    // muted woofer (0x94) and 0x08 with the muted middle driver (0x8C).
    EXPECT_EQ (both.second, "80");
    EXPECT_EQ (front.second, "94");
    EXPECT_EQ (back.second, "8C");
    // One of two equal drivers leaves half the amplitude, 20 log10 (0.5) = -6.02 dB. The master
    // level of -10 dB is common to the takes and drops out of the difference.
    EXPECT_NEAR (front.first - both.first, -6.02, 0.02);
    EXPECT_NEAR (back.first - both.first, -6.02, 0.02);
    EXPECT_NEAR (tweeterMuted.first, both.first, 0.01);
    EXPECT_LT (take (true, true, false).first, -100.0);   // nothing plays
    (void) folder.deleteRecursively();
}

// What the room hears of a three-way monitor and a woofer unit follows what their frames set:
// level, optional gain, delay and room filters (a unit's biquad bands from 4 on; its first four
// bands and the BW and FW banks are not its room filters).
TEST (RoomWooferSystem, ThreewayMonitorsAndWooferUnitsPlayWithTheirSettings)
{
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.connect());
    ASSERT_TRUE (rig.placeNode (0x10C001, 5, "V835A"));
    ASSERT_TRUE (rig.placeNode (0x10C002, 6, "N920A"));
    const std::array<float, 5> marked { 0.5f, 0.1f, 0.2f, 0.3f, 0.4f };
    const std::array<float, 5> ignored { 0.9f, 0.9f, 0.9f, 0.9f, 0.9f };

    auto& threeway = dynamic_cast<sim::SimThreewayGen2&> (rig.device (0x10C001)).settings;
    threeway.levelWord = 0x400000;   // -6.02 dB
    threeway.delaySamples = 96;
    threeway.bands[7] = marked;
    const auto monitor = sim::SimPlayback::of (rig.device (0x10C001));
    EXPECT_NEAR (monitor.gain, 0x400000 / double (0x7FFFFF), 1e-9);
    EXPECT_EQ (monitor.delaySamples, 96);
    ASSERT_EQ (monitor.bands.size(), 20u);
    EXPECT_EQ (monitor.bands[7][0], 0.5);
    // 0.4 has no exact binary form, so the expected value is the float widened to double; 0.5 is
    // exact and needs no cast.
    EXPECT_EQ (monitor.bands[7][4], (double) 0.4f);
    EXPECT_EQ (monitor.bands[0][0], 1.0);

    auto& unit = dynamic_cast<sim::SimWooferExtensionGen2&> (rig.device (0x10C002)).settings;
    EXPECT_EQ (sim::SimPlayback::of (rig.device (0x10C002)).gain, 1.0);   // never sent a level: 0 dB
    // Full scale, so the optional gain alone decides the total: 10^(6 / 20), about 1.995.
    unit.levelWord = 0x7FFFFF;
    unit.optionalGainByte = 60;   // +6 dB
    unit.delaySamples = 48;
    // The 0.9 marker goes into places that must stay out of the playback; a leak would show as a
    // first coefficient other than 1.0 in the loop below. Biquad band 4 comes out as band 0.
    unit.biquadBands[3] = ignored;
    unit.biquadBands[4] = marked;
    unit.bands[5] = ignored;
    unit.bwBands[4] = ignored;
    unit.fwBands[4] = ignored;
    const auto woofer = sim::SimPlayback::of (rig.device (0x10C002));
    EXPECT_NEAR (woofer.gain, std::pow (10.0, 6.0 / 20.0), 1e-9);
    EXPECT_EQ (woofer.delaySamples, 48);
    ASSERT_EQ (woofer.bands.size(), 22u);
    EXPECT_EQ (woofer.bands[0][0], 0.5);
    for (size_t i = 1; i < woofer.bands.size(); ++i)
        EXPECT_EQ (woofer.bands[i][0], 1.0) << i;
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
        // The room value is spliced in as raw JSON, so a row can also hold something that is no
        // object, such as the string "loud".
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
} // namespace
} // namespace TAV_FILE_ID
