#pragma once

#include "platform/KnownFolders.h"
#include "support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>


namespace testsupport
{
// A fresh folder in the system's temporary folder, made the root of every known folder for as
// long as the object lives, and removed with everything in it afterwards.
class TemporaryRoot
{
public:
    TemporaryRoot() : previous (platform::knownFolderRoot()), root (makeUniqueTempFolder ("tavroot"))
    {
        platform::setKnownFolderRoot (root);
    }

    ~TemporaryRoot()
    {
        platform::setKnownFolderRoot (previous);
        (void) root.deleteRecursively();
    }

    TemporaryRoot (const TemporaryRoot&) = delete;
    TemporaryRoot& operator= (const TemporaryRoot&) = delete;

    // A file or folder below the root.
    juce::File at (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

private:
    juce::File previous;

public:
    const juce::File root;
};
} // namespace testsupport
