/*
 * Guards the use of outside names as file names: one check judges the text alone, the other builds
 * the path and confirms that it lies directly in the folder.
 */
#include "SafeName.h"

namespace platform
{
bool isSafeFileName (const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.front() == '~')
        return false;
    if (name.find ("..") != std::string::npos)
        return false;
    for (const char c : name)
    {
        // Unsigned, so UTF-8 bytes from 0x80 up are not negative and pass the control character
        // test.
        const auto u = (unsigned char) c;
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

std::optional<juce::File> childInside (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        return std::nullopt;
    const juce::String folderPath = juce::File::addTrailingSeparator (folder.getFullPathName());
    // getChildFile would read a name such as ~x as an absolute path; after the folder's path it is
    // plain text.
    const juce::File child (folderPath + name);
    if (! child.getFullPathName().startsWith (folderPath) || child.getParentDirectory() != folder)
        return std::nullopt;
    return child;
}
} // namespace platform
