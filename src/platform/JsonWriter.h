#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace platform
{
// The JSON text of a var in the framework's multi-line layout (two blanks per level, CR LF,
// `"key": value`, members in the object's order), written without any locale: numbers go
// through std::to_chars, so a global C++ locale with a decimal comma cannot change them.
//
// Doubles are rounded to at most kJsonDecimalPlaces decimals and written without trailing
// zeros (-5.0 as -5, 3.14159 as 3.14); integers as they are. Strings escape what JSON requires
// (quote, backslash, control characters) and write every character outside printable ASCII as
// \uXXXX. Values JSON cannot hold (non-finite numbers, void, undefined, methods, binary data,
// objects that are not dynamic objects) are written as null.
constexpr int kJsonDecimalPlaces = 2;

// How doubles are written. `rounded` as above; `full` keeps every double as it reads back: a
// whole number with one decimal (-5.0, 6.0), any other in the shortest text that parses to the
// same double (at most 17 significant digits: -4.5, 0.1).
enum class JsonNumbers
{
    rounded,
    full
};

juce::String formatJson (const juce::var& value, JsonNumbers numbers = JsonNumbers::rounded);

// One string as JSON text, in quotes, escaped as above: plain ASCII whatever the text holds.
std::string jsonStringText (const juce::String& text);
} // namespace platform
