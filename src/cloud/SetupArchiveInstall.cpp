#include "SetupArchiveInstall.h"

#include "platform/SafeName.h"
#include "platform/ZipExtraction.h"

namespace cloud
{
namespace
{
bool extractEveryEntry (const juce::File& archive, const juce::File& staging)
{
    juce::ZipFile zip (archive);
    if (zip.getNumEntries() == 0)
    {
        juce::Logger::writeToLog ("\tNo setup archive: " + archive.getFullPathName());
        return false;
    }
    platform::ZipSizeBudget budget;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (platform::extractZipEntry (zip, i, staging, budget) != platform::ZipEntryOutcome::written)
        {
            juce::Logger::writeToLog ("\tCould not extract " + platform::zipEntryNameForLog (zip, i).replaceCharacters ("\r\n", "  ")
                                      + " from " + archive.getFileName());
            return false;
        }
    }
    return true;
}

// Moves a staged file or folder to its place; a folder already there takes the staged one's
// contents, a file there is replaced.
bool moveStagedItem (const juce::File& staged, const juce::File& destination)
{
    if (staged.isDirectory() && destination.isDirectory())
    {
        for (const auto& child : staged.findChildFiles (juce::File::findFilesAndDirectories, false))
            if (! moveStagedItem (child, destination.getChildFile (child.getFileName())))
                return false;
        return true;
    }
    if (destination.isDirectory() && ! destination.deleteRecursively())
        return false;
    return staged.moveFileTo (destination);
}

bool removeLocalSetup (const juce::File& folder, const juce::String& setupName)
{
    const auto setupFile = platform::childInside (folder, setupName + ".rux");
    const auto dataFolder = platform::childInside (folder, "_" + setupName);
    if (! setupFile.has_value() || ! dataFolder.has_value())
        return false;
    return (! setupFile->exists() || setupFile->deleteFile()) && (! dataFolder->exists() || dataFolder->deleteRecursively());
}
} // namespace

bool installSetupArchive (const juce::File& archive, const juce::File& setupFilesFolder, const juce::String& setupName)
{
    if (! archive.existsAsFile() || ! platform::isSafeFileName (setupName.toStdString()))
        return false;
    const juce::File staging = setupFilesFolder.getNonexistentChildFile (".staging-" + setupName, {}, false);
    if (! staging.createDirectory())
    {
        juce::Logger::writeToLog ("\tCould not create " + staging.getFullPathName());
        return false;
    }

    bool installed = extractEveryEntry (archive, staging);
    if (installed)
    {
        installed = removeLocalSetup (setupFilesFolder, setupName);
        for (const auto& item : staging.findChildFiles (juce::File::findFilesAndDirectories, false))
            installed = installed && moveStagedItem (item, setupFilesFolder.getChildFile (item.getFileName()));
        if (! installed)
            juce::Logger::writeToLog ("\tCould not put the setup " + setupName + " in place in " + setupFilesFolder.getFullPathName());
    }
    if (! staging.deleteRecursively())
        juce::Logger::writeToLog ("\tCould not delete " + staging.getFullPathName());
    return installed;
}
} // namespace cloud
