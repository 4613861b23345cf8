// The generator run on files of our own: the identifiers it gives and what it refuses.
#include "support/UniqueTempFolder.h"
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Each instance works in a unique folder of its own, with sources under "in" and generated files
// under "out", and deletes the whole tree when it goes out of scope, so header() must be read
// while the instance lives.
class GeneratorRun
{
public:
    GeneratorRun()
        : folder (testsupport::makeUniqueTempFolder ("binarydata-generator"))
    {
        (void) folder.createDirectory();
        (void) folder.getChildFile ("out").createDirectory();
    }

    ~GeneratorRun() { (void) folder.deleteRecursively(); }

    // Writes the files and runs the generator on them; true when it succeeds.
    bool run (const std::vector<std::pair<juce::String, juce::String>>& files)
    {
        // The output folder comes first, then a name and a path for each file. Passing a list
        // rather than one command string keeps names with spaces, such as "a-b c.svg", in one
        // argument.
        juce::StringArray arguments { TAV_BINARY_DATA_GENERATOR, folder.getChildFile ("out").getFullPathName() };
        for (const auto& [name, content] : files)
        {
            const auto file = folder.getChildFile ("in").getChildFile (name);
            (void) file.getParentDirectory().createDirectory();
            // No UTF-16, no byte order mark and no line ending conversion: the size constants
            // count the bytes on disk, so "font" must take exactly 4.
            if (! file.replaceWithText (content, false, false, nullptr))
                return false;
            arguments.add (name);
            arguments.add (file.getFullPathName());
        }

        juce::ChildProcess process;
        if (! process.start (arguments))
            return false;
        // Reading to the end before waiting keeps the child from blocking on a full pipe. It also
        // fills output before the exit code is judged, so a refused run still leaves its message.
        output = process.readAllProcessOutput();
        return process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
    }

    juce::String header() const { return folder.getChildFile ("out/BinaryData.h").loadFileAsString(); }

    juce::String output;

private:
    juce::File folder;
};
} // namespace

TEST (BinaryDataGenerator, IdentifiersReplaceOtherCharactersAndGuardALeadingDigit)
{
    struct Row
    {
        const char* fileName;
        const char* content;
        const char* declaration;   // as the header must declare it
        const char* sizeConstant;
    };
    // "3d.png" shows both rules: the dot becomes an underscore, and one more goes in front because
    // an identifier can't begin with a digit, giving _3d_png with the 5 bytes of "three".
    const Row rows[] = {
        { "Arial Unicode.ttf", "font", "extern const char Arial_Unicode_ttf[];", "constexpr int Arial_Unicode_ttfSize = 4;" },
        { "3d.png", "three", "extern const char _3d_png[];", "constexpr int _3d_pngSize = 5;" },
        { "a-b c.svg", "<svg/>", "extern const char a_b_c_svg[];", "constexpr int a_b_c_svgSize = 6;" },
        { "empty.txt", "", "extern const char empty_txt[];", "constexpr int empty_txtSize = 0;" },
    };

    std::vector<std::pair<juce::String, juce::String>> files;
    for (const auto& row : rows)
        files.emplace_back (row.fileName, row.content);

    GeneratorRun generator;
    ASSERT_TRUE (generator.run (files)) << generator.output;
    const auto header = generator.header();
    for (const auto& row : rows)
    {
        EXPECT_TRUE (header.contains (row.declaration)) << row.fileName << "\n" << header;
        EXPECT_TRUE (header.contains (row.sizeConstant)) << row.fileName;
    }
    EXPECT_TRUE (header.contains ("constexpr int namedResourceListSize = 4;"));
}

TEST (BinaryDataGenerator, RefusesTwoFilesWithOneIdentifier)
{
    GeneratorRun generator;
    EXPECT_FALSE (generator.run ({ { "a-b.svg", "<svg/>" }, { "a b.svg", "<svg/>" } }));
    // run() also returns false when a file can't be written or the process doesn't start, but
    // output is then empty. Finding the shared identifier here ties the failure to the name clash.
    EXPECT_TRUE (generator.output.contains ("a_b_svg")) << generator.output;
}
} // namespace
} // namespace TAV_FILE_ID
