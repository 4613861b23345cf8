#include "platform/SafeName.h"

#include <gtest/gtest.h>

#include <string>

namespace TAV_FILE_ID
{
namespace
{
TEST (SafeFileName, KeepsANameInsideItsFolder)
{
    struct Case { std::string name; bool safe; };
    const Case cases[] = {
        { "Room_1.wav", true },
        { "V810A 10A001.wav", true },
        { "a.b.c", true },
        { "measure.wav.", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../up.wav", false },
        { "up..wav", false },
        { "sub/room.wav", false },
        { "/tmp/room.wav", false },
        { "sub\\room.wav", false },
        { "C:room.wav", false },
        { "C:\\room.wav", false },
        { std::string ("room\0.wav", 9), false },
        { "room\n.wav", false },
        { "room\x7F.wav", false },
        { "~", false },
        { "~root", false },
        { "~/x", false },
        { "room~1.wav", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::isSafeFileName (c.name), c.safe) << '"' << c.name << '"';
}

TEST (SafeFileName, ChildInsideJoinsTheNameAsOneComponent)
{
    const juce::File folder ("/data/_Room");
    struct Case { const char* name; const char* child; };
    const Case cases[] = {
        { "Music", "/data/_Room/Music" },
        { "~", "/data/_Room/~" },
        { "~root", "/data/_Room/~root" },
        { "a\\b", "/data/_Room/a\\b" },
        { "", nullptr },
        { ".", nullptr },
        { "..", nullptr },
        { "~/x", nullptr },
        { "../x", nullptr },
        { "/etc", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto child = platform::childInside (folder, c.name);
        ASSERT_EQ (child.has_value(), c.child != nullptr) << '"' << c.name << '"';
        if (child.has_value())
        {
            EXPECT_EQ (child->getFullPathName(), c.child);
        }
    }
}
} // namespace
} // namespace TAV_FILE_ID
