/*
 * Takes three simulated monitors through a calibration and checks that its results reach the
 * devices. The controller measures them into its working folder, a separate program started by the
 * test turns the measurements into results, and the controller applies these to the models. The
 * tests then read the models back, and the first also checks the simulated devices' settings and
 * the arrival times in the room. That test runs a local engine and then a cloud program on the
 * same room and expects matching values; the second skips the measuring and writes its result
 * files by hand. The models are read and changed under nodeListMutex.
 */
#include "calibration/EngineRunner.h"
#include "core/GroupRecord.h"
#include "devices/DeviceModel.h"
#include "platform/ChildProcess.h"
#include "sim/SimRoom.h"
#include "sim/SimTwowayGen2.h"
#include "support/ScopedPauseScale.h"
#include "support/core/CalibrationTakes.h"
#include "support/core/ControllerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// The order matters: results(), the expected rows and the member numbers 1 to 3 all follow the
// index into this array.
constexpr uint32_t kIds[] = { 1001, 1002, 1003 };

// Three second-generation monitors of the active group in a room, at different distances and
// levels; each measured through the controller into the working folder, as a calibration does.
class CalibrationRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.addAdapter (6);
        for (const uint32_t id : kIds)
            rig.addDevice (id, "V810A");
        room = std::make_shared<sim::SimRoom>();
        for (int i = 0; i < 3; ++i)
        {
            sim::SimRoomEntry entry;
            // Gives 3.0, 4.5 and 6.0 ms, and below it -20, -22 and -24 dB: the third monitor is
            // both the farthest and the quietest, so the others are delayed and lowered to match
            // it.
            entry.timeOfFlightMs = 3.0 + 1.5 * i;
            entry.sensitivityDb = -20.0 - 2.0 * i;
            // Only the second monitor has a peak, so the notch checked later has one known place
            // and frequency.
            if (i == 1)
                entry.peaks.push_back ({ 62.5, 8.0, 4.3 });
            room->setEntry (kIds[i], entry);
        }
        rig.network().setRoom (room);
        ASSERT_TRUE (rig.start());
        rig.untilFullPass();
        ASSERT_EQ (rig.nodes().size(), 3u);
        rig.controller->calibrationMicSerial.set ("000001");
        const Lock lock (rig.controller->nodeListMutex);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (rig.joinGroup (*rig.node (kIds[i]), i + 1));
    }

    juce::File working() const { return juce::File (rig.controller->workingFolder); }
    // Callers hold nodeListMutex for as long as they use the reference.
    DeviceModel& model (uint32_t id) { return *rig.node (id)->model(); }

    // The flag selects the form of the measurements: false ahead of the local engine, true ahead
    // of the cloud program.
    void measureAll (bool json)
    {
        ASSERT_TRUE (controllertest::measureForCalibration (rig, { std::begin (kIds), std::end (kIds) }, json));
    }

    // Every monitor's playback as its simulated device now has it, heard in the room.
    void expectEqualArrivals()
    {
        // Worked out from the settings in the devices, not from the models, so a value that never
        // left the model would show up here.
        std::vector<int> arrivals;
        for (const uint32_t id : kIds)
            arrivals.push_back (room->evaluate (id, sim::SimPlayback::of (rig.device (id))).arrivalSamples);
        const auto [lowest, highest] = std::minmax_element (arrivals.begin(), arrivals.end());
        EXPECT_LE (*highest - *lowest, 1) << arrivals[0] << " " << arrivals[1] << " " << arrivals[2];
    }

    // Serves both for values read from the models and for the expected values of a table row.
    struct Result
    {
        double timeOfFlightMs;
        double levelDb;
    };
    std::vector<Result> results()
    {
        // The values are copied under the lock, so callers can compare them after it is released.
        const Lock lock (rig.controller->nodeListMutex);
        std::vector<Result> values;
        for (const uint32_t id : kIds)
            values.push_back ({ model (id).getTimeOfFlightCompensation(), model (id).getLevelSensitivity() });
        return values;
    }

    ControllerRig rig;
    std::shared_ptr<sim::SimRoom> room;
};

