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

// Reads one line as InputStream::readNextLine splits it (ends at LF, CR LF, a lone CR, a NUL
// byte or the end of the stream) and decodes it with decodeExternalText.
juce::String readExternalLine (juce::InputStream& in);

// Skips a UTF-8 byte-order mark when the stream stands at one; otherwise leaves it unread.
void skipByteOrderMark (juce::InputStream& in);
} // namespace platform
