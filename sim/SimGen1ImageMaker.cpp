/*
 * Builds simulated firmware in steps whose outputs can be chained: seeded memory bytes, then Intel
 * HEX text of the rows that are not blank, then a scrambled stream twice as long as its input. No
 * step keeps state between calls, so equal arguments give equal bytes. Scrambling splits bits,
 * interleaves and applies the pattern, in that order, and a descrambler has to undo these in
 * reverse.
 */
#include "SimGen1ImageMaker.h"

#include <algorithm>
#include <cstdio>

namespace sim
{
namespace
{
constexpr size_t kGen1MemoryBytes = 0x8000;
constexpr uint32_t kGen1HandlerEnd = 0x3E00;   // the microcontroller part and the handler sector end here
constexpr uint32_t kGen1DspImageEnd = 0x7C00;
constexpr size_t kGen1HexRecordBytes = 16;
constexpr uint8_t kEvenBits = 0x55;
constexpr uint8_t kOddBits = 0xAA;

// xorshift32: the same bytes for the same seed on every build.
class Gen1ImageBytes
{
public:
    // A zero state would stay zero through every shift and XOR, so seed 0 is replaced by a fixed
    // non-zero one.
    explicit Gen1ImageBytes (uint32_t seed) : value (seed != 0 ? seed : 0x2545F491u) {}
    uint8_t next()
    {
        value ^= value << 13;
        value ^= value >> 17;
        value ^= value << 5;
        return (uint8_t) (value >> 24);
    }

private:
    uint32_t value;
};

// The whole range is drawn before the version overwrites its start, so the version text never
// shifts the random sequence. A version longer than four characters is cut; a shorter one leaves
// random bytes in the remaining places. The range must lie inside `memory`.
void fillGen1Part (std::vector<uint8_t>& memory, uint32_t start, uint32_t end, const std::string& version, Gen1ImageBytes& bytes)
{
    for (uint32_t address = start; address < end; ++address)
        memory[address] = bytes.next();
    for (size_t i = 0; i < kGen1VersionDigits && i < version.size(); ++i)
        memory[start + i] = (uint8_t) version[i];
}

void appendGen1HexRecord (std::string& text, uint8_t type, uint16_t address, const uint8_t* data, size_t count)
{
    char field[3];
    uint8_t sum = (uint8_t) (count + (address >> 8) + (address & 0xFF) + type);
    auto appendByte = [&] (uint8_t byte) {
        std::snprintf (field, sizeof (field), "%02X", (unsigned) byte);
        text += field;
    };
    text += ':';
    appendByte ((uint8_t) count);
    appendByte ((uint8_t) (address >> 8));
    appendByte ((uint8_t) address);
    appendByte (type);
    for (size_t i = 0; i < count; ++i)
    {
        appendByte (data[i]);
        sum = (uint8_t) (sum + data[i]);
    }
    // The two's complement makes all bytes of a record add up to 0 mod 256. The end record has sum
    // 0x01, so its checksum is 0xFF; a sum of 0 gives 0x100, which the cast turns into 00.
    appendByte ((uint8_t) (0x100 - sum));
    text += "\r\n";
}
} // namespace

const Gen1ScramblePattern& simGen1DescramblePattern()
{
    static const Gen1ScramblePattern pattern { 0x3A, 0xC5, 0x19, 0x7E, 0xE2, 0x04, 0x9B, 0x66, 0xD1, 0x2F, 0x80, 0x5C,
                                               0x13, 0xF7, 0x48, 0xAD, 0x6E, 0x91, 0x07, 0xBC, 0x25, 0xDA, 0x7D, 0x42 };
    return pattern;
}

std::vector<uint8_t> scrambleGen1Image (const std::vector<uint8_t>& plain, const Gen1ScramblePattern& pattern)
{
    const size_t m = plain.size();
    // Bit split: output byte j takes half its bits from each of two bytes; which half alternates.
    std::vector<uint8_t> split (2 * m);
    for (size_t j = 0; j < m; ++j)
    {
        // For plain byte 0x3C at an even j, the first output is 0x14 | 0x82 = 0x96 and the second
        // 0x28 | 0x41 = 0x69. The two are always complements of each other.
        const uint8_t firstBits = (j % 2 == 0) ? kEvenBits : kOddBits;
        const uint8_t secondBits = (uint8_t) ~firstBits;
        const uint8_t filler = (uint8_t) ~plain[j];
        split[2 * j] = (uint8_t) ((plain[j] & firstBits) | (filler & secondBits));
        split[2 * j + 1] = (uint8_t) ((plain[j] & secondBits) | (filler & firstBits));
    }
    // Interleave: the first half goes to the even places, the second half to the odd ones.
    std::vector<uint8_t> scrambled (2 * m);
    for (size_t k = 0; k < m; ++k)
    {
        // With m = 3, the split bytes 0 to 5 leave in the order 0, 3, 1, 4, 2, 5.
        scrambled[2 * k] = split[k];
        scrambled[2 * k + 1] = split[m + k];
    }
    for (size_t i = 0; i < scrambled.size(); ++i)
        scrambled[i] ^= pattern[i % pattern.size()];
    return scrambled;
}

std::vector<uint8_t> scrambleGen1Image (const std::vector<uint8_t>& plain)
{
    return scrambleGen1Image (plain, simGen1DescramblePattern());
}

std::vector<uint8_t> makeGen1MemoryImage (uint32_t seed, const std::string& microVersion, const std::string& dspVersion)
{
    std::vector<uint8_t> memory (kGen1MemoryBytes, 0xFF);
    Gen1ImageBytes bytes (seed);
    // Both parts draw from one generator, so the DSP part continues the sequence instead of
    // repeating it. Swapping these calls would change the image for a given seed.
    fillGen1Part (memory, kGen1MicroImageStart, kGen1HandlerEnd, microVersion, bytes);
    fillGen1Part (memory, kGen1DspImageStart, kGen1DspImageEnd, dspVersion, bytes);
    return memory;
}

std::string gen1IntelHexText (const std::vector<uint8_t>& memory)
{
    std::string text;
    // A record's address field has 16 bits, so bytes from 0x10000 on are left out rather than
    // wrapped to low addresses.
    const size_t size = std::min<size_t> (memory.size(), 0x10000);
    for (size_t address = 0; address < size; address += kGen1HexRecordBytes)
    {
        const size_t count = std::min (kGen1HexRecordBytes, size - address);
        bool blank = true;
        for (size_t i = 0; i < count; ++i)
            blank = blank && memory[address + i] == 0xFF;
        // A row with even one byte other than 0xFF is written whole, its 0xFF bytes included.
        if (! blank)
            appendGen1HexRecord (text, 0x00, (uint16_t) address, memory.data() + address, count);
    }
    appendGen1HexRecord (text, 0x01, 0, nullptr, 0);
    return text;
}
} // namespace sim
