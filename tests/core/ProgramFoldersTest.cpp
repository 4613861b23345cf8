/*
 * Checks what the controller does on disk: the folders it prepares, the engines it copies, its
 * file helpers and its recent-files list. Small path functions name the expected places, and each
 * test starts a ControllerRig with one adapter before it looks at the result. Engine files have to
 * be in the install folder before the rig starts, since starting does the first copy; later copies
 * are asked for with prepareFolders. The recent-files tests compare the controller's array with
 * the text file it is loaded from and saved to.
 */
#include "ControllerTestSupport.h"
#include "core/ProgramFolders.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"

#include <unistd.h>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using platform::KnownFolder;

juce::File documentsFolder()
{
    return platform::knownFolder (KnownFolder::documents);
}

// Root of the per-user tree: the working folder and the recent list are both built from this path,
// so a change here moves the expectations of nearly all the folder tests at once.
juce::File appFolder()
{
    return documentsFolder().getChildFile ("Hovrin/TAV5");
}

// Source of the engine copies. Starting the program does not create it, so a test that wants
// engines has to make the folder and fill it itself.
juce::File installFolder()
{
    return platform::knownFolder (KnownFolder::programFilesX86).getChildFile ("Hovrin/Fitora");
}

juce::File workingFolder()
{
    return appFolder().getChildFile ("DSP");
}

juce::File recentList()
{
    return appFolder().getChildFile ("System/recentfileslist.txt");
}

// ---- folders and engines ----

TEST (ProgramFolders, FirstStartMakesTheTreeAndTheVersionFile)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());

    // "DSP/Microphones" lies inside "DSP", so the list covers a nested folder as well as the top
    // level.
    for (const char* folder : { "DSP", "DSP/Microphones", "System", "Setup Files" })
        EXPECT_TRUE (appFolder().getChildFile (folder).isDirectory()) << folder;
    // The template folder hangs below the common documents and not below appFolder(), which is why
    // it is checked apart from the loop.
    EXPECT_TRUE (platform::knownFolder (KnownFolder::commonDocuments).getChildFile ("Hovrin/TAV5/TemplateSetup").isDirectory());
    EXPECT_FALSE (installFolder().exists()) << "the install folder is the installer's";
    // The search is not recursive and counts files alone, so the Microphones folder inside the
    // working folder does not disturb the zero.
    EXPECT_EQ (workingFolder().findChildFiles (juce::File::findFiles, false).size(), 0) << "no engines installed: none copied";

    juce::MemoryBlock version;
    ASSERT_TRUE (appFolder().getChildFile ("System/version.txt").loadFileAsData (version));
    // Length 6 takes the literal's own terminator along with its five characters; a file holding
    // just the five characters would not compare equal.
    EXPECT_EQ (version, juce::MemoryBlock ("5.1.1", 6)) << "the version and one NUL byte";

    EXPECT_EQ (rig.controller->getAppDataFolder(), appFolder().getFullPathName());
    EXPECT_EQ (rig.controller->getSetupFilesFolder(), appFolder().getChildFile ("Setup Files").getFullPathName());
    EXPECT_EQ (rig.controller->getLegacySetupFolder(), documentsFolder().getFullPathName() + "/Hovrin/TAV4/Setup Files");
}

// Asks the system whether this process may execute the file. A missing file gives false too, so a
// false result alone does not show that the file was copied.
bool isExecutable (const juce::File& file)
{
    return ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
}

