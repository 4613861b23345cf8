#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// How one entry of an archive from outside fared.
enum class ZipEntryOutcome
{
    written,   // extracted, replacing a file of the same name
    skipped,   // not a single safe name, or its extension is not among the allowed ones: nothing written
    failed     // a symbolic link, or a write that failed
};

// Extracts one entry of an archive from outside directly into the folder under its stored name.
// Only a single safe file name (no separator of either kind, no "..") with one of the extensions
// (".json" and the like, in any case) is written; a link entry is refused rather than made.
[[nodiscard]] ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder,
                                               const juce::StringArray& extensions);
} // namespace platform
