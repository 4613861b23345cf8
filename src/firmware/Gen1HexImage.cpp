/*
 * Decodes Intel HEX text into a memory image and hands nothing over unless the whole parse
 * succeeds. The parser asks a record reader for one field at a time; the reader owns the position
 * and the first fault, and once a fault is set its reads give 0 and no longer move. Data lands in
 * a scratch buffer covering the full 16-bit address range, and the caller's image is written only
 * at the very end.
 */
#include "Gen1HexImage.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace firmware
{
namespace
{
constexpr uint8_t kHexRecordStart = ':';
constexpr uint8_t kHexLineEndCR = 0x0D;
constexpr uint8_t kHexEndOfFileRecord = 0x01;
constexpr uint8_t kHexEndOfFileChecksum = 0xFF;
constexpr size_t kHexWorkImageBytes = 0x10000;

std::optional<uint8_t> intelHexDigitValue (uint8_t c)
{
    if (c >= '0' && c <= '9')
        return (uint8_t) (c - '0');
    if (c >= 'A' && c <= 'F')
        return (uint8_t) (c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return (uint8_t) (c - 'a' + 10);
    return std::nullopt;
}

// Walks the text one record field at a time; the first fault it meets sticks.
class IntelHexRecordReader
{
public:
    IntelHexRecordReader (const uint8_t* textToRead, size_t textLength) : text (textToRead), length (textLength) {}

    bool atEnd() const { return position >= length; }
    Gen1HexResult fault() const { return result; }
    bool failed() const { return result != Gen1HexResult::ok; }

    // Looks at the text without a length check, so call it only while atEnd() is false, as the
    // parse loop does.
    void expectRecordStart()
    {
        if (! failed() && text[position++] != kHexRecordStart)
            fail (Gen1HexResult::noRecordStart);
    }

    uint8_t readByte()
    {
        if (failed())
            return 0;
        // The subtraction cannot wrap: skipLineEnd() may step past the end, but the parse loop
        // then stops before another read.
        if (length - position < 2)
        {
            fail (Gen1HexResult::cutShort);
            return 0;
        }
        const auto high = intelHexDigitValue (text[position]);
        const auto low = intelHexDigitValue (text[position + 1]);
        position += 2;
        if (! high.has_value() || ! low.has_value())
        {
            fail (Gen1HexResult::notHexDigit);
            return 0;
        }
        return (uint8_t) (*high << 4 | *low);
    }

    // After a record's checksum: the end of the text, or CR and the character after it (LF),
    // which is skipped unread.
    void skipLineEnd()
    {
        if (failed() || atEnd())
            return;
        if (text[position] != kHexLineEndCR)
            fail (Gen1HexResult::noLineEnd);
        // A text ending in a lone CR leaves position one past length, which atEnd() still counts
        // as the end.
        position += 2;
    }

    void fail (Gen1HexResult why)
    {
        if (! failed())
            result = why;
    }

private:
    const uint8_t* text;
    size_t length;
    size_t position = 0;
    Gen1HexResult result = Gen1HexResult::ok;
};
} // namespace

Gen1HexResult parseGen1HexImage (const uint8_t* text, size_t length, Gen1MemoryImage& image)
{
    if (text == nullptr || length == 0)
        return Gen1HexResult::emptyText;

    std::vector<uint8_t> work (kHexWorkImageBytes, 0xFF);
    IntelHexRecordReader reader (text, length);
    while (! reader.atEnd() && ! reader.failed())
    {
        reader.expectRecordStart();
        const uint8_t count = reader.readByte();
        const uint8_t addressHigh = reader.readByte();
        const uint8_t addressLow = reader.readByte();
        const uint8_t type = reader.readByte();
        if (reader.failed())
            break;
        if (type > kHexEndOfFileRecord)
        {
            reader.fail (Gen1HexResult::unknownRecordType);
            break;
        }
        if (type == kHexEndOfFileRecord)
        {
            // For an end record of 00 00 00 01 the fields sum to 1, and 1 + 0xFF is 0x100, whose
            // low byte is 0.
            const uint8_t checksum = reader.readByte();
            if (! reader.failed() && checksum != kHexEndOfFileChecksum)
                reader.fail (Gen1HexResult::badChecksum);
            break;
        }

        // A data record (a failed parse discards the whole work image).
        uint8_t sum = (uint8_t) (count + addressHigh + addressLow + type);
        const auto start = (uint16_t) (addressHigh << 8 | addressLow);
        for (int i = 0; i < count && ! reader.failed(); ++i)
        {
            const uint8_t byte = reader.readByte();
            // The cast wraps the address, so the index stays inside the work image: start 0xFFFF
            // with i = 1 writes to 0x0000.
            work[(uint16_t) (start + i)] = byte;
            sum = (uint8_t) (sum + byte);
        }
        const uint8_t checksum = reader.readByte();
        // All fields plus the checksum must give a low byte of 0: count 1, address 0x0010, type 0
        // and data 0x05 sum to 0x16, so 0xEA passes.
        if (! reader.failed() && (uint8_t) (sum + checksum) != 0)
            reader.fail (Gen1HexResult::badChecksum);
        reader.skipLineEnd();
    }

    if (reader.failed())
        return reader.fault();
    // Data at 0x8000 and above took part in the checks but is dropped here.
    std::copy (work.begin(), work.begin() + (std::ptrdiff_t) image.size(), image.begin());
    return Gen1HexResult::ok;
}
} // namespace firmware
