#include "ResultArchive.h"

#include "core/CloudRequest.h"
#include "platform/SafeName.h"
#include "platform/ZipExtraction.h"

namespace cloud
{
const juce::StringArray& resultExtensions()
{
    static const juce::StringArray extensions { ".json", ".txt", ".tt", ".tra", ".ttd", ".wav" };
    return extensions;
}

bool extractResultArchive (const juce::File& archive, const juce::File& folder, const juce::String& logPrefix)
{
    juce::ZipFile zip (archive);
    platform::ZipSizeBudget budget;
    juce::Array<juce::File> written;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const juce::String storedName = platform::zipEntryNameForLog (zip, i);
        // Only a single plain name goes into the working folder itself: an entry naming a
        // sub-folder (with either separator) could replace a file the program keeps there.
        const bool plainName = zip.getEntry (i) == nullptr || platform::isSafeFileName (storedName.toStdString());
        const auto outcome = plainName ? platform::extractZipEntry (zip, i, folder, resultExtensions(), budget)
                                       : platform::ZipEntryOutcome::skipped;
        const juce::String name = cloudrequest::oneLine (storedName);
        switch (outcome)
        {
            case platform::ZipEntryOutcome::written:
                written.addIfNotAlreadyThere (folder.getChildFile (storedName.replaceCharacter ('\\', '/')));
                break;
            case platform::ZipEntryOutcome::skipped:
                juce::Logger::writeToLog (logPrefix + "skipped " + name);
                break;
            case platform::ZipEntryOutcome::notText:
                juce::Logger::writeToLog (logPrefix + "skipped an entry whose name is not UTF-8: " + name);
                break;
            case platform::ZipEntryOutcome::tooLarge:
                // An archive that would fill the disk leaves nothing of itself behind.
                juce::Logger::writeToLog (logPrefix + "entry too large: " + name);
                for (const auto& file : written)
                    (void) file.deleteFile();
                return false;
            case platform::ZipEntryOutcome::failed:
            case platform::ZipEntryOutcome::stopped:
                return false;
        }
    }
    return true;
}
} // namespace cloud
