#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testsupport
{
// A new, empty folder in the system's temporary folder, made atomically: test processes run
// side by side and must never share, or remove, each other's folder. An invalid file when it
// could not be made (the test using it then fails).
inline juce::File makeUniqueTempFolder (const juce::String& prefix)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    (void) base.createDirectory();
    std::string pattern = base.getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (pattern);
}
} // namespace testsupport
