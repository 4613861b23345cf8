#pragma once

#include <optional>

// The square grids that setups of the third major version placed devices on, and where each of
// their cells lies on the hexagonal layout. Grid sizes 9, 7 and 5; x is the column, y the row.
namespace oldlayout
{
struct HexCell
{
    int ring = 0;
    int index = 0;
};

// The hexagonal cell of old cell (x, y); none for a cell the old grid kept empty (the listener's
// place), for x or y outside the grid, and for a grid size other than 9, 7 or 5.
std::optional<HexCell> hexCellOf (int gridSize, int x, int y);
} // namespace oldlayout
