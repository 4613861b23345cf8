#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{
// The one way JSON text from outside (device replies, calibration results, cloud replies, network
// descriptions) becomes a var. A strict JSON parser reads it: integers that fit 64 bits become
// integers, every other number a double; a number beyond the double range, a member without a
// name (the framework's objects cannot hold one), a name or text holding U+0000 (the framework's
// strings end there), lists and objects nested deeper than
// kMaxJsonNesting (the framework frees a var recursively) and anything malformed make the text be
// refused: the result is a failure and `result` is void.
constexpr size_t kMaxJsonNesting = 256;

// Bytes are decoded as decodeExternalText does, after skipping a UTF-8 byte-order mark.
[[nodiscard]] juce::Result parseExternalJson (const char* bytes, size_t size, juce::var& result);
[[nodiscard]] juce::Result parseExternalJson (const juce::MemoryBlock& bytes, juce::var& result);
// Text already decoded.
[[nodiscard]] juce::Result parseExternalJson (const juce::String& text, juce::var& result);
// The whole file; a file that cannot be read fails too.
[[nodiscard]] juce::Result parseExternalJsonFile (const juce::File& file, juce::var& result);

// A JSON value read as a number. Every such conversion goes through here, so outside text never
// reaches the framework's text-to-number code.
struct JsonNumber
{
    // A JSON number: its value. A text: the number it starts with (blanks before it and a "+"
    // allowed), 0 when it starts with none. true and false: 1 and 0. Anything else: 0.
    // A number that is not finite, or a text whose number lies beyond the double range, reads 0.
    double value = 0.0;
    // True for a finite JSON number and for a text that is one finite number and nothing else
    // (blanks around it allowed).
    bool wellFormed = false;
};
[[nodiscard]] JsonNumber readJsonNumber (const juce::var& value);

// A JSON value read as a bool: true and false themselves; a number or a text that reads as a
// number other than 0; a text "true" in any case. Anything else is false.
[[nodiscard]] bool readJsonBool (const juce::var& value);
} // namespace platform
