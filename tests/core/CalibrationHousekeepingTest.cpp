/*
 * Checks how the controller handles calibration files: which ones it deletes from the working
 * folder, which ones it copies into the group's folder beside the setup, and what it reads from a
 * text file. Most tests fill the folder with tiny files, call the controller and compare the
 * sorted listing with the expected names. For copying, the captured log is compared as well.
 */
#include "ControllerTestSupport.h"
#include "core/GroupRecord.h"
#include "core/ProgramFolders.h"

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
class CalibrationHousekeeping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.addAdapter (5);
        ASSERT_TRUE (rig.start());
    }

    juce::File working() const { return juce::File (rig.controller->workingFolder); }

    // Creates missing parent folders first, so names such as "Microphones/x.txt" work, and
    // replaces an existing file. A failed assertion leaves only this helper; the calling test goes
    // on.
    void put (const juce::File& file, const juce::String& text = "data") const
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // Names of the entries directly inside a folder, sorted (capitals first).
    static juce::StringArray entries (const juce::File& folder)
    {
        // The search stays out of subfolders, so a folder counts as one name whatever it holds.
        // Sorting makes the result independent of the order in which the file system lists
        // entries.
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    }

    // The log from the last "CopyFitOraFiles START" on.
    juce::StringArray copyLog() const
    {
        const juce::StringArray lines = rig.capturedLog.lines();
        // Searches backwards so that only the latest copy counts. Without a START line the index
        // ends at -1 and the loop below adds nothing, which gives an empty list.
        int start = lines.size() - 1;
        while (start >= 0 && lines[start] != "CopyFitOraFiles START")
            --start;
        juce::StringArray tail;
        for (int i = start; start >= 0 && i < lines.size(); ++i)
            tail.add (lines[i]);
        return tail;
    }

    ControllerRig rig;
};

TEST_F (CalibrationHousekeeping, ClearingEmptiesTheWorkingFolderItselfOnly)
{
    for (const char* name : { "a.wav", "a.tra", "a.trr", "a.trs", "a.ttd", "a.mat", "a.tt", "a.txt", "a.json", "a.zip",
                              "standin.cfg", "duet.exe", "Microphones/x.txt" })
        put (working().getChildFile (name));

    rig.controller->clearResultFiles();
    // The first call leaves .json and .mat files, and only the second removes them. The program,
    // the .cfg file and the subfolder survive both.
    EXPECT_EQ (entries (working()).joinIntoString (" "), "Microphones a.json a.mat duet.exe standin.cfg");

    rig.controller->clearMeasurementFolder();
    EXPECT_EQ (entries (working()).joinIntoString (" "), "Microphones duet.exe standin.cfg");
    EXPECT_TRUE (working().getChildFile ("Microphones/x.txt").existsAsFile());

    // The first archive went with the results, so a new one is needed to show what the second
    // function does with archives.
    put (working().getChildFile ("b.zip"));
    rig.controller->clearMeasurementFolder();
    EXPECT_TRUE (working().getChildFile ("b.zip").existsAsFile()) << "archives go only with the results";
}

TEST_F (CalibrationHousekeeping, ClearingTheMeasurementClearsThePartnerMarks)
{
    rig.controller->partnerWritten = { true, false, true };
    rig.controller->clearResultFiles();
    EXPECT_EQ (rig.controller->partnerWritten, std::vector<bool> ({ true, false, true }));

    rig.controller->clearMeasurementFolder();
    // Checks the values and not the size, so marks that were reset and a list that was emptied
    // both pass.
    for (bool mark : rig.controller->partnerWritten)
        EXPECT_FALSE (mark);
}

TEST_F (CalibrationHousekeeping, CopyTakesTheRunsFilesIntoTheGroupFolder)
{
    const juce::File setups = rig.folders.root.getChildFile ("Setups");
    ASSERT_TRUE (setups.createDirectory().wasOk());
    rig.controller->currentSetupPath = setups.getChildFile ("Studio.rux").getFullPathName();
    juce::String groupName;
    {
        // The name is copied out under the lock, so the group pointer is not used once the lock is
        // released.
        const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
        ASSERT_NE (rig.controller->getActiveGroup(), nullptr);
        groupName = rig.controller->getActiveGroup()->name();
    }
    // The target is built from the setup's path: Setups/Studio.rux gives Setups/_Studio/ followed
    // by the group's name.
    const juce::File group = setups.getChildFile ("_Studio").getChildFile (groupName);
    for (const char* name : { "a.tt", "a.tra", "a.wav", "a.ttd", "a.txt", "a.json", "a.zip", "a.mat", "Microphones/m.txt" })
        put (working().getChildFile (name), "new");
    // This also creates the group folder, so the test covers copying into an existing folder and
    // replacing an older file of the same name.
    put (group.getChildFile ("a.txt"), "old");

    rig.controller->CopyFitOraFiles();

    EXPECT_EQ (entries (group).joinIntoString (" "), "a.json a.tra a.tt a.ttd a.txt a.wav");
    EXPECT_EQ (group.getChildFile ("a.txt").loadFileAsString(), "new");
    // The two spaces after "from" are part of the logged text.
    const juce::String copyLine = "\tCopy data from  " + working().getFullPathName() + " to " + group.getFullPathName();
    EXPECT_EQ (copyLog(), juce::StringArray ("CopyFitOraFiles START", copyLine, "CopyFitOraFiles END"));
}

TEST_F (CalibrationHousekeeping, UnsavedSetupCopiesNothing)
{
    // An empty setup path leads to an empty target path. The process's current directory is listed
    // before and after to show that nothing landed there instead.
    rig.controller->currentSetupPath = {};
    put (working().getChildFile ("a.wav"));
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    const juce::StringArray before = entries (cwd);

    rig.controller->CopyFitOraFiles();

    EXPECT_EQ (entries (cwd), before);
    const juce::StringArray log = copyLog();
    // contains() compares whole entries, so this also proves that the path after the colon is
    // empty. The copy line and the END line are still logged after that failure.
    EXPECT_TRUE (log.contains ("\tCannot create directory: ")) << log.joinIntoString ("|");
    EXPECT_TRUE (log.contains ("\tCopy data from  " + working().getFullPathName() + " to "));
    EXPECT_EQ (log[log.size() - 1], "CopyFitOraFiles END");
}

TEST_F (CalibrationHousekeeping, ReadTextFileGivesTheFirstLine)
{
    const juce::File error = working().getChildFile ("error.txt");
    // The Windows line ends matter here: the expected text has neither the \r nor the \n.
    put (error, "Engine failed\r\nsecond line\r\nthird line\r\n");
    EXPECT_EQ (programfolders::readTextFile (error), "Engine failed");
    EXPECT_EQ (programfolders::readTextFile (working()), "") << "a folder";
    EXPECT_EQ (programfolders::readTextFile (working().getChildFile ("missing.txt")), "");
    EXPECT_EQ (programfolders::readTextFile (juce::File()), "");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
