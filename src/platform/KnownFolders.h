#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// The Windows special folders the program uses, mapped to their Linux places.
enum class KnownFolder
{
    documents,               // the framework's user documents folder (XDG aware)
    desktop,                 // the framework's user desktop folder (XDG aware)
    pictures,                // the framework's user pictures folder (XDG aware)
    userApplicationData,     // ~/.config
    logFolder,               // ~/.local/state
    commonApplicationData,   // /etc, read only
    commonDocuments,         // ~/.local/share
    programFilesX86          // /opt
};

// The folder's path. Under a test root, a place in the home folder moves to ROOT/home and any
// other place to ROOT, so tests never touch the real folders.
juce::File knownFolder (KnownFolder folder);

// "tav5.log" in "Hovrin" of the log folder.
juce::File programLogFile();

// Test hook: the root every known folder is moved below; a default File removes it.
void setKnownFolderRoot (const juce::File& root);
juce::File knownFolderRoot();
} // namespace platform
