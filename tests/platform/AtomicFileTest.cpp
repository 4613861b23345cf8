/*
 * Checks that platform::writeFileAtomically and copyFileAtomically put the whole new contents in
 * place or leave the old file, with no temporary beside it. The tests work in their own
 * TemporaryRoot, bring about a failure or a special target, then look at the returned flag, the
 * target's contents and often the folder listing from namesIn. Failures come from WriterFault,
 * which makes the platform writer refuse after a number of bytes, from a real file size limit, or
 * from paths that cannot take a file. The last test covers the cleaning up of temporaries left
 * behind, by name and age.
 */
#include "platform/AtomicFile.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The fault is a setting outside this object, so it has to be undone on every way out of a scope,
// a failed ASSERT included. Here 0 refuses the first byte and -1 means no fault.
struct WriterFault
{
    explicit WriterFault (juce::int64 bytes) { platform::setWriterFaultAfterBytes (bytes); }
    ~WriterFault() { platform::setWriterFaultAfterBytes (-1); }
    // A copy's destructor would switch the fault off while the first object still counts on it.
    WriterFault (const WriterFault&) = delete;
    WriterFault& operator= (const WriterFault&) = delete;
};

// Lists in two passes, because the first leaves hidden files out and the second takes just the
// names that begin with a dot. A forgotten temporary such as .0123456789abcdef.tmp therefore shows
// up. Sorting makes the result comparable with a fixed list, whatever order the folder gives.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (file.getFileName());
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// The returned writer holds its own copies of the text and the result. With result false the text
// is still written in full, but the writer reports failure, which has to count as much as a
// refusing stream.
std::function<bool (juce::OutputStream&)> writes (const juce::String& text, bool result = true)
{
    return [text, result] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr) && result; };
}

