/*
 * Checks the helpers under the device records: splitting and writing "Key:value" lines, and
 * turning numbers into text and back. Most tests run a table of inputs and expected results
 * through one helper, and some repeat the check through a whole ProbeModel record. Two rules run
 * through them: a value that is not finite becomes 0 in either direction, and the text does not
 * depend on the locale in force. The locale tests change process-wide state, so they hold a guard
 * that puts it back for the tests that run after them.
 */
#include "devices/DeviceRecord.h"
#include "ProbeModel.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Equality and stream output let GoogleTest compare a split line in one step and print both halves
// when it fails.
struct KeyValue
{
    std::string key, value;
    bool operator== (const KeyValue& o) const { return key == o.key && value == o.value; }
};

std::ostream& operator<< (std::ostream& os, const KeyValue& kv)
{
    return os << "{\"" << kv.key << "\", \"" << kv.value << "\"}";
}

KeyValue split (const std::string& line)
{
    juce::String key, value;
    // The bytes are decoded as UTF-8 because some cases hold non-ASCII letters, such as the two
    // bytes \xc3\xa9 for one character.
    devicerecord::splitLine (juce::String::fromUTF8 (line.c_str()), key, value);
    return { key.toStdString(), value.toStdString() };
}

KeyValue readAndSplit (const std::string& line)
{
    // With false the stream reads the caller's bytes without copying them. That holds here because
    // line outlives the stream.
    juce::MemoryInputStream in (line.data(), line.size(), false);
    juce::String key, value;
    devicerecord::readLine (in, key, value);
    return { key.toStdString(), value.toStdString() };
}

// A C++ locale that writes "," as decimal point and groups thousands.
struct CommaNumpunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, not the digit: groups of three. A stream using this facet would
    // print 1234.5 as "1.234,5".
    std::string do_grouping() const override { return "\3"; }
};

// Restores the global locale when a test leaves its scope, also when it leaves early through a
// fatal assertion or a skip.
class GlobalLocaleGuard
{
public:
    // A default-constructed std::locale is a copy of the global one in force at that moment, so
    // the guard must be created before the locale is changed.
    GlobalLocaleGuard() : saved (std::locale()) {}
    ~GlobalLocaleGuard()
    {
        std::locale::global (saved);
        // The C library's locale can be changed through setlocale without touching the C++ one, so
        // it is reset separately. It comes last, because setting a named global C++ locale also
        // sets the C locale.
        std::setlocale (LC_ALL, "C");
    }

private:
    std::locale saved;
};
} // namespace

TEST (DeviceRecord, DecimalsAreWrittenAsPercentG)
{
    // %g keeps six significant digits and drops trailing zeros. It turns to an exponent below 1e-4
    // and from 1e6 on, after rounding: 999999.5 rounds up to 1e+06, while the tie 123456.5 goes to
    // the even 123456.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0" },         { -999.0, "-999" },         { 12.5, "12.5" },   { -3.25, "-3.25" },
        { 1e-05, "1e-05" },   { 1234567.0, "1.23457e+06" }, { 0.0001, "0.0001" }, { 100000.0, "100000" },
        { 1e6, "1e+06" },     { (double) -3.5f, "-3.5" },   { (double) 0.1f, "0.1" },
        { 999999.5, "1e+06" },  { 123456.5, "123456" },    { 0.000123456789, "0.000123457" },
        { 1e100, "1e+100" },  { -1.5e-300, "-1.5e-300" }, { 3.4028234663852886e38, "3.40282e+38" },
        // a value that is not finite is written as 0
        { std::numeric_limits<double>::infinity(), "0" }, { -std::numeric_limits<double>::infinity(), "0" },
        { std::numeric_limits<double>::quiet_NaN(), "0" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (devicerecord::formatDecimal (value), text) << value;
    EXPECT_EQ (devicerecord::formatInteger (-52733), "-52733");
    // The lowest 64-bit value has no positive counterpart, so a formatter that negates first would
    // overflow on it.
    EXPECT_EQ (devicerecord::formatInteger (INT64_MIN), "-9223372036854775808");
    EXPECT_EQ (devicerecord::formatInteger (16777215), "16777215");
    EXPECT_EQ (devicerecord::formatFlag (true), "1");
    EXPECT_EQ (devicerecord::formatFlag (false), "0");
}

// The writer's bytes must be printf's %g in the "C" locale for every value, so files written
// before keep reading and writing the same. The C library serves as the reference here.
TEST (DeviceRecord, DecimalsMatchTheCLibrarysPercentG)
{
    std::vector<double> values;
    // The exponents run from subnormal numbers to the top of the double range. 9.999995 and
    // 9.9999949 lie around the point where six digits round up to the next power of ten, and
    // 1.2345650 is close to a tie. Products that overflow are left out.
    for (int exponent = -310; exponent <= 308; ++exponent)
        for (const double mantissa : { 1.0, 9.999995, 9.9999949, 1.2345650, 5.0, -2.5 })
            if (std::isfinite (mantissa * std::pow (10.0, exponent)))
                values.push_back (mantissa * std::pow (10.0, exponent));
    // A fixed start value gives the same numbers on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps around by definition.
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        float single;
        // Takes the 32 bits as a float, which reaches tiny, huge and negative values alike.
        // Patterns for infinity and NaN occur too and are skipped, because there the helper writes
        // 0 and printf does not.
        std::memcpy (&single, &seed, sizeof single);
        if (std::isfinite (single))
            values.push_back ((double) single);   // what a single-precision field widens to
    }
    for (const double value : values)
    {
        char expected[64];
        // snprintf uses the decimal point of the current C locale, so this reference is valid just
        // while that is "C"; the guard in the locale tests sees to it.
        std::snprintf (expected, sizeof expected, "%g", value);
        // Fatal, so a broken formatter reports its first wrong value and not thousands of them.
        ASSERT_EQ (devicerecord::formatDecimal (value).toStdString(), expected);
    }
}

