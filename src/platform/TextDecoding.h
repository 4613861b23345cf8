#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace platform
{
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short).
bool isValidUtf8 (const char* bytes, size_t size);

// The one way text from outside (files, JSON, replies read as text) becomes a string: valid
// UTF-8 stays as it is; anything else is read byte by byte as Latin-1, so names written by
// older programs stay readable and no malformed sequence ever reaches the string class.
juce::String decodeExternalText (const char* bytes, size_t size);
juce::String decodeExternalText (const std::string& bytes);

// The same decoding, giving the UTF-8 bytes of the text (for readers that split a line
// before they make strings of its parts).
std::string externalTextAsUtf8 (std::string bytes);

// The raw bytes of one line as InputStream::readNextLine splits it: it ends at LF, CR LF, a
// lone CR, a NUL byte or the end of the stream, and the end bytes are not part of it.
std::string readLineBytes (juce::InputStream& in);

// Reads one line (readLineBytes) and decodes it with decodeExternalText.
juce::String readExternalLine (juce::InputStream& in);

// Skips a UTF-8 byte-order mark when the stream stands at one; otherwise leaves it unread.
void skipByteOrderMark (juce::InputStream& in);

// The leading decimal integer of a text (after blanks, with an optional sign); 0 when there is
// none. Saturates at the int limits instead of overflowing: the text comes from outside.
int leadingInteger (const juce::String& text);
} // namespace platform
