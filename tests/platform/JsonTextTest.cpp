#include "platform/JsonText.h"
#include "support/MalformedJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
juce::Result parseBytes (const std::string& bytes, juce::var& result)
{
    return platform::parseExternalJson (bytes.data(), bytes.size(), result);
}
} // namespace

TEST (ExternalJson, ValuesBecomeVars)
{
    juce::var result;
    const std::string text = R"({"small": -7, "wide": -123456789012345678, "top": 9223372036854775807,
                                 "beyond": 18446744073709551616, "fraction": 0.0012345678901234567890123,
                                 "yes": true, "none": null, "text": "a\"b\u00e9", "list": [1, {"z": 2, "a": 3}]})";
    ASSERT_TRUE (parseBytes (text, result).wasOk());

    EXPECT_TRUE (result["small"].isInt());
    EXPECT_EQ ((int) result["small"], -7);
    EXPECT_TRUE (result["wide"].isInt64());
    EXPECT_EQ ((juce::int64) result["wide"], -123456789012345678LL);
    EXPECT_TRUE (result["top"].isInt64());
    EXPECT_EQ ((juce::int64) result["top"], 9223372036854775807LL);
    EXPECT_TRUE (result["beyond"].isDouble()) << "an integer beyond 64 bits is a double";
    EXPECT_EQ ((double) result["beyond"], 18446744073709551616.0);
    EXPECT_DOUBLE_EQ ((double) result["fraction"], 0.0012345678901234567890123);
    EXPECT_TRUE (result["yes"].isBool());
    EXPECT_TRUE (result["none"].isVoid());
    EXPECT_EQ (result["text"].toString(), juce::String::fromUTF8 ("a\"b\xc3\xa9"));

    const auto* list = result["list"].getArray();
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->size(), 2);
    auto* members = (*list)[1].getDynamicObject();
    ASSERT_NE (members, nullptr);
    EXPECT_EQ (members->getProperties().getName (0).toString(), "z") << "members keep their order";
    EXPECT_EQ ((int) members->getProperty ("a"), 3);
}

// Malformed texts and numbers beyond the double range are refused as a whole, whatever the
// framework's parser would have made of them.
TEST (ExternalJson, RefusesMalformedTexts)
{
    struct Case { const char* what; std::string text; };
    std::vector<Case> cases {
        { "an exponent beyond the double range", R"({"n": 1e999})" },
        { "a negative number beyond the double range", R"({"n": -1e400})" },
        { "an exponent of 10 digits, cut short", R"({"e":1e3191301301)" },
        { "a blank after the minus sign", R"({"n": - 12})" },
        { "a single-quoted string", R"({"s": '1'})" },
        { "a member without a name", R"({"": 1})" },
        { "a name that is U+0000", R"({"\u0000": 1})" },
        { "a text holding U+0000", R"({"s": "x\u0000y"})" },
        { "a name holding U+0000 in a list", R"([{"a\u0000b": 1}])" },
        { "text after the value", R"({"a": 1} x)" },
        { "cut short", R"({"a": )" },
        { "empty", "" },
    };
    for (const char* text : testsupport::kMalformedNumberTexts)
        cases.push_back ({ "a character taken for a digit after a minus sign", text });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what + (": " + c.text));
        juce::var result { 7 };
        const juce::Result parsed = parseBytes (c.text, result);
        EXPECT_TRUE (parsed.failed());
        EXPECT_TRUE (parsed.getErrorMessage().isNotEmpty());
        EXPECT_TRUE (result.isVoid());
    }
}

// The framework frees nested values recursively: a var nested 100000 deep would overflow the stack.
TEST (ExternalJson, NestingIsLimited)
{
    const auto nested = [] (size_t depth) { return std::string (depth, '[') + std::string (depth, ']'); };
    juce::var result;
    EXPECT_TRUE (parseBytes (nested (platform::kMaxJsonNesting), result).wasOk());
    EXPECT_TRUE (parseBytes (nested (platform::kMaxJsonNesting + 1), result).failed());
    EXPECT_TRUE (parseBytes (nested (100000), result).failed());
    EXPECT_TRUE (result.isVoid());
}

// Bytes are decoded as all outside text: Latin-1 where they are not UTF-8, a byte-order mark skipped.
TEST (ExternalJson, DecodesBytes)
{
    juce::var result;
    ASSERT_TRUE (parseBytes ("{\"name\": \"Caf\xe9 \x80\"}", result).wasOk());
    EXPECT_EQ (result["name"].toString(), juce::String::fromUTF8 ("Caf\xc3\xa9 \xc2\x80"));

    ASSERT_TRUE (parseBytes ("\xef\xbb\xbf{\"name\": \"Gr\xc3\xbcn\"}", result).wasOk());
    EXPECT_EQ (result["name"].toString(), juce::String::fromUTF8 ("Gr\xc3\xbcn"));

    EXPECT_TRUE (platform::parseExternalJsonFile (juce::File ("/nonexistent/tav/none.json"), result).failed());
}

TEST (ExternalJson, ValuesReadAsNumbers)
{
    struct Case { const char* what; juce::var value; double number; bool wellFormed; };
    juce::var object (new juce::DynamicObject());
    const Case cases[] = {
        { "an integer", 12, 12.0, true },
        { "a double", -23.37, -23.37, true },
        { "a text of one number", "12", 12.0, true },
        { "a text with blanks around its number", " -25.5 ", -25.5, true },
        { "a text with a plus sign", "+3e2", 300.0, true },
        { "a text with more after its number", "12abc", 12.0, false },
        { "a text without a number", "abc", 0.0, false },
        { "an empty text", "", 0.0, false },
        { "a text beyond the double range", "1e999999999999", 0.0, false },
        { "a negative text beyond the double range", "-1e999999999999", 0.0, false },
        { "a text of 400 digits", juce::String::repeatedString ("9", 400), 0.0, false },
        { "a text that says infinity", "inf", 0.0, false },
        { "a text that says not a number", "nan", 0.0, false },
        { "a hexadecimal text", "0x10", 0.0, false },
        { "true", true, 1.0, false },
        { "false", false, 0.0, false },
        { "null", juce::var(), 0.0, false },
        { "an object", object, 0.0, false },
        { "an infinite double", std::numeric_limits<double>::infinity(), 0.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = platform::readJsonNumber (c.value);
        EXPECT_EQ (read.value, c.number);
        EXPECT_EQ (read.wellFormed, c.wellFormed);
    }
}

TEST (ExternalJson, ValuesReadAsBools)
{
    struct Case { juce::var value; bool expected; };
    const Case cases[] = {
        { true, true }, { false, false }, { 1, true }, { 0, false }, { 0.5, true }, { "1", true }, { "0", false },
        { "true", true }, { " TRUE ", true }, { "false", false }, { "abc", false }, { "-2147483648", true },
        { "1e999999999999", false }, { juce::var(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::readJsonBool (c.value), c.expected) << c.value.toString();
}
} // namespace
} // namespace TAV_FILE_ID
