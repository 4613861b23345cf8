/*
 * Checks that an adapter writes its setup block as fixed bytes and reads such a block back into
 * the same fields. The expected bytes come from a fixture file; fillAsFixture gives an adapter the
 * matching values, written turns it into bytes, and readBlock feeds hand-made lines to the reader.
 * Field values are compared as text, so that one table can mix numbers, flags and strings. Further
 * tests cover streams that end early or stall, line breaks inside a text, and putting back the
 * state from before a read.
 */
#include "AdapterTestSupport.h"
#include "platform/TextDecoding.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <locale>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Loads the raw bytes, so line ends and UTF-8 sequences are compared as stored. A failed load is
// recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and the
// test goes on with what this returns.
std::string fixtureBytes()
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (juce::File (TAV_FIXTURES_DIR).getChildFile ("adapter/adapter_block.txt").loadFileAsData (bytes));
    return std::string ((const char*) bytes.getData(), bytes.getSize());
}

std::string written (Adapter& adapter)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (adapter.writeSetupRecord (out));
    return std::string ((const char*) out.getData(), out.getDataSize());
}

// The adapter whose block is the fixture.
void fillAsFixture (Adapter& adapter)
{
    adapter.model.set ("Z120A");
    adapter.type.set ("Z120");
    adapter.name.set (juce::String::fromUTF8 ("R\xc3\xa9gie Z120"));
    adapter.barcode.set ("Z1200457");
    adapter.hardwareVersion.set ("3");
    adapter.dspSwVersion.set ("1.6.2");
    adapter.microSwVersion.set ("1.6.5");
    adapter.microphoneSerial.set ("231087");
    adapter.setMicrophoneSensitivity (0.25);
    adapter.setMicrophoneSensitivityCorrection (-1.5);
    adapter.setPosition (-1, -1, 1);
}

// The default format shows six significant digits. Pass "%.17g" where the difference between
// single and double precision has to be visible.
std::string text (double value, const char* format = "%g")
{
    char buffer[40];
    std::snprintf (buffer, sizeof (buffer), format, value);
    return buffer;
}
std::string text (int value) { return std::to_string (value); }
std::string text (bool value) { return value ? "true" : "false"; }
std::string text (const juce::String& value) { return value.toStdString(); }

// Reads a block made of these lines followed by the end lines the writer puts there.
bool readBlock (Adapter& adapter, const std::string& lines)
{
    // The stream is told not to copy the block, so this string has to live until the read is over.
    // The Data_End line is what makes the reader return true.
    const std::string block = lines + "\r\nData_End: \r\n \r\n";
    juce::MemoryInputStream in (block.data(), block.size(), false);
    return adapter.readSetupRecord (in);
}

// Never ends and never gives a byte: a pipe whose writer hung.
class StalledStream : public juce::InputStream
{
public:
    juce::int64 getTotalLength() override { return -1; }
    // A loop that waits for isExhausted alone would never leave this stream, so the reader also
    // has to give up when a read brings no bytes.
    bool isExhausted() override { return false; }
    int read (void*, int) override { return 0; }
    juce::int64 getPosition() override { return 0; }
    bool setPosition (juce::int64) override { return true; }
};
} // namespace

TEST (AdapterSetupBlock, WritesTheFixtureByteForByteInEveryLocale)
{
    const std::string expected = fixtureBytes();
    ASSERT_FALSE (expected.empty());

    Adapter adapter;
    fillAsFixture (adapter);
    // Compared before the locale changes, so this part counts even where the rest is skipped.
    // Under a comma locale, a writer that follows the locale would give 0,25 for the sensitivity
    // and break the match.
    EXPECT_EQ (written (adapter), expected);

    testsupport::CommaLocale locale;
    if (locale.name.empty())
        GTEST_SKIP() << "no comma-decimal locale is installed here (see `locale -a`)";
    EXPECT_EQ (written (adapter), expected) << locale.name;
}

TEST (AdapterSetupBlock, ReadsTheFixtureBackAndWritesTheSameBytes)
{
    const std::string bytes = fixtureBytes();
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    Adapter adapter;
    // A new adapter already stands at -1, -1, 1, which is also the position in the fixture. Moving
    // it away first makes the position checks below depend on the read.
    adapter.setPosition (3, 4, 0);
    ASSERT_TRUE (adapter.readSetupRecord (in));

    EXPECT_EQ (adapter.model.get(), "Z120A");
    EXPECT_EQ (adapter.name.get(), juce::String::fromUTF8 ("R\xc3\xa9gie Z120"));
    EXPECT_EQ (adapter.microphoneSerial.get(), "231087");
    EXPECT_EQ (adapter.microphoneSensitivity(), 0.25);
    EXPECT_EQ (adapter.microphoneSensitivityCorrection(), -1.5);
    EXPECT_EQ (adapter.xPos, -1);
    EXPECT_EQ (adapter.yPos, -1);
    EXPECT_EQ (adapter.zPos, 1);

    // The reader stops after "Data_End"; the closing blank line is the setup reader's.
    EXPECT_EQ (platform::readExternalLine (in), " ");
    EXPECT_TRUE (in.isExhausted());

    EXPECT_EQ (written (adapter), bytes);
}

