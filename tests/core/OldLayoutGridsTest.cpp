/*
 * Checks the mapping from the square cells of the old 5, 7 and 9 grids to a ring and an index on
 * the hexagonal layout. Known cells are compared one by one, then cells and sizes without a
 * mapping, and finally a sweep over each whole grid looks for bad ranges and duplicates.
 */
#include "core/OldLayoutGrids.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
TEST (OldLayoutGrids, CellsMapToTheirRingAndIndex)
{
    // Ring r has 6 * r places, counted clockwise from the top. In grid 9 the top middle cell (4,
    // 0) is index 0 of ring 4, and the bottom middle cell (4, 8) is index 12 of 24, half way
    // round.
    const struct
    {
        int grid, x, y, ring, index;
    } rows[] {
        { 5, 0, 0, 3, 15 }, { 5, 4, 4, 3, 7 },  { 5, 2, 1, 1, 0 },  { 5, 2, 4, 1, 3 },
        { 7, 0, 0, 4, 20 }, { 7, 6, 6, 4, 9 },  { 7, 3, 6, 2, 6 },  { 7, 4, 4, 1, 2 },
        { 9, 0, 8, 5, 18 }, { 9, 8, 0, 5, 4 },  { 9, 4, 0, 4, 0 },  { 9, 7, 7, 4, 9 },
        { 9, 4, 8, 4, 12 }, { 9, 3, 8, 4, 13 }, { 9, 5, 8, 4, 11 }, { 9, 8, 6, 5, 10 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << "grid " << row.grid << " x " << row.x << " y " << row.y);
        const auto cell = oldlayout::hexCellOf (row.grid, row.x, row.y);
        ASSERT_TRUE (cell.has_value());
        EXPECT_EQ (cell->ring, row.ring);
        EXPECT_EQ (cell->index, row.index);
    }
}

TEST (OldLayoutGrids, DashCellsOutsideCellsAndOtherSizesMapNowhere)
{
    // The first three lines hold the dash cells: the centre and its left, right and lower
    // neighbours.
    const struct
    {
        int grid, x, y;
    } rows[] {
        { 5, 1, 2 }, { 5, 2, 2 }, { 5, 3, 2 }, { 5, 2, 3 },
        { 7, 2, 3 }, { 7, 3, 3 }, { 7, 4, 3 }, { 7, 3, 4 },
        { 9, 3, 4 }, { 9, 4, 4 }, { 9, 5, 4 }, { 9, 4, 5 },
        { 5, 5, 0 }, { 5, 0, 5 }, { 5, -1, 0 }, { 5, 0, -1 }, { 7, 7, 0 }, { 9, 0, 9 }, { 9, 9, 9 },
        { 6, 0, 0 }, { 0, 0, 0 }, { -9, 0, 0 },
    };
    for (const auto& row : rows)
        EXPECT_FALSE (oldlayout::hexCellOf (row.grid, row.x, row.y).has_value())
            << "grid " << row.grid << " x " << row.x << " y " << row.y;
}

TEST (OldLayoutGrids, EveryCellIsOnItsRingAndNoneTwice)
{
    for (const int grid : { 5, 7, 9 })
    {
        SCOPED_TRACE (grid);
        // Fresh for each grid, since different grids may share a ring and index.
        std::set<std::pair<int, int>> seen;
        int dashes = 0;
        for (int y = 0; y < grid; ++y)
        {
            for (int x = 0; x < grid; ++x)
            {
                const auto cell = oldlayout::hexCellOf (grid, x, y);
                if (! cell)
                {
                    ++dashes;
                    continue;
                }
                EXPECT_GE (cell->ring, 1) << x << "," << y;
                EXPECT_LT (cell->index, 6 * cell->ring) << x << "," << y;
                EXPECT_GE (cell->index, 0) << x << "," << y;
                EXPECT_TRUE (seen.insert ({ cell->ring, cell->index }).second)
                    << cell->ring << "," << cell->index << " twice, again at " << x << "," << y;
            }
        }
        // The four dashes leave 21, 45 and 77 mapped cells.
        EXPECT_EQ (dashes, 4);
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
