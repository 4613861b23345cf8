/*
 * Builds small zip archives in memory, some with altered names, sizes or link marks, and extracts
 * their entries one by one into a temporary folder. Each test hands its bytes to open(), then
 * checks the outcome of an extraction and what is left on disk. The size budget is shared by all
 * extractions of a test, so earlier entries reduce what later ones may write, even across
 * archives.
 */
#include "platform/ZipExtraction.h"
#include "support/CraftedZip.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using platform::ZipEntryOutcome;
using testsupport::CraftedEntry;

const juce::StringArray kExtensions { ".json", ".txt" };

class ZipExtraction : public ::testing::Test
{
protected:
    void TearDown() override { (void) folder.deleteRecursively(); }

    // The stream is told not to copy its data, so the bytes stay in a member for as long as the
    // zip reads them. The ZipFile owns the stream and deletes it.
    void open (const std::string& bytes)
    {
        archiveBytes = bytes;
        zip = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (archiveBytes.data(), archiveBytes.size(), false), true);
    }

    ZipEntryOutcome extract (int index) { return platform::extractZipEntry (*zip, index, folder, kExtensions, budget); }

    // Searches subfolders too, so a file written to an unexpected place below the folder also
    // shows up.
    juce::StringArray filesLeft() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
            names.add (file.getFileName());
        return names;
    }

    const juce::File folder = testsupport::makeUniqueTempFolder ("zip-extraction");
    std::string archiveBytes;
    std::unique_ptr<juce::ZipFile> zip;
    platform::ZipSizeBudget budget;
};

// Names are read as the bytes they are: the framework's own string operations would read past
// a sequence cut short at the end of the name.
TEST_F (ZipExtraction, ANameThatIsNotUtf8IsSkippedAndLoggedAsLatin1)
{
    struct Row { std::string built, stored; juce::String logged; };
    // Each stored name ends in a lead byte with no continuation byte after it. Read as Latin-1,
    // the byte C3 is U+00C3, which is C3 83 in UTF-8. Built and stored names have the same length,
    // 1 and 11 bytes, so the replacement shifts nothing in the archive.
    const Row rows[] = {
        { "X", "\xC3", juce::String::fromUTF8 ("\xC3\x83") },
        { "totav.jsonX", "totav.json\xE3", juce::String::fromUTF8 ("totav.json\xC3\xA3") },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.built);
        std::string bytes = testsupport::buildZip ({ { row.built, "{}" }, { "kept.json", "{}" } });
        testsupport::replaceStoredName (bytes, row.built, row.stored);
        open (bytes);
        EXPECT_EQ (extract (0), ZipEntryOutcome::notText);
        EXPECT_EQ (platform::zipEntryNameForLog (*zip, 0), row.logged);
        EXPECT_EQ (extract (1), ZipEntryOutcome::written);
        EXPECT_EQ (filesLeft(), juce::StringArray ("kept.json"));
        (void) folder.getChildFile ("kept.json").deleteFile();
    }
}

TEST_F (ZipExtraction, EntriesAndTheArchiveAreBounded)
{
    // At most 1000 bytes for an entry and 2500 for everything extracted. The total runs through
    // all three blocks: 2500 - 1000 = 1500 after fits.json, still 1500 after liar.json, then 1500
    // - 800 = 700 after a.txt.
    budget = { 1000, 2500 };
    {
        SCOPED_TRACE ("an entry larger than the entry limit");
        open (testsupport::buildZip ({ { "big.json", {}, 1001 }, { "fits.json", {}, 1000 } }));
        EXPECT_EQ (extract (0), ZipEntryOutcome::tooLarge);
        EXPECT_TRUE (filesLeft().isEmpty());
        EXPECT_EQ (extract (1), ZipEntryOutcome::written);
        EXPECT_EQ (folder.getChildFile ("fits.json").getSize(), 1000);
        // Only the 1000 bytes of fits.json are taken off; the refused big.json costs nothing.
        EXPECT_EQ (budget.remainingBytes, 1500);
    }
    {
        SCOPED_TRACE ("data beyond what the headers declare");
        std::string bytes = testsupport::buildZip ({ { "liar.json", {}, 900 } });
        // The entry holds 900 bytes but declares 10. As 900 is within both the entry limit and the
        // 1500 left, the refusal can only come from exceeding the declared size.
        testsupport::declareSize (bytes, "liar.json", 10);
        open (bytes);
        EXPECT_EQ (extract (0), ZipEntryOutcome::tooLarge);
        EXPECT_FALSE (folder.getChildFile ("liar.json").exists()) << "what it wrote is removed";
        EXPECT_EQ (budget.remainingBytes, 1500);
    }
    {
        SCOPED_TRACE ("the archive's total");
        open (testsupport::buildZip ({ { "a.txt", {}, 800 }, { "b.txt", {}, 800 } }));
        EXPECT_EQ (extract (0), ZipEntryOutcome::written);
        EXPECT_EQ (extract (1), ZipEntryOutcome::tooLarge) << "800 more than the 700 left";
        EXPECT_FALSE (folder.getChildFile ("b.txt").exists());
    }
}

// The form for archives whose every file is wanted: any extension, folders made, but still no
// link and nothing outside the folder.
TEST_F (ZipExtraction, EveryExtensionFormWritesAnyNameInsideTheFolderOnly)
{
    // The entries cover a top-level file, a path with backslashes, a name ending in a slash (a
    // folder), a name without extension, a path leading out of the folder and a link.
    std::string bytes = testsupport::buildZip ({ { "Mix.rux", "doc" },
                                                 { "_Mix\\Group 1\\take.wav", "wav" },
                                                 { "_Mix/empty/", "x" },
                                                 { "README", "plain" },
                                                 { "../evil.txt", "x" },
                                                 { "link.txt", "/etc/passwd" } });
    // The mark is set in the bytes before open(), so that the zip sees it when it reads its
    // directory.
    testsupport::markAsLink (bytes, "link.txt");
    open (bytes);
    struct Row { int index; ZipEntryOutcome outcome; };
    const Row rows[] { { 0, ZipEntryOutcome::written }, { 1, ZipEntryOutcome::written }, { 2, ZipEntryOutcome::written },
                       { 3, ZipEntryOutcome::written }, { 4, ZipEntryOutcome::failed },  { 5, ZipEntryOutcome::failed } };
    for (const auto& row : rows)
        EXPECT_EQ (platform::extractZipEntry (*zip, row.index, folder, budget), row.outcome) << row.index;

    EXPECT_EQ (folder.getChildFile ("Mix.rux").loadFileAsString(), "doc");
    EXPECT_EQ (folder.getChildFile ("_Mix/Group 1/take.wav").loadFileAsString(), "wav");
    EXPECT_TRUE (folder.getChildFile ("_Mix/empty").isDirectory());
    EXPECT_EQ (folder.getChildFile ("README").loadFileAsString(), "plain");
    // The path "../evil.txt" would land beside the folder, so that is where the file is looked
    // for.
    EXPECT_FALSE (folder.getSiblingFile ("evil.txt").exists());
    EXPECT_FALSE (folder.getChildFile ("link.txt").exists());
    // Entry 0 is Mix.rux, which the form without a list has just written; .rux is not in
    // kExtensions.
    EXPECT_EQ (platform::extractZipEntry (*zip, 0, folder, kExtensions, budget), ZipEntryOutcome::skipped)
        << "the other form still keeps to its extensions";
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
