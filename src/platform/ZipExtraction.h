#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// How one entry of an archive from outside fared.
enum class ZipEntryOutcome
{
    written,   // extracted, replacing a file of the same name
    skipped,   // its extension is not among the allowed ones: nothing written
    failed     // a symbolic link, a name leading out of the folder, or a write that failed
};

// Extracts one entry of an archive from outside into the folder under its stored name (a
// backslash read as a separator). Nothing is ever written outside the folder, a link entry is
// refused rather than made, and only names with one of the extensions (".json" and the like, in
// any case) are written.
[[nodiscard]] ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder,
                                               const juce::StringArray& extensions);
} // namespace platform
