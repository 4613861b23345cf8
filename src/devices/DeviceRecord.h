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

// printf's %g in the "C" locale: at most six significant digits, no trailing zeros; built
// without a stream or the C library, so neither the C nor the C++ locale changes it. A value
// that is not finite is written as 0, so a file never holds "inf" or "nan".
juce::String formatDecimal (double value);
// Fixed notation with `decimals` digits after the point ("1.000000000000000" for 1 and 15),
// locale-free; a value that is not finite is written as 0.
juce::String formatFixed (double value, int decimals);
juce::String formatInteger (int64_t value);
juce::String formatFlag (bool value);   // "1" or "0"

// Writes key (with its colon), value and CR LF as UTF-8. A CR or LF inside the value becomes
// a blank, so no value can end its line early and be read back as a key of its own. False
// when the stream refused.
bool writeLine (juce::OutputStream& out, const juce::String& key, const juce::String& value);

// ---- reading ----

// Reads one line (ended by LF, CR, CR LF or a NUL byte), decodes it as outside text and splits
// it into key and value.
void readLine (juce::InputStream& in, juce::String& key, juce::String& value);
// As readLine, but false (key " ", value empty) once the stream has nothing left.
bool readLineIfAny (juce::InputStream& in, juce::String& key, juce::String& value);

// Reads one block of a setup file (a device block or a node block) line by line up to its
// "Data_End:" line and never past it. The stream's length is asked once, when the block starts.
class BlockReader
{
public:
    explicit BlockReader (juce::InputStream& in);

    // Reads the next line into key and value. False, with nothing read, once "Data_End" has
    // been read or the stream has no bytes left; "Data_End" itself is not handed out.
    [[nodiscard]] bool next (juce::String& key, juce::String& value);

    // The values of the next `count` lines whatever their keys (the value lines of a band).
    // Fewer when the block ends first: a "Data_End" line among them ends the block as it does
    // anywhere else, so a cut band never takes lines of the next block.
    juce::StringArray values (int count);

    // True once the "Data_End" line has been read.
    bool ended() const { return endSeen; }

private:
    bool hasBytesLeft();

    juce::InputStream& in;
    juce::int64 totalLength;
    bool endSeen = false;
};

// Splits a line at every ":": the key is the first token without TABs, the value the rest
// joined again with ":" and without leading white space. Fewer than two tokens give the key
// " " and an empty value.
void splitLine (const juce::String& line, juce::String& key, juce::String& value);
// The split both line formats share: tokens at every `separator` (with `quotes` as the string
// class's token quotes); the key is the first token without TABs, then `keySuffix`; the value
// the other tokens joined with ":" and without leading white space; or " " and "".
void splitTokens (const juce::String& line, const char* separator, const char* quotes, const char* keySuffix,
                  juce::String& key, juce::String& value);

// The leading number of the text with "," read as ".", rounded to single precision; 0 when
// there is none or when it is not finite in single precision ("1e999", "1e39").
// "12,5" and "12.5" both give 12.5.
double parseLocaleFloat (const juce::String& text);

// The leading number with "." as the only decimal point (a "," ends it), rounded to single
// precision: "-3,5" gives -3. 0 when the number is not finite in single precision.
double parseDotDecimal (const juce::String& text);

// The leading number with "." as the only decimal point, at full double precision: "-3,5"
// gives -3, "0.1" gives the double 0.1. 0 when there is none or when it is not finite
// ("nan", "inf", "1e999").
double parseDotDouble (const juce::String& text);

// Leading white space, optional sign, decimal digits up to the first other character; no
// digits give 0 ("12.9" gives 12). Values beyond 32 bits are held at the int32 limits.
int32_t parseInteger (const juce::String& text);

// False only for the exact text "0".
bool parseFlag (const juce::String& value);
} // namespace devicerecord
