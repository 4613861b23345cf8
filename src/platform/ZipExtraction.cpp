#include "ZipExtraction.h"

#include "SafeName.h"

namespace platform
{
ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder, const juce::StringArray& extensions)
{
    const juce::ZipFile::ZipEntry* entry = archive.getEntry (index);
    if (entry == nullptr || entry->isSymbolicLink)
        return ZipEntryOutcome::failed;

    // Only a single plain name, written directly in the folder: an entry naming a sub-folder
    // (with either separator) could replace a file the program keeps there.
    const juce::String name = entry->filename;
    if (! isSafeFileName (name.toStdString()))
        return ZipEntryOutcome::skipped;
    const juce::String extension = name.fromLastOccurrenceOf (".", true, false).toLowerCase();
    if (! name.containsChar ('.') || ! extensions.contains (extension))
        return ZipEntryOutcome::skipped;

    const auto target = childInside (folder, name);
    if (! target.has_value())
        return ZipEntryOutcome::skipped;
    const auto result = archive.uncompressEntry (index, folder, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no);
    return result.wasOk() ? ZipEntryOutcome::written : ZipEntryOutcome::failed;
}
} // namespace platform
