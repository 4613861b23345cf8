#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace panel
{
// The number a user typed into the level read-out: an optional "-", digits, and optionally
// "." and more digits, nothing else (no blanks, no unit). None for any other text and for a
// number too large to be finite.
std::optional<double> parseTypedLevel (const juce::String& text);
} // namespace panel
