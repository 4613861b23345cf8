#pragma once

#include <array>

// The built-in coefficient sets of the woofer units' bass-extension modes: for each table, 20
// rows of b0, b1, b2, -a1, -a2 (a0 normalised to 1) in double precision; row j is band j of its
// bank.
//
// Only the rows whose values are known here are filled: the unit rows, the gain-only rows, the
// telling rows and the rows equal to one of those. Every other row is product data this program
// does not hold yet; it is a unit filter marked missing (see the README).
namespace bassextension
{
enum class Table
{
    N920Bw1, N920Bw2, N920Bw3, N920Bw4,
    N920Fw1, N920Fw2, N920Fw3, N920Fw4,
    V870Bw, V870Fw,
};

constexpr int kRowCount = 20;

struct Row
{
    std::array<double, 5> values { 1.0, 0.0, 0.0, 0.0, 0.0 };
    bool missing = false;   // product data not held: the unit filter stands in
};

const Row& row (Table table, int index);
} // namespace bassextension
