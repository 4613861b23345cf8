#include "calibration/MeasurementPass.h"
#include "calibration/MeasurementTakeRules.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using calibration::TakeReading;

// A capture gives 9922 + 256r or + 64r samples, never these counts: the rules are tested alone.
TEST (MeasurementTakeRules, AGoodTakeNeedsTheDeviceEnoughSamplesAndAPeakInItsWindow)
{
    const struct
    {
        bool accepted;
        int32_t samples;
        double peakDb;
        bool good;
    } rows[] = {
        { true, 199990, -20.0, false }, { true, 199991, -20.0, true }, { true, 199991, -5.0, true },
        { true, 199991, -4.99, false }, { true, 199991, -55.0, false }, { true, 199991, -54.99, true },
        { false, 265922, -20.0, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.accepted << " " << row.samples << " " << row.peakDb);
        EXPECT_EQ (calibration::isGoodTake ({ row.accepted, row.samples, row.peakDb, -70.0 }), row.good);
    }
}

TEST (MeasurementTakeRules, TheLevelFollowsWhatTheTakeHeard)
{
    const struct
    {
        double level;
        TakeReading take;
        double next;
    } rows[] = {
        { 0.0, { true, 265922, -4.0, -20.0 }, -5.0 },     // too loud
        { -5.0, { true, 265922, -60.0, -70.0 }, 0.0 },    // too quiet, no signal in the mean
        { -10.0, { true, 265922, -60.0, -50.0 }, -4.0 },  // too quiet, signal: 6 dB up
        { -3.0, { true, 265922, -60.0, -50.0 }, 0.0 },    // ... at most 0 dB
        { -10.0, { true, 265922, -55.0, -60.0 }, -4.0 },  // -55 is too quiet, -60 still a signal
        { -20.0, { true, 265922, 0.0, -20.0 }, -25.0 },   // no lower bound
        { -10.0, { true, 199990, -4.0, -20.0 }, -10.0 },  // short capture: unchanged
        { -10.0, { false, 265922, -60.0, -70.0 }, -10.0 }, // refused: unchanged
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.level << " " << row.take.peakDb << " " << row.take.meanDb);
        EXPECT_EQ (calibration::nextSweepLevel (row.level, row.take), row.next);
    }
}

TEST (MeasurementTakeRules, TheLowerUnitsSerialNumber)
{
    EXPECT_EQ (calibration::lowerUnitSerialNumber ("AB-TOP-1"), "AB-BTM-1");
    EXPECT_EQ (calibration::lowerUnitSerialNumber ("AT-1"), "AB-1");
    EXPECT_EQ (calibration::lowerUnitSerialNumber ("TOP-T"), "BTM-T");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
