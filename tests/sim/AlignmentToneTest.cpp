/*
 * Checks the simulated network's alignment tones: which frames start and stop them, and what level
 * is heard at the listening position. ToneNetwork prepares devices with fixed addresses and a
 * quiet room, and the helpers build frames, add the checksum and hand them to the network, whose
 * state and heard level the tests then read. Order matters inside a test, since each expectation
 * builds on the tones, gains and delays that earlier frames left behind. The first test needs no
 * network and asks the room directly.
 */
#include "hnet/HNetFrame.h"
#include "sim/SimNetwork.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kToneMonitor = 0x10A001, kToneSubwoofer = 0x10B004, kToneGen1Monitor = 0x10C007;
constexpr double kToneSensitivityDb = -18.0;
constexpr double kQuietRoomDb = -60.0;   // far below every tone: what is heard is the tone

// Discards whatever the devices answer, because these tests read the network's state instead of
// its replies.
class ToneReplyOut : public sim::SimReplyOut
{
public:
    void replyFrame (const std::vector<uint8_t>&) override {}
    void pushReport (const std::vector<uint8_t>&) override {}
    void pushSilence() override {}
    void pushFailedRead() override {}
    void restartLink (int) override {}
    int reportSize() const override { return 256; }
};

// The network takes the frame in two forms: the plain bytes, and the wire bytes, which add the
// checksum, high byte first, and a closing 0x7E.
void sendToneFrame (sim::SimNetwork& net, const std::vector<uint8_t>& plain)
{
    std::vector<uint8_t> wire (plain);
    const uint16_t crc = hnetCrc16 (plain.data(), plain.size());
    wire.push_back ((uint8_t) (crc >> 8));
    wire.push_back ((uint8_t) crc);
    wire.push_back (0x7E);
    ToneReplyOut out;
    net.onFrame (wire, plain, true, out);
}

void sendToneHex (sim::SimNetwork& net, const std::string& hex)
{
    sendToneFrame (net, sim::fromHex (hex));
}

// The adapter's command that starts two embedded frames together.
std::vector<uint8_t> alignmentCommandOf (const std::string& firstHex, const std::string& secondHex)
{
    std::vector<uint8_t> command = sim::fromHex ("01 15 05 0B 00 00 0F A0");
    for (const auto& hex : { firstHex, secondHex })
    {
        const auto frame = sim::fromHex (hex);
        const uint16_t crc = hnetCrc16 (frame.data(), frame.size());
        // The length byte counts the two checksum bytes as well, so a 15-byte frame gives 17
        // (0x11). Each embedded frame carries its own checksum, apart from the one sendToneFrame
        // adds for the whole command.
        command.push_back ((uint8_t) (frame.size() + 2));
        command.insert (command.end(), frame.begin(), frame.end());
        command.push_back ((uint8_t) (crc >> 8));
        command.push_back ((uint8_t) crc);
    }
    return command;
}

// Adds two levels as powers, which suits sounds with no fixed phase relation. Two equal levels
// give 3.01 dB more than one; 40 dB and 62 dB give about 62.03 dB.
double powerSumDb (double aDb, double bDb)
{
    return 10.0 * std::log10 (std::pow (10.0, aDb / 10.0) + std::pow (10.0, bDb / 10.0));
}

sim::SimRoomEntry toneEntry (double timeOfFlightMs)
{
    sim::SimRoomEntry entry;
    entry.sensitivityDb = kToneSensitivityDb;
    entry.timeOfFlightMs = timeOfFlightMs;
    return entry;
}

// A reference controller, a V830A at 5, a T630A at 6 and maybe a first-generation monitor at 7 in a
// room whose background is far below the tones.
struct ToneNetwork
{
    explicit ToneNetwork (bool withGen1Monitor)
    {
        net.addAdapter (6);
        net.addNode (kToneMonitor, "V830A");
        net.addNode (kToneSubwoofer, "T630A");
        // The address is written straight into the device state, so no discovery has to run first.
        // It must match the first byte of the frames the tests send.
        net.findDevice (kToneMonitor)->state.address = 5;
        net.findDevice (kToneSubwoofer)->state.address = 6;
        if (withGen1Monitor)
        {
            net.addNode (kToneGen1Monitor, "U730A");
            net.findDevice (kToneGen1Monitor)->state.address = 7;
        }
        room->setBackgroundLevelDb (kQuietRoomDb);
        room->setEntry (kToneMonitor, toneEntry (4.0));
        room->setEntry (kToneSubwoofer, toneEntry (4.0));
        // Set whether or not the first-generation monitor was added. All the entries share one
        // time of flight, so phase differences in these tests come from the delays alone.
        room->setEntry (kToneGen1Monitor, toneEntry (4.0));
        net.setRoom (room);
    }
    // Dereferences the level without a check, so the network must have one to give; the
    // constructor sets the room before a test can call this.
    double heard() const { return *net.listeningLevelDb(); }