// In effect the split is at the first colon, and later ones belong to the value: "Note:a::b:"
// gives "Note" and "a::b:".
TEST (DeviceRecord, LinesAreSplitAtEveryColon)
{
    // White space before the key and before the value is dropped, but trailing blanks stay: "
    // Input:  4 " gives "4 ". Tabs inside a key vanish, so "\tSe\trial :1" has the key "Serial "
    // with its blank. A line without a colon gets the key " ", which sets it apart from ":value",
    // whose key is empty.
    const std::pair<std::string, KeyValue> cases[] = {
        { "Input:4", { "Input", "4" } },
        { "\t \v\fName:\t\t \xc3\xa9 x", { "Name", "\xc3\xa9 x" } },
        { "\xc3\xa9:\xc3\xa9", { "\xc3\xa9", "\xc3\xa9" } },
        { "Key\t:\t", { "Key", "" } },
        { "  Input:  4 ", { "Input", "4 " } },
        { "WooferSystemWithSerial:12:34", { "WooferSystemWithSerial", "12:34" } },
        { "Data_End:", { "Data_End", "" } },
        { "----------------------------------------------", { " ", "" } },
        { " ", { " ", "" } },
        { "", { " ", "" } },
        { "\tSe\trial :1", { "Serial ", "1" } },
        { "Note:a::b:", { "Note", "a::b:" } },
        { ":value", { "", "value" } },
    };
    for (const auto& [line, expected] : cases)
    {
        EXPECT_EQ (split (line), expected) << "line \"" << line << "\"";
        // The stream path must agree with the direct split, here with a line that has no line end
        // behind it.
        EXPECT_EQ (readAndSplit (line), expected) << "line \"" << line << "\" read from a stream";
    }
}

TEST (DeviceRecord, LinesEndAtLfCrCrLfOrNul)
{
    // The length 20 is given because the text holds a NUL; without it the string would stop after
    // "d:4".
    const std::string text ("a:1\r\nb:2\rc:3\nd:4\0e:5", 20);
    auto in = textStream (text);
    std::string seen;
    juce::String key, value;
    while (! in.isExhausted())
    {
        devicerecord::readLine (in, key, value);
        seen += (key + "=" + value + ";").toStdString();
    }
    // "\r\n" counts as one line end. Taken as two, it would add an empty line between a and b. The
    // last line ends with the stream.
    EXPECT_EQ (seen, "a=1;b=2;c=3;d=4;e=5;");
}

TEST (DeviceRecord, WriteLineAppendsCrLfAndWritesLineBreaksAsBlanks)
{
    // A line break inside a value would start a new line in the file: "Left\nSerial:999" would
    // read back as a second key. Each break character becomes one blank, so "\r\n" leaves two. The
    // literal with "che" is split because the c would otherwise be taken as part of the hex
    // escape.
    const std::pair<std::pair<const char*, const char*>, std::string> cases[] = {
        { { "Serial:", "52733" }, "Serial:52733\r\n" },
        { { " ", "" }, " \r\n" },
        { { "Name:", "K\xc3\xbc" "che" }, "Name:K\xc3\xbc" "che\r\n" },
        { { "Name:", "Left\nSerial:999" }, "Name:Left Serial:999\r\n" },
        { { "WooferSystemWithSerial:", "\r12\r\n34\n" }, "WooferSystemWithSerial: 12  34 \r\n" },
        { { "Name:", "tab\tstays" }, "Name:tab\tstays\r\n" },
    };
    for (const auto& [line, expected] : cases)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (devicerecord::writeLine (out, line.first, juce::String::fromUTF8 (line.second)));
        EXPECT_EQ (out.toString().toStdString(), expected);
    }
}

