/*
 * Tests the flash of the simulated first-generation monitor and the scrambled firmware images made
 * for it. FlashRig turns addresses and data into request bytes, hands them to one device and gives
 * back its first reply, while the tests also look straight into the device's memory and counters.
 * The update test follows the order of a real run: one program part, the switch, the address given
 * anew, the other part, then the boot. The image tests undo the scrambling, read the resulting
 * Intel HEX text into memory and compare that with the memory the image claims.
 */
#include "sim/SimFirmwareImages.h"
#include "sim/SimGen1ImageMaker.h"
#include "sim/SimGen1Monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using Bytes = std::vector<uint8_t>;
using Access = sim::SimGen1Flash::Access;

// Its bytes 10 C7 40 come back in the discovery reply after the switch.
constexpr uint32_t kFlashNodeId = 0x10C740;
constexpr uint8_t kFlashNodeAddress = 2;
constexpr uint8_t kAckStatus = 0x09;
constexpr uint8_t kRefusedStatus = 0x0A;

// A first-generation monitor at address 2; `send` hands it one plain request and answers the
// plain reply frame (address, status, data), empty when it sent none.
struct FlashRig
{
    FlashRig()
    {
        // Requests begin with this address, so the device must have it before the first send.
        device.state.address = kFlashNodeAddress;
    }

    Bytes send (const Bytes& plain)
    {
        sim::SimReply reply (256);
        device.handleRequest (sim::SimRequest { plain }, reply);
        // Takes the first reply item and ignores later ones.
        return reply.items.empty() ? Bytes {} : reply.items.front().bytes;
    }
    // Byte 0 is the address and byte 1 the status. With no reply, at throws, so a silent device
    // fails the test instead of passing unnoticed.
    uint8_t status (const Bytes& plain) { return send (plain).at (1); }

    // The address goes out as three bytes, high byte first: 0x3DFB becomes 00 3D FB. Nothing is
    // checked here, so that tests can also build requests the device must refuse.
    static Bytes write (uint32_t address, const Bytes& data)
    {
        Bytes plain { kFlashNodeAddress, 0x15, 0x06, (uint8_t) (address >> 16), (uint8_t) (address >> 8), (uint8_t) address };
        plain.insert (plain.end(), data.begin(), data.end());
        return plain;
    }
    static Bytes erase (uint32_t sector)
    {
        // The low address byte is fixed at 0, so this helper cannot express a start such as
        // 0x4010. The test of that refusal spells out its bytes instead.
        return { kFlashNodeAddress, 0x15, 0x30, (uint8_t) (sector >> 16), (uint8_t) (sector >> 8), 0x00 };
    }
    static Bytes read (uint32_t address, uint8_t count)
    {
        return { kFlashNodeAddress, 0x07, (uint8_t) (address >> 16), (uint8_t) (address >> 8), (uint8_t) address, count };
    }
    // The data of a read's reply.
    Bytes readBack (uint32_t address, uint8_t count)
    {
        const Bytes reply = send (read (address, count));
        // at throws on a reply shorter than two bytes, which keeps the iterator range below valid.
        // A refused read only marks the test as failed and gives empty data.
        EXPECT_EQ (reply.at (1), kAckStatus);
        return { reply.begin() + 2, reply.end() };
    }
    // Writes a memory range in blocks of 50, as the flasher does.
    void writeRange (uint32_t to, const Bytes& memory, uint32_t from, uint32_t size)
    {
        for (uint32_t done = 0; done < size; done += 50)
        {
            // The last block takes what is left: 0x3C00 bytes make 307 blocks of 50 and one of 10.
            const uint32_t count = std::min<uint32_t> (50, size - done);
            // The memory must hold at least from + size bytes. A failed assertion leaves this
            // helper only; the calling test carries on.
            ASSERT_EQ (status (write (to + done, { memory.begin() + from + done, memory.begin() + from + done + count })), kAckStatus);
        }
    }

