#include "platform/KnownFolders.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using platform::KnownFolder;

juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

TEST (KnownFolders, LinuxPlacesOfTheWindowsFolders)
{
    ASSERT_EQ (platform::knownFolderRoot(), juce::File());
    const struct
    {
        KnownFolder folder;
        juce::File expected;
    } rows[] = {
        { KnownFolder::documents, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) },
        { KnownFolder::desktop, juce::File::getSpecialLocation (juce::File::userDesktopDirectory) },
        { KnownFolder::pictures, juce::File::getSpecialLocation (juce::File::userPicturesDirectory) },
        { KnownFolder::userApplicationData, home().getChildFile (".config") },
        { KnownFolder::logFolder, home().getChildFile (".local/state") },
        { KnownFolder::commonApplicationData, juce::File ("/etc") },
        { KnownFolder::commonDocuments, home().getChildFile (".local/share") },
        { KnownFolder::programFilesX86, juce::File ("/opt") },
    };
    for (const auto& row : rows)
        EXPECT_EQ (platform::knownFolder (row.folder), row.expected) << (int) row.folder;
    EXPECT_EQ (platform::programLogFile(), home().getChildFile (".local/state/Hovrin/tav5.log"));
}

TEST (KnownFolders, ATestRootTakesHomeToRootHomeAndTheRestBelowRoot)
{
    const juce::File documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    {
        testsupport::TemporaryRoot root;
        const juce::File r = root.root;
        EXPECT_EQ (platform::knownFolder (KnownFolder::userApplicationData), r.getChildFile ("home/.config"));
        EXPECT_EQ (platform::knownFolder (KnownFolder::logFolder), r.getChildFile ("home/.local/state"));
        EXPECT_EQ (platform::knownFolder (KnownFolder::commonDocuments), r.getChildFile ("home/.local/share"));
        EXPECT_EQ (platform::knownFolder (KnownFolder::commonApplicationData), r.getChildFile ("etc"));
        EXPECT_EQ (platform::knownFolder (KnownFolder::programFilesX86), r.getChildFile ("opt"));
        EXPECT_EQ (platform::programLogFile(), r.getChildFile ("home/.local/state/Hovrin/tav5.log"));
        // The documents folder is wherever the user's folder settings put it, moved the same way.
        const juce::File mapped = platform::knownFolder (KnownFolder::documents);
        if (documents.isAChildOf (home()) || documents == home())
            EXPECT_EQ (mapped, r.getChildFile ("home").getChildFile (documents.getRelativePathFrom (home())));
        else
            EXPECT_TRUE (mapped.isAChildOf (r));
        EXPECT_TRUE (platform::knownFolder (KnownFolder::desktop).isAChildOf (r));
        EXPECT_TRUE (platform::knownFolder (KnownFolder::pictures).isAChildOf (r));
    }
    EXPECT_EQ (platform::knownFolderRoot(), juce::File()) << "the root goes with its owner";
    EXPECT_EQ (platform::knownFolder (KnownFolder::programFilesX86), juce::File ("/opt"));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
