/*
 * Tests the text block in which a node record is stored: lines of key, colon and value, closed by
 * Data_End. writeSetupRecord produces it, and readSetupRecord takes lines until Data_End and
 * returns whether it met that line, which lets several blocks follow one another in a stream. The
 * cases cover the byte-exact round trip, the defaults, the reader's tolerance for odd lines, and
 * text that is not UTF-8 or holds line breaks. The decoding test also sends the same bytes through
 * the device record and filter text readers.
 */
#include "devices/DeviceRecord.h"
#include "devices/FilterTextParser.h"
#include "devices/TwowayGen2.h"
#include "devices/UnKnowDevice.h"
#include "node/NodeRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// A file that can't be loaded is recorded as a failure under its name, but the test goes on with
// whatever bytes are there, since EXPECT_TRUE does not return.
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock bytes;
    const juce::File file (juce::String (TAV_FIXTURES_DIR) + "/" + name);
    EXPECT_TRUE (file.loadFileAsData (bytes)) << name;
    return bytes;
}

juce::MemoryBlock written (NodeRecord& node)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (node.writeSetupRecord (out));
    return out.getMemoryBlock();
}

bool readBlock (NodeRecord& node, const juce::String& text)
{
    // The stream reads the string's own buffer without copying it, so the string must outlive the
    // stream. The length is counted in UTF-8 bytes, not in characters.
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    return node.readSetupRecord (in);
}

TEST (NodeSetupBlock, RoundTripIsByteIdentical)
{
    for (const char* name : { "node_block.txt", "node_block_te_channel.txt" })
    {
        SCOPED_TRACE (name);
        const juce::MemoryBlock original = fixture (name);
        juce::MemoryInputStream in (original, false);
        NodeRecord node;
        ASSERT_TRUE (node.readSetupRecord (in));
        // The three bytes left over are the blank, CR and LF of the block's last line.
        EXPECT_EQ (in.getPosition(), (juce::int64) original.getSize() - 3) << "reading ends at Data_End: the one-space line is left";
        EXPECT_EQ (written (node).toString(), original.toString());
    }
}

TEST (NodeSetupBlock, FieldsReadFromABlock)
{
    const juce::MemoryBlock original = fixture ("node_block.txt");
    juce::MemoryInputStream in (original, false);
    NodeRecord node;
    ASSERT_TRUE (node.readSetupRecord (in));
    EXPECT_EQ (node.modelCode(), "V845A");
    EXPECT_EQ (node.type(), "3");
    EXPECT_EQ (node.uniqueId(), 1234567);
    EXPECT_EQ (node.name(), "Left Side V845A");
    // 0x12D687 is 1234567 in hexadecimal, the same number as uniqueId.
    EXPECT_EQ (node.uniqIdText(), "0x12D687");
    EXPECT_EQ (node.serialNumber(), "V845A-0042");
    EXPECT_EQ (node.hardwareVersion(), "0008");
    EXPECT_EQ (node.dspVersion(), "0250");
    EXPECT_EQ (node.microVersion(), "0154");
    EXPECT_TRUE (node.crossoverSent());
    EXPECT_EQ (node.ring(), 2);
    EXPECT_EQ (node.index(), 7);
    EXPECT_EQ (node.layer(), 2);
    EXPECT_EQ (node.teOutput(), 0);
    // What a block never holds.
    EXPECT_EQ (node.address(), 0);
    EXPECT_FALSE (node.online());
    EXPECT_EQ (node.model(), nullptr);
    EXPECT_EQ (node.state(), "notplaced");
}

// setUniqueId fills the Serial line alone; Uniq_ID stays empty. An unplaced record writes -1 for
// XPos and YPos but 1 for ZPos, and Data_End is followed by a blank and then by a line holding one
// blank.
TEST (NodeSetupBlock, ANewRecordWritesItsDefaults)
{
    NodeRecord node;
    node.setUniqueId (16777215);
    EXPECT_EQ (written (node).toString(),
               "Model:\r\n------------------------------------------------\r\nType:\r\nSerial:16777215\r\nName:\r\n"
               "Uniq_ID:\r\nBarcode:\r\nHardware_Version:\r\nDSP_Sw_Version:\r\nMicro_Sw_Version:\r\nDBM_Filter:0\r\n"
               "SineTone_Supported:0\r\nXPos:-1\r\nYPos:-1\r\nZPos:1\r\nTE_Output:0\r\nData_End: \r\n \r\n");
}

