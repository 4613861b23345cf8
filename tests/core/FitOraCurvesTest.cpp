/*
 * Checks how the controller turns measurement text files and a JSON result into curve points, for
 * a rig of six simulated devices in one group. SetUp starts the rig, waits until the nodes exist
 * and then places and names them under the node list lock. Each test writes files into the working
 * or group folder, calls a reader with a node or with nullptr, and compares the points as plain
 * rows. The expected rows also fix which input lines are dropped, where a subwoofer's curve ends
 * and when a flat curve stands in.
 */
#include "ControllerTestSupport.h"
#include "core/MeasurementPoint.h"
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

// Four monitors, a subwoofer and a woofer extension of the active group, each named by its id.
class FitOraCurves : public ::testing::Test
{
protected:
    // The order matters: the adapter and devices are added before the start, and the nodes can be
    // placed only after a full pass has found them. The size check stops the setup if one is
    // absent.
    void SetUp() override
    {
        rig.addAdapter (5);
        for (const auto& [id, code] : kDevices)
            rig.addDevice (id, code);
        ASSERT_TRUE (rig.start());
        rig.untilFullPass();
        ASSERT_EQ (rig.nodes().size(), std::size (kDevices));
        // Held to the end of SetUp, because the controller is already running while the nodes are
        // changed.
        const Lock lock (rig.controller->nodeListMutex);
        int index = 0;
        for (const auto& node : rig.nodes())
        {
            node->placeInLayout (1, index++, 1, false);
            node->setInGroup (true);
            node->setName ("Speaker " + juce::String (node->uniqueId()));
        }
    }

    // The pointer doesn't own the node; it is good only as long as the rig keeps that node.
    NodeRecord* node (uint32_t id) { return rig.node (id).get(); }
    juce::File working() const { return juce::File (rig.controller->workingFolder); }

    // A failed ASSERT leaves only this helper, not the calling test, which goes on after recording
    // the failure.
    void write (const juce::File& file, const juce::String& text) { ASSERT_TRUE (file.replaceWithText (text)); }

    // The points as (f, measured, filter sum, corrected) rows.
    static std::vector<std::vector<float>> rows (const std::vector<MeasurementPoint>& points)
    {
        std::vector<std::vector<float>> result;
        for (const auto& p : points)
            result.push_back ({ p.frequency, p.measured, p.filterSum, p.corrected });
        return result;
    }

    // 1003 is the subwoofer and 1006 the woofer extension; the tests rely on these ids for the
    // frequency limit, the count and the "_we" file name.
    static constexpr std::pair<uint32_t, const char*> kDevices[] = {
        { 1001, "V810A" }, { 1002, "V810A" }, { 1003, "T620A" }, { 1004, "V810A" }, { 1005, "V810A" }, { 1006, "N920A" },
    };
    ControllerRig rig;
};

void expectFlat (const std::vector<MeasurementPoint>& points)
{
    ASSERT_EQ (points.size(), 544u);
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_EQ (points[i].frequency, (float) graphFrequencyTable[i]);
        EXPECT_EQ (points[i].measured, 0.0f);
        EXPECT_EQ (points[i].corrected, 0.0f);
    }
}

TEST_F (FitOraCurves, TheProgressFileNamesTheLoudspeakerAndItsPlace)
{
    juce::String title = "unchanged";
    // No progress file exists yet, so the reader gives the flat curve and leaves the title alone.
    expectFlat (rig.controller->readFitOraTextCurves (nullptr, title, true));
    EXPECT_EQ (title, "unchanged");

    // Five loudspeakers count (the woofer extension does not); 1004 is the fourth.
    write (working().getChildFile ("fitora.txt"), "1004.ttd\n"
                                                  "20\t1\t2\t3\n"
                                                  "20\t9\t9\t9\n"          // repeated frequency
                                                  "10\t9\t9\t9\n"          // falling
                                                  "30\tnan\t2\t3\n"        // not a number
                                                  "40\t1\t2\n"             // three fields
                                                  "50\t1\t2\t3\t4\n"       // five fields
                                                  "60,5\t-1,25\t2\t3\r\n"  // decimal comma
                                                  "0x50\t1\t2\t3\n"
                                                  "70\t1e400\t2\t3\n");
    // The first line names the device and the rest are rows. Only 20 and 60.5 survive: a row needs
    // exactly four finite decimal numbers and a frequency above the last one kept. Hexadecimal is
    // refused, and 1e400 overflows.
    const auto points = rig.controller->readFitOraTextCurves (nullptr, title, true);
    EXPECT_EQ (title, "Speaker 1004 (4/5)");
    EXPECT_EQ (rows (points), (std::vector<std::vector<float>> { { 20, 1, 2, 3 }, { 60.5f, -1.25f, 2, 3 } }));

    // A member that has left the group is not counted and shows the count so far.
    {
        const Lock lock (rig.controller->nodeListMutex);
        // Only 1001 still counts up to this place, and 1001, 1003, 1004 and 1005 make up the
        // total, hence "(1/4)" below. The points are still read.
        node (1002)->model()->setGroupOn (false);
    }
    write (working().getChildFile ("fitora.txt"), "1002.ttd\n20\t1\t2\t3\n");
    EXPECT_EQ (rig.controller->readFitOraTextCurves (nullptr, title, true).size(), 1u);
    EXPECT_EQ (title, "Speaker 1002 (1/4)");

    // Nobody named: an empty title and no points.
    write (working().getChildFile ("fitora.txt"), "9999.ttd\n20\t1\t2\t3\n");
    EXPECT_TRUE (rig.controller->readFitOraTextCurves (nullptr, title, true).empty());
    // The total is still 4 because 1002 stays out of the group; the unknown id leaves the name
    // empty and the position at 0.
    EXPECT_EQ (title, " (0/4)");
}