TEST_F (CalibrationRun, LocalAndCloudResultsReachTheDevicesAndAlignThem)
{
    measureAll (false);
    // The engine is run by name from the working folder, so it is copied there under the name
    // passed to runEngine and made executable.
    ASSERT_TRUE (juce::File (DUET_STANDIN).copyFileTo (working().getChildFile ("duet.exe")));
    ASSERT_TRUE (working().getChildFile ("duet.exe").setExecutePermission (true));
    {
        // The inner block limits the changed pause scale to the engine run.
        const testsupport::ScopedPauseScale shortPolls (0.01);
        calibration::EngineRun run { working(), "duet.exe", { 3, 1 }, {}, {} };
        ASSERT_EQ (calibration::runEngine (run).kind, calibration::EngineOutcome::Kind::succeeded);
    }
    EXPECT_TRUE (rig.controller->applyLocalFitOraResults());

    const auto local = results();
    EXPECT_NEAR (local[2].timeOfFlightMs, 0.0, 1e-9);   // the farthest waits for nobody
    // The sound of the farthest monitor takes 6.0 ms and this one's 3.0 ms, so it waits 3.0 ms.
    // Levels work the same way: -24 dB is the quietest, so the monitor at -20 dB gets -4 dB.
    EXPECT_NEAR (local[0].timeOfFlightMs, 3.0, 0.05);
    EXPECT_NEAR (local[1].levelDb, -2.0, 0.2);
    EXPECT_NEAR (local[0].levelDb, -4.0, 0.2);
    EXPECT_EQ (local[2].levelDb, 0.0);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& device = dynamic_cast<sim::SimTwowayGen2&> (rig.device (kIds[i])).settings;
        // At 48 samples per millisecond, 3.0 ms should be about 144 samples in the device; one
        // sample of difference is allowed.
        EXPECT_NEAR (device.delaySamples, local[i].timeOfFlightMs * 48.0, 1.0) << i;
        // The level word is a linear factor in which 8388607 stands for 0 dB, so -4 dB should give
        // about 0.631 of it.
        EXPECT_NEAR (device.levelWord / 8388607.0, std::pow (10.0, local[i].levelDb / 20.0), 1e-4) << i;
    }
    // The notch the room's peak asked for is in the device.
    float frequency = 0, gain = 0, q = 0;
    {
        const Lock lock (rig.controller->nodeListMutex);
        model (kIds[1]).getNotch (0, &frequency, &gain, &q);
    }
    EXPECT_NEAR (frequency, 62.5f, 0.01f);
    EXPECT_LT (gain, -4.0f);
    const auto& peaked = dynamic_cast<sim::SimTwowayGen2&> (rig.device (kIds[1])).settings;
    // A band whose first two values are 1 and 0 counts as unchanged. The search starts at the
    // fifth band, and one changed band is enough.
    EXPECT_TRUE (std::any_of (peaked.bands.begin() + 4, peaked.bands.end(),
                              [] (const auto& band) { return band[0] != 1.0f || band[1] != 0.0f; }));
    expectEqualArrivals();

    // The cloud path on the same room: the same delays and levels.
    rig.controller->clearResultFiles();
    // Results and measurements of the local run go, and delays and levels return to zero, so that
    // agreement further down can only come from the cloud run.
    rig.controller->clearMeasurementFolder();
    {
        const Lock lock (rig.controller->nodeListMutex);
        for (const uint32_t id : kIds)
        {
            (void) model (id).setTimeOfFlightCompensation (0.0, false);
            model (id).setLevelSensitivity (0.0, false);
        }
    }
    measureAll (true);
    platform::ChildProcess cloud;
    ASSERT_TRUE (cloud.start ({ FITORA2_STANDIN, working().getFullPathName() }, working())) << cloud.errorText();
    // The output is drained while waiting, because a child process can stall once its output pipe
    // is full.
    while (cloud.isRunning())
    {
        (void) cloud.discardWaitingOutput();
        juce::Thread::sleep (10);
    }
    ASSERT_TRUE (working().getChildFile ("totav.json").existsAsFile());
    EXPECT_TRUE (rig.controller->applyCloudFitOraResults (working().getChildFile ("totav.json")));
    const auto fromCloud = results();
    for (size_t i = 0; i < 3; ++i)
    {
        // Compared with the local results rather than with fixed numbers, which ties the two paths
        // to each other.
        EXPECT_NEAR (fromCloud[i].timeOfFlightMs, local[i].timeOfFlightMs, 0.05) << i;
        EXPECT_NEAR (fromCloud[i].levelDb, local[i].levelDb, 0.2) << i;
    }
    expectEqualArrivals();
}

