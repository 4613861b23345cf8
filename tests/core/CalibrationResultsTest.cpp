/*
 * Follows calibration values from the engine's result files into the device models: import,
 * time-of-flight alignment, latency compensation, level normalisation, the levels file and the
 * sending of settings. A test first calls start() to bring up a controller with simulated devices,
 * then member() to give each device its place and values. It then runs a single step or a whole
 * apply function and reads the models back. Recorded model calls and network frames show how often
 * something was done, so they are cleared just before the call under test.
 */
#include "ControllerTestSupport.h"
#include "core/GroupRecord.h"
#include "core/SetupStamp.h"
#include "devices/DeviceModel.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// A controller whose devices stand in as recording models (they send nothing and answer no
// latency), found by a full pass and placed in the active group.
class CalibrationResults : public ::testing::Test
{
protected:
    void start (const std::vector<std::pair<uint32_t, std::string>>& devices)
    {
        // Must come before rig.start(), so that the devices found by the controller get recording
        // models; member() relies on that when it casts.
        for (const char* className : { "TwowayGen1", "TwowayGen2", "SubwooferGen1", "SubwooferGen2" })
            rig.recordedClasses.alsoRecord (className);
        rig.addAdapter (5);
        for (const auto& [id, code] : devices)
            rig.addDevice (id, code);
        ASSERT_TRUE (rig.start());
        // member() looks devices up by id, so they all have to be in the node list before a test
        // goes on.
        rig.untilFullPass();
        ASSERT_EQ (rig.nodes().size(), devices.size());
    }

    // The device's model in the active group, with its place, membership and values.
    RecordingModel& member (uint32_t id, int ring, int index, double level, double timeOfFlight = 0.0, bool inGroup = true)
    {
        auto node = rig.node (id);
        EXPECT_NE (node, nullptr);
        const Lock lock (rig.controller->nodeListMutex);
        node->placeInLayout (ring, index, 1, false);
        node->setInGroup (inGroup);
        auto* model = dynamic_cast<RecordingModel*> (node->model());
        EXPECT_NE (model, nullptr);
        // Membership is kept both on the node and on its model, and the two are set alike here.
        // The returned reference outlives the lock and stays usable only while the node keeps this
        // model.
        model->setGroupOn (inGroup);
        model->setLevelSensitivity (level, false);
        model->setTimeOfFlightCompensation (timeOfFlight, false);
        return *model;
    }

    juce::File working() const { return juce::File (rig.controller->workingFolder); }

    ControllerRig rig;
};

