/*
 * Turns a folder kind into a path and, while a test root is set, moves that path below the root.
 * knownFolder first asks for the system's place, then copies the root once and rewrites the path
 * if the root is not empty. The root is shared by all threads, so it is read and replaced under
 * its mutex.
 */
#include "KnownFolders.h"

#include <mutex>

namespace platform
{
namespace
{
std::mutex& rootMutex()
{
    // Built on first use, so a call during another file's static initialisation finds it ready.
    static std::mutex mutex;
    return mutex;
}

juce::File& rootFile()
{
    static juce::File root;
    return root;
}

juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// The place as the system names it, with "~" standing for the home folder where it lies there.
juce::File systemPlace (KnownFolder folder)
{
    switch (folder)
    {
        case KnownFolder::documents:
            return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        case KnownFolder::desktop:
            return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        case KnownFolder::pictures:
            return juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
        case KnownFolder::userApplicationData:
            return homeFolder().getChildFile (".config");
        case KnownFolder::logFolder:
            return homeFolder().getChildFile (".local/state");
        case KnownFolder::commonApplicationData:
            return juce::File ("/etc");
        case KnownFolder::commonDocuments:
            return homeFolder().getChildFile (".local/share");
        case KnownFolder::programFilesX86:
            return juce::File ("/opt");
    }
    // Every enumerator returns above, so this empty File is for a value outside the enum.
    return {};
}
} // namespace

void setKnownFolderRoot (const juce::File& root)
{
    const std::lock_guard<std::mutex> lock (rootMutex());
    rootFile() = root;
}

juce::File knownFolderRoot()
{
    const std::lock_guard<std::mutex> lock (rootMutex());
    return rootFile();
}

juce::File knownFolder (KnownFolder folder)
{
    const juce::File place = systemPlace (folder);
    const juce::File root = knownFolderRoot();
    if (root == juce::File())
        return place;

    const juce::File home = homeFolder();
    if (place == home || place.isAChildOf (home))
        return root.getChildFile ("home").getChildFile (place.getRelativePathFrom (home));
    // The leading slash must go, since getChildFile takes an absolute path as it stands and would
    // drop the root: /etc becomes ROOT/etc.
    return root.getChildFile (place.getFullPathName().trimCharactersAtStart ("/"));
}

juce::File programLogFile()
{
    return knownFolder (KnownFolder::logFolder).getChildFile ("Hovrin").getChildFile ("tav5.log");
}
} // namespace platform