TEST (AdapterSetupBlock, ReaderTable)
{
    using Field = std::function<std::string (Adapter&)>;
    const Field name = [] (Adapter& a) { return text (a.name.get()); };
    const Field out = [] (Adapter& a) { return text (a.conn.get().out); };
    // The two flags convert differently. adjA is read as a number, so 00 is off and -3 is on,
    // while for the user EQ 0 means off but 00 means on.
    const Field adjA = [] (Adapter& a) { return text (a.conn.get().adjA); };
    const Field userEq = [] (Adapter& a) { return text (a.ueq.get().enabled); };
    // One slope line sets the gain of two bands, each to half the value, so both are shown: 3
    // gives "1.5 1.5".
    const Field slopes = [] (Adapter& a) {
        const auto bands = a.ueq.get().channel.bands;
        return text (bands[2].g) + " " + text (bands[3].g);
    };
    // A 0.1 that had passed through a float would print as 0.10000000149011612 here. The field
    // after it uses the short format for 1e39, which lies above the float maximum of about 3.4e38.
    const Field sensitivity = [] (Adapter& a) { return text (a.microphoneSensitivity(), "%.17g"); };
    const Field sensitivityG = [] (Adapter& a) { return text (a.microphoneSensitivity()); };
    const Field usbTrim = [] (Adapter& a) { return text (a.conn.get().usbTrim); };
    const Field serial = [] (Adapter& a) { return text (a.serialNumber); };
    // ZPos depends on the other two: with XPos and YPos both -1, a 0 is read as 1, but as soon as
    // one of them is 0 the 0 stays.
    const Field position = [] (Adapter& a) { return text (a.xPos) + " " + text (a.yPos) + " " + text (a.zPos); };

    struct Case
    {
        std::string lines;
        Field field;
        std::string expected;
    };
    // A line that is not understood leaves the default in place, so TAV Adapter or HEADPHONE in
    // the last column means that it was ignored. Lines are split at the first colon, which lets a
    // value contain more of them, as in My: Box. Case and spelling of a key count: name:x is
    // ignored, and ConnectoOut is the spelling that reaches the field.
    const Case cases[] = {
        // splitting
        { "Name:My: Box", name, "My: Box" },
        { "  Name:  spaced out \t", name, "spaced out" },
        { "Name:", name, "" },
        { "Name :x", name, "TAV Adapter" },
        { "Name\t:x", name, "x" },
        { "name:x", name, "TAV Adapter" },
        { "Name x", name, "TAV Adapter" },
        { "Name:R\xe9gie", name, "R\xc3\xa9gie" },   // Latin-1 from an older file
        // keys and their conversions
        { "ConnectorOut:ANALOG", out, "HEADPHONE" },
        { "ConnectoOut:ANALOG", out, "ANALOG" },
        { "HPUserEQSlope:3", slopes, "1.5 1.5" },
        { "HPUserEQEnabled:00", userEq, "true" },
        { "HPUserEQEnabled:", userEq, "true" },
        { "HPUserEQEnabled:1\r\nHPUserEQEnabled:0", userEq, "false" },
        { "adjA:00", adjA, "false" },
        { "adjA:-3", adjA, "true" },
        { "MicrophoneSensitivity:0,5", sensitivity, "0" },
        { "MicrophoneSensitivity:nan", sensitivity, "0" },
        { "MicrophoneSensitivity:-inf", sensitivity, "0" },
        { "MicrophoneSensitivity:1e999", sensitivity, "0" },
        { "MicrophoneSensitivity:dB", sensitivity, "0" },
        { "MicrophoneSensitivity:-2.75dB", sensitivity, "-2.75" },
        { "MicrophoneSensitivity:0.1", sensitivity, "0.10000000000000001" },   // double, not single, precision
        { "MicrophoneSensitivity:1e39", sensitivityG, "1e+39" },   // beyond single precision
        { "usbTrim:1,5", usbTrim, "1" },
        { "Serial:12abc", serial, "12" },
        { "Serial:abc", serial, "0" },
        // position
        { "XPos:-2147483648", position, "-2147483648 -1 1" },
        { "XPos:99999999999", position, "2147483647 -1 1" },
        { "XPos:-1\r\nYPos:-1\r\nZPos:0", position, "-1 -1 1" },
        { "XPos:0\r\nYPos:-1\r\nZPos:0", position, "0 -1 0" },
        { "XPos:-1\r\nYPos:0\r\nZPos:0", position, "-1 0 0" },
        { "XPos:2\r\nYPos:5\r\nZPos:3", position, "2 5 3" },
    };
    // Numbers are read up to the first character that does not fit: 1,5 gives 1, 12abc gives 12
    // and -2.75dB gives -2.75. Values without a finite double, such as nan or 1e999, give 0.
    // Positions stop at the int limits, so 99999999999 becomes 2147483647.
    for (const auto& c : cases)
    {
        Adapter adapter;
        EXPECT_TRUE (readBlock (adapter, c.lines)) << c.lines;
        EXPECT_EQ (c.field (adapter), c.expected) << c.lines;
    }
}