    sim::SimNetwork net;
    // Member initialisers run before the constructor body, so the room already exists when the
    // body fills it and passes it on.
    std::shared_ptr<sim::SimRoom> room = std::make_shared<sim::SimRoom>();
};

// One tone player of 0 dB level at the master 0 dB: 100 dB SPL less 20 dB, plus the sensitivity.
constexpr double kOnePlayerDb = 100.0 - 20.0 + kToneSensitivityDb;
} // namespace

TEST (AlignmentTone, PhasorsOfOneFrequencyAddCoherently)
{
    sim::SimRoom room;
    room.setBackgroundLevelDb (40.0);
    room.setEntry (kToneMonitor, toneEntry (4.0));
    room.setEntry (kToneSubwoofer, toneEntry (4.0));
    constexpr double xo = 100.0;
    const int halfCycle = (int) (48000.0 / (2.0 * xo));   // 240 samples: 180 degrees at 100 Hz

    struct Row
    {
        const char* name;
        std::vector<sim::SimRoom::TonePlayer> players;
        double expectedDb;
    };
    // Each player is a node, a level in dB, a delay in samples and a frequency. One player gives
    // 62 dB. Two in phase double the amplitude, 20 log10 2 = 6.0206 dB more; two of different
    // frequencies only double the power, 10 log10 2 = 3.0103 dB more, whatever their delays.
    const Row rows[] = {
        { "one player", { { kToneMonitor, 0.0, 0, xo } }, powerSumDb (40.0, kOnePlayerDb) },
        { "one player at -6 dB", { { kToneMonitor, -6.0, 0, xo } }, powerSumDb (40.0, kOnePlayerDb - 6.0) },
        { "two equal in phase", { { kToneMonitor, 0.0, 0, xo }, { kToneSubwoofer, 0.0, 0, xo } },
          powerSumDb (40.0, kOnePlayerDb + 6.0206) },
        { "180 degrees apart: the background", { { kToneMonitor, 0.0, 0, xo }, { kToneSubwoofer, 0.0, halfCycle, xo } }, 40.0 },
        { "half a cycle more turns the null into the maximum",
          { { kToneMonitor, 0.0, 0, xo }, { kToneSubwoofer, 0.0, 2 * halfCycle, xo } }, powerSumDb (40.0, kOnePlayerDb + 6.0206) },
        { "two frequencies add as powers", { { kToneMonitor, 0.0, 0, xo }, { kToneSubwoofer, 0.0, halfCycle, 2 * xo } },
          powerSumDb (40.0, kOnePlayerDb + 3.0103) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_NEAR (room.listeningLevelDb ({}, 0.0, row.players), row.expectedDb, 0.001);
    }
    EXPECT_NEAR (room.listeningLevelDb ({}, -10.0, { { kToneMonitor, 0.0, 0, xo } }), powerSumDb (40.0, kOnePlayerDb - 10.0), 0.001)
        << "the master level counts";
}

TEST (AlignmentTone, PlaysFromItsStartFrameUntilTheNextOperatingMode)
{
    ToneNetwork t (false);
    EXPECT_NEAR (t.heard(), kQuietRoomDb, 0.001) << "nothing plays";

    // A second-generation device's alignment frame at 85 Hz.
    sendToneHex (t.net, "05 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA");
    ASSERT_TRUE (t.net.alignmentToneHz (kToneMonitor).has_value());
    // 0x55 in the frame is 85, the frequency in whole hertz.
    EXPECT_EQ (*t.net.alignmentToneHz (kToneMonitor), 85.0);
    EXPECT_FALSE (t.net.alignmentToneHz (kToneSubwoofer).has_value());
    // The background can be left out of the sum here: it lies 122 dB under the tone and changes
    // the result by far less than the tolerance.
    EXPECT_NEAR (t.heard(), kOnePlayerDb, 0.001);

    // Its next operating-mode frame ends it.
    sendToneHex (t.net, "05 05 04 80 00 00 00 00 00 00 00 00 00");
    EXPECT_FALSE (t.net.alignmentToneHz (kToneMonitor).has_value());
    EXPECT_NEAR (t.heard(), kQuietRoomDb, 0.001);

    // A broadcast mode frame of the older routing reaches every present device.
    sendToneHex (t.net, "FF 05 08 80 00 00 00 00 16 00 00 55 00 02 DA");
    EXPECT_TRUE (t.net.alignmentToneHz (kToneMonitor).has_value());
    EXPECT_TRUE (t.net.alignmentToneHz (kToneSubwoofer).has_value());
    EXPECT_NEAR (t.heard(), kOnePlayerDb + 6.0206, 0.001) << "equal delays and distances: in phase";
    sendToneHex (t.net, "FF 05 04 80 00 00 00 00 00 00 00 00 00");
    EXPECT_FALSE (t.net.alignmentToneHz (kToneSubwoofer).has_value());

    sendToneHex (t.net, "FF 05 04 80 00 00 00 00 00 00 00 00 00");
    EXPECT_FALSE (t.net.alignmentToneHz (kToneMonitor).has_value());
}

TEST (AlignmentTone, TheAdapterCommandStartsBothItsFrames)
{
    ToneNetwork t (true);
    // Both frames inside the adapter's command, the second a first-generation monitor's tone
    // (F = 85 Hz x (2^23 - 1) x 2 pi / 192 kHz, truncated).
    const uint32_t f = (uint32_t) (85.0 * 8388607.0 * 2.0 * 3.14159265358979323846 / 192000.0);
    char fHex[16];
    std::snprintf (fHex, sizeof (fHex), "%02X %02X %02X", (unsigned) (f >> 16) & 0xFF, (unsigned) (f >> 8) & 0xFF, (unsigned) f & 0xFF);
    sendToneFrame (t.net, alignmentCommandOf ("06 05 08 8C 00 00 00 00 16 00 00 55 00 02 DA",
                                              std::string ("07 05 00 80 00 63 02 FE 5C ") + fHex));
    ASSERT_TRUE (t.net.alignmentToneHz (kToneSubwoofer).has_value());
    ASSERT_TRUE (t.net.alignmentToneHz (kToneGen1Monitor).has_value());
    // The cut-off fraction of f costs about 0.003 Hz, so the tone reads back near 84.997 Hz. An
    // exact comparison would fail.
    EXPECT_NEAR (*t.net.alignmentToneHz (kToneGen1Monitor), 85.0, 0.01);
    // Neither embedded frame is addressed to 5, so the monitor must stay silent.
    EXPECT_FALSE (t.net.alignmentToneHz (kToneMonitor).has_value());
}

TEST (AlignmentTone, MutedOrSilencedPlayersAreNotHeardAndTheMicrophoneReadsTheSum)
{
    ToneNetwork t (false);
    sendToneHex (t.net, "FF 05 08 80 00 00 00 00 16 00 00 55 00 02 DA");
    EXPECT_NEAR (t.heard(), kOnePlayerDb + 6.0206, 0.001);

    // -120 dB on the subwoofer ([10 01 00 w], w = 8: -120.4 dB).
    sendToneHex (t.net, "06 10 01 00 00 00 08");
    EXPECT_NEAR (t.heard(), kOnePlayerDb, 0.001);
    // Full scale for the 24-bit gain, practically 0 dB, which brings the pair back to its earlier
    // level before the next step.
    sendToneHex (t.net, "06 10 01 00 7F FF FF");
    EXPECT_NEAR (t.heard(), kOnePlayerDb + 6.0206, 0.001);

    // Mutes through the device state, not a frame. The subwoofer still plays, so one player's
    // level remains.
    t.net.findDevice (kToneMonitor)->state.nodeStatus.muteLedBits = 1;
    EXPECT_NEAR (t.heard(), kOnePlayerDb, 0.001);
    t.net.findDevice (kToneMonitor)->state.nodeStatus.muteLedBits = 0;

    // Half a cycle of 85 Hz more delay on the subwoofer ([10 02 00 s], 282 samples ~ 5.88 ms)
    // puts the pair nearly out of phase.
    sendToneHex (t.net, "06 10 02 00 00 01 1A");
    // Two equal phasors an angle p apart sum to 2 |cos (p / 2)|. Here p / 2 is pi x 85 x 282 /
    // 48000, just short of a quarter turn, since half a cycle is 282.35 samples. The factor is
    // about 0.0039 or -48.1 dB, which leaves some 13.9 dB and not a full null.
    const double expected = 20.0 * std::log10 (2.0 * std::abs (std::cos (3.14159265358979323846 * 85.0 * 282.0 / 48000.0)))
                            + kOnePlayerDb;
    EXPECT_NEAR (t.heard(), powerSumDb (kQuietRoomDb, expected), 0.01);

    // The reference controller's "mon" reports what its plugged microphone hears.
    auto* controller = dynamic_cast<sim::SimReferenceController*> (&t.net.device (0));
    // Must stop the test here, because the lines below dereference the pointer.
    ASSERT_NE (controller, nullptr);
    // The microphone has to be plugged before the request goes out, as the reading is taken from
    // what it hears at that time.
    controller->monitor.micPlugged = true;
    sendToneHex (t.net, "01 1F");
    EXPECT_NEAR (controller->monitor.micRms, t.heard(), 0.001);
}
} // namespace
} // namespace TAV_FILE_ID
