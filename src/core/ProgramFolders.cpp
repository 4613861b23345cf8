// The program's folders, the small file helpers and the recent-files list.
#include "MainController.h"
#include "SharedValues.h"

#include "ProgramFolders.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/SafeName.h"
#include "platform/TextDecoding.h"

namespace programfolders
{
// The two engine names stand here as literals and in the header as constants. isEngineProgram
// compares with the constants, so a renamed engine has to change in both places or its copy is not
// made executable.
const char* const kEngineFiles[11] = { "duet.exe",  "wext_cal.exe", "dformd.dll",  "dforrt.dll", "libmmd.dll",        "mkl.dll",
                                       "mkl_def.dll", "mkl_p3.dll", "mkl_p4.dll", "mkl_p4p.dll", "_SystemLoopback.mat" };

bool isEngineProgram (const juce::String& fileName)
{
    return fileName == kLocalEngineName || fileName == kWooferEngineName;
}

std::optional<juce::File> fileAt (const juce::String& path)
{
    // The tilde is tested on its own because JUCE counts a path such as "~/a.rux" as absolute
    // outside Windows and would expand it to the home folder.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return std::nullopt;
    return juce::File (path);
}

bool copyFile (const juce::String& source, const juce::String& destination)
{
    const auto from = fileAt (source);
    const auto to = fileAt (destination);
    if (! from.has_value() || ! to.has_value())
        return false;
    if (from->getFullPathName() == to->getFullPathName())
        return true;
    return platform::copyFileAtomically (*from, *to);
}

bool copyFileWithExtension (const juce::String& sourceFolder, const juce::String& destinationFolder,
                            const juce::String& pattern)
{
    const auto from = fileAt (sourceFolder);
    const auto to = fileAt (destinationFolder);
    if (! from.has_value() || ! to.has_value())
        return false;

    // Starts as true, so a folder with no matching file counts as a success.
    bool allCopied = true;
    for (const auto& file : from->findChildFiles (juce::File::findFiles, false, pattern))
    {
        const auto copy = platform::childInside (*to, file.getFileName());
        if (! copy.has_value() || ! copyFile (file.getFullPathName(), copy->getFullPathName()))
            allCopied = false;
    }
    return allCopied;
}
} // namespace programfolders

namespace
{
using corevalues::kRecentFileCount;
const char* const kRecentFilesName = "recentfileslist.txt";
const char* const kVersionName = "version.txt";

using programfolders::fileAt;

// An entry of the list is one line of its file, so a path with a line break cannot be one.
bool fitsOnOneLine (const juce::String& path)
{
    return ! path.containsAnyOf ("\r\n");
}
} // namespace

// ---- folders ----

void MainController::prepareFolders()
{
    using platform::KnownFolder;
    // Has to be set first: the working, system and setup folders are derived from it, and the
    // microphones folder in turn from the working folder.
    appFolder = platform::knownFolder (KnownFolder::documents).getChildFile ("Hovrin").getChildFile ("TAV5");
    if (engineInstallFolder == juce::File())
        engineInstallFolder = platform::knownFolder (KnownFolder::programFilesX86).getChildFile ("Hovrin").getChildFile ("Fitora");
    workingFolderDir = appFolder.getChildFile ("DSP");
    workingFolder = workingFolderDir.getFullPathName();
    systemFolder = appFolder.getChildFile ("System");
    setupFilesFolder = appFolder.getChildFile ("Setup Files");
    microphonesFolder = workingFolderDir.getChildFile ("Microphones");
    templateFolder = platform::knownFolder (KnownFolder::commonDocuments)
                         .getChildFile ("Hovrin")
                         .getChildFile ("TAV5")
                         .getChildFile ("TemplateSetup");

    // The program runs on with what exists.
    for (const auto& folder : { workingFolderDir, systemFolder, setupFilesFolder, microphonesFolder, templateFolder })
        (void) folder.createDirectory();

    (void) platform::writeFileAtomically (systemFolder.getChildFile (kVersionName), [this] (juce::OutputStream& out) {
        // The text is followed by one zero byte, as getNumBytesAsUTF8 does not count a terminator:
        // version "5.1" makes a file of four bytes.
        return out.write (appVersion.toRawUTF8(), appVersion.getNumBytesAsUTF8()) && out.writeByte (0);
    });

    // Sizes only: a failed copy is tried again at the next start, as the sizes still differ.
    for (const char* name : programfolders::kEngineFiles)
    {
        const juce::File source = engineInstallFolder.getChildFile (name);
        const juce::File target = workingFolderDir.getChildFile (name);
        // Without an installed source, a copy from an earlier start stays in the working folder as
        // it is.
        if (! source.existsAsFile())
            continue;
        // A missing target counts as size 0, so a source of 500 bytes differs from it and is
        // copied, while a target of 500 bytes is left alone.
        const juce::int64 targetSize = target.existsAsFile() ? target.getSize() : 0;
        if (source.getSize() != targetSize)
            (void) programfolders::copyFile (source.getFullPathName(), target.getFullPathName());
        // A copy is written anew without the execute bit; the engines are started from here.
        if (programfolders::isEngineProgram (name) && target.existsAsFile())
            (void) target.setExecutePermission (true);
    }
}

// Only puts the path text together; the folder is neither created nor checked, so a caller has to
// expect that it does not exist.
juce::String MainController::getLegacySetupFolder() const
{
    return platform::knownFolder (platform::KnownFolder::documents).getFullPathName() + pathSeparator + "Hovrin"
           + pathSeparator + "TAV4" + pathSeparator + "Setup Files";
}

