#include "platform/JsonText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
juce::Result parseBytes (const std::string& bytes, juce::var& result)
{
    return platform::parseExternalJson (bytes.data(), bytes.size(), result);
}
} // namespace

// Number tokens the framework's parser would overflow on are refused before it runs; digits in
// strings and long fractions are no such tokens.
TEST (ExternalJson, RefusesOverlongNumberTokensOnly)
{
    struct Case { const char* what; std::string text; bool refused; };
    const Case cases[] = {
        { "exponent of 10 digits, text cut short", R"({"e":1e3191301301)", true },
        { "integer of 19 digits", R"({"n": 1234567890123456789})", true },
        { "negative integer of 19 digits", R"({"n": -1234567890123456789})", true },
        { "blank after the minus sign", R"({"n": - 1234567890123456789})", true },
        { "19 integer digits before a fraction", R"([12345678901234567890.5])", true },
        { "exponent with plus sign", R"({"n": 1E+1234567890})", true },
        { "negative exponent after a fraction", R"({"n": 1.5e-1234567890})", true },
        { "exponent of 10 digits, leading zeros", R"({"n": 2e0000000001})", true },
        { "in a list after a string", R"(["x", 99999999999999999999])", true },
        { "integer of 18 digits", R"({"n": 123456789012345678})", false },
        { "exponent of 9 digits", R"({"n": 1e999999999})", false },
        { "long fraction", R"({"n": 0.0012345678901234567890123})", false },
        { "digits in a string", R"({"s": "12345678901234567890123"})", false },
        { "digits in a key", R"({"12345678901234567890123": 1})", false },
        { "after an escaped quote", R"({"s": "a\"1234567890123456789012"})", false },
        { "after an escaped backslash", R"({"s": "a\\", "t": "1234567890123456789012"})", false },
        { "in a single-quoted string", R"({"s": '1234567890123456789012'})", false },
        { "exponent digits in a string", R"({"s": "1e3191301301"})", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::var result { 7 };
        const juce::Result parsed = parseBytes (c.text, result);
        EXPECT_EQ (platform::findOverlongJsonNumber (juce::String::fromUTF8 (c.text.c_str())).isNotEmpty(), c.refused);
        if (c.refused)
        {
            EXPECT_TRUE (parsed.failed());
            EXPECT_TRUE (result.isVoid());
        }
        else
        {
            EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
            EXPECT_TRUE (result.isObject());
        }
    }
}

TEST (ExternalJson, ValuesNextToTheLimits)
{
    juce::var result;
    ASSERT_TRUE (parseBytes (R"({"n": -123456789012345678, "e": 1e999999999, "f": 0.0012345678901234567890123})", result).wasOk());
    EXPECT_EQ ((juce::int64) result["n"], -123456789012345678LL);
    EXPECT_EQ ((double) result["e"], std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ ((double) result["f"], 0.0012345678901234567890123);
}

// Bytes are decoded as all outside text: Latin-1 where they are not UTF-8, a byte-order mark skipped.
TEST (ExternalJson, DecodesBytes)
{
    juce::var result;
    ASSERT_TRUE (parseBytes ("{\"name\": \"Caf\xe9 \x80\"}", result).wasOk());
    EXPECT_EQ (result["name"].toString(), juce::String::fromUTF8 ("Caf\xc3\xa9 \xc2\x80"));

    ASSERT_TRUE (parseBytes ("\xef\xbb\xbf{\"name\": \"Gr\xc3\xbcn\"}", result).wasOk());
    EXPECT_EQ (result["name"].toString(), juce::String::fromUTF8 ("Gr\xc3\xbcn"));

    EXPECT_TRUE (parseBytes ("{\"a\": ", result).failed());
    EXPECT_TRUE (platform::parseExternalJsonFile (juce::File ("/nonexistent/tav/none.json"), result).failed());
}
