#pragma once

#include "CloudServer.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>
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

// A reply of that status with a JSON body.
inline CloudRoute jsonReply (int status, const std::string& body)
{
    CloudRoute route;
    route.status = status;
    route.body = body;
    return route;
}
} // namespace sim::cloudjson