TEST (ProgramFolders, EnginesAreCopiedWhenTheirSizesDiffer)
{
    ControllerRig rig;
    rig.addAdapter (5);
    const juce::StringArray named { "duet.exe",   "wext_cal.exe", "dformd.dll", "dforrt.dll", "libmmd.dll",         "mkl.dll",
                                    "mkl_def.dll", "mkl_p3.dll",  "mkl_p4.dll", "mkl_p4p.dll", "_SystemLoopback.mat" };
    ASSERT_TRUE (installFolder().createDirectory());
    for (const auto& name : named)
        ASSERT_TRUE (installFolder().getChildFile (name).replaceWithText ("engine " + name));
    // A library beside the others but outside the named list: its absence from the working folder
    // shows that the copy goes by names and does not take the whole folder.
    ASSERT_TRUE (installFolder().getChildFile ("libifcoremd.dll").replaceWithText ("a run-time library not on the list"));
    ASSERT_TRUE (rig.start());

    for (const auto& name : named)
        EXPECT_EQ (workingFolder().getChildFile (name).loadFileAsString(), "engine " + name);
    EXPECT_FALSE (workingFolder().getChildFile ("libifcoremd.dll").exists());
    // The two engines are started from the working folder; the libraries are only read.
    for (const auto& name : named)
        EXPECT_EQ (isExecutable (workingFolder().getChildFile (name)), name == "duet.exe" || name == "wext_cal.exe")
            << name;

    // A copy of the same size stays as it is at the next start; a new size is copied over it.
    ASSERT_TRUE (workingFolder().getChildFile ("duet.exe").replaceWithText ("ENGINE duet.exe"));
    // "ENGINE duet.exe" and "engine duet.exe" are both 15 bytes long, so a comparison of sizes
    // finds no difference and the upper-case text survives. The changed letters are what reveals
    // whether a copy took place.
    rig.controller->prepareFolders();
    EXPECT_EQ (workingFolder().getChildFile ("duet.exe").loadFileAsString(), "ENGINE duet.exe");

    // The new text is 26 bytes against 15 in the working folder, so this time the sizes differ and
    // the file is replaced.
    ASSERT_TRUE (installFolder().getChildFile ("duet.exe").replaceWithText ("engine duet.exe, version 2"));
    rig.controller->prepareFolders();
    EXPECT_EQ (workingFolder().getChildFile ("duet.exe").loadFileAsString(), "engine duet.exe, version 2");
    // Replacing the file must leave it executable, or the engine could no longer be started after
    // an update.
    EXPECT_TRUE (isExecutable (workingFolder().getChildFile ("duet.exe")));
}

// ---- file helpers ----

class FileHelpers : public ::testing::Test
{
protected:
    // create() also makes the missing parent folders, so the first file brings "tree" and "tree/a"
    // into being and "plain" can then be written beside them. A failed assertion here keeps the
    // test body from running.
    void SetUp() override
    {
        rig.addAdapter (5);
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (at ("a/X.rux").create().wasOk());
        ASSERT_TRUE (at ("a/X.rux").replaceWithText ("upper"));
        ASSERT_TRUE (at ("plain").replaceWithText ("a regular file"));
    }

    // Gives an absolute location below the rig's "tree" folder; path() returns the same place as
    // text, which is what the helpers under test take.
    juce::File at (const juce::String& path) { return rig.folders.at ("tree").getChildFile (path); }
    juce::String path (const juce::String& relative) { return at (relative).getFullPathName(); }

    // GoogleTest builds a new fixture object for each test, so files, log lines and controller
    // state are reached through a rig that belongs to that test alone.
    ControllerRig rig;
};

