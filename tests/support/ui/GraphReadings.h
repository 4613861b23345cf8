#pragma once

#include "ui/device/FrequencyGraphComponent.h"

#include <cmath>
#include <optional>

namespace uitest
{
// The level of the graph's "Filter Sum" at the table frequency nearest to `frequency` (Hz);
// none while the curve is not shown.
inline std::optional<float> filterSumAt (const FrequencyGraphComponent& graph, float frequency)
{
    for (const auto* curve : graph.shownCurves())
    {
        if (curve->name() != "Filter Sum" || curve->points().empty())
            continue;
        const auto distance = [frequency] (const ResponsePoint& point) { return std::abs (std::log (point.frequency / frequency)); };
        const ResponsePoint* nearest = &curve->points().front();
        for (const auto& point : curve->points())
            if (distance (point) < distance (*nearest))
                nearest = &point;
        return nearest->level;
    }
    return std::nullopt;
}
} // namespace uitest