class AdapterSetupBlockOnline : public adaptertest::AdapterFixture
{
};

TEST_F (AdapterSetupBlockOnline, EveryKeyReachesItsFieldAndNothingIsSent)
{
    addReferenceController();
    auto adapter = onlineAdapter();

    // The trims and gains all differ from one another, so two keys that reached each other's
    // fields would show up in the table below.
    const char* lines = "Model:Z120B\r\nSerial:4711\r\nName:Desk\r\nUniq_ID:0A0B0C\r\nBarcode:BC1\r\nType:T6\r\n"
                        "Hardware_Version:H2\r\nDSP_Sw_Version:D3\r\nMicro_Sw_Version:M4\r\nMicrophoneSerial:MS5\r\n"
                        "MicrophoneSensitivity:-1.25\r\nMicrophoneSensitivityCorrection:2.5\r\n"
                        "ConnectorIn:DIGITAL\r\nConnectoOut:ANALOG\r\nin24dBu:0\r\nadjA:0\r\nadjD:0\r\n"
                        "ainTrim:1.5\r\ndinTrim:-2.5\r\nusbTrim:3.5\r\n"
                        "aoutTrim:-4\r\naoutLGain:-5\r\naoutRGain:-6\r\n"
                        "doutTrim:-7\r\ndoutLGain:-8\r\ndoutRGain:-9\r\n"
                        "hpoutTrim:-10\r\nhpoutLGain:-11\r\nhpoutRGain:-12\r\n"
                        "HPUserEQEnabled:1\r\nHPUserEQFreq1:250\r\nHPUserEQGain1:-3\r\nHPUserEQQ1:0.7\r\n"
                        "HPUserEQFreq2:4000\r\nHPUserEQGain2:2\r\nHPUserEQQ2:1.4\r\nHPUserEQSlope:-1\r\n"
                        "XPos:2\r\nYPos:3\r\nZPos:0";
    ASSERT_TRUE (readBlock (*adapter, lines));

    const auto conn = adapter->conn.get();
    const auto aout = adapter->aout.get();
    const auto dout = adapter->dout.get();
    const auto hp = adapter->hp.get();
    const auto ueq = adapter->ueq.get();
    const auto& bands = ueq.channel.bands;
    // The words in front, such as conn or band2, stand in both strings, so a failed comparison
    // tells which group it came from. The slope of -1 arrives as -0.5 in bands 2 and 3.
    const std::vector<std::pair<std::string, std::string>> rows = {
        { text (adapter->model.get()), "Z120B" },
        { text (adapter->serialNumber), "4711" },
        { text (adapter->name.get()), "Desk" },
        { text (adapter->uniqueId), "0A0B0C" },
        { text (adapter->barcode.get()), "BC1" },
        { text (adapter->type.get()), "T6" },
        { text (adapter->hardwareVersion.get()), "H2" },
        { text (adapter->dspSwVersion.get()), "D3" },
        { text (adapter->microSwVersion.get()), "M4" },
        { text (adapter->microphoneSerial.get()), "MS5" },
        { text (adapter->microphoneSensitivity()), "-1.25" },
        { text (adapter->microphoneSensitivityCorrection()), "2.5" },
        { "conn " + text (conn.in) + " " + text (conn.out), "conn DIGITAL ANALOG" },
        { "conn " + text (conn.in24dBu) + " " + text (conn.adjA) + " " + text (conn.adjD), "conn false false false" },
        { "conn " + text (conn.ainTrim) + " " + text (conn.dinTrim) + " " + text (conn.usbTrim), "conn 1.5 -2.5 3.5" },
        { "aout " + text (aout.trim) + " " + text (aout.lGain) + " " + text (aout.rGain), "aout -4 -5 -6" },
        { "dout " + text (dout.trim) + " " + text (dout.lGain) + " " + text (dout.rGain), "dout -7 -8 -9" },
        { "hp " + text (hp.trim) + " " + text (hp.lGain) + " " + text (hp.rGain), "hp -10 -11 -12" },
        { "ueq " + text (ueq.enabled), "ueq true" },
        { "band0 " + text (bands[0].fc) + " " + text (bands[0].g) + " " + text (bands[0].q), "band0 250 -3 0.7" },
        { "band1 " + text (bands[1].fc) + " " + text (bands[1].g) + " " + text (bands[1].q), "band1 4000 2 1.4" },
        // the slope bands keep their frequencies and Q; only the gain is the halved slope
        { "band2 " + text (bands[2].fc) + " " + text (bands[2].g) + " " + text (bands[2].q), "band2 500 -0.5 0.4" },
        { "band3 " + text (bands[3].fc) + " " + text (bands[3].g) + " " + text (bands[3].q), "band3 600 -0.5 0.36" },
        { "position " + text (adapter->xPos) + " " + text (adapter->yPos) + " " + text (adapter->zPos), "position 2 3 0" },
    };
    for (const auto& [actual, expected] : rows)
        EXPECT_EQ (actual, expected);

    // The adapter is online here, so a setter that also sends its value to the device would leave
    // a frame behind.
    EXPECT_TRUE (frames().empty());
}