// A file may hold any number: what is not finite reads as 0, and is never written.
TEST (DeviceRecord, NonFiniteValuesSaveAsZeroAndReloadStably)
{
    ProbeModel model;
    model.levelSensitivity = std::numeric_limits<double>::infinity();
    model.calibrationLevel = -std::numeric_limits<double>::infinity();
    model.timeOfFlight = std::numeric_limits<double>::quiet_NaN();
    model.groupSensitivity = std::numeric_limits<float>::infinity();
    const std::string first = model.recordText();
    EXPECT_EQ (first.find ("inf"), std::string::npos);
    EXPECT_EQ (first.find ("nan"), std::string::npos);
    // The leading "\r\n" ties the match to whole lines.
    EXPECT_NE (first.find ("\r\nLevel_Sensitivity:0\r\nCalibration_Level:0\r\nTime-of-flight_Compensation:0\r\n"),
               std::string::npos);
    EXPECT_NE (first.find ("\r\nGroup_Sensitivity:0\r\n"), std::string::npos);

    ProbeModel readBack;
    auto in = textStream (first);
    ASSERT_TRUE (readBack.readSetupRecord (in));
    EXPECT_EQ (readBack.recordText(), first);

    // Numbers beyond range in a file read as 0 and save as 0.
    const std::string hostile = "Level_Sensitivity:1e999\r\nCalibration_Level:-1e39\r\nGroup_Sensitivity:3.5e38\r\n"
                                "Time-of-flight_Compensation:inf\r\nVideo_Delay:nan\r\nData_End:\r\n";
    auto hostileIn = textStream (hostile);
    ProbeModel fromFile;
    // The fields start at 5, so a 0 afterwards proves that the reader stored it and did not just
    // skip the line.
    fromFile.levelSensitivity = 5;
    fromFile.calibrationLevel = 5;
    fromFile.timeOfFlight = 5;
    fromFile.groupSensitivity = 5;
    fromFile.videoDelay = 5;
    ASSERT_TRUE (fromFile.readSetupRecord (hostileIn));
    EXPECT_EQ (fromFile.levelSensitivity, 0.0);
    EXPECT_EQ (fromFile.calibrationLevel, 0.0);
    EXPECT_EQ (fromFile.groupSensitivity, 0.0f);
    EXPECT_EQ (fromFile.timeOfFlight, 0.0);
    EXPECT_EQ (fromFile.videoDelay, 0.0);
    EXPECT_EQ (fromFile.recordText(), first);
}

