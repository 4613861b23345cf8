#include "devices/DeviceRecord.h"
#include "ProbeModel.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

namespace
{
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
    devicerecord::splitLine (juce::String::fromUTF8 (line.c_str()), key, value);
    return { key.toStdString(), value.toStdString() };
}

// A C++ locale that writes "," as decimal point and groups thousands.
struct CommaNumpunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class GlobalLocaleGuard
{
public:
    GlobalLocaleGuard() : saved (std::locale()) {}
    ~GlobalLocaleGuard()
    {
        std::locale::global (saved);
        std::setlocale (LC_ALL, "C");
    }

private:
    std::locale saved;
};
} // namespace

TEST (DeviceRecord, DecimalsAreWrittenAsPercentG)
{
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0" },         { -999.0, "-999" },         { 12.5, "12.5" },   { -3.25, "-3.25" },
        { 1e-05, "1e-05" },   { 1234567.0, "1.23457e+06" }, { 0.0001, "0.0001" }, { 100000.0, "100000" },
        { 1e6, "1e+06" },     { (double) -3.5f, "-3.5" },   { (double) 0.1f, "0.1" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (devicerecord::formatDecimal (value), text) << value;
    EXPECT_EQ (devicerecord::formatInteger (-52733), "-52733");
    EXPECT_EQ (devicerecord::formatInteger (16777215), "16777215");
    EXPECT_EQ (devicerecord::formatFlag (true), "1");
    EXPECT_EQ (devicerecord::formatFlag (false), "0");
}

TEST (DeviceRecord, LinesAreSplitAtEveryColon)
{
    const std::pair<std::string, KeyValue> cases[] = {
        { "Input:4", { "Input", "4" } },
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
        EXPECT_EQ (split (line), expected) << "line \"" << line << "\"";
}

TEST (DeviceRecord, LinesEndAtLfCrCrLfOrNul)
{
    const std::string text ("a:1\r\nb:2\rc:3\nd:4\0e:5", 20);
    auto in = textStream (text);
    std::string seen;
    juce::String key, value;
    while (devicerecord::hasBytesLeft (in))
    {
        devicerecord::readLine (in, key, value);
        seen += (key + "=" + value + ";").toStdString();
    }
    EXPECT_EQ (seen, "a=1;b=2;c=3;d=4;e=5;");
}

TEST (DeviceRecord, WriteLineAppendsCrLf)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (devicerecord::writeLine (out, "Serial:", "52733"));
    EXPECT_TRUE (devicerecord::writeLine (out, " ", ""));
    EXPECT_TRUE (devicerecord::writeLine (out, "Name:", juce::String::fromUTF8 ("K\xc3\xbc" "che")));
    EXPECT_EQ (out.toString().toStdString(), "Serial:52733\r\n \r\nName:K\xc3\xbc" "che\r\n");
}

TEST (DeviceRecord, NumbersAreReadByTheKeysRules)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<const char*, double> localeFloats[] = {
        { "1,5", 1.5 },      { " -3.25dB", -3.25 }, { "dB", 0.0 },    { "", 0.0 },     { "12,5", 12.5 },
        { "12.5", 12.5 },    { "1e3", 1000.0 },     { "2e", 2.0 },    { "-,5", -0.5 }, { "+7", 7.0 },
        { "0.1", (double) 0.1f }, { "1e400", (double) inf }, { "1e-400", 0.0 }, { "nan", 0.0 }, { ".", 0.0 },
        { "1.2.3", 1.2f },
    };
    for (const auto& [text, expected] : localeFloats)
        EXPECT_EQ (devicerecord::parseLocaleFloat (text), expected) << text;

    EXPECT_EQ (devicerecord::parseDotDecimal ("-3,5"), -3.0);
    EXPECT_EQ (devicerecord::parseDotDecimal ("-3.5"), -3.5);

    const std::pair<const char*, int32_t> integers[] = {
        { "12.9", 12 }, { " -7x", -7 }, { "x", 0 }, { "+5", 5 }, { "4 ", 4 }, { "", 0 },
        { "99999999999", std::numeric_limits<int32_t>::max() }, { "-99999999999", std::numeric_limits<int32_t>::min() },
    };
    for (const auto& [text, expected] : integers)
        EXPECT_EQ (devicerecord::parseInteger (text), expected) << text;

    EXPECT_FALSE (devicerecord::parseFlag ("0"));
    for (const char* text : { "1", "00", "", "false", "0 " })
        EXPECT_TRUE (devicerecord::parseFlag (text)) << text;
}

// The program may run with any locale; setup files must read and write the same everywhere.
TEST (DeviceRecord, NumbersIgnoreAGlobalCommaLocale)
{
    GlobalLocaleGuard guard;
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
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE" })
        if (std::setlocale (LC_ALL, name) != nullptr && std::string (std::localeconv()->decimal_point) == ",")
        {
            found = name;
            break;
        }
    if (found == nullptr)
        GTEST_SKIP() << "no comma-decimal C locale is installed here (see `locale -a`); the C++ locale test covers the stream side";

    EXPECT_EQ (devicerecord::formatDecimal (-3.25), "-3.25");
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
