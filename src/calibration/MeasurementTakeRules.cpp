#include "MeasurementTakeRules.h"

#include <algorithm>

namespace calibration
{
namespace
{
constexpr int32_t kShortestCapture = 199990;   // a usable capture has more samples than this
constexpr double kLoudestPeakDb = -5.0;
constexpr double kQuietestPeakDb = -55.0;
constexpr double kLowerStepDb = 5.0;
constexpr double kRaiseStepDb = 6.0;
constexpr double kHighestLevelDb = 0.0;
// A quiet take whose mean lies at or above this still carries the signal: raise the level.
constexpr double kAudibleMeanDb = -60.0;

bool isLongEnough (const TakeReading& take)
{
    return take.sampleCount > kShortestCapture;
}
} // namespace

bool isGoodTake (const TakeReading& take)
{
    return take.accepted && isLongEnough (take) && take.peakDb > kQuietestPeakDb && take.peakDb <= kLoudestPeakDb;
}

double nextSweepLevel (double sweepLevel, const TakeReading& take)
{
    if (! take.accepted || ! isLongEnough (take))
        return sweepLevel;
    if (take.peakDb > kLoudestPeakDb)
        return sweepLevel - kLowerStepDb;
    if (take.peakDb <= kQuietestPeakDb)
        return take.meanDb >= kAudibleMeanDb ? std::min (sweepLevel + kRaiseStepDb, kHighestLevelDb) : kHighestLevelDb;
    return sweepLevel;
}
} // namespace calibration
