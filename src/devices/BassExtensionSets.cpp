/*
 * Looks up one row of fixed biquad coefficients by table and row index. The named constants and
 * the unit-row lists feed makeTable, which leaves the rows that neither covers marked as missing.
 * The tables are built together on the first valid lookup and then kept, so the references handed
 * out stay valid until static objects are destroyed.
 */
#include "BassExtensionSets.h"

#include <cstddef>
#include <map>
#include <vector>

namespace bassextension
{
namespace
{
using Values = std::array<double, 5>;

constexpr Values kN920Bw1Row2 { 1.0008849202, -1.9997337348, 0.9988563858, 1.9997337348, -0.999741306 };
constexpr Values kN920Bw1Row6 { 0.9970523761, -1.9941047523, 0.9970523761, 1.9940996564, -0.994109848 };
// The last two values are -a1 and -a2, so the gain at 0 Hz is (b0 + b1 + b2) / (1 - v3 - v4), with
// v3 and v4 for those two. Here both halves are 0.000446294, which gives 1.
constexpr Values kN920Bw1Row10 { 0.0001115735, 0.000223147, 0.0001115735, 1.9608998085, -0.9613461025 };
constexpr Values kN920Bw1Row14 { 0.9945120785, -1.9937281108, 1.0, 1.9937281108, -0.9945120785 };
constexpr Values kN920Bw1Row16 { 7.6551002167, -15.3448011177, 7.7022272015, 1.9922550603, -0.9938813821 };
constexpr Values kN920Fw1Row14 { 1.0479805246, -2.1820370895, 1.1359137675, 1.9209531146, -0.9225881001 };
constexpr Values kV870BwRow4 { 0.1550510257, 0.3101020514, 0.1550510257, 0.6202041029, -0.2404082058 };
// With only b0 set the row is a plain gain: 20 log10(1.05925) is +0.5 dB.
constexpr Values kV870BwRow7 { 1.059253725173249, 0.0, 0.0, 0.0, 0.0 };
constexpr Values kV870FwRow2 { 0.9926225428, -1.9852450855, 0.9926225428, 1.9851906579, -0.9852995131 };
// Also a plain gain, of -6.5 dB.
constexpr Values kV870FwRow10 { 0.473151258951124, 0.0, 0.0, 0.0, 0.0 };

// A table: every row missing unless listed as unit or with its values.
std::array<Row, kRowCount> makeTable (std::vector<int> unitRows, std::map<int, Values> knownRows)
{
    std::array<Row, kRowCount> rows {};
    for (auto& r : rows)
        r.missing = true;
    // Each step overwrites the one before, so an index in both lists ends with its values. Indices
    // must be 0..19, as they go straight into the array.
    for (int index : unitRows)
        rows[(size_t) index] = Row {};
    for (const auto& [index, values] : knownRows)
        rows[(size_t) index] = Row { values, false };
    return rows;
}

// Filled at run time, so row() may be called only after the static objects of this file are
// initialised.
const std::vector<int> kN920BwUnitRows { 0, 1, 17, 18, 19 };
const std::vector<int> kN920FwUnitRows { 0, 1, 15, 16, 17, 18, 19 };

const std::array<Row, kRowCount>& tableRows (Table table)
{
    static const std::map<Table, std::array<Row, kRowCount>> tables {
        { Table::N920Bw1, makeTable (kN920BwUnitRows, { { 2, kN920Bw1Row2 }, { 6, kN920Bw1Row6 }, { 8, kN920Bw1Row6 },
                                                        { 10, kN920Bw1Row10 }, { 12, kN920Bw1Row10 },
                                                        { 14, kN920Bw1Row14 }, { 16, kN920Bw1Row16 } }) },
        { Table::N920Bw2, makeTable (kN920BwUnitRows, {}) },
        { Table::N920Bw3, makeTable (kN920BwUnitRows, {}) },
        { Table::N920Bw4, makeTable (kN920BwUnitRows, {}) },
        { Table::N920Fw1, makeTable (kN920FwUnitRows, { { 14, kN920Fw1Row14 } }) },
        { Table::N920Fw2, makeTable (kN920FwUnitRows, {}) },
        { Table::N920Fw3, makeTable (kN920FwUnitRows, {}) },
        { Table::N920Fw4, makeTable (kN920FwUnitRows, {}) },
        { Table::V870Bw, makeTable ({ 0, 1, 13, 14, 15, 16, 17, 18, 19 },
                                    { { 4, kV870BwRow4 }, { 5, kV870BwRow4 }, { 7, kV870BwRow7 } }) },
        { Table::V870Fw, makeTable ({ 0, 1, 4, 5, 6, 7, 15, 16, 17, 18, 19 },
                                    { { 2, kV870FwRow2 }, { 3, kV870FwRow2 }, { 10, kV870FwRow10 } }) },
    };
    return tables.at (table);
}
} // namespace

const Row& row (Table table, int index)
{
    // Also the answer for an index outside the table. Its missing flag is false, so a caller
    // cannot tell it from a real unit row.
    static const Row unit {};
    if (index < 0 || index >= kRowCount)
        return unit;
    return tableRows (table)[(size_t) index];
}
} // namespace bassextension