TEST_F (FitOraCurves, ASubwoofersProgressCurveEndsBelow200HzItsCurveFileDoesNot)
{
    // 199.9 and 200 straddle the limit: the progress curve keeps 100 and 199.9, so 200 itself is
    // already out.
    const juce::String rowsText = "100\t1\t2\t3\n199.9\t1\t2\t3\n200\t1\t2\t3\n300\t1\t2\t3\n";
    write (working().getChildFile ("fitora.txt"), "1003.ttd\n" + rowsText);
    juce::String title;
    // With nullptr the device is found from the file's first line, and the limit follows from that
    // device.
    EXPECT_EQ (rig.controller->readFitOraTextCurves (nullptr, title, true).size(), 2u);

    // With a node, the reader takes the file named after its id. The last argument picks the
    // folder: true reads the working folder, false the group folder.
    write (working().getChildFile ("1003.tt"), "1003.ttd\n" + rowsText);
    EXPECT_EQ (rig.controller->readFitOraTextCurves (node (1003), title, false).size(), 544u)
        << "no group folder without a saved setup: the flat curve";
    EXPECT_EQ (rig.controller->readFitOraTextCurves (node (1003), title, true).size(), 2u);

    // Saved, the group folder holds the curve file for the acoustic editor: no limit there.
    const auto setupFile = rig.folders.at ("Room.rux");
    // The setup has to be saved before the group folder is asked for, since there is none without
    // a saved setup.
    ASSERT_TRUE (rig.controller->WriteSetup (setupFile.getFullPathName(), false));
    const juce::File groupFolder (rig.controller->getCurrentGroupFolder());
    ASSERT_TRUE (groupFolder.createDirectory());
    write (groupFolder.getChildFile ("1003.tt"), "1003.ttd\n" + rowsText);
    // The same four rows as before, now with 200 and 300 kept.
    EXPECT_EQ (rig.controller->readFitOraTextCurves (node (1003), title, false).size(), 4u);
}

TEST_F (FitOraCurves, AWooferExtensionsFourthFieldIsItsMeasurement)
{
    write (working().getChildFile ("1006_we.tt"), "1006_we.ttd\n50\t1\t2\t3\n");
    juce::String title;
    // The row 50, 1, 2, 3 gives 3 as measured, not 1; the filter sum and the corrected value keep
    // their usual fields.
    EXPECT_EQ (rows (rig.controller->readFitOraTextCurves (node (1006), title, true)),
               (std::vector<std::vector<float>> { { 50, 3, 2, 3 } }));
}

TEST_F (FitOraCurves, TheCloudResultGivesTheMeasuredCurve)
{
    // Without a result file the flat curve is returned, whereas a file that lacks the device, or
    // has no data for it, gives no points, as for 1005 and 1004 below.
    EXPECT_EQ (rig.controller->readFitOraResultCurves (node (1001), true).size(), 544u);

    // The entries vary on purpose: ids come as text or as numbers, 1001 appears twice, and 1002
    // carries both arrays, of which "Hmsmdb" must win. 1003 is a subwoofer and loses its points at
    // 250 and 300.
    write (working().getChildFile ("totav.json"), R"({"f": [100, 150, 250, 300],
        "speaker": [
            {"uid": "1001", "raw": {"Hsmdb": [1, 2, 3]}},
            {"uid": 1002, "raw": {"Hsmdb": [9, 9, 9, 9], "Hmsmdb": [5, 6, 7, 8]}},
            {"uid": "1003", "type": "sub", "raw": {"Hmsmdb": [1, 2, 3, 4]}},
            {"uid": "1001", "raw": {"Hsmdb": [7, 7, 7, 7]}},
            {"uid": "1004", "raw": {}}]})");
    const struct
    {
        uint32_t id;
        std::vector<std::vector<float>> expected;
    } cases[] = {
        { 1001, { { 100, 1, 0, 0 }, { 150, 2, 0, 0 }, { 250, 3, 0, 0 } } },   // the first match, the shorter array
        { 1002, { { 100, 5, 0, 0 }, { 150, 6, 0, 0 }, { 250, 7, 0, 0 }, { 300, 8, 0, 0 } } },
        { 1003, { { 100, 1, 0, 0 }, { 150, 2, 0, 0 } } },
        { 1004, {} },
        { 1005, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rows (rig.controller->readFitOraResultCurves (node (c.id), true)), c.expected) << c.id;

    // Here "speaker" is a single object instead of an array, and it must be read like a list of
    // one.
    write (working().getChildFile ("totav.json"), R"({"f": [100], "speaker": {"uid": "1005", "raw": {"Hsmdb": [4]}}})");
    EXPECT_EQ (rows (rig.controller->readFitOraResultCurves (node (1005), true)),
               (std::vector<std::vector<float>> { { 100, 4, 0, 0 } }));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
