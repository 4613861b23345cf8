/*
 * Checks the single commands an adapter sends, as exact frames on a simulated network, together
 * with what the adapter returns and keeps afterwards. Most tests use a USB adapter, whose
 * simulator also records the levels, stores and mutes it received. They cover refused and offline
 * commands, the limits on the texts read back, and the build number test that selects how keys are
 * decoded. The last test sends the same level calls to a reference controller, where they become
 * changes to the volume record.
 */
#include "AdapterTestSupport.h"

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Frames = std::vector<std::string>;

namespace
{
class UsbAdapterCommands : public AdapterFixture
{
protected:
    // The device has to be on the network before the adapter is brought online, because connecting
    // reads from it.
    void SetUp() override
    {
        AdapterFixture::SetUp();
        usb = &addUsbAdapter();
        adapter = onlineAdapter();
    }

    sim::SimLegacyAdapter* usb = nullptr;
    std::unique_ptr<Adapter> adapter;
};

// A level travels as a 24-bit word: 10^(dB/20) times 0x7FFFFF, with the fraction dropped. For -60
// dB that is 8388607 * 0.001 = 8388, or 00 20 C4; +6 dB gives FF 64 BF, beyond the 0 dB word 7F FF
// FF. Each level is followed by the store command, while a mute is not.
TEST_F (UsbAdapterCommands, LevelFramesAreFollowedByTheStore)
{
    struct Row
    {
        const char* what;
        std::function<bool (Adapter&)> send;
        Frames sent;
    };
    const Row rows[] = {
        { "start-up level -60 dB", [] (Adapter& a) { return a.setStartLevel (-60.0f); }, { "01 10 01 05 00 20 C4", "01 33 00" } },
        { "maximum level 0 dB", [] (Adapter& a) { return a.setMaxLevel (0.0f); }, { "01 10 01 0A 7F FF FF", "01 33 00" } },
        { "maximum level +6 dB, not clamped", [] (Adapter& a) { return a.setMaxLevel (6.0f); },
          { "01 10 01 0A FF 64 BF", "01 33 00" } },
        { "start-up level -120 dB", [] (Adapter& a) { return a.setStartLevel (-120.0f); }, { "01 10 01 05 00 00 08", "01 33 00" } },
        { "store", [] (Adapter& a) { return a.storeToMemory(); }, { "01 33 00" } },
        { "mute", [] (Adapter& a) { return a.sendMute (1); }, { "01 2B 01" } },
        { "unmute", [] (Adapter& a) { return a.sendMute (0); }, { "01 2B 00" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        network().clearLog();
        EXPECT_TRUE (row.send (*adapter));
        EXPECT_EQ (frames(), row.sent);
    }
    // The device keeps its state over all rows, so these are the words of the last start-up and
    // maximum rows. The five stores are one for each of the four levels and one for the explicit
    // store.
    EXPECT_EQ (usb->startLevelWord, 0x000008);
    EXPECT_EQ (usb->maxLevelWord, 0xFF64BF);
    EXPECT_EQ (usb->storeCount, 5);
    EXPECT_EQ (usb->muteFlag, 0);
}

// A refused level ends the command before the store. If only the store is refused, the call fails
// although the device has already taken the level. Each refusal covers one frame, so a retry would
// succeed and appear in the log; the expected frames show that none is made.
TEST_F (UsbAdapterCommands, RefusalsAreFailures)
{
    struct Row
    {
        const char* what;
        uint8_t refused;
        std::function<bool (Adapter&)> send;
        Frames sent;
    };
    const Row rows[] = {
        { "level refused: no store", 0x10, [] (Adapter& a) { return a.setStartLevel (-60.0f); }, { "01 10 01 05 00 20 C4" } },
        { "store after the level refused", 0x33, [] (Adapter& a) { return a.setMaxLevel (-3.0f); },
          { "01 10 01 0A 5A 9D F6", "01 33 00" } },
        { "store refused", 0x33, [] (Adapter& a) { return a.storeToMemory(); }, { "01 33 00" } },
        { "mute refused", 0x2B, [] (Adapter& a) { return a.sendMute (1); }, { "01 2B 01" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        network().clearLog();
        setFault (row.refused, sim::SimFault::refusal (1));
        EXPECT_FALSE (row.send (*adapter));
        EXPECT_EQ (frames(), row.sent);
        EXPECT_TRUE (adapter->online.load()) << "a refused command does not take the adapter offline";
    }
}

TEST_F (UsbAdapterCommands, OfflineSendsNothing)
{
    adapter->online = false;
    network().clearLog();
    EXPECT_FALSE (adapter->setStartLevel (-60.0f));
    EXPECT_FALSE (adapter->setMaxLevel (0.0f));
    EXPECT_FALSE (adapter->storeToMemory());
    EXPECT_FALSE (adapter->sendMute (1));
    // The serial number read while connecting is still returned, without a frame.
    EXPECT_EQ (adapter->readMicrophoneSerial(), "M12345");
    EXPECT_TRUE (frames().empty());
}

// The text ends at the first zero byte or after 99 bytes, whichever comes first. The row with the
// zero byte passes the length 5, since the literal would otherwise stop after "AB".
TEST_F (UsbAdapterCommands, BarcodeIsACStringOfAtMost99Bytes)
{
    struct Row
    {
        std::string sent;
        std::string kept;
    };
    const Row rows[] = {
        { std::string (150, 'B'), std::string (99, 'B') },
        { std::string (99, 'C'), std::string (99, 'C') },
        { std::string ("AB\0CD", 5), "AB" },
        { "", "" },
        { "X", "X" },
    };
    for (const auto& row : rows)
    {
        usb->barcode = row.sent;
        // A value no row expects, so an empty barcode has to be stored to pass.
        adapter->barcode.set ("old");
        EXPECT_TRUE (adapter->readBarcode());
        EXPECT_EQ (adapter->barcode.get().toStdString(), row.kept) << row.sent.size();
    }
    EXPECT_EQ (frames().back(), "01 19 01");
}

// Only a serial of exactly six bytes is taken. With 7, 5 or 0 bytes the previous one stays and is
// returned, so the middle rows depend on the first having stored A1B2C3.
TEST_F (UsbAdapterCommands, MicrophoneSerialNeedsTheElevenByteReply)
{
    struct Row
    {
        std::string serial;
        int bytes;
        const char* expected;
    };
    const Row rows[] = {
        { "A1B2C3", 6, "A1B2C3" }, { "ZZZZZZZ", 7, "A1B2C3" }, { "QQQQQ", 5, "A1B2C3" }, { "", 0, "A1B2C3" }, { "999999", 6, "999999" },
    };
    for (const auto& row : rows)
    {
        usb->microphoneSerial = row.serial;
        usb->microphoneSerialBytes = row.bytes;
        network().clearLog();
        EXPECT_EQ (adapter->readMicrophoneSerial(), row.expected) << row.serial;
        EXPECT_EQ (adapter->microphoneSerial.get(), row.expected);
        EXPECT_EQ (frames(), Frames ({ "01 51 82" }));
    }

    // A refused read also falls back to the kept number, here the one from the last row.
    setFault (0x51, sim::SimFault::refusal (1));
    EXPECT_EQ (adapter->readMicrophoneSerial(), "999999");
}

// The number at the start of the text counts: leading blanks are skipped, trailing letters are
// ignored, and a text that starts with a letter does not qualify. The limit itself, 2704, is not
// above, and a number too long for an integer still is.
TEST_F (UsbAdapterCommands, BuildNumberAbove2704)
{
    struct Row
    {
        const char* dspSwVersion;
        bool above;
    };
    const Row rows[] = {
        { "2704", false }, { "2705", true }, { "", false }, { "3100abc", true }, { "x3100", false },
        { " 2800", true }, { "-3000", false }, { "99999999999999999999", true },
    };
    for (const auto& row : rows)
    {
        adapter->dspSwVersion.set (row.dspSwVersion);
        EXPECT_EQ (adapter->firmwareAbove2704(), row.above) << "'" << row.dspSwVersion << "'";
    }
}

TEST_F (UsbAdapterCommands, HugeBuildNumberChoosesTheNewKeyScheme)
{
    usb->state.versionText = usbAdapterVersion ("1.2.0.99999999999999");
    // The version is read when connecting, so the changed text needs a newly connected adapter.
    adapter = onlineAdapter();
    usb->queueEvent (0xDC, 0x60000);
    ASSERT_TRUE (adapter->poll());
    EXPECT_EQ (adapter->lastKey.get(), "Power");
}

class ReferenceControllerCommands : public AdapterFixture
{
};

// Both calls edit one field of the volume record and send it as JSON. Each message also carries
// "ref", though it has not changed.
TEST_F (ReferenceControllerCommands, LevelsGoToTheVolumeRecord)
{
    auto& controller = addReferenceController();
    auto adapter = onlineAdapter();
    // Levels no field of the record holds by default, so a level in the wrong field shows.
    EXPECT_TRUE (adapter->setStartLevel (-35.0f));
    EXPECT_TRUE (adapter->setMaxLevel (-6.0f));
    EXPECT_EQ (controller.messages, (std::vector<std::string> { R"({"vol": {"ref": 0.0, "start": -35.0}})",
                                                                R"({"vol": {"max": -6.0, "ref": 0.0}})" }))
        << "no byte-coded level frame, only the volume section";
    for (const auto& frame : frames())
        EXPECT_EQ (frame.rfind ("01 70 00", 0), 0u) << frame;
    const auto stored = adapter->volumeSettings();
    EXPECT_EQ (stored.start, -35.0);
    EXPECT_EQ (stored.max, -6.0);
    // Fields next to the changed ones keep their defaults.
    EXPECT_EQ (stored.level, -60.0);
    EXPECT_EQ (stored.presetLevel, -50.0);

    // The serial number comes from the microphone record here, so no frame is needed.
    network().clearLog();
    auto microphone = adapter->mic.get();
    microphone.sn = "R7";
    adapter->mic.set (microphone);
    EXPECT_EQ (adapter->readMicrophoneSerial(), "R7");
    EXPECT_TRUE (frames().empty());

    // Offline, the call fails before it touches the record: the start level stays at -35.
    adapter->online = false;
    EXPECT_FALSE (adapter->setStartLevel (-20.0f));
    EXPECT_EQ (adapter->volumeSettings().start, -35.0);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
