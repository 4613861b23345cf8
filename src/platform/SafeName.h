#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace platform
{
// True when a name taken from outside input (setup files, serial numbers, cloud replies)
// can be joined to a folder without leaving it: not empty, no path separators, no "..",
// no drive or absolute form, no control characters, and no leading "~" (which the framework
// reads as a home folder).
bool isSafeFileName (const std::string& name);

// The entry `name` inside `folder`, the name appended as one path component and never read as
// a path of its own. Nothing when the name is not one component (empty, ".", "..", a '/' in
// it) or the result does not lie inside the folder. Every join of a folder and a name that
// came from outside goes through here.
std::optional<juce::File> childInside (const juce::File& folder, const juce::String& name);
} // namespace platform
