#include "platform/SafeName.h"

#include <gtest/gtest.h>

#include <string>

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
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::isSafeFileName (c.name), c.safe) << '"' << c.name << '"';
}