// Copying a path onto itself succeeds without work: the text is still there and the folder still
// holds one file, so nothing was emptied and no temporary file was left behind.
TEST_F (FileHelpers, CopyFile)
{
    EXPECT_TRUE (programfolders::copyFile (path ("a/X.rux"), path ("a/X.rux"))) << "one path: nothing to copy";
    EXPECT_EQ (at ("a/X.rux").loadFileAsString(), "upper");
    EXPECT_EQ (at ("a").findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // This case needs a file system that tells letter case apart. On one that does not, both paths
    // name the same file and the copy proves nothing.
    EXPECT_TRUE (programfolders::copyFile (path ("a/X.rux"), path ("a/x.rux"))) << "another letter case is another file";
    EXPECT_EQ (at ("a/x.rux").loadFileAsString(), "upper");

    // "old" marks the destination of the next two copies, whose sources are missing or a folder.
    // Finding it unchanged at the end shows that a failed copy neither empties nor removes an
    // existing destination.
    ASSERT_TRUE (at ("a/x.rux").replaceWithText ("old"));
    EXPECT_FALSE (programfolders::copyFile (path ("a/missing.rux"), path ("a/x.rux")));
    EXPECT_FALSE (programfolders::copyFile (path ("a"), path ("a/x.rux"))) << "a folder is not copied as a file";
    EXPECT_FALSE (programfolders::copyFile (path ("a/X.rux"), path ("plain/x.rux"))) << "below a regular file";
    EXPECT_FALSE (programfolders::copyFile (path ("a/X.rux"), "relative/x.rux"));
    EXPECT_EQ (at ("a/x.rux").loadFileAsString(), "old");
}

TEST_F (FileHelpers, CopyFileWithExtensionTriesEveryFile)
{
    ASSERT_TRUE (at ("m/1.wav").create().wasOk());
    ASSERT_TRUE (at ("m/2.wav").create().wasOk());
    ASSERT_TRUE (at ("m/notes.txt").create().wasOk());
    ASSERT_TRUE (at ("m/sub/3.wav").create().wasOk());
    // The folder occupies the destination name of 1.wav, so that one copy must fail. The result is
    // then false although 2.wav arrives: callers learn that something failed, not that nothing was
    // copied.
    ASSERT_TRUE (at ("out/1.wav").createDirectory()) << "a folder where the first copy would go";

    EXPECT_FALSE (programfolders::copyFileWithExtension (path ("m"), path ("out"), "*.wav"));
    EXPECT_TRUE (at ("out/2.wav").existsAsFile()) << "the rest is still copied";
    EXPECT_FALSE (at ("out/notes.txt").exists());
    EXPECT_FALSE (at ("out/3.wav").exists()) << "sub-folders are not searched";

    EXPECT_TRUE (programfolders::copyFileWithExtension (path ("m"), path ("out2"), "*.txt") == false)
        << "a missing destination folder fails the copy";
    // The same call succeeds once the folder exists, so the earlier failure came from the missing
    // destination and not from the pattern or the source.
    ASSERT_TRUE (at ("out2").createDirectory());
    EXPECT_TRUE (programfolders::copyFileWithExtension (path ("m"), path ("out2"), "*.txt"));
    EXPECT_TRUE (at ("out2/notes.txt").existsAsFile());
}

TEST_F (FileHelpers, CreateDirectory)
{
    // Creating a folder that already exists counts as success, while a regular file at the path,
    // or on the way to it, counts as failure. Paths that are not absolute are refused.
    const struct
    {
        juce::String path;
        bool result;
    } rows[] = {
        { path ("new/deep/folder"), true },
        { path ("a"), true },
        { path ("plain/below"), false },
        { path ("a/X.rux"), false },
        { "", false },
        { "relative/folder", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        // All rows share one captured log, so the count is taken before the call and compared
        // afterwards: a failure must add exactly one line naming the path, a success none.
        const int before = rig.capturedLog.count ("\tCannot create " + row.path + " directory");
        EXPECT_EQ (rig.controller->createDirectory (row.path), row.result);
        EXPECT_EQ (rig.capturedLog.count ("\tCannot create " + row.path + " directory"), before + (row.result ? 0 : 1));
    }
    EXPECT_TRUE (at ("new/deep/folder").isDirectory());
    EXPECT_TRUE (at ("plain").existsAsFile());
    // A relative path must not be resolved against the current folder of the process, where it
    // would leave a stray folder behind.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
}

TEST_F (FileHelpers, DuplicateDirectory)
{
    EXPECT_FALSE (rig.controller->duplicateDirectory (path ("missing"), path ("copy")));
    EXPECT_FALSE (at ("copy").exists()) << "nothing created";

    ASSERT_TRUE (at ("src/top.txt").create().wasOk());
    ASSERT_TRUE (at ("src/top.txt").replaceWithText ("top"));
    ASSERT_TRUE (at ("src/g1/deep/d.wav").create().wasOk());
    // An empty folder has no file to lead a copy to it, so it would be lost if the tree were
    // rebuilt from its files alone.
    ASSERT_TRUE (at ("src/empty").createDirectory());
    EXPECT_TRUE (rig.controller->duplicateDirectory (path ("src"), path ("copy")));
    EXPECT_EQ (at ("copy/top.txt").loadFileAsString(), "top");
    EXPECT_TRUE (at ("copy/g1/deep/d.wav").existsAsFile());
    EXPECT_TRUE (at ("copy/empty").isDirectory());

    // A copy into its own source could meet its own output while walking the tree. The check below
    // shows that the refusal comes before the destination is created.
    EXPECT_FALSE (rig.controller->duplicateDirectory (path ("src"), path ("src/inside"))) << "never into itself";
    EXPECT_FALSE (at ("src/inside").exists());
    EXPECT_FALSE (rig.controller->duplicateDirectory (path ("src"), path ("plain/copy")));
    EXPECT_FALSE (rig.controller->duplicateDirectory (path ("a/X.rux"), path ("copy2"))) << "a file is no folder";
}

// The pattern is applied to the folder's direct files; the match in "d/sub" stays, so clearing a
// folder does not reach into those below it.
TEST_F (FileHelpers, DeleteFilesWithExtension)
{
    ASSERT_TRUE (at ("d/1.wav").create().wasOk());
    ASSERT_TRUE (at ("d/keep.txt").create().wasOk());
    ASSERT_TRUE (at ("d/sub/2.wav").create().wasOk());
    EXPECT_TRUE (rig.controller->deleteFilesWithExtension (path ("d"), "*.wav"));
    EXPECT_FALSE (at ("d/1.wav").exists());
    EXPECT_TRUE (at ("d/keep.txt").exists());
    EXPECT_TRUE (at ("d/sub/2.wav").exists());
}

// ---- recent files ----

juce::StringArray tenEntries (const juce::StringArray& entries)
{
    // The controller's list is compared as ten slots with the unused ones empty at the end: nine
    // paths become nine entries and one empty string. An array of ten or more comes back
    // unchanged.
    juce::StringArray all (entries);
    while (all.size() < 10)
        all.add ({});
    return all;
}

TEST (RecentFiles, LoadingKeepsTheExistingFilesOfTheFirstTenLinesInOrder)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    juce::StringArray lines;
    juce::StringArray existing;
    // Twelve lines are listed. File 1 is never created, and files 10 and 11 exist but stand after
    // the tenth line, so the expected list is 0 and 2 to 9, nine paths.
    for (int i = 0; i < 12; ++i)
    {
        const juce::File file = rig.folders.at ("setups/S" + juce::String (i) + ".rux");
        lines.add (file.getFullPathName());
        if (i == 1)
            continue;   // deleted since it was listed
        ASSERT_TRUE (file.create().wasOk());
        if (i < 10)
            existing.add (file.getFullPathName());
    }
    ASSERT_TRUE (recentList().replaceWithText (lines.joinIntoString ("\r\n") + "\r\n"));

    // The array is emptied first, so whatever it holds afterwards was loaded from the file.
    rig.controller->recentFiles = tenEntries ({});
    EXPECT_TRUE (rig.controller->loadRecentFiles());
    EXPECT_EQ (rig.controller->recentFiles, tenEntries (existing)) << "nine from the first ten lines, no gap";
    juce::String out ("unchanged");
    EXPECT_TRUE (rig.controller->getRecentFile (8, out));
    EXPECT_EQ (out, existing[8]);
    // Index 9 is an empty slot, 10 lies past the end and -1 before the start. All three must fail
    // and leave the caller's text as the last successful call set it.
    for (int index : { 9, 10, -1 })
    {
        EXPECT_FALSE (rig.controller->getRecentFile (index, out)) << index;
        EXPECT_EQ (out, existing[8]);
    }

    ASSERT_TRUE (recentList().deleteFile());
    EXPECT_FALSE (rig.controller->loadRecentFiles());
}

TEST (RecentFiles, AddingMovesTheSetupToTheTopAndSavesTheList)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    juce::StringArray full;
    for (int i = 0; i < 10; ++i)
        full.add ("/S/" + juce::String (i) + ".rux");

    struct Row
    {
        const char* what;
        juce::String path;
        juce::StringArray expected;
        bool result;
    };
    // A path already listed is moved and not added twice, so the list stays at ten entries; a new
    // path pushes out the last one. Refused paths leave both the array and the file as they were.
    const Row rows[] = {
        { "index 4 moves to 0, 0-3 shift, 5-9 stay", "/S/4.rux",
          { "/S/4.rux", "/S/0.rux", "/S/1.rux", "/S/2.rux", "/S/3.rux", "/S/5.rux", "/S/6.rux", "/S/7.rux", "/S/8.rux", "/S/9.rux" },
          true },
        { "an eleventh drops index 9", "/S/new.rux",
          { "/S/new.rux", "/S/0.rux", "/S/1.rux", "/S/2.rux", "/S/3.rux", "/S/4.rux", "/S/5.rux", "/S/6.rux", "/S/7.rux", "/S/8.rux" },
          true },
        { "index 0 stays", "/S/0.rux", full, true },
        { "compared case-sensitively", "/S/0.RUX",
          { "/S/0.RUX", "/S/0.rux", "/S/1.rux", "/S/2.rux", "/S/3.rux", "/S/4.rux", "/S/5.rux", "/S/6.rux", "/S/7.rux", "/S/8.rux" },
          true },
        { "an empty path changes nothing", "", full, false },
        { "a line break cannot be one line of the list", "/S/a\nb.rux", full, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        rig.controller->recentFiles = full;
        // Saving the full list first gives the file a known content, so a refused row can be told
        // from one that wrote something.
        ASSERT_TRUE (rig.controller->saveRecentFiles());
        // addToRecentFiles() takes no argument: the entry it adds is the controller's current
        // setup path, which therefore has to be set before the call.
        rig.controller->currentSetupPath = row.path;
        EXPECT_EQ (rig.controller->addToRecentFiles(), row.result);
        EXPECT_EQ (rig.controller->recentFiles, row.expected);
        EXPECT_EQ (recentList().loadFileAsString(), row.expected.joinIntoString ("\r\n") + "\r\n");
    }

    // Raw bytes are compared because reading the file back as text could hide a wrong encoding or
    // extra line ends for the nine empty slots.
    rig.controller->recentFiles = tenEntries ({ juce::String::fromUTF8 ("/S/Zo\xc3\xab.rux") });
    ASSERT_TRUE (rig.controller->saveRecentFiles());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (recentList().loadFileAsData (bytes));
    EXPECT_EQ (std::string ((const char*) bytes.getData(), bytes.getSize()), "/S/Zo\xc3\xab.rux\r\n") << "UTF-8, only the filled entries";
}

TEST (RecentFiles, AFailedSaveLeavesTheOldList)
{
    ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    rig.controller->recentFiles = tenEntries ({ "/S/a.rux" });
    ASSERT_TRUE (rig.controller->saveRecentFiles());
    rig.controller->currentSetupPath = "/S/b.rux";
    // The path alone is 8 bytes, so a fault after 5 strikes inside the first line. Writing
    // straight over the list would have damaged it; the old text must still be there.
    platform::setWriterFaultAfterBytes (5);
    EXPECT_FALSE (rig.controller->addToRecentFiles());
    // The fault setting is not tied to the rig, so it is withdrawn here before it can reach later
    // writes.
    platform::setWriterFaultAfterBytes (-1);
    EXPECT_EQ (recentList().loadFileAsString(), "/S/a.rux\r\n");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
