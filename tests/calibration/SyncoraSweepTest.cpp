/*
 * Checks how the sweep picks an offset from its readings and where the comparison starts, on plain
 * numbers without a device or a run.
 */
#include "calibration/SyncoraSweep.h"
#include "hnet/hovHNetEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Sweep = calibration::SyncoraSweep;

// 25 readings of `level`, with the given ones at the offsets' places.
std::vector<int> syncoraReadings (int level, std::vector<std::pair<int, int>> atOffsets)
{
    std::vector<int> readings ((size_t) Sweep::kStepCount, level);
    // Offsets run from -180 to 180 in steps of 15 and must be multiples of 15: -180 goes to index
    // 0, 30 to 14 and 180 to 24.
    for (const auto& [offset, reading] : atOffsets)
        readings[(size_t) ((offset + 180) / 15)] = reading;
    return readings;
}
} // namespace

TEST (SyncoraDecision, KeepsTheFirstLowestReadingBelowTheStartValue)
{
    ASSERT_EQ (Sweep::kStepCount, 25);
    struct Row
    {
        const char* name;
        std::vector<int> readings;
        int startValue;
        int kept;
        bool heard;
    };
    // Keeping an offset and hearing something are judged apart. With a start value of 0 and
    // readings of 0 and 3 nothing lies below the start, so -180 stays, but the readings differ and
    // so count as heard.
    const Row rows[] = {
        { "one lowest", syncoraReadings (80, { { 30, 60 } }), 150, 30, true },
        { "equal lowest keep the earlier", syncoraReadings (80, { { -45, 60 }, { 90, 60 } }), 150, -45, true },
        { "lowest at the last offset", syncoraReadings (80, { { 180, 61 } }), 150, 180, true },
        { "lowest at the first offset", syncoraReadings (80, { { -180, 61 } }), 150, -180, true },
        { "all at or above the start value", syncoraReadings (0, { { 0, 3 } }), 0, -180, true },
        { "dBFS readings below 0", syncoraReadings (-20, { { 15, -41 } }), 0, 15, true },
        { "all equal: nothing heard", syncoraReadings (0, {}), 0, -180, false },
        { "all equal below the start", syncoraReadings (70, {}), 150, -180, false },
        { "no readings (stopped at once)", {}, 150, -180, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto decision = Sweep::decide (row.readings, row.startValue);
        EXPECT_EQ (decision.keptOffset, row.kept);
        EXPECT_EQ (decision.heard, row.heard);
    }
}

TEST (SyncoraDecision, StartValueFollowsTheAdapter)
{
    EXPECT_EQ (Sweep::startValueFor (AdapterReferenceController), 150);
    // With 0 as the start, a dBFS reading such as -41 can still fall below it.
    EXPECT_EQ (Sweep::startValueFor (AdapterNone), 0);
    EXPECT_EQ (Sweep::startValueFor (AdapterReferenceController - 1), 0);
}
} // namespace
} // namespace TAV_FILE_ID
