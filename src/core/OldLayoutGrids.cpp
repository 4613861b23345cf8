/*
 * Translates a cell of an old square grid into ring and index on the hexagonal layout by plain
 * table lookup. hexCellOf picks the table for the grid size, and lookUp checks the bounds and
 * reads the cell; an unknown size, a position outside and an empty cell all end in the same empty
 * optional. The smaller tables repeat the middle of the larger ones, so a change to a shared cell
 * has to be made in each.
 */
#include "OldLayoutGrids.h"

#include <array>
#include <cstddef>

namespace oldlayout
{
namespace
{
// Ring and index of a cell; ring -1 marks a cell that maps nowhere.
struct Cell
{
    int ring;
    int index;
};
constexpr Cell __ { -1, -1 };

// Rows y = 0 .. n-1, columns x = 0 .. n-1; the front (index 0 of every ring) is at the top.
// Grid 9, x 4, y 8 is ring 4 index 12: the cell between 4,13 and 4,11 (4,9 lies at x 7, y 7).
constexpr std::array<std::array<Cell, 9>, 9> kGrid9 { {
    { { { 5, 26 }, { 4, 21 }, { 4, 22 }, { 4, 23 }, { 4, 0 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 5, 4 } } },
    { { { 5, 25 }, { 4, 20 }, { 3, 16 }, { 3, 17 }, { 3, 0 }, { 3, 1 }, { 3, 2 }, { 4, 4 }, { 5, 5 } } },
    { { { 5, 24 }, { 4, 19 }, { 3, 15 }, { 2, 11 }, { 2, 0 }, { 2, 1 }, { 3, 3 }, { 4, 5 }, { 5, 6 } } },
    { { { 5, 23 }, { 3, 14 }, { 2, 10 }, { 1, 5 }, { 1, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 7 } } },
    { { { 4, 18 }, { 3, 13 }, { 2, 9 }, __, __, __, { 2, 3 }, { 3, 5 }, { 4, 6 } } },
    { { { 4, 17 }, { 3, 12 }, { 2, 8 }, { 1, 4 }, __, { 1, 2 }, { 2, 4 }, { 3, 6 }, { 4, 7 } } },
    { { { 5, 20 }, { 4, 16 }, { 3, 11 }, { 2, 7 }, { 1, 3 }, { 2, 5 }, { 3, 7 }, { 4, 8 }, { 5, 10 } } },
    { { { 5, 19 }, { 4, 15 }, { 4, 14 }, { 3, 10 }, { 2, 6 }, { 3, 8 }, { 4, 10 }, { 4, 9 }, { 5, 11 } } },
    { { { 5, 18 }, { 5, 17 }, { 5, 16 }, { 4, 13 }, { 4, 12 }, { 4, 11 }, { 5, 14 }, { 5, 13 }, { 5, 12 } } },
} };

// Equals kGrid9 without its outermost rows and columns: (0, 0) here and (1, 1) there are both ring
// 4 index 20.
constexpr std::array<std::array<Cell, 7>, 7> kGrid7 { {
    { { { 4, 20 }, { 3, 16 }, { 3, 17 }, { 3, 0 }, { 3, 1 }, { 3, 2 }, { 4, 4 } } },
    { { { 4, 19 }, { 3, 15 }, { 2, 11 }, { 2, 0 }, { 2, 1 }, { 3, 3 }, { 4, 5 } } },
    { { { 3, 14 }, { 2, 10 }, { 1, 5 }, { 1, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 } } },
    { { { 3, 13 }, { 2, 9 }, __, __, __, { 2, 3 }, { 3, 5 } } },
    { { { 3, 12 }, { 2, 8 }, { 1, 4 }, __, { 1, 2 }, { 2, 4 }, { 3, 6 } } },
    { { { 4, 16 }, { 3, 11 }, { 2, 7 }, { 1, 3 }, { 2, 5 }, { 3, 7 }, { 4, 8 } } },
    { { { 4, 15 }, { 4, 14 }, { 3, 10 }, { 2, 6 }, { 3, 8 }, { 4, 10 }, { 4, 9 } } },
} };

// The middle of kGrid7 in the same way: (0, 0) here and (1, 1) there are both ring 3 index 15.
constexpr std::array<std::array<Cell, 5>, 5> kGrid5 { {
    { { { 3, 15 }, { 2, 11 }, { 2, 0 }, { 2, 1 }, { 3, 3 } } },
    { { { 2, 10 }, { 1, 5 }, { 1, 0 }, { 1, 1 }, { 2, 2 } } },
    { { { 2, 9 }, __, __, __, { 2, 3 } } },
    { { { 2, 8 }, { 1, 4 }, __, { 1, 2 }, { 2, 4 } } },
    { { { 3, 11 }, { 2, 7 }, { 1, 3 }, { 2, 5 }, { 3, 7 } } },
} };

template <size_t N>
std::optional<HexCell> lookUp (const std::array<std::array<Cell, N>, N>& grid, int x, int y)
{
    // Negative values have to be turned away before the casts below, as -1 converted to size_t
    // would index far past the table.
    if (x < 0 || y < 0 || x >= (int) N || y >= (int) N)
        return std::nullopt;
    // Row first, then column: grid 5 with x 3, y 0 is ring 2 index 1, while swapped indexes would
    // give ring 2 index 8.
    const Cell cell = grid[(size_t) y][(size_t) x];
    if (cell.ring < 0)
        return std::nullopt;
    return HexCell { cell.ring, cell.index };
}
} // namespace

std::optional<HexCell> hexCellOf (int gridSize, int x, int y)
{
    switch (gridSize)
    {
        case 9: return lookUp (kGrid9, x, y);
        case 7: return lookUp (kGrid7, x, y);
        case 5: return lookUp (kGrid5, x, y);
        default: return std::nullopt;
    }
}
} // namespace oldlayout
