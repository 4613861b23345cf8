#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{
// The one way JSON text from outside (calibration results, cloud replies, network descriptions)
// becomes a var. The framework's parser overflows a signed integer on an integer part of 19 or
// more digits or an exponent of 10 or more digits, so such a number token outside strings makes
// the text be refused before the parser sees it: the result is a failure and `result` is void.
constexpr int kMaxJsonIntegerDigits = 18;
constexpr int kMaxJsonExponentDigits = 9;

// The first number token outside strings whose integer part or exponent has more digits than
// the parser reads safely, as a short description; empty when there is none.
juce::String findOverlongJsonNumber (const juce::String& text);

// Bytes are decoded as decodeExternalText does, after skipping a UTF-8 byte-order mark.
[[nodiscard]] juce::Result parseExternalJson (const char* bytes, size_t size, juce::var& result);
[[nodiscard]] juce::Result parseExternalJson (const juce::MemoryBlock& bytes, juce::var& result);
// Text already decoded.
[[nodiscard]] juce::Result parseExternalJson (const juce::String& text, juce::var& result);
// The whole file; a file that cannot be read fails too.
[[nodiscard]] juce::Result parseExternalJsonFile (const juce::File& file, juce::var& result);
} // namespace platform
