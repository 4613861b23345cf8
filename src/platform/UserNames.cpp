#include "UserNames.h"

#include "TextDecoding.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
juce::String oneLine (const std::string& bytes)
{
    return decodeExternalText (bytes).removeCharacters ("\r\n").trim();
}

// The password-database entry of the running user; false when there is none.
bool readOwnEntry (std::string& name, std::string& comment)
{
    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    name = entry.pw_name != nullptr ? entry.pw_name : "";
    comment = entry.pw_gecos != nullptr ? entry.pw_gecos : "";
    return true;
}
} // namespace

juce::String fullNameFromComment (const std::string& comment, const juce::String& logon)
{
    const juce::String name = oneLine (comment.substr (0, comment.find (',')));
    return name.isNotEmpty() ? name : logon;
}

juce::String logonName()
{
    // The password database only: the environment is the caller's to set and tells nothing.
    std::string name, comment;
    if (readOwnEntry (name, comment))
        return oneLine (name);
    return {};
}

juce::String fullUserName()
{
    std::string name, comment;
    if (! readOwnEntry (name, comment))
        return logonName();
    return fullNameFromComment (comment, logonName());
}
} // namespace platform
