/*
 * Takes one setup out of a backup archive and swaps it in for the local setup of the given name.
 * The archive's listing is filtered and renamed into a list of wanted entries, these are extracted
 * into a staging folder, and the swap starts after the last of them is written. Until then the
 * local setup is untouched, which is why the order of the stages matters. Once made, the staging
 * folder is removed on success and failure alike.
 */
#include "SetupArchiveInstall.h"

#include "core/CloudRequest.h"
#include "platform/SafeName.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace cloud
{
namespace
{
// Pairs an entry's position in the archive with its renamed target, so extraction goes by index
// and does not have to look the entry up by its archive name.
struct WantedEntry
{
    int index = 0;
    juce::String localPath;   // below the staging folder, "/" between the parts
};

// The parts below the data folder, when each is a name of its own: not empty and not only dots
// (the framework's listings skip such names, so they could neither be moved nor deleted).
bool plainParts (const juce::String& relativePath)
{
    // A folder entry ends in "/", which would yield an empty last part; dropping one slash lets
    // "ir/" pass, while "ir//a.wav" still fails on its empty middle part.
    const juce::String parts = relativePath.endsWithChar ('/') ? relativePath.dropLastCharacters (1) : relativePath;
    for (const auto& part : juce::StringArray::fromTokens (parts, "/", ""))
        if (part.isEmpty() || part.containsOnly ("."))
            return false;
    return true;
}

// Where an entry of the archive goes under the local name; none for an entry that is not part
// of the setup.
std::optional<juce::String> localPathOf (const juce::String& path, const juce::String& setupName, const juce::String& localName)
{
    // The length test leaves room for just the four characters of the extension. With the setup
    // "Hall" and the local name "Hall 2", "Hall.RUX" becomes "Hall 2.rux", while "Hall B.rux" is
    // no match.
    if (path.length() == setupName.length() + 4 && path.startsWith (setupName) && path.endsWithIgnoreCase (".rux"))
        return localName + ".rux";
    // The closing slash belongs to the prefix: "_Hall/ir/a.wav" becomes "_Hall 2/ir/a.wav", but
    // "_Hallway/a.wav" is not taken for data of "Hall".
    const juce::String dataFolder = "_" + setupName + "/";
    if (! path.startsWith (dataFolder))
        return std::nullopt;
    const juce::String below = path.substring (dataFolder.length());
    // The entry of the data folder itself has no parts to check; keeping it lets an empty data
    // folder be restored too.
    if (below.isEmpty())
        return "_" + localName + "/";
    if (! plainParts (below))
        return std::nullopt;
    return "_" + localName + "/" + below;
}

// The entries of the setup, each skipped one logged.
std::vector<WantedEntry> entriesOfTheSetup (const juce::ZipFile& zip, const juce::String& archiveName,
                                            const juce::String& setupName, const juce::String& localName)
{
    std::vector<WantedEntry> wanted;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // An entry without a usable path is treated like one foreign to the setup: logged and
        // passed over, without failing the install.
        const auto path = platform::zipEntryPath (zip, i);
        const auto local = path.has_value() ? localPathOf (*path, setupName, localName) : std::nullopt;
        if (local.has_value())
            wanted.push_back ({ i, *local });
        else
            juce::Logger::writeToLog ("\tSkipped " + cloudrequest::oneLine (platform::zipEntryNameForLog (zip, i)) + " in "
                                      + archiveName + ": not part of the setup " + setupName);
    }
    return wanted;
}

// Deletes the setup file and then its data folder; one that does not exist counts as deleted. If
// the file cannot be deleted, the folder is not tried.
bool removeLocalSetup (const juce::File& folder, const juce::String& localName)
{
    // Both names are resolved before the first deletion, so a refused name leaves both in place.
    const auto setupFile = platform::childInside (folder, localName + ".rux");
    const auto dataFolder = platform::childInside (folder, "_" + localName);
    if (! setupFile.has_value() || ! dataFolder.has_value())
        return false;
    return (! setupFile->exists() || setupFile->deleteFile()) && (! dataFolder->exists() || dataFolder->deleteRecursively());
}

// Clears the old setup, then moves the staged file and folder up. Removing the old data folder
// whole keeps its files from mixing with the new ones.
bool moveIntoPlace (const juce::File& staging, const juce::File& folder, const juce::String& localName)
{
    if (! removeLocalSetup (folder, localName))
        return false;
    for (const auto& name : { localName + ".rux", "_" + localName })
    {
        // An archive may hold no data folder; a name that was not staged is passed over and is no
        // failure.
        const juce::File staged = staging.getChildFile (name);
        if (staged.exists() && ! staged.moveFileTo (folder.getChildFile (name)))
            return false;
    }
    return true;
}

// Whatever names the entries left in it: the framework's own deletion skips some of them.
void removeStaging (const juce::File& staging)
{
    // With an error code the removal reports problems instead of throwing, so a leftover folder is
    // logged and does not change the install's outcome.
    std::error_code error;
    std::filesystem::remove_all (staging.getFullPathName().toStdString(), error);
    if (error)
        juce::Logger::writeToLog ("\tCould not delete " + staging.getFullPathName() + ": " + juce::String (error.message()));
}
} // namespace

