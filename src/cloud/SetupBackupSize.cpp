/*
 * Estimates, before anything is packed, whether a setup's backup stays within the Cloud's size
 * limits. One pass over the entries gathers the total, the largest file and an upper bound for the
 * archive; the limits are then tested on these figures, and a setup beyond them yields a log line
 * and a message for the user.
 */
#include "SetupBackupSize.h"

namespace cloud
{
namespace
{
// Headers of one entry: the local one (30 bytes) and the directory's (46), each with the name.
constexpr juce::int64 kEntryHeaderBytes = 30 + 46;
constexpr juce::int64 kDirectoryEndBytes = 22;

// zlib's bound for raw deflate: stored blocks when the data do not compress.
juce::int64 deflateBound (juce::int64 bytes)
{
    // For 1048576 bytes this adds 256 + 64 + 0 + 13, giving 1048909; an empty file still counts
    // 13.
    return bytes + (bytes >> 12) + (bytes >> 14) + (bytes >> 25) + 13;
}

juce::String megabytes (juce::int64 bytes)
{
    return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
}
} // namespace

bool SetupBackupSize::fits() const
{
    // A size equal to its limit fits. The archive bound exceeds the file total by at least 22
    // bytes, so files that exactly fill the archive limit are refused.
    return largestFileBytes <= platform::kMaxZipEntryBytes && fileBytes <= platform::kMaxZipArchiveBytes
           && archiveBoundBytes <= kLargestSetupBackupBytes;
}

juce::String SetupBackupSize::tooLargeText() const
{
    return TRANS ("The setup is too large for the Cloud: its files take ") + megabytes (fileBytes)
           + TRANS (", the largest of them, ") + largestFileName + ", " + megabytes (largestFileBytes)
           + TRANS (". A setup in the Cloud may take at most ") + megabytes (kLargestSetupBackupBytes)
           + TRANS (", each of its files at most ") + megabytes (platform::kMaxZipEntryBytes) + ".";
}

SetupBackupSize measureSetupBackup (const std::vector<MainController::SetupArchiveEntry>& entries)
{
    SetupBackupSize size;
    size.archiveBoundBytes = kDirectoryEndBytes;
    for (const auto& entry : entries)
    {
        const juce::int64 bytes = entry.file.getSize();
        size.fileBytes += bytes;
        // The name counts twice because it stands in both headers, and in UTF-8 bytes, since
        // accented letters take more than one.
        size.archiveBoundBytes += deflateBound (bytes) + kEntryHeaderBytes + 2 * (juce::int64) entry.storedName.getNumBytesAsUTF8();
        // The second condition gives a name even when the files are all empty; among equal sizes
        // the first one stays.
        if (bytes > size.largestFileBytes || size.largestFileName.isEmpty())
        {
            size.largestFileBytes = bytes;
            size.largestFileName = entry.storedName;
        }
    }
    return size;
}

juce::String refusalOfOversizedBackup (const MainController& controller)
{
    const SetupBackupSize size = measureSetupBackup (controller.setupArchiveEntries (false));
    if (size.fits())
        return {};
    // The log keeps exact bytes, where the user's message rounds to a tenth of a megabyte.
    juce::Logger::writeToLog ("\tThe setup is too large for the Cloud: " + juce::String (size.fileBytes) + " bytes in files, "
                              + juce::String (size.largestFileBytes) + " in " + size.largestFileName + ", up to "
                              + juce::String (size.archiveBoundBytes) + " in its archive");
    return size.tooLargeText();
}
} // namespace cloud
