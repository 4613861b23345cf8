/*
 * Pins graphFrequencyTable through spot values and through a formula: steps of 1/48 octave that
 * start anew at index 276. Both tests allow one unit of the sixth significant digit.
 */
#include "core/MeasurementPoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// One unit of the sixth significant digit of a value.
double sixthDigitUnit (double value)
{
    // For 485.649 the floor of log10 is 2, so the unit is 10^-3. The value must be above zero.
    return std::pow (10.0, std::floor (std::log10 (value)) - 5.0);
}
} // namespace

TEST (GraphFrequencyTable, TellingEntriesToSixSignificantDigits)
{
    ASSERT_EQ (graphFrequencyTable.size(), 544u);
    const struct
    {
        size_t index;
        double hz;
    } rows[] = { { 0, 9.15527 },     { 6, 9.9839 },      { 7, 10.1291 },     { 275, 485.649 },
                 { 276, 500.977 },   { 542, 23335.9 },   { 543, 23999.6 } };
    for (const auto& row : rows)
        EXPECT_NEAR (graphFrequencyTable[row.index], row.hz, sixthDigitUnit (row.hz)) << row.index;
}

TEST (GraphFrequencyTable, EveryEntryFollowsItsRuleAndTheTableAscends)
{
    // Entry 543 does not follow the formula, so it is read only as the upper neighbour of entry
    // 542.
    for (size_t i = 0; i < 543; ++i)
    {
        const double rule = i <= 275 ? 9.1552734375 * std::pow (2.0, (double) i / 48.0)
                                     : 500.9765625 * std::pow (2.0, (double) (i - 276) / 48.0);
        EXPECT_NEAR (graphFrequencyTable[i], rule, sixthDigitUnit (rule)) << i;
        EXPECT_LT (graphFrequencyTable[i], graphFrequencyTable[i + 1]) << i;
    }
}
} // namespace
} // namespace TAV_FILE_ID