TEST (AdapterSetupBlock, StreamsThatEndEarly)
{
    {
        Adapter adapter;
        const std::string block = "Name:Cut\r\nXPos:4\r\nYPos:-1";
        juce::MemoryInputStream in (block.data(), block.size(), false);
        // Without Data_End the read fails, yet the lines before the end have already been applied.
        // A caller that wants the old values back has to save them first with setupBlockState.
        EXPECT_FALSE (adapter.readSetupRecord (in));
        EXPECT_EQ (adapter.name.get(), "Cut");
        EXPECT_EQ (adapter.xPos, 4);
        EXPECT_EQ (adapter.yPos, -1);
    }
    {
        Adapter adapter;
        // A stream without a single byte is a failure as well, not a block that happens to have no
        // fields.
        juce::MemoryInputStream empty (nullptr, 0, false);
        EXPECT_FALSE (adapter.readSetupRecord (empty));
    }
    {
        Adapter adapter;
        StalledStream stalled;
        EXPECT_FALSE (adapter.readSetupRecord (stalled));
    }
}

TEST (AdapterSetupBlock, ALineBreakInATextCannotStartALineOfItsOwn)
{
    Adapter adapter;
    fillAsFixture (adapter);
    adapter.name.set ("Desk\r\nXPos:5");
    const std::string bytes = written (adapter);
    // Each of the two line-break characters becomes a space, so CR LF leaves two. Finding the
    // Barcode line directly behind the name shows that no line was added between them.
    EXPECT_NE (bytes.find ("\r\nName:Desk  XPos:5\r\nBarcode:"), std::string::npos) << bytes;

    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    Adapter readBack;
    ASSERT_TRUE (readBack.readSetupRecord (in));
    // The reader splits the joined line at its first colon, so XPos:5 is only part of the name and
    // the position stays the one that fillAsFixture set.
    EXPECT_EQ (readBack.xPos, -1);
}

namespace
{
// A failed setup read puts back the position as it was, even one the position setter refuses.
TEST (AdapterSetupBlock, AFailedReadGivesBackAPositionBelowMinusOne)
{
    Adapter adapter;
    ASSERT_TRUE (readBlock (adapter, "XPos:-5\r\nYPos:2\r\nZPos:0"));
    // The reader takes -5 as it stands, which is how the adapter gets a position that the setter
    // refuses. The state has to be saved before the next read overwrites it.
    const auto before = adapter.setupBlockState();

    ASSERT_TRUE (readBlock (adapter, "XPos:3\r\nYPos:4\r\nZPos:0"));
    // A restore that went through the position setter would lose the -5. The second read has
    // changed x and y to 3 and 4, so the checks pass only if the saved values really come back.
    adapter.restoreSetupBlockState (before);
    EXPECT_EQ (adapter.xPos, -5);
    EXPECT_EQ (adapter.yPos, 2);
    EXPECT_EQ (adapter.zPos, 0);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