TEST_F (CalibrationResults, LevelsAreNormalisedToTheLowestMember)
{
    start ({ { 1001, "V810A" }, { 1002, "V810A" }, { 1003, "T620A" }, { 1004, "T620A" }, { 1005, "T620A" } });

    struct Row
    {
        const char* what;
        std::vector<double> levels;        // 1001 .. 1005
        std::vector<int> subwooferGroups;  // 1003 .. 1005
        std::vector<bool> inGroup;         // 1001 .. 1005
        std::vector<double> expected;      // 1001 .. 1005
    };
    // A member's new level is the group's lowest level minus its own: with 2.5 and -1 the lowest
    // is -1, giving -3.5 and 0. The lowest level is capped at 60, so 70 and 65 give -10 and -5 and
    // not -5 and 0. Two members sharing a non-zero subwoofer group get a further -6, which does
    // not count towards the lowest level, or 1001 in the first row would move too. In the last row
    // 1004 shares the id but is outside the group, so it keeps its 5.
    const Row rows[] = {
        { "grouped subwoofers", { 0, 0, 0, 0, 0 }, { 4, 4, 0 }, { true, false, true, true, false }, { 0, 0, -6, -6, 0 } },
        { "difference to the lowest", { 2.5, -1, 0, 0, 0 }, { 0, 0, 0 }, { true, true, false, false, false }, { -3.5, 0, 0, 0, 0 } },
        { "all above 60", { 70, 65, 0, 0, 0 }, { 0, 0, 0 }, { true, true, false, false, false }, { -10, -5, 0, 0, 0 } },
        { "a subwoofer outside the group", { 0, 0, 0, 5, 0 }, { 1, 1, 1 }, { true, false, true, false, true }, { 0, 0, -6, 5, -6 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<RecordingModel*> models;
        // Every row sets place, membership and level of all five devices again, so no row depends
        // on the results of the one before.
        for (int i = 0; i < 5; ++i)
            models.push_back (&member (1001 + (uint32_t) i, 1, i, row.levels[(size_t) i], 0.0, row.inGroup[(size_t) i]));
        // The subwoofers begin at the third model, because 1001 and 1002 are monitors.
        for (int i = 0; i < 3; ++i)
            models[(size_t) i + 2]->setSubwooferGroupId (row.subwooferGroups[(size_t) i]);

        EXPECT_TRUE (rig.controller->normaliseCalibrationLevels());
        for (size_t i = 0; i < models.size(); ++i)
        {
            // For a device outside the group the expected value is simply its starting level. The
            // calibration level is checked for members only.
            EXPECT_DOUBLE_EQ (models[i]->getLevelSensitivity(), row.expected[i]) << i;
            if (row.inGroup[i])
            {
                EXPECT_DOUBLE_EQ (models[i]->getCalibrationLevel(), row.expected[i]) << i;
            }
        }
    }
    // The last row's members, in node-list order.
    EXPECT_EQ (working().getChildFile ("fitora_levels.txt").loadFileAsString(),
               "1001\t0\t0\n\r\n1003\t-6\t0\n\r\n1005\t-6\t0\n\r\n");
}

TEST_F (CalibrationResults, TheLevelsFileHoldsOneRecordPerMember)
{
    start ({ { 1001, "V810A" }, { 1002, "V810A" } });
    (void) member (1001, 1, 1, 2.5);
    (void) member (1002, 1, 2, -1.0);
    const auto levels = working().getChildFile ("fitora_levels.txt");
    // The old text is far longer than two records, so any part of it that survived the writing
    // would show in the comparison.
    ASSERT_TRUE (levels.replaceWithText (juce::String::repeatedString ("older and longer ", 20)));
    // Drops the frames sent during start-up, so that the count at the end covers the normalisation
    // alone.
    rig.network().clearLog();
    EXPECT_TRUE (rig.controller->normaliseCalibrationLevels());
    // Each record ends with \n followed by \r\n. The file is compared character by character, so
    // this mix must stay as it is.
    EXPECT_EQ (levels.loadFileAsString(), "1001\t-3.5\t0\n\r\n1002\t0\t0\n\r\n");
    // One [FF 04] per member while the minimum is found and one per member set (the recording
    // stand-ins send nothing themselves).
    EXPECT_EQ (rig.broadcasts (0x04).size(), 4u);
}

TEST_F (CalibrationResults, MirroredPairsOfOneModelTakeTheSmallerDelay)
{
    start ({ { 1001, "V810A" }, { 1002, "V810A" }, { 1003, "V820A" } });
    struct Row
    {
        const char* what;
        int ring;
        int firstIndex, secondIndex;
        uint32_t secondId;
        double firstToF, secondToF;
        double firstAfter, secondAfter;
    };
    // Places 1 and 5 of ring 1 mirror each other, while 1 and 4 do not. With a threshold of 0.2,
    // delays of 10.15 and 10.0 differ by 0.15 and both become 10.0; 10.0 and 10.3 differ by 0.3
    // and stay. Ring 0 and pairs of different models are left alone even within the threshold.
    const Row rows[] = {
        { "within the threshold", 1, 1, 5, 1002, 10.15, 10.0, 10.0, 10.0 },
        { "within, the other way", 1, 1, 5, 1002, 10.0, 10.15, 10.0, 10.0 },
        { "beyond the threshold", 1, 1, 5, 1002, 10.0, 10.3, 10.0, 10.3 },
        { "not mirrored", 1, 1, 4, 1002, 10.0, 10.15, 10.0, 10.15 },
        { "ring 0", 0, 0, 0, 1002, 10.0, 10.15, 10.0, 10.15 },
        { "another model", 1, 1, 5, 1003, 10.0, 10.15, 10.0, 10.15 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Moves all three devices to ring 3 first, so the one a row does not use keeps no earlier
        // place. Otherwise 1002 would still sit in ring 0 during the last row.
        for (const uint32_t id : { 1001u, 1002u, 1003u })
            (void) member (id, 3, (int) id - 1000, 0.0, 0.0);
        auto& first = member (1001, row.ring, row.firstIndex, 0.0, row.firstToF);
        auto& second = member (row.secondId, row.ring, row.secondIndex, 0.0, row.secondToF);
        rig.controller->equaliseTimeOfFlight (0.2f);
        EXPECT_NEAR (first.getTimeOfFlightCompensation(), row.firstAfter, 1e-9);
        EXPECT_NEAR (second.getTimeOfFlightCompensation(), row.secondAfter, 1e-9);
    }
}

TEST_F (CalibrationResults, LatenciesAreCompensatedAndMonitorsAlignedToTheLatest)
{
    // U730A: its latency query fails and the catalogue's -0.3 ms is used; V810A's recording
    // stand-in knows no latency at all.
    start ({ { 1001, "U730A" }, { 1002, "V810A" }, { 1003, "T620A" } });
    auto& compensated = member (1001, 1, 1, 0.0, 1.0);
    auto& latest = member (1002, 1, 2, 0.0, 2.0);
    auto& subwoofer = member (1003, 1, 3, 0.0, 4.0);
    rig.controller->compensateDeviceLatencies();
    // Taking off the catalogue's -0.3 turns 1.0 into 1.3, and the distance to the latest monitor
    // is 2.0 - 1.3 = 0.7. The subwoofer's 4.0 does not count as the latest, or the two monitors
    // would end at 2.7 and 2.0; its own value becomes 0.
    EXPECT_NEAR (compensated.getTimeOfFlightCompensation(), 2.0 - 1.3, 1e-6);
    EXPECT_EQ (latest.getTimeOfFlightCompensation(), 0.0);
    EXPECT_EQ (subwoofer.getTimeOfFlightCompensation(), 0.0);
}

TEST_F (CalibrationResults, LocalResultsAreImportedAlignedNormalisedAndSent)
{
    start ({ { 1001, "V810A" }, { 1002, "V810A" } });
    // juce::Time counts months from 0, so this is 5 January, the date expected in the group's text
    // below.
    setupstamp::setClock ([] { return juce::Time (2025, 0, 5, 10, 0); });
    auto& near = member (1001, 1, 1, 0.0);
    auto& far = member (1002, 1, 2, 0.0);
    // Result files are named after the device id, and each value stands on the line below its
    // section header.
    ASSERT_TRUE (working().getChildFile ("1001.txt").replaceWithText ("[Time_of_Flight_s]\n0.003\n[Level_dB]\n-20\n"));
    ASSERT_TRUE (working().getChildFile ("1002.txt").replaceWithText ("[Time_of_Flight_s]\n0.005\n[Level_dB]\n-23\n"));
    // The setters called by member() are recorded too; clearing here leaves only the calls made by
    // the import.
    near.calls.clear();
    far.calls.clear();
    EXPECT_TRUE (rig.controller->applyLocalFitOraResults());
    // The clock is set outside the rig and would outlive this test, so the fixed one is taken out
    // again.
    setupstamp::setClock ({});

    juce::String user, date;
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.controller->getActiveGroup()->getCalibrationTexts (user, date);
    }
    EXPECT_EQ (date, "Calibrated 5 Jan 2025");
    // Only the end of the text is compared, with the logon name of whoever runs the test.
    EXPECT_TRUE (user.endsWith (" : " + juce::SystemStats::getLogonName())) << user;
    // Import, alignment and normalisation all come before a single send per device, not one send
    // each.
    EXPECT_EQ (near.callsStartingWith ("sendAllSettings").size(), 1u);
    EXPECT_EQ (far.callsStartingWith ("sendAllSettings").size(), 1u);
    EXPECT_TRUE (working().getChildFile ("fitora_levels.txt").existsAsFile());
}

TEST_F (CalibrationResults, AnotherGroupActivatedMeanwhileEndsTheWalk)
{
    start ({ { 1001, "V810A" }, { 1002, "V810A" }, { 1003, "V810A" } });
    std::vector<RecordingModel*> models;
    // Gives the three devices the levels 5, 6 and 7.
    for (uint32_t id = 1001; id <= 1003; ++id)
        models.push_back (&member (id, 1, (int) id - 1000, 5.0 + (int) id - 1001));
    // A second group, then the first one active again; the first group's models stay.
    rig.controller->duplicateCurrentGroup();
    rig.controller->activateGroup (1);
    // Makes sure that switching groups kept the model object, because the pointers collected above
    // are used until the end of the test.
    ASSERT_EQ (rig.recordedModel (1001), models[0]);

    // While the first member's step holds the lock, group 2 becomes the active one (a user's
    // action that got the lock between two steps); the next step finds its group gone.
    bool switched = false;
    // The hook runs inside the controller's own call on the model. rfind() with position 0 is a
    // prefix test, so other recorded calls pass through without effect.
    models[0]->onRecord = [&] (const std::string& call) {
        if (call.rfind ("setLevelSensitivity", 0) != 0 || switched)
            return;
        // Set before the switch, so that a level set during the activation cannot enter the switch
        // a second time.
        switched = true;
        rig.controller->activateGroup (2);
    };
    EXPECT_TRUE (rig.controller->normaliseCalibrationLevels());
    // The hook refers to local variables of this test, while the models live until the fixture is
    // destroyed, so it must not stay installed.
    models[0]->onRecord = nullptr;
    ASSERT_TRUE (switched);

    // The first member was finished: 5 - 5 = 0. A full walk would have given the others -1 and -2,
    // but they keep 6 and 7, and no levels file is written although the function returns true.
    EXPECT_EQ (models[0]->getLevelSensitivity(), 0.0);
    EXPECT_EQ (models[1]->getLevelSensitivity(), 6.0);
    EXPECT_EQ (models[2]->getLevelSensitivity(), 7.0);
    EXPECT_FALSE (working().getChildFile ("fitora_levels.txt").existsAsFile());
}
} // namespace

// A result that reaches no member changes nothing: no group texts, no alignment, no
// normalisation, no send. Objects that cannot name a device cost no step and send no frame.
TEST_F (CalibrationResults, AResultForNoMemberChangesNothingAndObjectsThatNameNoDeviceCostNothing)
{
    start ({ { 1001, "V810A" }, { 1002, "V810A" } });
    auto& first = member (1001, 1, 1, 2.5);
    auto& second = member (1002, 1, 2, -1.0);
    const auto result = working().getChildFile ("totav.json");
    // 9,999 objects with a comma plus one without make 10,000 and keep the JSON array valid.
    const juce::String emptyObjects = juce::String::repeatedString ("{},", 9999) + "{}";
    const juce::String real = R"({"uid": 1002, "levelcorrdb": -2})";
    struct Row
    {
        const char* what;
        juce::String speakers;
        bool applied;
        size_t importBroadcasts;   // [FF 04] before the normalisation: one per (object, member) pair
    };
    // The cost depends on whether a uid could name a device, not on whether it matches. "999" is
    // well formed, so it is compared with both members and costs two broadcasts, while the six
    // malformed uids cost none.
    const Row rows[] = {
        { "10,000 objects without a uid", emptyObjects, false, 0 },
        { "uids that can name no device", R"({"uid": 1001.5}, {"uid": "abc"}, {"uid": null}, {"uid": [1001]}, {"uid": true}, {"uid": "1001_TE_"})", false, 0 },
        { "the uid of no member", R"({"uid": "999"})", false, 2 },
        { "one result among 10,000 empty objects", emptyObjects + "," + real, true, 2 },
        { "the same result alone", real, true, 2 },
    };
    std::vector<std::string> framesOfTheResult;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        {
            // Each row starts from the same levels, since an applied row changes them. The
            // "before" texts are markers that show whether the import touched the group.
            const Lock lock (rig.controller->nodeListMutex);
            first.setLevelSensitivity (2.5, false);
            second.setLevelSensitivity (-1.0, false);
            rig.controller->getActiveGroup()->setCalibrationTexts ("user before", "date before");
        }
        first.calls.clear();
        second.calls.clear();
        ASSERT_TRUE (result.replaceWithText ("{\"speaker\": [" + row.speakers + "]}"));
        rig.network().clearLog();

        EXPECT_EQ (rig.controller->applyCloudFitOraResults (result), row.applied);
        juce::String user, date;
        {
            const Lock lock (rig.controller->nodeListMutex);
            rig.controller->getActiveGroup()->getCalibrationTexts (user, date);
        }
        if (! row.applied)
        {
            EXPECT_EQ (rig.broadcasts (0x04).size(), row.importBroadcasts);
            EXPECT_EQ (date, "date before");
            EXPECT_EQ (first.getLevelSensitivity(), 2.5);
            EXPECT_EQ (second.getLevelSensitivity(), -1.0);
            EXPECT_TRUE (first.callsStartingWith ("sendAllSettings").empty());
            continue;
        }
        EXPECT_TRUE (date.startsWith ("Calibrated ")) << date;
        // The result names only 1002, yet 1001 changes as well, because normalisation covers the
        // whole group.
        EXPECT_EQ (first.getLevelSensitivity(), -3.5) << "normalised";
        EXPECT_EQ (second.callsStartingWith ("sendAllSettings").size(), 1u);
        // The first applied row, with the 10,000 empty objects, stores its frames, and the row
        // with the result alone has to produce exactly the same ones.
        if (framesOfTheResult.empty())
            framesOfTheResult = rig.frames();
        else
            EXPECT_EQ (rig.frames(), framesOfTheResult) << "the empty objects added no frame";
    }

    // The local engine's results: no member's text file, nothing applied.
    first.calls.clear();
    EXPECT_FALSE (rig.controller->applyLocalFitOraResults());
    EXPECT_TRUE (first.callsStartingWith ("sendAllSettings").empty());
}
} // namespace
} // namespace TAV_FILE_ID