    sim::SimGen1Monitor device { sim::makeNodeState (kFlashNodeId, "U740A") };
};

// The descrambler as the flasher's image format defines it: XOR with the pattern, de-interleave,
// then each output byte from alternate bit halves of two bytes.
Bytes descramble (const Bytes& scrambled, const sim::Gen1ScramblePattern& pattern)
{
    // Two scrambled bytes make one plain byte.
    const size_t m = scrambled.size() / 2;
    Bytes work (scrambled);
    for (size_t i = 0; i < work.size(); ++i)
        work[i] ^= pattern[i % 24];
    Bytes split (2 * m);
    for (size_t k = 0; k < m; ++k)
    {
        // Even positions form the first half and odd positions the second, so 0F F0 33 CC becomes
        // 0F 33 F0 CC.
        split[k] = work[2 * k];
        split[m + k] = work[2 * k + 1];
    }
    Bytes plain (m);
    for (size_t j = 0; j < m; ++j)
    {
        // The mask alternates with the output position. From 0F 33 F0 CC, byte 0 is (0F & 55) |
        // (33 & AA) = 05 | 22 = 27, and byte 1 is (F0 & AA) | (CC & 55) = A0 | 44 = E4.
        const uint8_t fromFirst = j % 2 == 0 ? 0x55 : 0xAA;
        plain[j] = (uint8_t) ((split[2 * j] & fromFirst) | (split[2 * j + 1] & (uint8_t) ~fromFirst));
    }
    return plain;
}

// Throws when the position lies past the text or no hex digit stands there, so a damaged text ends
// the test instead of yielding bytes.
uint8_t hexByte (const std::string& text, size_t at)
{
    return (uint8_t) std::stoul (text.substr (at, 2), nullptr, 16);
}

// The 64 KiB an Intel HEX text describes over 0xFF; every record's checksum and line end checked.
Bytes memoryOfHexText (const std::string& text)
{
    Bytes memory (0x10000, 0xFF);
    size_t at = 0;
    for (;;)
    {
        // A text without an end record runs out here, where at throws, so the loop cannot go on
        // forever.
        EXPECT_EQ (text.at (at), ':');
        const uint8_t count = hexByte (text, at + 1);
        const uint16_t address = (uint16_t) (hexByte (text, at + 3) << 8 | hexByte (text, at + 5));
        const uint8_t type = hexByte (text, at + 7);
        uint8_t sum = 0;
        // Covers the count, two address bytes, the type, the data and the checksum, which is 5 +
        // count bytes. Their sum must be 0 modulo 256, as in ":00000001FF", where 01 + FF = 0x100.
        for (size_t i = 0; i < 5u + count; ++i)
            sum = (uint8_t) (sum + hexByte (text, at + 1 + 2 * i));
        EXPECT_EQ (sum, 0) << "record at " << at;
        for (size_t i = 0; i < count; ++i)
            memory[(uint16_t) (address + i)] = hexByte (text, at + 9 + 2 * i);
        // The colon and five two-digit fields take 11 characters, and each data byte takes two
        // more.
        at += 11 + 2 * (size_t) count;
        EXPECT_EQ (text.substr (at, 2), "\r\n");
        at += 2;
        if (type == 0x01)
        {
            // The end record has to be the last thing in the text.
            EXPECT_EQ (at, text.size());
            return memory;
        }
        // Only plain data records are expected besides the end record, so 16-bit addresses reach
        // the whole memory.
        EXPECT_EQ (type, 0x00);
    }
}

