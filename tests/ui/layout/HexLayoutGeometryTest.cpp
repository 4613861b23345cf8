/*
 * Checks where the hexagon grid puts its cells and how many it makes for a given ring count. Each
 * test builds a grid, in most cases gives it a size, and reads the cells back by ring and index.
 * Ring 0 is the single centre cell, ring r holds 6r cells, and the outermost ring is the disabled
 * border, so a grid of n rings owns n + 1 of them.
 */
#include "GridTestSupport.h"

#include <utility>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using layouttest::GridFixture;

// One row of expected values: the area given to the grid, then the cell height, the horizontal
// distance between columns, and the centre cell's middle and bounds.
struct GridCase
{
    int ringCount;
    int width, height;
    int cellHeight, columnStep;
    juce::Point<int> centre;
    juce::Rectangle<int> centreCell;
};

juce::Point<int> centreOf (const HexDeviceComponent& cell)
{
    return cell.getBounds().getCentre();
}
} // namespace

TEST_F (GridFixture, CellSizesStepsAndCentreFollowTheAreaAndRingCount)
{
    // The cell height is the area's height divided by 2n and cut down to a multiple of 4: 500 / 6
    // = 83 gives 80, 500 / 8 = 62 gives 60, and 23 / 6 = 3 gives 0. The column step is three
    // quarters of the cell width, 69 of 92 and 51 of 68, because neighbouring columns interlock.
    const GridCase cases[] {
        { 3, 500, 500, 80, 69, { 250, 248 }, { 204, 208, 92, 80 } },
        { 4, 500, 500, 60, 51, { 250, 248 }, { 216, 218, 68, 60 } },
        { 3, 500, 23, 0, 0, { 250, 8 }, { 250, 8, 0, 0 } },   // under 8n pixels high: zero-size cells
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ringCount) + " rings in " + juce::String (c.width) + " x " + juce::String (c.height));
        auto grid = makeGrid (c.ringCount);
        grid->setSize (c.width, c.height);
        EXPECT_EQ (grid->getCellHeight(), c.cellHeight);
        EXPECT_EQ (grid->cellAt (0, 0)->getBounds(), c.centreCell);
        // Ring 1 index 1 lies one column to the right and half a cell up.
        EXPECT_EQ (centreOf (*grid->cellAt (1, 1)), c.centre + juce::Point<int> (c.columnStep, -c.cellHeight / 2));
    }
}

TEST_F (GridFixture, RingsAreWalkedClockwiseFromTheFront)
{
    auto grid = makeGrid (3);
    grid->setSize (500, 500);
    // Index 0 is straight above the centre (250, 248) by one cell of 80. Index 1 is to the right
    // and lower, which fixes the direction, and index 6 of the 12 cells in ring 2 is halfway
    // round, two cells below the centre.
    EXPECT_EQ (centreOf (*grid->cellAt (1, 0)), juce::Point<int> (250, 168));
    EXPECT_EQ (centreOf (*grid->cellAt (1, 1)), juce::Point<int> (319, 208));
    EXPECT_EQ (centreOf (*grid->cellAt (2, 6)), juce::Point<int> (250, 408));
}

TEST_F (GridFixture, LeftAndRightCellsMirrorAboutTheCentreLine)
{
    auto grid = makeGrid (6);
    grid->setSize (900, 900);
    const int cx = 450;
    // Ring 6 is the border here and is left out. Index 0 has no partner, and index 3 * ring is its
    // own, which forces it onto the centre line.
    for (int ring = 1; ring <= 5; ++ring)
        for (int i = 1; i < 6 * ring; ++i)
        {
            const auto right = centreOf (*grid->cellAt (ring, i));
            const auto left = centreOf (*grid->cellAt (ring, 6 * ring - i));
            EXPECT_EQ (right.y, left.y) << "ring " << ring << " index " << i;
            EXPECT_EQ (right.x - cx, cx - left.x) << "ring " << ring << " index " << i;
        }
}

TEST_F (GridFixture, RingsAndBorderCellsByRingCount)
{
    // The usable count is 1 + 3n(n - 1), the centre plus rings 1 to n - 1: for n = 4 that is 1 + 6
    // + 12 + 18 = 37.
    const std::pair<int, int> usableByRingCount[] { { 3, 19 }, { 4, 37 }, { 5, 61 }, { 6, 91 } };
    for (const auto& [n, expectedUsable] : usableByRingCount)
    {
        auto grid = makeGrid (n);
        ASSERT_EQ (grid->getRings().size(), (size_t) n + 1);
        int usable = 0;
        for (int ring = 0; ring <= n; ++ring)
        {
            const auto& cells = grid->getRings()[(size_t) ring];
            EXPECT_EQ (cells.size(), (size_t) (ring == 0 ? 1 : 6 * ring));
            for (size_t index = 0; index < cells.size(); ++index)
            {
                const auto& cell = cells[index];
                EXPECT_EQ (cell->ring(), ring);
                EXPECT_EQ (cell->index(), (int) index);
                EXPECT_EQ (cell->getParentComponent(), grid.get());
                EXPECT_TRUE (cell->isVisible());
                const bool border = ring == n;
                EXPECT_EQ (cell->isBorder(), border);
                // Border cells are disabled and refuse drags, so a device cannot be dropped on
                // them.
                EXPECT_EQ (cell->isEnabled(), ! border);
                EXPECT_EQ (cell->isInterestedInDragSource ({ "cell", nullptr, {} }), ! border);
                usable += border ? 0 : 1;
            }
        }
        EXPECT_EQ (usable, expectedUsable) << n << " rings";
    }
}

TEST_F (GridFixture, NewGridIsSixHundredByFourHundredWithCellsOfItsOwnLayout)
{
    auto grid = makeGrid (4);
    EXPECT_EQ (grid->getWidth(), 600);
    EXPECT_EQ (grid->getHeight(), 400);
    EXPECT_EQ (grid->getCellHeight(), 48);   // (400 / 8) / 4 * 4
    // Ring 4 has 24 cells, so 23 is its last index. A position past the end of a ring or past the
    // border gives null instead of reading out of bounds.
    EXPECT_EQ (grid->cellAt (4, 23)->ring(), 4);
    EXPECT_EQ (grid->cellAt (4, 24), nullptr);
    EXPECT_EQ (grid->cellAt (5, 0), nullptr);
}

TEST_F (GridFixture, RingCountsOutsideTheRangeAreHeldWithinIt)
{
    auto none = makeGrid (0);
    EXPECT_EQ (none->getRingCount(), 1);
    EXPECT_EQ (none->getRings().size(), 2u);
    none->setSize (300, 300);   // no division by zero

    auto huge = makeGrid (1000000);
    // The ring count is limited to 1 to 7, which also keeps a huge request from creating millions
    // of cells.
    EXPECT_EQ (huge->getRingCount(), 7);
    ASSERT_EQ (huge->getRings().size(), 8u);
    EXPECT_EQ (huge->getRings()[7].size(), 42u);

    // Ring 7 is not walked: every cell keeps index 0's place.
    huge->setSize (700, 700);
    for (const auto& cell : huge->getRings()[7])
        EXPECT_EQ (cell->getBounds(), huge->cellAt (7, 0)->getBounds());
}
} // namespace
} // namespace TAV_FILE_ID
