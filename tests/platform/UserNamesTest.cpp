#include "platform/UserNames.h"

#include <gtest/gtest.h>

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
