#include "platform/TextDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The bytes the decoded string holds (juce strings keep UTF-8).
std::string decodedBytes (const std::string& bytes)
{
    return platform::decodeExternalText (bytes).toStdString();
}

juce::MemoryInputStream streamOf (const std::string& bytes)
{
    return juce::MemoryInputStream (bytes.data(), bytes.size(), true);
}
} // namespace

TEST (TextDecoding, ValidUtf8StaysAndAnythingElseIsReadAsLatin1)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        bool valid;
        std::string decoded;   // UTF-8
    };
    const Row rows[] = {
        { "ASCII", "Left V845A", true, "Left V845A" },
        { "empty", "", true, "" },
        { "two-byte sequence", "K\xc3\xbc" "che", true, "K\xc3\xbc" "che" },
        { "three-byte sequence", "\xe2\x82\xac", true, "\xe2\x82\xac" },
        { "four-byte sequence", "\xf0\x9f\x8e\xb5", true, "\xf0\x9f\x8e\xb5" },
        { "highest code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf" },
        { "Latin-1 e acute", "Caf\xe9", false, "Caf\xc3\xa9" },
        { "lone 0x80", "\x80", false, "\xc2\x80" },
        { "lone 0xFF", "\xff", false, "\xc3\xbf" },
        { "overlong two-byte slash", "\xc0\xaf", false, "\xc3\x80\xc2\xaf" },
        { "overlong three-byte", "\xe0\x80\xaf", false, "\xc3\xa0\xc2\x80\xc2\xaf" },
        { "overlong four-byte", "\xf0\x80\x80\xaf", false, "\xc3\xb0\xc2\x80\xc2\x80\xc2\xaf" },
        { "surrogate", "\xed\xa0\x80", false, "\xc3\xad\xc2\xa0\xc2\x80" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80" },
        { "lead byte 0xF5", "\xf5\x80\x80\x80", false, "\xc3\xb5\xc2\x80\xc2\x80\xc2\x80" },
        { "sequence cut at the end", "ab\xe2\x82", false, "ab\xc3\xa2\xc2\x82" },
        { "sequence cut by ASCII", "\xe2\x82x", false, "\xc3\xa2\xc2\x82x" },
        { "stray continuation byte", "a\xbf", false, "a\xc2\xbf" },
        // one bad byte makes the whole text Latin-1, the valid pair included
        { "valid pair then a bad byte", "\xc3\xa9\xe9", false, "\xc3\x83\xc2\xa9\xc3\xa9" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_EQ (platform::isValidUtf8 (row.bytes.data(), row.bytes.size()), row.valid);
        EXPECT_EQ (decodedBytes (row.bytes), row.decoded);
    }
}

TEST (TextDecoding, LinesEndAtLfCrCrLfNulOrTheEndAndAreDecoded)
{
    const std::string text ("a\r\nb\rc\nd\0\xe9\r\n\r\nlast", 19);
    auto in = streamOf (text);
    std::vector<std::string> lines;
    while (! in.isExhausted())
        lines.push_back (platform::readExternalLine (in).toStdString());
    const std::vector<std::string> expected { "a", "b", "c", "d", "\xc3\xa9", "", "last" };
    EXPECT_EQ (lines, expected);

    // A CR at the very end leaves nothing behind.
    auto crAtEnd = streamOf ("x\r");
    EXPECT_EQ (platform::readExternalLine (crAtEnd), "x");
    EXPECT_TRUE (crAtEnd.isExhausted());
}

TEST (TextDecoding, AByteOrderMarkIsSkippedOnlyWhereItStands)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        std::string firstLine;   // UTF-8
    };
    const Row rows[] = {
        { "mark then text", "\xef\xbb\xbf[Level_dB] -2\r\n", "[Level_dB] -2" },
        { "mark alone", "\xef\xbb\xbf", "" },
        { "no mark", "[Level_dB] -2", "[Level_dB] -2" },
        { "first two bytes of a mark", "\xef\xbbx", "\xc3\xaf\xc2\xbbx" },
        { "mark cut by the end", "\xef\xbb", "\xc3\xaf\xc2\xbb" },
        { "empty", "", "" },
        { "a second mark is text", "\xef\xbb\xbf\xef\xbb\xbf" "a", "\xef\xbb\xbf" "a" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto in = streamOf (row.bytes);
        platform::skipByteOrderMark (in);
        EXPECT_EQ (platform::readExternalLine (in).toStdString(), row.firstLine);
    }
}
} // namespace
} // namespace TAV_FILE_ID
