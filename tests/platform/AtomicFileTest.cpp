#include "platform/AtomicFile.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

namespace
{
struct WriterFault
{
    explicit WriterFault (juce::int64 bytes) { platform::setWriterFaultAfterBytes (bytes); }
    ~WriterFault() { platform::setWriterFaultAfterBytes (-1); }
    WriterFault (const WriterFault&) = delete;
    WriterFault& operator= (const WriterFault&) = delete;
};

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

std::function<bool (juce::OutputStream&)> writes (const juce::String& text, bool result = true)
{
    return [text, result] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr) && result; };
}

TEST (AtomicFile, ReplacesWholeOrLeavesTheOldFileAndNoTemporary)
{
    testsupport::TemporaryRoot root;
    const juce::File target = root.at ("doc.txt");
    ASSERT_TRUE (target.replaceWithText ("old contents"));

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
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7);
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (target.replaceWithText ("old"));

    {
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
} // namespace
