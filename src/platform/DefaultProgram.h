#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
// Opens a file (by its full path) or a web address with the desktop's default program for it:
// xdg-open is started with the text as its one argument, never through a shell, so nothing in
// a path or address is run as a command. Returns at once; false when the text is empty or
// xdg-open could not be started.
[[nodiscard]] bool openWithDefaultProgram (const juce::String& fileOrAddress);

// Starts a program (arguments[0], by its full path) as openWithDefaultProgram starts xdg-open:
// in a session of its own, with none of our standard streams or other descriptors, never waited
// for. False, after a log line, when it could not be started.
[[nodiscard]] bool startDetached (const juce::StringArray& arguments);

// Test hook: while set, every argument list (xdg-open's path first) is handed to it instead of
// being started, and its answer is returned. An empty function removes it.
using ProgramLauncher = std::function<bool (const juce::StringArray& arguments)>;
void setProgramLauncher (ProgramLauncher launcher);
} // namespace platform
