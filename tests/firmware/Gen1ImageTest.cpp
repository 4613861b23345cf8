/*
 * Follows a scrambled firmware image on its way into memory. The descrambler runs alone first,
 * against hand-worked bytes and against the simulator's scrambler, which doubles the length it is
 * given. The parser then gets Intel HEX text directly, good and malformed. Last, the updater does
 * both steps itself: openImageStream has to find the named bytes before loadImage can descramble
 * and parse them. Image and pattern both come from the installed image source, which the fixture
 * replaces for its tests.
 */
#include "support/firmware/SimImageSource.h"
#include "firmware/FirmwareImages.h"
#include "firmware/Gen1Descrambler.h"
#include "firmware/Gen1FirmwareUpdater.h"
#include "firmware/Gen1HexImage.h"
#include "sim/SimGen1ImageMaker.h"
#include "sim/SimHidBackend.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using Bytes = std::vector<uint8_t>;
using firmware::Gen1HexResult;

Bytes descrambled (const std::string& hex, const firmware::DescramblePattern& pattern)
{
    // The work is done in place: 2n input bytes become n output bytes at the front of the same
    // buffer, so the rest is cut off here. Integer division turns 5 bytes into 2, just as it does
    // 4.
    Bytes buffer = sim::fromHex (hex);
    firmware::descrambleFirmwareImage (buffer.data(), buffer.size(), pattern);
    buffer.resize (buffer.size() / 2);
    return buffer;
}

TEST (Gen1Descrambler, XorsDeinterleavesAndMergesAlternateBits)
{
    firmware::DescramblePattern zeros {};
    firmware::DescramblePattern leadingFF {};
    leadingFF[0] = 0xFF;

    // The zero pattern leaves the input as it is, so the values can be worked by hand: 0x27 is
    // (0x0F & 0x55) | (0x33 & 0xAA), and 0xE4 is (0xF0 & 0xAA) | (0xCC & 0x55).
    EXPECT_EQ (sim::toHex (descrambled ("0F F0 33 CC", zeros)), "27 E4");
    EXPECT_EQ (sim::toHex (descrambled ("0F F0 33 CC 55", zeros)), "27 E4");   // the odd last byte is dropped
    // The 0xFF turns the first input byte into 0xF0, so its share is 0x50 in place of 0x05 and
    // 0x27 becomes 0x72. The second output byte does not use that input.
    EXPECT_EQ (sim::toHex (descrambled ("0F F0 33 CC", leadingFF)), "72 E4");
    EXPECT_TRUE (descrambled ("", zeros).empty());
}

// The simulator's scrambler is the inverse, with the simulator's pattern.
TEST (Gen1Descrambler, UndoesTheScramblerForAnyLength)
{
    const auto& simPattern = sim::simGen1DescramblePattern();
    firmware::DescramblePattern pattern {};
    std::copy (simPattern.begin(), simPattern.end(), pattern.begin());

    for (const size_t length : { size_t { 0 }, size_t { 1 }, size_t { 48 }, size_t { 1001 } })
    {
        SCOPED_TRACE (length);
        Bytes plain (length);
        // 37 is odd, so the values run through all 256 before they repeat (11, 48, 85 and so on),
        // and a misplaced byte shows up.
        for (size_t i = 0; i < length; ++i)
            plain[i] = (uint8_t) (i * 37 + 11);
        Bytes buffer = sim::scrambleGen1Image (plain);
        ASSERT_EQ (buffer.size(), 2 * length);
        firmware::descrambleFirmwareImage (buffer.data(), buffer.size(), pattern);
        EXPECT_EQ (Bytes (buffer.begin(), buffer.begin() + (std::ptrdiff_t) length), plain);
    }
}

