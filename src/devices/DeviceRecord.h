#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The device record of the setup file: key-value lines ("Key:" then the value, CR LF), and the
// number formats its writers and readers share. Numbers never depend on the process locale.
namespace devicerecord
{
// The second line of every device block: 46 hyphens, no value.
inline const char* const kHyphenLine = "----------------------------------------------";
inline const char* const kDataEndKey = "Data_End";

// ---- writing ----

// printf's %g in the "C" locale: at most six significant digits, no trailing zeros.
juce::String formatDecimal (double value);
juce::String formatInteger (int64_t value);
juce::String formatFlag (bool value);   // "1" or "0"

// Writes key (with its colon), value and CR LF as UTF-8. False when the stream refused.
bool writeLine (juce::OutputStream& out, const juce::String& key, const juce::String& value);

// ---- reading ----

// True while the stream reports bytes left; a stream that cannot report its length has none.
bool hasBytesLeft (juce::InputStream& in);

// Reads one line (ended by LF, CR, CR LF or a NUL byte) and splits it into key and value.
void readLine (juce::InputStream& in, juce::String& key, juce::String& value);

// Splits a line at every ":": the key is the first token without TABs, the value the rest
// joined again with ":" and without leading white space. Fewer than two tokens give the key
// " " and an empty value.
void splitLine (const juce::String& line, juce::String& key, juce::String& value);

// The leading number of the text with "," read as ".", rounded to single precision; 0 when
// there is none. "12,5" and "12.5" both give 12.5.
double parseLocaleFloat (const juce::String& text);

// The leading number with "." as the only decimal point (a "," ends it), rounded to single
// precision: "-3,5" gives -3.
double parseDotDecimal (const juce::String& text);

// Leading white space, optional sign, decimal digits up to the first other character; no
// digits give 0 ("12.9" gives 12). Values beyond 32 bits are held at the int32 limits.
int32_t parseInteger (const juce::String& text);

// False only for the exact text "0".
bool parseFlag (const juce::String& value);
} // namespace devicerecord
