#include "ZipExtraction.h"

namespace platform
{
ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder, const juce::StringArray& extensions)
{
    const juce::ZipFile::ZipEntry* entry = archive.getEntry (index);
    if (entry == nullptr || entry->isSymbolicLink)
        return ZipEntryOutcome::failed;

    const juce::String name = entry->filename.replaceCharacter ('\\', '/');
    const juce::String extension = name.fromLastOccurrenceOf (".", true, false).toLowerCase();
    if (name.endsWithChar ('/') || ! name.containsChar ('.') || ! extensions.contains (extension)
        || extension.containsChar ('/'))
        return ZipEntryOutcome::skipped;

    const juce::File target = folder.getChildFile (name);
    if (! target.isAChildOf (folder))
        return ZipEntryOutcome::failed;
    const auto result = archive.uncompressEntry (index, folder, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no);
    return result.wasOk() ? ZipEntryOutcome::written : ZipEntryOutcome::failed;
}
} // namespace platform