TEST (DeviceRecord, NumbersAreReadByTheKeysRules)
{
    // Both "." and "," work as decimal point. Reading stops at the first character that does not
    // fit, so "1.2.3" gives 1.2 and "2e" gives 2. The result has single precision, hence (double)
    // 0.1f for "0.1".
    const std::pair<const char*, double> localeFloats[] = {
        { "1,5", 1.5 },      { " -3.25dB", -3.25 }, { "dB", 0.0 },    { "", 0.0 },     { "12,5", 12.5 },
        { "12.5", 12.5 },    { "1e3", 1000.0 },     { "2e", 2.0 },    { "-,5", -0.5 }, { "+7", 7.0 },
        { "0.1", (double) 0.1f }, { "1e-400", 0.0 }, { ".", 0.0 }, { "1.2.3", 1.2f },
        { "3.4e38", (double) 3.4e38f }, { "-3,4e38", (double) -3.4e38f },
        // nothing that is not finite, in double or in single precision, is taken from a file
        { "1e400", 0.0 },    { "-1e400", 0.0 },     { "1e999", 0.0 }, { "1e39", 0.0 }, { "-3.5e38", 0.0 },
        { "inf", 0.0 },      { "-infinity", 0.0 },  { "nan", 0.0 },   { "NAN(1)", 0.0 },
        { "1e99999999999999999999", 0.0 },
    };
    for (const auto& [text, expected] : localeFloats)
        EXPECT_EQ (devicerecord::parseLocaleFloat (text), expected) << text;

    // This rule knows "." alone, so the comma ends the number: "-3,5" is -3. Like the locale rule
    // it refuses what a float cannot hold.
    EXPECT_EQ (devicerecord::parseDotDecimal ("-3,5"), -3.0);
    EXPECT_EQ (devicerecord::parseDotDecimal ("-3.5"), -3.5);
    EXPECT_EQ (devicerecord::parseDotDecimal ("1e39"), 0.0);
    EXPECT_EQ (devicerecord::parseDotDecimal ("1e999"), 0.0);

    // "." only, kept in double precision; nothing that is not finite in double
    const std::pair<const char*, double> dotDoubles[] = {
        { "-3,5", -3.0 },   { " -1.5dB", -1.5 }, { "0.1", 0.1 },      { "1e39", 1e39 },     { "1e308", 1e308 },
        { "dB", 0.0 },      { "", 0.0 },         { "nan", 0.0 },      { "-inf", 0.0 },      { "1e999", 0.0 },
        { "-1e999", 0.0 },  { "0,5", 0.0 },
    };
    for (const auto& [text, expected] : dotDoubles)
        EXPECT_EQ (devicerecord::parseDotDouble (text), expected) << text;

    // Digits after a "." are cut off, not rounded, and values outside 32 bits stop at the nearest
    // limit.
    const std::pair<const char*, int32_t> integers[] = {
        { "12.9", 12 }, { " -7x", -7 }, { "x", 0 }, { "+5", 5 }, { "4 ", 4 }, { "", 0 },
        { "99999999999", std::numeric_limits<int32_t>::max() }, { "-99999999999", std::numeric_limits<int32_t>::min() },
    };
    for (const auto& [text, expected] : integers)
        EXPECT_EQ (devicerecord::parseInteger (text), expected) << text;

    // The text "0" alone means off. An empty value or "0 " with a trailing blank counts as on, and
    // the line splitter does keep such a blank.
    EXPECT_FALSE (devicerecord::parseFlag ("0"));
    for (const char* text : { "1", "00", "", "false", "0 " })
        EXPECT_TRUE (devicerecord::parseFlag (text)) << text;
}

// The program may run with any locale; setup files must read and write the same everywhere.
TEST (DeviceRecord, NumbersIgnoreAGlobalCommaLocale)
{
    GlobalLocaleGuard guard;
    // The new locale owns the facet and deletes it with its last copy, so the plain new needs no
    // delete. Streams pick up the global locale when they are constructed.
    std::locale::global (std::locale (std::locale::classic(), new CommaNumpunct));

    EXPECT_EQ (devicerecord::formatDecimal (1234.5), "1234.5");
    EXPECT_EQ (devicerecord::parseLocaleFloat ("1234.5"), 1234.5);

    ProbeModel model;
    model.levelSensitivity = -3.5;
    model.timeOfFlight = 12345.5;
    const std::string text = model.recordText();
    EXPECT_NE (text.find ("Level_Sensitivity:-3.5\r\n"), std::string::npos);
    EXPECT_NE (text.find ("Time-of-flight_Compensation:12345.5\r\n"), std::string::npos);
}

TEST (DeviceRecord, NumbersIgnoreACommaDecimalCLocale)
{
    GlobalLocaleGuard guard;
    const char* found = nullptr;
    // Locale names differ between systems, and setlocale returns null for one that is not
    // installed. The decimal point is checked as well, since the name alone does not prove that a
    // comma is in use.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE" })
        if (std::setlocale (LC_ALL, name) != nullptr && std::string (std::localeconv()->decimal_point) == ",")
        {
            found = name;
            break;
        }
    if (found == nullptr)
        GTEST_SKIP() << "no comma-decimal C locale is installed here (see `locale -a`); the C++ locale test covers the stream side";

    EXPECT_EQ (devicerecord::formatDecimal (-3.25), "-3.25");
    // A conversion that followed this locale would stop at the "." and return -3.
    EXPECT_EQ (devicerecord::parseLocaleFloat ("-3.25"), -3.25);
    EXPECT_EQ (devicerecord::parseDotDecimal ("-3,25"), -3.0);

    ProbeModel model;
    model.calibrationLevel = -12.75;
    const std::string text = model.recordText();
    EXPECT_NE (text.find ("Calibration_Level:-12.75\r\n"), std::string::npos);
    ProbeModel readBack;
    auto in = textStream (text);
    ASSERT_TRUE (readBack.readSetupRecord (in));
    EXPECT_EQ (readBack.calibrationLevel, -12.75);
}
} // namespace
} // namespace TAV_FILE_ID