TEST (SimGen1Flash, WritesReadsAndErasesSectorsAndKeepsPresetSettings)
{
    FlashRig rig;
    auto& flash = rig.device.flash;

    // Stored settings preset: 'U' first, then bytes a restore can be told by.
    EXPECT_EQ (rig.readBack (0x7600, 4), (Bytes { 'U', 0x01, 0x02, 0x03 }));
    EXPECT_EQ (rig.readBack (0x000002, 1), Bytes { 0xFF });

    // Holds 0x7E and 0x7D, the link's flag and escape bytes, which must be stored like other data.
    // Five bytes from 0x3DFB end at 0x3DFF, the last byte of the sector erased below.
    const Bytes block { 0x7E, 0x7D, 0x00, 0x12, 0xAB };
    EXPECT_EQ (rig.send (FlashRig::write (0x3DFB, block)), (Bytes { kFlashNodeAddress, kAckStatus }));
    EXPECT_EQ (rig.readBack (0x3DFB, 5), block);
    EXPECT_TRUE (std::equal (block.begin(), block.end(), flash.memory.begin() + 0x3DFB));

    // Erasing the sector 0x3C00 clears its 512 bytes and nothing beside them.
    rig.send (FlashRig::write (0x3BFF, { 0x11 }));
    // The first byte after the sector; the write before it hit the last byte in front. An erase
    // that is one byte too wide on either side would turn one of them into 0xFF.
    rig.send (FlashRig::write (0x3E00, { 0x22 }));
    EXPECT_EQ (rig.status (FlashRig::erase (0x3C00)), kAckStatus);
    EXPECT_TRUE (std::all_of (flash.memory.begin() + 0x3C00, flash.memory.begin() + 0x3E00, [] (uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ (flash.memory[0x3BFF], 0x11);
    EXPECT_EQ (flash.memory[0x3E00], 0x22);

    // The last 50 bytes: 0xFFCE + 50 is exactly 0x10000, so the largest read still fits.
    EXPECT_EQ (rig.readBack (0xFFCE, 50).size(), 50u);
    EXPECT_EQ (flash.writes, 3);
    EXPECT_EQ (flash.erases, 1);
    EXPECT_EQ (flash.reads, 4);
}

TEST (SimGen1Flash, RefusesRequestsOutsideTheMemoryOrItsLayoutAndChangesNothing)
{
    // Several cases lie just past a limit: two bytes at 0xFFFF, 17 bytes from 0xFFF0 (one too
    // many), and 51 bytes where 50 are allowed. 0x3D00 is not a multiple of the sector size 0x200.
    // The write that is half inside must be refused as a whole, since the memory is compared
    // afterwards.
    const struct
    {
        const char* what;
        Bytes request;
    } cases[] {
        { "write without data", FlashRig::write (0x4000, {}) },
        { "write past the end", FlashRig::write (0xFFFF, { 0x01, 0x02 }) },
        { "write above 64 KiB", FlashRig::write (0x010000, { 0x01 }) },
        { "erase inside a sector", FlashRig::erase (0x3D00) },
        { "erase with a low address byte", { kFlashNodeAddress, 0x15, 0x30, 0x00, 0x40, 0x10 } },
        { "erase above 64 KiB", FlashRig::erase (0x010000) },
        { "read of 51 bytes", FlashRig::read (0x4000, 51) },
        { "read past the end", FlashRig::read (0xFFF0, 17) },
        { "read cut short", { kFlashNodeAddress, 0x07, 0x00, 0x40, 0x00 } },
        { "serial text without its end", { kFlashNodeAddress, 0x15, 0x19, 0x00, 'S', 'N' } },
    };
    for (const auto& c : cases)
    {
        // A new device for each case, so that a change made by one request cannot hide in the next
        // comparison.
        FlashRig rig;
        const auto before = rig.device.flash.memory;
        const auto serial = rig.device.state.serialNumber;
        EXPECT_EQ (rig.send (c.request), (Bytes { kFlashNodeAddress, kRefusedStatus })) << c.what;
        EXPECT_EQ (rig.device.flash.memory, before) << c.what;
        EXPECT_EQ (rig.device.state.serialNumber, serial) << c.what;
        EXPECT_FALSE (rig.device.flash.serialText) << c.what;
    }
}

TEST (SimGen1Flash, RefusesTheKthRequestOfOneAccessOnly)
{
    for (const Access access : { Access::Write, Access::Erase, Access::Read })
    {
        FlashRig rig;
        auto& flash = rig.device.flash;
        flash.refuse (access, 2);
        std::vector<std::pair<Access, int>> told;
        flash.onAccess = [&] (Access a, int count) { told.emplace_back (a, count); };
        // The address moves with i for writes and erases, so the memory shows which of the three
        // requests was refused. Reads leave no trace and can repeat one address.
        const auto request = [&] (int i) {
            return access == Access::Write   ? FlashRig::write (0x4000 + (uint32_t) i, { (uint8_t) (0x10 + i) })
                   : access == Access::Erase ? FlashRig::erase (0x4000 + 0x200 * (uint32_t) i)
                                             : FlashRig::read (0x4000, 1);
        };
        // Set directly in memory, so it does not count as a write. An already erased sector could
        // not show whether the erase took place.
        if (access == Access::Erase)
            flash.memory[0x4200] = 0x00;   // stays when its erase is refused
        EXPECT_EQ (rig.status (request (0)), kAckStatus);
        EXPECT_EQ (rig.status (request (1)), kRefusedStatus);
        EXPECT_EQ (rig.status (request (2)), kAckStatus);
        // The other accesses are not counted towards the fault.
        EXPECT_EQ (rig.status (FlashRig::write (0x5000, { 0x01 })), kAckStatus);
        EXPECT_EQ (rig.status (FlashRig::erase (0x5000)), kAckStatus);
        EXPECT_EQ (rig.status (FlashRig::read (0x5000, 1)), kAckStatus);
        // The refused request is counted and reported like the others, so the tested access
        // reaches 3 and its later request is number 4. The other two accesses begin at 1.
        const std::vector<std::pair<Access, int>> expectedTold { { access, 1 }, { access, 2 }, { access, 3 },
                                                                 { Access::Write, access == Access::Write ? 4 : 1 },
                                                                 { Access::Erase, access == Access::Erase ? 4 : 1 },
                                                                 { Access::Read, access == Access::Read ? 4 : 1 } };
        EXPECT_EQ (told, expectedTold);
        if (access == Access::Write)
        {
            // Only the middle byte is missing: the refused write left 0x4001 erased.
            EXPECT_EQ ((Bytes { flash.memory[0x4000], flash.memory[0x4001], flash.memory[0x4002] }), (Bytes { 0x10, 0xFF, 0x12 }));
        }
        if (access == Access::Erase)
        {
            EXPECT_EQ (flash.memory[0x4200], 0x00);
        }
    }
}

TEST (SimGen1Flash, AStuckByteKeepsItsValueThroughWritesAndErases)
{
    FlashRig rig;
    rig.device.flash.stickByte (0x3C20, 0x5A);
    rig.send (FlashRig::erase (0x3C00));
    const Bytes written (50, 0x33);
    // The write is acknowledged although one byte does not take the new value. Reading back is
    // what reveals it.
    EXPECT_EQ (rig.status (FlashRig::write (0x3C00, written)), kAckStatus);
    Bytes expected (written);
    // 0x3C20 lies 0x20 bytes into the block written from 0x3C00.
    expected[0x20] = 0x5A;
    EXPECT_EQ (rig.readBack (0x3C00, 50), expected);
}

TEST (SimGen1Flash, SwitchDropsTheAddressAndAnswersTheNextDiscoveryOrNeverComesBack)
{
    for (const bool neverBack : { false, true })
    {
        FlashRig rig;
        rig.device.flash.neverBackAfterSwitch = neverBack;
        EXPECT_EQ (rig.send ({ kFlashNodeAddress, 0x32 }), (Bytes { kFlashNodeAddress, kAckStatus }));
        EXPECT_EQ (rig.device.flash.switches, 1);
        // With address 0 the device no longer answers to its old address, so an updater has to
        // discover it and assign an address again.
        EXPECT_EQ (rig.device.state.address, 0);
        EXPECT_EQ (rig.device.state.present, ! neverBack);
        if (! neverBack)
        {
            // The reply comes from address 0 and carries the node id 0x10C740 after the status.
            EXPECT_EQ (rig.send ({ 0xFF, 0xFE }), (Bytes { 0x00, kAckStatus, 0x10, 0xC7, 0x40 }));
        }
    }
}

TEST (SimGen1Flash, KeepsTheSerialTextWrittenAndAnswersItsReadWithIt)
{
    FlashRig rig;
    EXPECT_EQ (rig.status ({ kFlashNodeAddress, 0x15, 0x19, 0x00, 'U', '7', '-', '1', 0x00 }), kAckStatus);
    // The closing zero byte marks the end of the text and is neither stored nor sent back.
    EXPECT_EQ (rig.device.flash.serialText, std::string ("U7-1"));
    EXPECT_EQ (rig.send ({ kFlashNodeAddress, 0x19, 0x01 }), (Bytes { kFlashNodeAddress, kAckStatus, 'U', '7', '-', '1' }));
}

// Micro part, switch, DSP part, then the boot: only a confirmed boot carries the new versions.
TEST (SimGen1Flash, AConfirmedBootCarriesTheVersionsOfTheProgramLastWritten)
{
    const auto& memory = sim::findSimFirmwareImage (sim::kSimU740AVariant1Image)->memory;
    const struct
    {
        bool confirmByte, bootMark;
        const char* identity;
    } cases[] {
        { true, true, "U740A 2 0008 0300 0301" },
        { true, false, "U740A 2 0008 0154 0250" },
        { false, true, "U740A 2 0008 0154 0250" },
    };
    for (const auto& c : cases)
    {
        FlashRig rig;
        ASSERT_EQ (rig.device.state.identityText, "U740A 2 0008 0154 0250");
        // Both parts go to 0x4000, so the second one overwrites the first. That is why the switch
        // has to come between them.
        rig.writeRange (0x4000, memory, 0x0000, 0x3C00);
        rig.send ({ kFlashNodeAddress, 0x32 });
        // The switch reset the address to 0, and the requests below are addressed to 2. Setting it
        // here stands for discovery and a new address.
        rig.device.state.address = kFlashNodeAddress;   // found again
        rig.writeRange (0x4000, memory, 0x4000, 0x3C00);
        // 0x7BFF is the last byte of the range just written (0x4000 + 0x3C00 - 1), so this write
        // has to follow it or the part would overwrite the mark.
        if (c.confirmByte)
            rig.send (FlashRig::write (0x7BFF, { 0x55 }));
        // This mark lies outside the program range. The cases show that neither mark is enough
        // alone: without either one, the old versions stay.
        if (c.bootMark)
            rig.send (FlashRig::write (0x000002, { 0xB7 }));

        // The boot is acknowledged in all three cases, so the reply says nothing about success;
        // the identity text read afterwards does.
        EXPECT_EQ (rig.send ({ kFlashNodeAddress, 0x1A }), (Bytes { kFlashNodeAddress, kAckStatus }));
        EXPECT_EQ (rig.device.flash.boots, 1);
        EXPECT_EQ (rig.device.state.address, kFlashNodeAddress);
        EXPECT_EQ (rig.device.state.identityText, c.identity);
        // Two bytes of address and status come before the text.
        EXPECT_EQ (rig.send ({ kFlashNodeAddress, 0x22 }).size(), 2 + std::string (c.identity).size());
    }
}

TEST (SimGen1Images, ScramblerIsUndoneByTheDescrambler)
{
    // The descrambler's own example: zero pattern, "0F F0 33 CC" gives "27 E4".
    const sim::Gen1ScramblePattern zeros {};
    ASSERT_EQ (descramble ({ 0x0F, 0xF0, 0x33, 0xCC }, zeros), (Bytes { 0x27, 0xE4 }));

    // Covers no data, a single byte, a length whose scrambled form fills the 24-byte pattern
    // exactly four times (96 bytes), and an odd length that ends inside the pattern.
    for (const size_t length : { size_t { 0 }, size_t { 1 }, size_t { 48 }, size_t { 1001 } })
    {
        Bytes plain (length);
        // 37 is odd, so 256 consecutive bytes take on all the byte values; the longest case
        // therefore tries each value.
        for (size_t i = 0; i < length; ++i)
            plain[i] = (uint8_t) (i * 37 + 11);
        const Bytes scrambled = sim::scrambleGen1Image (plain);
        EXPECT_EQ (scrambled.size(), 2 * length);
        EXPECT_EQ (descramble (scrambled, sim::simGen1DescramblePattern()), plain) << length;
        EXPECT_EQ (descramble (sim::scrambleGen1Image (plain, zeros), zeros), plain) << length;
    }
}

TEST (SimGen1Images, U740AImagesAreScrambledHexOfTheirMemoryAndThePatternIsServed)
{
    const auto* pattern = sim::findSimFirmwareImage ("Gen1DescramblePattern");
    ASSERT_NE (pattern, nullptr);
    // The copy below relies on this size, because the key has room for just one pattern.
    ASSERT_EQ (pattern->bytes.size(), 24u);
    sim::Gen1ScramblePattern key {};
    std::copy (pattern->bytes.begin(), pattern->bytes.end(), key.begin());

    std::vector<const sim::SimFirmwareImage*> images;
    // The same checks run on two images whose names differ in the last version. A failed assertion
    // ends the test, so both pointers are there for the comparisons after the loop.
    for (const char* name : { "_U740A_2_0008_0300_0300_bin", "_U740A_2_0008_0300_0301_bin" })
    {
        const auto* image = sim::findSimFirmwareImage (name);
        ASSERT_NE (image, nullptr) << name;
        images.push_back (image);
        ASSERT_EQ (image->memory.size(), 0x8000u);
        const Bytes text = descramble (image->bytes, key);
        const Bytes described = memoryOfHexText ({ text.begin(), text.end() });
        // The image holds 32 KiB and the HEX text describes 64 KiB, so the lower half is compared
        // here and the upper half must be blank.
        EXPECT_TRUE (std::equal (image->memory.begin(), image->memory.end(), described.begin())) << name;
        EXPECT_TRUE (std::all_of (described.begin() + 0x8000, described.end(), [] (uint8_t b) { return b == 0xFF; })) << name;

        // Both program parts and the handler carry data, with the link's flag and escape bytes.
        const auto& m = image->memory;
        // 512 is the sector's size; a count that high would mean that the handler at 0x3C00 is
        // blank.
        EXPECT_NE (std::count (m.begin() + 0x3C00, m.begin() + 0x3E00, 0xFF), 512) << name;
        EXPECT_NE (std::find (m.begin() + 0x4000, m.begin() + 0x7C00, 0x7E), m.begin() + 0x7C00) << name;
        EXPECT_NE (std::find (m.begin(), m.begin() + 0x3C00, 0x7D), m.begin() + 0x3C00) << name;
        // Each program part is 0x3C00 bytes long, so data from 0x7C00 on would never be written by
        // the update.
        EXPECT_TRUE (std::all_of (m.begin() + 0x7C00, m.end(), [] (uint8_t b) { return b == 0xFF; })) << name;
    }
    // Each program part begins with its version as four characters, at 0x0000 and at 0x4000.
    EXPECT_EQ (std::string (images[0]->memory.begin(), images[0]->memory.begin() + 4), "0300");
    EXPECT_EQ (std::string (images[0]->memory.begin() + 0x4000, images[0]->memory.begin() + 0x4004), "0300");
    EXPECT_EQ (std::string (images[1]->memory.begin() + 0x4000, images[1]->memory.begin() + 0x4004), "0301");
    EXPECT_NE (images[0]->memory, images[1]->memory);
}
} // namespace
} // namespace TAV_FILE_ID