SetupInstall installSetupArchive (const juce::File& archive, const juce::File& setupFilesFolder, const juce::String& setupName,
                                  const juce::String& localName, const platform::ZipStopCheck& stopRequested)
{
    // Both names become parts of paths further down, so they are checked before the archive is
    // opened.
    if (! archive.existsAsFile() || ! platform::isSafeFileName (setupName.toStdString())
        || ! platform::isSafeFileName (localName.toStdString()))
        return SetupInstall::failed;

    juce::ZipFile zip (archive);
    // The framework's reader shows no entries for a file it cannot read as a zip, so this covers a
    // damaged archive as well as an empty one.
    if (zip.getNumEntries() == 0)
    {
        juce::Logger::writeToLog ("\tNo setup archive: " + archive.getFullPathName());
        return SetupInstall::failed;
    }
    const std::vector<WantedEntry> wanted = entriesOfTheSetup (zip, archive.getFileName(), setupName, localName);
    // The extension was already normalised by the renaming, so an exact comparison also finds a
    // setup file stored as ".RUX".
    const bool hasSetupFile = std::any_of (wanted.begin(), wanted.end(), [&] (const WantedEntry& entry) {
        return entry.localPath == localName + ".rux";
    });
    if (! hasSetupFile)
    {
        juce::Logger::writeToLog ("\tThe archive " + archive.getFileName() + " holds no " + setupName + ".rux");
        return SetupInstall::noSetupFile;
    }

    // The folder is a new one, so leftovers of an earlier run cannot slip into this setup. It lies
    // beside the final place, which keeps the later moves within one folder.
    const juce::File staging = setupFilesFolder.getNonexistentChildFile (".staging-" + localName, {}, false);
    if (! staging.createDirectory())
    {
        juce::Logger::writeToLog ("\tCould not create " + staging.getFullPathName());
        return SetupInstall::failed;
    }

    SetupInstall outcome = SetupInstall::installed;
    // One budget object is handed to each extraction call of this archive, rather than a new one
    // per entry.
    platform::ZipSizeBudget budget;
    for (const auto& entry : wanted)
    {
        const auto written = platform::extractZipEntryAs (zip, entry.index, staging, entry.localPath, budget, stopRequested);
        if (written == platform::ZipEntryOutcome::written)
            continue;
        // A requested stop is told apart from the other outcomes, which count as failures; either
        // way the loop ends and the swap below is skipped.
        outcome = written == platform::ZipEntryOutcome::stopped ? SetupInstall::stopped : SetupInstall::failed;
        juce::Logger::writeToLog ((outcome == SetupInstall::stopped ? "\tStopped extracting " : "\tCould not extract ")
                                  + cloudrequest::oneLine (platform::zipEntryNameForLog (zip, entry.index)) + " from "
                                  + archive.getFileName());
        break;
    }
    if (outcome == SetupInstall::installed && ! moveIntoPlace (staging, setupFilesFolder, localName))
    {
        juce::Logger::writeToLog ("\tCould not put the setup " + localName + " in place in " + setupFilesFolder.getFullPathName());
        outcome = SetupInstall::failed;
    }
    // Reached from each outcome after the folder was made; after a successful swap it clears what
    // is left of the folder.
    removeStaging (staging);
    return outcome;
}
} // namespace cloud