bool MainController::createDirectory (const juce::String& path)
{
    const auto folder = fileAt (path);
    // A plain file of this name also exists, so nothing is created then and the folder test below
    // gives false.
    if (folder.has_value() && ! folder->exists())
        (void) folder->createDirectory();   // judged by what exists afterwards
    // Testing the result rather than the call means that a folder made by someone else in the
    // meantime is a success too.
    if (folder.has_value() && folder->isDirectory())
        return true;
    juce::Logger::writeToLog ("\tCannot create " + path + " directory");
    return false;
}

bool MainController::deleteFilesWithExtension (const juce::String& folder, const juce::String& pattern)
{
    const auto where = fileAt (folder);
    if (! where.has_value())
        return false;
    // A file that cannot be deleted does not stop the loop, and a pattern that matches nothing
    // gives true. Subfolders are not searched.
    bool allDeleted = true;
    for (const auto& file : where->findChildFiles (juce::File::findFiles, false, pattern))
        if (! file.deleteFile())
            allDeleted = false;
    return allDeleted;
}

// Copies the files of one level and then calls itself for each subfolder. It stops at the first
// failure and leaves what was copied so far, so false can mean a partly filled destination.
bool MainController::duplicateDirectory (const juce::String& source, const juce::String& destination)
{
    const auto from = fileAt (source);
    const auto to = fileAt (destination);
    if (! from.has_value() || ! to.has_value() || ! from->isDirectory())
        return false;
    // A copy into the folder itself would copy its own copy again, without end.
    if (*to == *from || to->isAChildOf (*from))
        return false;
    // Done before the entries are read, so an empty subfolder is created in the copy as well.
    if (! to->isDirectory() && ! to->createDirectory().wasOk())
        return false;

    // Each entry's name is joined as one component: a file called "~" is copied as "~".
    for (const auto& file : from->findChildFiles (juce::File::findFiles, false))
    {
        const auto copy = platform::childInside (*to, file.getFileName());
        if (! copy.has_value() || ! programfolders::copyFile (file.getFullPathName(), copy->getFullPathName()))
            return false;
    }
    for (const auto& folder : from->findChildFiles (juce::File::findDirectories, false))
    {
        const auto copy = platform::childInside (*to, folder.getFileName());
        if (! copy.has_value() || ! duplicateDirectory (folder.getFullPathName(), copy->getFullPathName()))
            return false;
    }
    return true;
}

// ---- recent files ----

bool MainController::loadRecentFiles()
{
    const juce::File list = systemFolder.getChildFile (kRecentFilesName);
    if (! list.existsAsFile())
        return false;
    juce::FileInputStream in (list);
    if (! in.openedOk())
        return false;

    while (recentFiles.size() < kRecentFileCount)
        recentFiles.add ({});

    // Counts the entries kept, apart from the lines read, so that a dropped line leaves no gap:
    // with lines A, a deleted file and C, A goes to slot 0 and C to slot 1. A dropped line still
    // uses up one of the kRecentFileCount turns.
    int next = 0;
    for (int line = 0; line < kRecentFileCount && ! in.isExhausted(); ++line)
    {
        const juce::String path = platform::readExternalLine (in);
        const auto file = fileAt (path);
        if (file.has_value() && file->existsAsFile())
            recentFiles.set (next++, path);
    }
    return true;
}

bool MainController::saveRecentFiles()
{
    return platform::writeFileAtomically (systemFolder.getChildFile (kRecentFilesName), [this] (juce::OutputStream& out) {
        // Entries fill the list from the front, so the first empty one marks its end and the
        // padding behind it is not written.
        for (int i = 0; i < recentFiles.size() && recentFiles[i].isNotEmpty(); ++i)
        {
            const juce::String line = recentFiles[i] + "\r\n";
            if (! out.write (line.toRawUTF8(), line.getNumBytesAsUTF8()))
                return false;
        }
        return true;
    });
}

bool MainController::addToRecentFiles()
{
    if (currentSetupPath.isEmpty() || ! fitsOnOneLine (currentSetupPath))
        return false;
    // The list may not have been loaded yet; the search and the shift below need all
    // kRecentFileCount slots to be there.
    while (recentFiles.size() < kRecentFileCount)
        recentFiles.add ({});

    // Ends as the slot that already holds the path, or as -1 when none does. The comparison is
    // exact, so paths that differ only in case are two entries.
    int k = kRecentFileCount - 1;
    for (; k >= 0; --k)
        if (recentFiles[k] == currentSetupPath)
            break;
    if (k < 0)
        k = kRecentFileCount - 1;   // not listed: the last entry falls off

    // Moves the entries before slot k back by one, which overwrites the old place of the path and
    // avoids a duplicate. With A, B, C, D and C opened, k is 2 and the result is C, A, B, D. It
    // has to run downwards, as upwards A would be copied into each slot up to k.
    for (int i = k; i > 0; --i)
        recentFiles.set (i, recentFiles[i - 1]);
    recentFiles.set (0, currentSetupPath);
    // The list in memory has changed by now, even when saving fails and false is returned.
    return saveRecentFiles();
}

bool MainController::getRecentFile (int index, juce::String& path) const
{
    // Padding slots count as no entry, and path keeps its old value whenever false is returned.
    if (index < 0 || index >= recentFiles.size() || recentFiles[index].isEmpty())
        return false;
    path = recentFiles[index];
    return true;
}