TEST (Gen1HexImage, ReadsDataRecordsAndRefusesEveryMalformedOne)
{
    struct Row
    {
        const char* what;
        std::string text;
        Gen1HexResult result;
        std::map<int, uint8_t> bytes;   // image bytes that differ from 0xFF after a good parse
    };
    // The rows about record types and dropped data carry correct checksums, so the checksum cannot
    // be what decides their result. For the first record, 0x02 + 0x12 + 0xAB is 0xBF, and 0x100 -
    // 0xBF is 0x41.
    const std::vector<Row> rows {
        { "two bytes, then the end", ":0200000012AB41\r\n:00000001FF", Gen1HexResult::ok, { { 0, 0x12 }, { 1, 0xAB } } },
        { "lower-case digits", ":0200100012ab31\r\n:00000001ff\r\n", Gen1HexResult::ok, { { 0x10, 0x12 }, { 0x11, 0xAB } } },
        { "no line end after the last record", ":0200000012AB41", Gen1HexResult::ok, { { 0, 0x12 }, { 1, 0xAB } } },
        { "data above 0x7FFF is dropped", ":01800000AAD5\r\n", Gen1HexResult::ok, {} },
        { "record type 02", ":020000021000EC\r\n", Gen1HexResult::unknownRecordType, {} },
        { "record type 04", ":020000040000FA\r\n", Gen1HexResult::unknownRecordType, {} },
        { "wrong data checksum", ":0200000012AB42\r\n:00000001FF", Gen1HexResult::badChecksum, {} },
        { "end record checksum not FF", ":0200000012AB41\r\n:00000001FE", Gen1HexResult::badChecksum, {} },
        { "LF without CR", ":0200000012AB41\n:00000001FF", Gen1HexResult::noLineEnd, {} },
        { "no colon", "0200000012AB41\r\n", Gen1HexResult::noRecordStart, {} },
        { "cut short", ":02000000", Gen1HexResult::cutShort, {} },
        { "cut short inside a digit pair", ":0200000012A", Gen1HexResult::cutShort, {} },
        { "not a hex digit", ":02000000G2AB41\r\n", Gen1HexResult::notHexDigit, {} },
        { "empty", "", Gen1HexResult::emptyText, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Exactly the text's bytes, so that ASan sees any read past its end.
        Bytes text (row.text.begin(), row.text.end());
        auto image = std::make_unique<firmware::Gen1MemoryImage>();
        // 0x5A is neither the blank value 0xFF nor a data byte of the rows. A good parse therefore
        // has to blank the image itself, and a refused one is caught if it stored its first record
        // at address 0 before it met the fault.
        image->fill (0x5A);
        EXPECT_EQ (firmware::parseGen1HexImage (text.empty() ? nullptr : text.data(), text.size(), *image), row.result);
        if (row.result != Gen1HexResult::ok)
        {
            EXPECT_EQ ((*image)[0], 0x5A);   // a refused text leaves the image as it was
            continue;
        }
        for (size_t address = 0; address < image->size(); ++address)
        {
            const auto listed = row.bytes.find ((int) address);
            const uint8_t expected = listed != row.bytes.end() ? listed->second : 0xFF;
            ASSERT_EQ ((*image)[address], expected) << "address " << address;
        }
    }
}

TEST (Gen1HexImage, DataAddressesWrapAt16Bits)
{
    // The checksum covers the address too: 0x02 + 0xFF + 0xFF + 0x12 + 0xAB is 0x2BD, and its low
    // byte 0xBD needs 0x43.
    const std::string text = ":02FFFF0012AB43\r\n";
    Bytes bytes (text.begin(), text.end());
    firmware::Gen1MemoryImage image {};
    ASSERT_EQ (firmware::parseGen1HexImage (bytes.data(), bytes.size(), image), Gen1HexResult::ok);
    EXPECT_EQ (image[0], 0xAB);   // 0xFFFF is dropped, the next byte wraps to 0x0000
}

// The updater's own load: the image source's bytes, descrambled with the source's pattern.
class Gen1ImageLoad : public ::testing::Test
{
protected:
    void serve (std::map<std::string, Bytes> images)
    {
        served = std::move (images);
        // The lambda looks into served when it is called and hands out pointers into its vectors,
        // so served must not change while the updater works on an image.
        firmware::installImageSource ([this] (const juce::String& name) {
            const auto found = served.find (name.toStdString());
            return found != served.end() ? firmware::ImageBytes { found->second.data(), found->second.size() }
                                         : firmware::ImageBytes {};
        });
    }
    // Runs before the members are destroyed, so no installed source is left that refers to this
    // fixture.
    ~Gen1ImageLoad() override { firmware::installImageSource ({}); }

    static Bytes scrambledText (const std::string& text)
    {
        return sim::scrambleGen1Image (Bytes (text.begin(), text.end()));
    }
    static Bytes simPattern()
    {
        return { sim::simGen1DescramblePattern().begin(), sim::simGen1DescramblePattern().end() };
    }

    std::map<std::string, Bytes> served;
    testsupport::CapturedLog log;
    Gen1FirmwareUpdater updater;
};

TEST_F (Gen1ImageLoad, TheSimulatorsImagesLoadIntoTheirMemoryImage)
{
    firmwaretest::ScopedSimImages images;
    for (const char* name : { sim::kSimU740AVariant0Image, sim::kSimU740AVariant1Image })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (updater.openImageStream (name));
        ASSERT_TRUE (updater.loadImage());
        const auto& memory = sim::findSimFirmwareImage (name)->memory;
        ASSERT_EQ (memory.size(), updater.memoryImage().size());
        EXPECT_TRUE (std::equal (memory.begin(), memory.end(), updater.memoryImage().begin()));
        EXPECT_FALSE (updater.hasFailed());
    }
}

TEST_F (Gen1ImageLoad, NothingLoadsWithoutAGoodImageOrPattern)
{
    const Bytes good = scrambledText (":0200000012AB41\r\n:00000001FF");
    struct Row
    {
        const char* what;
        std::map<std::string, Bytes> images;
        bool opens;
    };
    Bytes shortPattern = simPattern();
    shortPattern.pop_back();
    // The first two rows already fail at opening, the other four in loadImage. The one-byte image
    // opens because it is not empty, but descrambling halves it to 0 bytes of text.
    const std::vector<Row> rows {
        { "no image of that name", { { sim::kSimGen1PatternName, simPattern() } }, false },
        { "an empty image", { { "image", {} }, { sim::kSimGen1PatternName, simPattern() } }, false },
        { "a one-byte image: no text", { { "image", { 0x3A } }, { sim::kSimGen1PatternName, simPattern() } }, true },
        { "no pattern", { { "image", good } }, true },
        { "a pattern of 23 bytes", { { "image", good }, { sim::kSimGen1PatternName, shortPattern } }, true },
        { "a bad checksum", { { "image", scrambledText (":0200000012AB42\r\n") }, { sim::kSimGen1PatternName, simPattern() } }, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        serve (row.images);
        // The rows share one updater. Without this, the failure of the row before would satisfy
        // the hasFailed check below.
        updater.clearFailed();
        EXPECT_EQ (updater.openImageStream ("image"), row.opens);
        if (row.opens)
        {
            EXPECT_FALSE (updater.loadImage());
        }
        EXPECT_TRUE (updater.hasFailed());
    }

    serve ({ { "image", good }, { sim::kSimGen1PatternName, simPattern() } });
    updater.clearFailed();
    ASSERT_TRUE (updater.openImageStream ("image"));
    EXPECT_TRUE (updater.loadImage());
    EXPECT_EQ (updater.memoryImage()[1], 0xAB);
}
} // namespace
} // namespace TAV_FILE_ID
