#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace sim::cloudjson
{
// A JSON object of the given members, in their order.
inline juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* made = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        made->setProperty (name, value);
    return juce::var (made);
}
} // namespace sim::cloudjson