TEST_F (CalibrationRun, CloudResultsApplyToTheirMemberOnly)
{
    const auto result = working().getChildFile ("totav.json");
    struct Row
    {
        const char* what;
        const char* text;
        // One entry per monitor in the order of kIds. In the first row 0.002 s becomes 2.0 ms for
        // monitor 1002, and its 6 dB makes the levels 0, 6, 0, which are then shifted so that the
        // highest is 0: -6, 0, -6. In the second row the highest is already 0, so -3 stays.
        Result expected[3];
        bool applied = true;
    };
    // A file that holds a result for no member changes nothing: no alignment, no normalisation.
    const Row rows[] = {
        { "one speaker object", R"({"speaker": {"uid": "1002", "delayrel": 0.002, "levelcorrdb": 6}})",
          { { 0.0, -6.0 }, { 2.0, 0.0 }, { 0.0, -6.0 } } },
        { "a uid as a number", R"({"speaker": [{"uid": 1003, "delayrel": 0.001, "levelcorrdb": -3}]})",
          { { 0.0, 0.0 }, { 0.0, 0.0 }, { 1.0, -3.0 } } },
        { "no JSON", "{\"speaker\": [", { { 0.0, 2.5 }, { 0.0, -1.0 }, { 0.0, 1.5 } }, false },
        { "no member's uid", R"({"speaker": [{"uid": "999", "levelcorrdb": 6}, {"uid": "1002_TE_1A"}]})",
          { { 0.0, 2.5 }, { 0.0, -1.0 }, { 0.0, 1.5 } }, false },
    };
    // The highest level here is 2.5, not 0, so a normalisation run by mistake on a rejected file
    // would change the values and be noticed.
    const double levelsBefore[3] = { 2.5, -1.0, 1.5 };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        {
            // Each row starts from known values, so nothing carries over from the row before.
            const Lock lock (rig.controller->nodeListMutex);
            for (int i = 0; i < 3; ++i)
            {
                (void) model (kIds[i]).setTimeOfFlightCompensation (0.0, false);
                model (kIds[i]).setLevelSensitivity (row.applied ? 0.0 : levelsBefore[i], false);
            }
        }
        ASSERT_TRUE (result.replaceWithText (row.text));
        // The return value must also tell whether the file held a result for a member.
        EXPECT_EQ (rig.controller->applyCloudFitOraResults (result), row.applied);
        const auto values = results();
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (values[i].timeOfFlightMs, row.expected[i].timeOfFlightMs, 1e-6) << i;
            EXPECT_NEAR (values[i].levelDb, row.expected[i].levelDb, 1e-6) << i;
        }
    }
    juce::String user, date;
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.controller->getActiveGroup()->getCalibrationTexts (user, date);
    }
    // Only the start of the text is compared, which keeps the check independent of the day.
    EXPECT_TRUE (date.startsWith ("Calibrated ")) << date;
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
