#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// Behaviour per device family is chosen by comparing texts: model codes and class names,
// exactly and case-sensitively.
namespace nodetext
{
inline bool isOneOf (const juce::String& text, std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates)
        if (text == candidate)
            return true;
    return false;
}

inline bool containsAny (const juce::String& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (text.contains (part))
            return true;
    return false;
}
} // namespace nodetext
