/*
 * Checks two lookups for the current user: the display name cut from a password entry's comment
 * field, with a fallback when that part is blank, and the logon name, which must follow the user
 * id.
 */
#include "platform/UserNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace TAV_FILE_ID
{
namespace
{
TEST (UserNames, TheFullNameIsTheCommentsFirstPart)
{
    const struct
    {
        const char* comment;
        const char* expected;
    } rows[] = {
        { "Ada Lovelace,Room 7,555,,", "Ada Lovelace" },
        { "Ada Lovelace", "Ada Lovelace" },
        { "", "ada" },
        { ",Room 7", "ada" },
        { "  ,", "ada" },
        { "Ada\nLovelace", "AdaLovelace" },
        { "Ren\xe9", "Ren\xc3\xa9" },   // Latin-1 read as such
    };
    for (const auto& row : rows)
        EXPECT_EQ (platform::fullNameFromComment (row.comment, "ada"), juce::String::fromUTF8 (row.expected)) << row.comment;

    EXPECT_FALSE (platform::logonName().isEmpty());
    EXPECT_FALSE (platform::fullUserName().isEmpty());
}

TEST (UserNames, TheLogonNameComesFromThePasswordDatabaseNotTheEnvironment)
{
    const passwd* entry = getpwuid (getuid());
    ASSERT_NE (entry, nullptr);
    const char* saved = std::getenv ("USER");
    // The pointer from getenv may no longer hold the old value once setenv has run, so the text is
    // copied first.
    const std::string previous = saved != nullptr ? saved : "";
    ASSERT_EQ (setenv ("USER", "someone-else", 1), 0);
    const juce::String name = platform::logonName();
    // USER is put back before the name is compared. Where it was unset it is removed again, since
    // an empty USER is a different state.
    if (saved != nullptr)
        setenv ("USER", previous.c_str(), 1);
    else
        unsetenv ("USER");
    EXPECT_EQ (name, juce::String (entry->pw_name));
}
} // namespace
} // namespace TAV_FILE_ID
