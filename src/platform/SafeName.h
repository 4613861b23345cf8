#pragma once

#include <string>

namespace platform
{
// True when a name taken from outside input (setup files, serial numbers, cloud replies)
// can be joined to a folder without leaving it: not empty, no path separators, no "..",
// no drive or absolute form, no control characters.
bool isSafeFileName (const std::string& name);
} // namespace platform