// Keys match by exact case, a repeated key lets the last line win, and Data_End counts with or
// without the blank after it. Blanks before the key and before the value are dropped, while those
// at the end of the value stay.
TEST (NodeSetupBlock, ReaderRules)
{
    struct Row
    {
        const char* lines;
        bool ended;
        std::function<void (const NodeRecord&)> check;
    };
    // Of the four DBM_Filter values just 0 reads as false; the word no and an empty value both
    // read as true.
    const Row rows[] = {
        { "DBM_Filter:0\r\nData_End:\r\n", true, [] (const NodeRecord& n) { EXPECT_FALSE (n.crossoverSent()); } },
        { "DBM_Filter:1\r\nData_End:\r\n", true, [] (const NodeRecord& n) { EXPECT_TRUE (n.crossoverSent()); } },
        { "DBM_Filter:no\r\nData_End:\r\n", true, [] (const NodeRecord& n) { EXPECT_TRUE (n.crossoverSent()); } },
        { "DBM_Filter:\r\nData_End:\r\n", true, [] (const NodeRecord& n) { EXPECT_TRUE (n.crossoverSent()); } },
        { "XPos:3\r\nYPos:4\r\nData_End: \r\n", true, [] (const NodeRecord& n) { EXPECT_EQ (n.layer(), 1); } },
        { "Name:first\r\nName:second\r\nData_End: \r\n", true, [] (const NodeRecord& n) { EXPECT_EQ (n.name(), "second"); } },
        { "Serial:1234567\r\nBarcode:\r\nData_End: \r\n", true,
          [] (const NodeRecord& n) {
              EXPECT_EQ (n.uniqueId(), 1234567);
              EXPECT_EQ (n.serialNumber(), "");
          } },
        { "Serial:-5x\r\nXPos:2.9\r\nYPos:abc\r\nData_End: \r\n", true,
          [] (const NodeRecord& n) {
              // Numbers are read as far as they go: -5x gives -5, 2.9 is cut to 2 and abc gives 0.
              // The next row shows a number too large for an int held at 2147483647.
              EXPECT_EQ (n.uniqueId(), -5);
              EXPECT_EQ (n.ring(), 2);
              EXPECT_EQ (n.index(), 0);
          } },
        { "Serial:99999999999\r\nData_End: \r\n", true, [] (const NodeRecord& n) { EXPECT_EQ (n.uniqueId(), 2147483647); } },
        // unknown keys, lines without a colon, other-case keys and the ignored flag are skipped
        { "Colour:red\r\nno colon here\r\nmodel:V810A\r\nSineTone_Supported:1\r\nModel:Q530A\r\nData_End: \r\n", true,
          [] (const NodeRecord& n) {
              EXPECT_EQ (n.modelCode(), "Q530A");
              EXPECT_FALSE (n.sineToneSupported());
          } },
        { "  Name:  spaced value \r\nData_End: \r\n", true, [] (const NodeRecord& n) { EXPECT_EQ (n.name(), "spaced value "); } },
        // the stream ends before Data_End: what was read stays, the block is refused
        { "Model:V845A\r\nXPos:2\r\n", false, [] (const NodeRecord& n) { EXPECT_EQ (n.ring(), 2); } },
        { "", false, [] (const NodeRecord& n) { EXPECT_EQ (n.modelCode(), ""); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.lines);
        NodeRecord node;
        EXPECT_EQ (readBlock (node, row.lines), row.ended);
        row.check (node);
    }
}

TEST (NodeSetupBlock, ReadingStopsAtDataEndSoTheNextBlockFollows)
{
    const juce::String twoBlocks = "Model:V845A\r\nData_End: \r\n \r\nModel:V810A\r\nData_End: \r\n \r\n";
    juce::MemoryInputStream in (twoBlocks.toRawUTF8(), twoBlocks.getNumBytesAsUTF8(), false);
    NodeRecord first, second;
    ASSERT_TRUE (first.readSetupRecord (in));
    // The second read starts at the one-blank line left by the first; it has no colon, so it is
    // skipped like any other such line.
    ASSERT_TRUE (second.readSetupRecord (in));
    EXPECT_EQ (first.modelCode(), "V845A");
    EXPECT_EQ (second.modelCode(), "V810A");
}

// The stream reports -1 as its length, is never exhausted and delivers x without a line break. A
// reader that waited for the end of a line or of the stream would hang here, so it has to refuse
// on the length.
TEST (NodeSetupBlock, AStreamWithoutALengthReadsNothing)
{
    struct EndlessStream : juce::InputStream
    {
        juce::int64 getTotalLength() override { return -1; }
        bool isExhausted() override { return false; }
        int read (void* buffer, int bytes) override
        {
            std::memset (buffer, 'x', (size_t) bytes);
            return bytes;
        }
        juce::int64 getPosition() override { return 0; }
        bool setPosition (juce::int64) override { return false; }
    } stream;
    NodeRecord node;
    EXPECT_FALSE (node.readSetupRecord (stream));
}

// Every file reader takes its lines through the one decoder: bytes that are not UTF-8 become
// Latin-1 characters, and nothing past a string's buffer is ever read.
TEST (NodeSetupBlock, BytesThatAreNotUtf8ReadThroughEveryFileReader)
{
    using Getter = juce::String (NodeRecord::*) () const;
    struct Row
    {
        std::string line;
        std::string recordKey, recordValue;   // UTF-8
        // The filter reader ends its key at the first closing bracket, whether or not an opening
        // one came before; the record reader splits at the first colon. A line without the
        // separator gives a key of one blank and an empty value.
        std::string filterKey, filterValue;
        Getter nodeField = nullptr;           // the node field the record value lands in
    };
    // Valid UTF-8 stays as it is: C3 BC remains one character. A lone E9 becomes C3 A9, and the
    // cut sequence E2 82 becomes two characters, C3 A2 and C2 82. The literals break off after
    // \xbc because the c that follows would count as another hex digit.
    const Row rows[] = {
        { "Barcode: \xe9", "Barcode", "\xc3\xa9", " ", "", &NodeRecord::serialNumber },
        { "[Level_dB] \xe9", " ", "", "[Level_dB]", "\xc3\xa9" },
        { "[Notch_3_Q] F_SOae4P6O\x80hhl2XT  5oo:", "[Notch_3_Q] F_SOae4P6O\xc2\x80hhl2XT  5oo", "", "[Notch_3_Q]",
          "F_SOae4P6O\xc2\x80hhl2XT  5oo:" },
        { "Name:K\xc3\xbc" "che", "Name", "K\xc3\xbc" "che", " ", "", &NodeRecord::name },
        { "Name:\xc0\xaf\xed\xa0\x80", "Name", "\xc3\x80\xc2\xaf\xc3\xad\xc2\xa0\xc2\x80", " ", "", &NodeRecord::name },
        { "Hardware_Version:ab\xe2\x82", "Hardware_Version", "ab\xc3\xa2\xc2\x82", " ", "", &NodeRecord::hardwareVersion },
        { "\xe9\xe9:\xe9]\xe9", "\xc3\xa9\xc3\xa9", "\xc3\xa9]\xc3\xa9", "\xc3\xa9\xc3\xa9:\xc3\xa9]", "\xc3\xa9" },
        { "\t\x80 x:\x80", "\xc2\x80 x", "\xc2\x80", " ", "" },
    };
    for (const auto& row : rows)
    {
        // Traced as hex because the bytes need not form printable text.
        SCOPED_TRACE (juce::String::toHexString (row.line.data(), (int) row.line.size()));
        juce::String key, value;

        // the device record's line reader
        juce::MemoryInputStream recordLine (row.line.data(), row.line.size(), false);
        devicerecord::readLine (recordLine, key, value);
        EXPECT_EQ (key.toStdString(), row.recordKey);
        EXPECT_EQ (value.toStdString(), row.recordValue);

        // the filter text's line reader
        juce::MemoryInputStream filterLine (row.line.data(), row.line.size(), false);
        filtertext::readLine (filterLine, key, value);
        EXPECT_EQ (key.toStdString(), row.filterKey);
        EXPECT_EQ (value.toStdString(), row.filterValue);

        const std::string block = row.line + "\r\nData_End: \r\n \r\n";

        // a node block
        NodeRecord node;
        juce::MemoryInputStream nodeBlock (block.data(), block.size(), false);
        EXPECT_TRUE (node.readSetupRecord (nodeBlock));
        if (row.nodeField != nullptr)
        {
            // The inner parentheses are needed, as a call binds tighter than the member pointer
            // operator.
            EXPECT_EQ ((node.*row.nodeField)().toStdString(), row.recordValue);
        }

        // a device block and a whole filter-text import
        UnKnowDevice device;
        juce::MemoryInputStream deviceBlock (block.data(), block.size(), false);
        EXPECT_TRUE (device.readSetupRecord (deviceBlock));

        TwowayGen2 model;
        juce::MemoryInputStream filterText (block.data(), block.size(), false);
        (void) model.importFilterText (filterText);
        EXPECT_EQ (model.getLevelSensitivity(), 0.0);   // no number in any row
    }
}

// A line break inside a text value would end its line early and be read back as a key.
TEST (NodeSetupBlock, LineBreaksInTextsAreWrittenAsBlanks)
{
    NodeRecord node;
    node.setUniqueId (1234567);
    // Written as it stands, this name would put Serial:999 on a line of its own after the real
    // Serial line, and the reader would take 999 as the id.
    node.setName ("Left\nSerial:999");
    // CR and LF are replaced one by one, so the pair between B and C becomes two blanks.
    node.setSerialNumber ("A\rB\r\nC");
    const juce::String text = written (node).toString();
    EXPECT_TRUE (text.contains ("\r\nName:Left Serial:999\r\n"));
    EXPECT_TRUE (text.contains ("\r\nBarcode:A B  C\r\n"));

    NodeRecord readBack;
    ASSERT_TRUE (readBlock (readBack, text));
    EXPECT_EQ (readBack.uniqueId(), 1234567);
    EXPECT_EQ (readBack.name(), "Left Serial:999");
    EXPECT_EQ (readBack.serialNumber(), "A B  C");
    EXPECT_EQ (written (readBack).toString(), text);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
