#pragma once

namespace testsupport
{
// Texts that are no JSON, each of which once overflowed the framework's number reading: a quote,
// a tilde or the last code point taken for a digit after a minus sign.
inline const char* const kMalformedNumberTexts[] = {
    "[-\"111111111111111111",
    "[-~999999999999999999",
    "[-\xf4\x8f\xbf\xbf" "1111111111111",
    "{\"vol\":-\"1111111111111111111}",
};
} // namespace testsupport
