/*
 * Tells whether a model code is one of the two-way monitors by an exact, case-sensitive comparison
 * with a fixed list, so "V810" does not match "V810A".
 */
#include "SimTwowayGen2.h"

#include <algorithm>
#include <iterator>

namespace sim
{
bool isTwowayGen2ModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "V810A", "V820A", "V830A", "V840A", "X610A", "Q510C", "Q520A",
                                       "Q580A", "V856A", "Y900A", "R715B", "R715R", "R715" };
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}
} // namespace sim
