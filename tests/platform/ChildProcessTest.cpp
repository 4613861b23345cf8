/*
 * Starts real child processes through platform::ChildProcess and checks what reaches them and what
 * comes back: arguments, working folder, signal action, output and exit status. The probe program
 * named by CHILD_PROBE acts on its first argument. runProbe starts it, drains it and waits for it
 * where status 0 is expected; the tests for failed starts, killing and other statuses drive
 * ChildProcess themselves.
 */
#include "platform/ChildProcess.h"
#include "support/KeptQuitSignals.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
class ChildProcessTest : public ::testing::Test
{
protected:
    ~ChildProcessTest() override { (void) folder.deleteRecursively(); }

    // Runs the probe to its end and returns everything it wrote.
    juce::String runProbe (const juce::StringArray& arguments, const juce::File& directory)
    {
        juce::StringArray command { CHILD_PROBE };
        command.addArray (arguments);
        platform::ChildProcess child;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. After a failed start isRunning is false and the loop is skipped.
        EXPECT_TRUE (child.start (command, directory)) << child.errorText();
        juce::MemoryBlock output;
        // Reads while the child runs, because a child whose output nobody takes can block and
        // never end. The read after the loop fetches what was written between the last pass and
        // the end.
        while (child.isRunning())
        {
            (void) child.readWaitingOutput (output);
            juce::Thread::sleep (5);
        }
        (void) child.readWaitingOutput (output);
        EXPECT_EQ (child.exitStatus(), 0);
        return output.toString();
    }

    juce::File folder = testsupport::makeUniqueTempFolder ("tav-child");
};

TEST_F (ChildProcessTest, ArgumentsArriveUnchangedWithoutAShell)
{
    // A shell would split the first argument, expand the second and third and end the command at
    // the semicolon.
    EXPECT_EQ (runProbe ({ "args", "a b", "$HOME", "*", "x;y" }, folder), "a b\n$HOME\n*\nx;y\n");
}

TEST_F (ChildProcessTest, TheChildRunsInTheGivenFolderAndOursStays)
{
    const auto ours = juce::File::getCurrentWorkingDirectory();
    const auto inside = folder.getChildFile ("with blank");
    ASSERT_TRUE (inside.createDirectory());
    EXPECT_EQ (runProbe ({ "pwd" }, inside), inside.getFullPathName() + "\n");
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), ours);
}

TEST_F (ChildProcessTest, AFailedStartIsReported)
{
    const auto notExecutable = folder.getChildFile ("plain.exe");
    // The script is valid but is created without the execute bit, so only the missing permission
    // can stop it.
    ASSERT_TRUE (notExecutable.replaceWithText ("#!/bin/sh\nexit 0\n"));
    struct Row
    {
        const char* what;
        juce::String program;
        juce::File directory;
    };
    // In the "missing folder" row the program itself is good, so the failure to enter the folder
    // has to reach the caller as well.
    const Row rows[] = {
        { "missing program", folder.getChildFile ("missing.exe").getFullPathName(), folder },
        { "not executable", notExecutable.getFullPathName(), folder },
        { "missing folder", CHILD_PROBE, folder.getChildFile ("gone") },
        { "relative name", "child_probe", folder },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        platform::ChildProcess child;
        EXPECT_FALSE (child.start ({ row.program, "args" }, row.directory));
        EXPECT_TRUE (child.errorText().isNotEmpty());
        EXPECT_FALSE (child.isRunning());
    }
}

TEST_F (ChildProcessTest, KillEndsASleepingChild)
{
    platform::ChildProcess child;
    ASSERT_TRUE (child.start ({ CHILD_PROBE, "sleep" }, folder));
    EXPECT_TRUE (child.isRunning());
    child.kill();
    // Asked at once, without waiting: when kill returns, the child must already count as ended.
    // The -1 cannot be mistaken for a status of the child's own, which lies between 0 and 255.
    EXPECT_FALSE (child.isRunning());
    EXPECT_EQ (child.exitStatus(), -1);
}

TEST_F (ChildProcessTest, ExitStatusAndALargeOutputThatIsDrained)
{
    // One mebibyte is more than a pipe holds by default on Linux, so the probe can finish only if
    // its output is read meanwhile.
    EXPECT_EQ (runProbe ({ "flood", "1048576" }, folder).length(), 1048576);

    platform::ChildProcess child;
    ASSERT_TRUE (child.start ({ CHILD_PROBE, "status", "7" }, folder));
    while (child.isRunning())
        juce::Thread::sleep (5);
    EXPECT_EQ (child.exitStatus(), 7);
}

// The program ignores SIGPIPE for itself (its terminal may be gone); a child starts with the
// default action all the same, so a writer whose reader has gone ends quietly, as it would
// when started from a shell.
TEST_F (ChildProcessTest, AChildStartsWithTheDefaultSigpipeAction)
{
    const testsupport::KeptQuitSignals testProcess;
    (void) std::signal (SIGPIPE, SIG_IGN);
    platform::ChildProcess child;
    // head ends after one line, and yes, which would write for ever, is ended by SIGPIPE when it
    // writes on. The pipeline's status is that of head, hence 0.
    ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "yes | head -n 1" }, folder)) << child.errorText();
    juce::MemoryBlock output;
    while (child.isRunning())
    {
        (void) child.readWaitingOutput (output);
        juce::Thread::sleep (5);
    }
    (void) child.readWaitingOutput (output);
    EXPECT_EQ (output.toString(), "y\n");
    EXPECT_EQ (child.exitStatus(), 0);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
