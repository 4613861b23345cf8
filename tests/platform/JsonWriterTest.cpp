#include "platform/JsonWriter.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty (key, value);
    return juce::var (object);
}
} // namespace

// Two blanks per level, CR LF, members in the object's order, empty lists and objects closed
// as the framework closes them.
TEST (JsonWriter, WritesTheMultiLineLayoutInMemberOrder)
{
    const juce::var document = objectOf ({
        { "zeta", "z" },
        { "alpha", juce::Array<juce::var> { 1, objectOf ({ { "k", true } }) } },
        { "empty", juce::Array<juce::var>() },
        { "none", objectOf ({}) },
        { "nothing", juce::var() },
    });

    EXPECT_EQ (platform::formatJson (document),
               "{\r\n"
               "  \"zeta\": \"z\",\r\n"
               "  \"alpha\": [\r\n"
               "    1,\r\n"
               "    {\r\n"
               "      \"k\": true\r\n"
               "    }\r\n"
               "  ],\r\n"
               "  \"empty\": [],\r\n"
               "  \"none\": {\r\n"
               "  },\r\n"
               "  \"nothing\": null\r\n"
               "}");
}

TEST (JsonWriter, NumbersHaveAtMostTwoDecimalsAndNoTrailingZeros)
{
    const struct
    {
        juce::var value;
        const char* text;
    } rows[] = {
        { 3.14159, "3.14" },
        { -5.0, "-5" },
        { 0.0, "0" },
        { -0.001, "0" },
        { 2.5, "2.5" },
        { 1234.567, "1234.57" },
        { -10.0, "-10" },
        { 42, "42" },
        { (juce::int64) 1234567890123, "1234567890123" },
        { 1.0e20, "1e+20" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { std::numeric_limits<double>::infinity(), "null" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (platform::formatJson (row.value), row.text) << row.text;
}

// The full form: a whole double keeps one decimal, any other reads back as the same double.
TEST (JsonWriter, FullNumbersReadBackExactly)
{
    const struct
    {
        juce::var value;
        const char* text;
    } rows[] = {
        { -5.0, "-5.0" },
        { 6.0, "6.0" },
        { -4.5, "-4.5" },
        { 0.1, "0.1" },
        { 3.14159, "3.14159" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 42, "42" },
        { (juce::int64) -1234567890123, "-1234567890123" },
        { 1.0e20, "1e+20" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { -std::numeric_limits<double>::infinity(), "null" },
    };
    for (const auto& row : rows)
    {
        const juce::String text = platform::formatJson (row.value, platform::JsonNumbers::full);
        EXPECT_EQ (text, row.text) << row.text;
        if (row.value.isDouble() && std::isfinite ((double) row.value))
        {
            EXPECT_EQ (std::stod (text.toStdString()), (double) row.value) << row.text;
        }
    }
    const testsupport::CommaLocale comma;
    if (! comma.name.empty())
    {
        EXPECT_EQ (platform::formatJson (juce::Array<juce::var> { 1234.5, 7.0 }, platform::JsonNumbers::full),
                   "[\r\n  1234.5,\r\n  7.0\r\n]");
    }
}

TEST (JsonWriter, NumbersIgnoreTheGlobalLocale)
{
    const testsupport::CommaLocale comma;
    if (comma.name.empty())
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ (platform::formatJson (juce::Array<juce::var> { 1234.5, 7 }), "[\r\n  1234.5,\r\n  7\r\n]");
}

// Everything JSON requires is escaped, everything outside printable ASCII as \uXXXX, and the
// framework's parser reads the text back whole.
TEST (JsonWriter, StringsAreEscapedAndReadBack)
{
    const juce::String text = juce::CharPointer_UTF8 ("q\" b\\ t\t n\n r\r \x01 \xc3\xa9");
    const juce::String written = platform::formatJson (objectOf ({ { "s\"", text } }));

    EXPECT_EQ (written, "{\r\n  \"s\\\"\": \"q\\\" b\\\\ t\\t n\\n r\\r \\u0001 \\u00e9\"\r\n}");
    const juce::var back = juce::JSON::parse (written);
    EXPECT_EQ (back.getProperty ("s\"", {}).toString(), text);

    // Beyond the basic plane: the UTF-16 surrogate pair.
    EXPECT_EQ (platform::formatJson (juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80"))), "\"\\ud83d\\ude00\"");
}
} // namespace
} // namespace TAV_FILE_ID