TEST (AtomicFile, ReplacesWholeOrLeavesTheOldFileAndNoTemporary)
{
    testsupport::TemporaryRoot root;
    const juce::File target = root.at ("doc.txt");
    ASSERT_TRUE (target.replaceWithText ("old contents"));

    // 300 plain letters are 300 bytes, so a limit of 100 breaks off part way and a limit of 300
    // just fits.
    const juce::String big = juce::String::repeatedString ("x", 300);
    struct Row
    {
        const char* what;
        juce::int64 faultAfter;
        bool writerResult;
        bool written;
    };
    const Row rows[] = {
        { "the writer reports failure", -1, false, false },
        { "the stream refuses after 100 bytes", 100, true, false },
        { "the stream refuses at once", 0, true, false },
        { "exactly the bytes allowed", 300, true, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Puts the old contents back for each row, before the fault is set; the fault ends with
        // the loop pass.
        ASSERT_TRUE (target.replaceWithText ("old contents"));
        WriterFault fault (row.faultAfter);
        EXPECT_EQ (platform::writeFileAtomically (target, writes (big, row.writerResult)), row.written);
        EXPECT_EQ (target.loadFileAsString(), row.written ? big : juce::String ("old contents"));
        EXPECT_EQ (namesIn (root.root), juce::StringArray ("doc.txt")) << "no temporary file stays";
    }
}

TEST (AtomicFile, PlacesThatCannotTakeAFile)
{
    testsupport::TemporaryRoot root;
    ASSERT_TRUE (root.at ("plain").replaceWithText ("a file"));
    ASSERT_TRUE (root.at ("folder").createDirectory());

    // Parent folders are not made on the way: the listing further down shows that "missing" did
    // not appear.
    EXPECT_FALSE (platform::writeFileAtomically (root.at ("plain/below.txt"), writes ("x"))) << "below a regular file";
    EXPECT_FALSE (platform::writeFileAtomically (root.at ("missing/new.txt"), writes ("x")));
    EXPECT_FALSE (platform::writeFileAtomically (root.at ("folder"), writes ("x"))) << "a folder is never replaced";
    EXPECT_TRUE (root.at ("folder").isDirectory());
    EXPECT_EQ (namesIn (root.root), juce::StringArray ("folder", "plain"));

    EXPECT_TRUE (platform::writeFileAtomically (root.at ("new.txt"), writes ("fresh")));
    EXPECT_EQ (root.at ("new.txt").loadFileAsString(), "fresh");
}

TEST (AtomicFile, CopyReplacesTheTargetOrLeavesIt)
{
    testsupport::TemporaryRoot root;
    const juce::File source = root.at ("source.bin");
    const juce::File target = root.at ("target.bin");
    juce::MemoryBlock bytes (70000);
    // The values wrap at 256, for example i = 37 gives 259, stored as 3. The size covers many
    // blocks, so a copy that loses a piece differs from the source.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7);
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (target.replaceWithText ("old"));

    {
        // Stops the copy after 100 of 70000 bytes. The block ends the fault before the copy that
        // has to succeed.
        WriterFault fault (100);
        EXPECT_FALSE (platform::copyFileAtomically (source, target));
        EXPECT_EQ (target.loadFileAsString(), "old");
    }
    EXPECT_FALSE (platform::copyFileAtomically (root.at ("missing.bin"), target));
    EXPECT_EQ (target.loadFileAsString(), "old");

    EXPECT_TRUE (platform::copyFileAtomically (source, target));
    juce::MemoryBlock copied;
    ASSERT_TRUE (target.loadFileAsData (copied));
    EXPECT_EQ (copied, bytes);
    EXPECT_EQ (namesIn (root.root), juce::StringArray ("source.bin", "target.bin"));
}
TEST (AtomicFile, AWriteCutShortBelowTheBufferLeavesTheOldFile)
{
    testsupport::TemporaryRoot root;
    const juce::File target = root.at ("doc.rux");
    const juce::File source = root.at ("source.bin");
    // The line is 17 characters long: 8171 / 17 + 1 gives 481 lines or 8177 characters, cut back
    // to 8171. That is well over the 2048 bytes allowed below. Text held in a stream's buffer can
    // fail as late as the flush, after the writer has already reported success.
    const juce::String document = juce::String::repeatedString ("line of a setup\r\n", 8171 / 17 + 1).substring (0, 8171);
    ASSERT_TRUE (source.replaceWithText (document));

    struct Row
    {
        const char* what;
        std::function<bool()> write;
    };
    const Row rows[] = {
        { "a document", [&] { return platform::writeFileAtomically (target, writes (document)); } },
        { "a copy", [&] { return platform::copyFileAtomically (source, target); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ASSERT_TRUE (target.replaceWithText ("old contents"));
        // Starts as true, so the check below can pass only if the write itself returned false.
        bool written = true;
        {
            // The limit covers the write alone; the checks and the next row's preparation run
            // without it.
            testsupport::ScopedFileSizeLimit limit (2048);
            ASSERT_TRUE (limit.isActive());
            written = row.write();
        }
        EXPECT_FALSE (written);
        EXPECT_EQ (target.loadFileAsString(), "old contents");
        EXPECT_EQ (namesIn (root.root), juce::StringArray ("doc.rux", "source.bin")) << "no temporary file stays";
    }
}

TEST (AtomicFile, KeepsTheModeAndWritesAtTheEndOfALink)
{
    testsupport::TemporaryRoot root;
    const juce::File target = root.at ("private.rux");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // A new file would usually get wider rights than 0600, so a replacement that does not take
    // over the old mode is noticed.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE (platform::writeFileAtomically (target, writes ("new")));
    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits.
    EXPECT_EQ (info.st_mode & 07777, 0600u);

    ASSERT_TRUE (root.at ("real").createDirectory());
    const juce::File real = root.at ("real/doc.rux");
    ASSERT_TRUE (real.replaceWithText ("old"));
    const juce::File link = root.at ("link.rux");
    // The link's text is relative and is resolved from the folder that holds the link, not from
    // the working directory.
    ASSERT_EQ (::symlink ("real/doc.rux", link.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (platform::writeFileAtomically (link, writes ("through the link")));
    EXPECT_TRUE (link.isSymbolicLink()) << "the link stays a link";
    EXPECT_EQ (real.loadFileAsString(), "through the link");
    EXPECT_EQ (namesIn (root.at ("real")), juce::StringArray ("doc.rux"));
}

TEST (AtomicFile, RemovesOnlyItsOwnTemporariesOlderThanAMinute)
{
    testsupport::TemporaryRoot root;
    // Two minutes lie clearly beyond the one-minute limit, while the files left at their own time
    // are only moments old.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2);
    struct Row
    {
        const char* name;
        bool old;
        bool stays;
    };
    // Only the first row is both old and named right: a dot, sixteen lower-case hex digits and
    // .tmp. The second is too young; the others have capitals, a g, fifteen digits, no leading dot
    // or another kind of name.
    const Row rows[] = {
        { ".0123456789abcdef.tmp", true, false },
        { ".fedcba9876543210.tmp", false, true },
        { ".0123456789ABCDEF.tmp", true, true },
        { ".0123456789abcdeg.tmp", true, true },
        { ".0123456789abcde.tmp", true, true },
        { "0123456789abcdef0.tmp", true, true },
        { "notes.tmp", true, true },
        { "doc.rux", true, true },
    };
    for (const auto& row : rows)
    {
        ASSERT_TRUE (root.at (row.name).replaceWithText ("x"));
        if (row.old)
        {
            ASSERT_TRUE (root.at (row.name).setLastModificationTime (old));
        }
    }
    platform::removeStaleTemporaries (root.root);
    for (const auto& row : rows)
        EXPECT_EQ (root.at (row.name).existsAsFile(), row.stays) << row.name;
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
