#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// The operating-system user running the program: the logon name (from the password database,
// empty when it has no entry for the user), and the full name that the password database's
// comment field gives (its part before the first comma; the logon name when
// that is empty). Outside text: decoded as such, line breaks removed.
juce::String logonName();
juce::String fullUserName();

// The full name from a password-database comment field, as fullUserName reads it.
juce::String fullNameFromComment (const std::string& comment, const juce::String& logon);
} // namespace platform
