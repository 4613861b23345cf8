/*
 * Runs firmware uploads against a simulated network and checks the frames, pauses, log lines and
 * progress they produce. Some tests go through NodeRecord and an installed updater factory; most
 * drive the updater directly, where prepare has to set image, address, engine and reporter before
 * start. An upload sends an Init frame with length and sum, then data frames, with a manifest in
 * between for the reference controller and a settling wait for nodes. The simulated receiver can
 * be told to refuse a chosen frame, and its stored data and flash count show what arrived. The
 * last test bypasses the updater and sends frames by hand.
 */
#include "support/firmware/SimImageSource.h"
#include "adapter/Adapter.h"
#include "devices/ModelFactory.h"
#include "firmware/Gen2FirmwareUpdater.h"
#include "firmware/UpdaterFactory.h"
#include "node/NodeRecord.h"
#include "sim/SimDeviceFactory.h"
#include "support/RecordingProgressReporter.h"
#include "support/SimRig.h"
#include "support/WireAndPauses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Step = sim::SimFirmwareReceiver::Step;

constexpr uint32_t kNodeId = 0x123456;
const char* const kV810AImage = "_V810A_sw1_12_2_5047_hw0_2_0_bin";
const char* const kV810AStarted = "Firmware update started: _V810A_sw1_12_2_5047_hw0_2_0_bin";
const char* const kV810AVersionReply = "T-2;M-V810A;S-1.12.2.5000;H-0.2.0;D-0004";
const char* const kV810AIdentity = "V810A 2 0.2.0 1.12.2.5000";

// The plain frame [a 15 2F step] followed by image bytes first .. last - 1 of a counting image
// (byte i is i mod 124).
std::string countingFrame (int address, int step, int first, int last)
{
    std::vector<uint8_t> plain { (uint8_t) address, 0x15, 0x2F, (uint8_t) step };
    // The modulus keeps the values at 0x7B or below, clear of 0x7E, which costs an extra position
    // and would shorten a frame. The values still show their place: byte 115 is 0x73, and byte 124
    // starts again at 0.
    for (int i = first; i < last; ++i)
        plain.push_back ((uint8_t) (i % 124));
    return sim::toHex (plain);
}

// An updater driven directly, with the program's catalogue, the simulator's images and a
// simulated network; every upload frame and pause recorded in order.
class Gen2Upload : public ::testing::Test, protected testsupport::SimRig
{
protected:
    void SetUp() override { ASSERT_TRUE (connect()); }

    // A second-generation node with this version reply, discovered; returns its address.
    int addNode (uint32_t id, const std::string& modelCode, const std::string& versionReply)
    {
        auto state = sim::makeNodeState (id, modelCode);
        state.versionText = versionReply;
        addDevice (state);
        (void) engine().discover();
        return engine().findAddress (id);
    }

    void prepare (const juce::String& identity, int deviceAddress)
    {
        juce::String imageName ("Not available");
        (void) updater.lookupImage (identity, imageName);
        // The updater is given a pointer to this address, not its value, so a test can change it
        // while an upload runs. The network log is cleared last, so that the frames of discovery
        // are not counted as part of the upload.
        address.store (deviceAddress);
        ASSERT_TRUE (updater.prepare (&address, imageName, &engine(), &reporter));
        network().clearLog();
    }

    // Upload frames of one step, as plain hex.
    std::vector<std::string> uploadFrames (Step step)
    {
        std::vector<std::string> kept;
        // The length is checked first because the log also holds short requests such as FF 04,
        // which have no step byte.
        for (const auto& request : network().log())
            if (request.plain.size() > 3 && request.plain[1] == 0x15 && request.plain[2] == 0x2F
                && request.plain[3] == (uint8_t) step)
                kept.push_back (request.plainHex());
        return kept;
    }

    // The updater's own log lines, in order.
    juce::StringArray updaterLines()
    {
        juce::StringArray kept;
        for (const auto& line : log().lines())
            if (line.startsWith ("\t") || line.startsWith ("Firmware update") || line.startsWith ("###"))
                kept.add (line);
        return kept;
    }

    firmwaretest::ScopedSimImages images;
    testsupport::RecordingProgressReporter reporter;
    std::atomic<int> address { 0 };
    Gen2FirmwareUpdater updater;
};

TEST_F (Gen2Upload, ANodeReceivesTheWholeImageAndComesBackWithTheNewVersion)
{
    // The installed factory serves node.updateFirmware below. It is a local object, so it is taken
    // out again at the end of the test, before it is destroyed.
    firmware::UpdaterFactory factory;
    FirmwareUpdaterFactory::install (&factory);
    const int nodeAddress = addNode (kNodeId, "V810A", kV810AVersionReply);
    ASSERT_EQ (nodeAddress, 2);
    // The version the simulated node takes on once it has flashed; versionText reads it back at
    // the end.
    device (kNodeId).firmware.flashVersion = std::array<int, 4> { 1, 12, 2, 5047 };

    auto model = ModelFactory::createForModelCode ("V810A", &engine(), false);
    NodeRecord node;
    node.setEngine (&engine());
    node.setModel (model.get());
    node.setAddress (nodeAddress);
    ASSERT_TRUE (node.initFromNetwork (kNodeId));
    network().clearLog();

    std::vector<std::string> events;
    {
        testsupport::WireAndPauses wire (network());
        EXPECT_TRUE (node.updateFirmware (&reporter));
        events = wire.all();
    }

    // After the step byte come the length, 0x12C = 300, and the sum of the image bytes. The
    // counting image holds two runs of 0 to 123 (2 * 7626) and one of 0 to 51 (1326), together
    // 16578 = 0x40C2.
    std::vector<std::string> expected { "02 15 2F 02 00 00 01 2C 00 00 40 C2 00 00 00 00", "pause 200" };
    // The settling wait: seven pauses of one second, each followed by an FF 04 frame, before the
    // first data goes out.
    for (int round = 0; round < 7; ++round)
    {
        expected.push_back ("pause 1000");
        expected.push_back ("FF 04");
    }
    // A data frame holds up to 115 image bytes, so 300 bytes are split into 115, 115 and 70.
    expected.push_back (countingFrame (2, 0x03, 0, 115));
    expected.push_back (countingFrame (2, 0x03, 115, 230));
    expected.push_back (countingFrame (2, 0x03, 230, 300));
    EXPECT_EQ (events, expected);

    // The percentage is the offset at which the next frame starts, cut to a whole number: 115 of
    // 300 gives 38 and 230 of 300 gives 76. It therefore does not reach 100 before flashing.
    EXPECT_EQ (reporter.statusMessages(),
               juce::StringArray ({ "Initializing...", "Uploading...", "Sending Firmware data:0%", "Sending Firmware data:38%",
                                    "Sending Firmware data:76%", "Flashing..." }));
    // Sending covers the range from 0.3 to 0.8 and uses the percentage already cut: 0.3 + 0.5 *
    // 0.38 is 0.49, and 0.3 + 0.5 * 0.76 is 0.68.
    const std::vector<double> progress { 0.1, 0.3, 0.3, 0.49, 0.68, 0.8 };
    const auto reported = reporter.progress();
    ASSERT_EQ (reported.size(), progress.size());
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_NEAR (reported[i], progress[i], 1e-9) << "progress " << i;

    EXPECT_EQ (updaterLines(),
               juce::StringArray ({ kV810AStarted, "\tInitializing...",
                                    "\tDone initializing", "\tUploading...", "\tSending Firmware data:0%",
                                    "\tSending Firmware data:38%", "\tSending Firmware data:76%",
                                    "\tUploaded. Device will do flashing and boot.", "Firmware update End." }));

    auto& receiver = device (kNodeId).firmware;
    EXPECT_EQ (receiver.data, sim::findSimFirmwareImage (kV810AImage)->bytes);
    EXPECT_EQ (receiver.flashes, 1);
    EXPECT_EQ (device (kNodeId).state.address, 0);   // restarted, waiting to be found

    // The restart cost the node its address, so it has to be discovered again before its new
    // version can be read.
    ASSERT_TRUE (engine().discover());
    node.setAddress (engine().findAddress (kNodeId));
    ASSERT_TRUE (node.initFromNetwork (kNodeId));
    EXPECT_EQ (node.versionText(), "V810A 2 0.2.0 1.12.2.5047");
    juce::String stateText;
    EXPECT_EQ (node.getFirmwareUpdateState (stateText), 0);
    FirmwareUpdaterFactory::install (nullptr);
}

// Without an image for the node nothing goes out and the upload is refused: a hardware tag that
// no row of the table matches, and no image at all (a build without embedded images).
TEST_F (Gen2Upload, WithoutAnImageNothingIsSent)
{
    firmware::UpdaterFactory factory;
    FirmwareUpdaterFactory::install (&factory);
    struct Row { const char* what; uint32_t id; const char* versionReply; const char* missingLine; };
    // The row without an image source has to come last: it replaces the source for the rest of the
    // test, and the first row is meant to fail on its hardware tag while images are there.
    for (const Row& row : { Row { "unknown hardware", kNodeId + 1, "T-2;M-V810A;S-1.12.2.5000;H-9.9.9;D-0004",
                                  "Firmware image not available: no image is listed for this device" },
                            Row { "no image source", kNodeId, kV810AVersionReply,
                                  "Firmware image not available: _V810A_sw1_12_2_5047_hw0_2_0_bin" } })
    {
        SCOPED_TRACE (row.what);
        if (row.id == kNodeId)   // the fixture's images are put back by its own end
            firmware::installImageSource ([] (const juce::String&) { return firmware::ImageBytes {}; });
        const int nodeAddress = addNode (row.id, "V810A", row.versionReply);
        auto model = ModelFactory::createForModelCode ("V810A", &engine(), false);
        NodeRecord node;
        node.setEngine (&engine());
        node.setModel (model.get());
        node.setAddress (nodeAddress);
        ASSERT_TRUE (node.initFromNetwork (row.id));
        // Clears away the frames of discovery and of initFromNetwork, so that the checks below see
        // just what updateFirmware sends.
        network().clearLog();

        EXPECT_FALSE (node.updateFirmware (&reporter));
        EXPECT_TRUE (frames (0x15).empty());
        EXPECT_TRUE (frames (0x04).empty());
        EXPECT_FALSE (log().has ("\tUploaded. Device will do flashing and boot."));
        EXPECT_TRUE (log().has (row.missingLine));
    }
    FirmwareUpdaterFactory::install (nullptr);
}

TEST_F (Gen2Upload, TheReferenceControllerGetsTheManifestAndTheDataFromByte1024)
{
    auto state = sim::makeAdapterState (6);
    state.versionText = "T-1;M-9RC6;S-1.3.2.0;H-0003;D-0110";
    ASSERT_TRUE (network().addDevice (sim::makeSimDevice (state, {})));
    prepare ("Z120A 9 0.0.0 1.3.2.0", 1);

    EXPECT_TRUE (updater.start());

    // Init describes the manifest here, not the data: 0xC8 is 200 bytes, and image bytes 0 to 199
    // add up to 7626 + 2850 = 10476 = 0x28EC.
    EXPECT_EQ (uploadFrames (Step::Init), std::vector<std::string> { "01 15 2F 02 00 00 00 C8 00 00 28 EC 00 00 00 00" });
    // The second manifest frame carries the remaining 85 of the 200 bytes and is filled up with 30
    // zeros to 115. The last data frame, with 70 bytes, is not filled up.
    std::string padded = countingFrame (1, 0x04, 115, 200);
    for (int i = 0; i < 30; ++i)
        padded += " 00";
    EXPECT_EQ (uploadFrames (Step::Manifest), (std::vector<std::string> { countingFrame (1, 0x04, 0, 115), padded }));
    EXPECT_EQ (uploadFrames (Step::Data), (std::vector<std::string> { countingFrame (1, 0x03, 1024, 1139),
                                                                        countingFrame (1, 0x03, 1139, 1254),
                                                                        countingFrame (1, 0x03, 1254, 1324) }));
    EXPECT_TRUE (frames (0x04).empty());
    const auto statuses = reporter.statusMessages();
    ASSERT_GE (statuses.size(), 3);
    // The percentage counts from the start of the image, so data that begins at byte 1024 of 1324
    // starts at 77, not 0.
    EXPECT_EQ (statuses[2], "Sending Firmware data:77%");
    EXPECT_TRUE (log().has ("\tUploading Z120A"));
    EXPECT_TRUE (log().has ("\tManifest data send"));
    EXPECT_FALSE (updater.hasFailed());
    EXPECT_FALSE (updater.isBusy());
}

// The USB adapter flashes after the last data frame and restarts: its USB link is gone once the
// acknowledgement has been read, and comes back with the image's version.
TEST_F (Gen2Upload, TheUsbAdapterRestartsAfterItsFlash)
{
    ASSERT_TRUE (network().addAdapter (5));
    auto& adapter = network().device (0);
    adapter.firmware.restartMs = 200;
    prepare ("TAV Adapter 1 0.0.0 1.3.2.5000", 1);

    EXPECT_TRUE (updater.start());
    EXPECT_FALSE (updater.hasFailed()) << "every frame acknowledged, the last one too";
    ASSERT_EQ (adapter.firmware.flashes, 1);
    EXPECT_EQ (engine().probeAdapter(), 0) << "the link went with the restart";
    EXPECT_FALSE (engine().isUsbConnected());

    // The old link does not come back by itself, so a new connection is needed before the version
    // can be read.
    ASSERT_TRUE (connect()) << "the adapter is back after its restart";
    juce::String model, type, hardware, micro, dsp;
    ASSERT_TRUE (engine().readVersion (1, model, type, hardware, micro, dsp));
    EXPECT_EQ (micro, "1.3.2.5053");
}

TEST_F (Gen2Upload, EscapedBytesCostAPositionEach)
{
    const int nodeAddress = addNode (kNodeId, "V820A", "T-2;M-V820A;S-1.12.1.5000;H-0.2.0;D-0004");
    prepare ("V820A 2 0.2.0 1.12.1.5000", nodeAddress);
    EXPECT_TRUE (updater.start());

    const auto data = uploadFrames (Step::Data);
    ASSERT_EQ (data.size(), 3u);
    // Each 0x7E takes two of the 115 positions, so 113 bytes fill this frame: 111 plain ones and
    // two escaped. The image has 113 + 115 + 2 = 230 bytes, which would fit two frames without
    // escapes; the two that are displaced need a third.
    EXPECT_EQ (sim::fromHex (data[0]).size(), 4u + 113u);   // two 0x7E bytes among them
    EXPECT_EQ (sim::fromHex (data[1]).size(), 4u + 115u);   // from byte 113 on
    EXPECT_EQ (sim::fromHex (data[2]).size(), 4u + 2u);
    EXPECT_EQ (device (kNodeId).firmware.data, sim::findSimFirmwareImage ("_V820A_sw1_12_1_5027_hw0_2_0_bin")->bytes);
}

TEST_F (Gen2Upload, ARefusedInitEndsTheUploadAtOnce)
{
    const int nodeAddress = addNode (kNodeId, "V810A", kV810AVersionReply);
    device (kNodeId).firmware.refuse (Step::Init, 1);
    prepare (kV810AIdentity, nodeAddress);

    // start returns true although the upload fails; the outcome is in hasFailed. The single logged
    // frame shows that Init is not repeated and that the settling wait is not entered.
    EXPECT_TRUE (updater.start());

    EXPECT_EQ (network().log().size(), 1u);
    EXPECT_EQ (updaterLines(), juce::StringArray ({ kV810AStarted, "\tInitializing...",
                                                    "\tNo Ack received!", "\tInitializing failed!",
                                                    "\t### Firmware update FAILED! ###", "Firmware update End." }));
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_FALSE (updater.isBusy());
}

TEST_F (Gen2Upload, ARefusedDataFrameIsTheLastOne)
{
    const int nodeAddress = addNode (kNodeId, "V810A", kV810AVersionReply);
    // Refuses the second of three data frames. The third is then not sent, and the receiver, which
    // lacks part of the image, does not flash.
    device (kNodeId).firmware.refuse (Step::Data, 2);
    prepare (kV810AIdentity, nodeAddress);

    EXPECT_TRUE (updater.start());

    EXPECT_EQ (uploadFrames (Step::Data).size(), 2u);
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_FALSE (updater.isBusy());
    EXPECT_TRUE (log().has ("\t### Firmware update FAILED! ###"));
    EXPECT_EQ (device (kNodeId).firmware.flashes, 0);
}

TEST_F (Gen2Upload, ARefusedManifestStillSendsTheDataButFails)
{
    auto state = sim::makeAdapterState (6);
    state.versionText = "T-1;M-9RC6;S-1.3.2.0;H-0003;D-0110";
    ASSERT_TRUE (network().addDevice (sim::makeSimDevice (state, {})));
    // Refusing the first manifest frame keeps the second from being sent, but the three data
    // frames still follow. The failure has to be remembered through them and reported at the end.
    network().findDevice (state.uniqueId)->firmware.refuse (Step::Manifest, 1);
    prepare ("Z120A 9 0.0.0 1.3.2.0", 1);

    EXPECT_TRUE (updater.start());

    EXPECT_EQ (uploadFrames (Step::Manifest).size(), 1u);
    EXPECT_EQ (uploadFrames (Step::Data).size(), 3u);
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_TRUE (log().has ("\t### Firmware update FAILED! ###"));
    EXPECT_TRUE (log().has ("Firmware update End."));
}

// Things that happen while the upload waits for the device to settle.
TEST_F (Gen2Upload, DuringTheSettlingWait)
{
    const int nodeAddress = addNode (kNodeId, "V810A", kV810AVersionReply);

    SCOPED_TRACE ("the address drops to 0");
    prepare (kV810AIdentity, nodeAddress);
    int settlingPauses = 0;
    // Pauses of other lengths, such as the 200 ms after Init, do not count, so the address changes
    // in the third of the seven settling rounds. The updater sees the change through the pointer
    // it got in prepare.
    platform::setPauseObserver ([&] (int ms) {
        if (ms == 1000 && ++settlingPauses == 3)
            address.store (0);
    });
    EXPECT_TRUE (updater.start());
    // The observer refers to locals of this test, so it is taken out as soon as the upload has
    // returned.
    platform::setPauseObserver (nullptr);
    EXPECT_TRUE (uploadFrames (Step::Data).empty());   // sent to address 0: never on the wire
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_TRUE (log().has ("\t### Firmware update FAILED! ###"));

    SCOPED_TRACE ("a second start while held");
    prepare (kV810AIdentity, nodeAddress);
    bool secondStarted = false;
    size_t framesAtSecondStart = 0, framesAfterSecondStart = 0;
    platform::setPauseObserver ([&] (int ms) {
        if (ms != 1000 || secondStarted)
            return;
        // Set before the nested start, so that the observer returns at once if that call pauses
        // too. The nested start returns true but sends nothing, and the outer upload goes on to
        // send its three data frames.
        secondStarted = true;
        framesAtSecondStart = network().log().size();
        EXPECT_TRUE (updater.isBusy());
        EXPECT_TRUE (updater.start());
        framesAfterSecondStart = network().log().size();
    });
    EXPECT_TRUE (updater.start());
    platform::setPauseObserver (nullptr);
    EXPECT_TRUE (secondStarted);
    EXPECT_EQ (framesAfterSecondStart, framesAtSecondStart);
    EXPECT_EQ (uploadFrames (Step::Init).size(), 1u);
    EXPECT_EQ (uploadFrames (Step::Data).size(), 3u);

    SCOPED_TRACE ("a stop request");
    prepare (kV810AIdentity, nodeAddress);
    platform::setPauseObserver ([&] (int ms) {
        if (ms == 1000)
            reporter.requestExit();
    });
    EXPECT_TRUE (updater.start());
    platform::setPauseObserver (nullptr);
    EXPECT_TRUE (uploadFrames (Step::Data).empty());
    EXPECT_TRUE (updater.hasFailed());
    EXPECT_FALSE (updater.isBusy());
    const auto lines = updaterLines();
    ASSERT_GE (lines.size(), 2);
    // The captured log still holds the lines of the two uploads before, so just the last two lines
    // are compared.
    EXPECT_EQ (lines[lines.size() - 2], "\t### Firmware update FAILED! ###");
    EXPECT_EQ (lines[lines.size() - 1], "Firmware update End.");
}

TEST_F (Gen2Upload, TheReceiverKeepsTheOldFirmwareWhenTheSumDiffers)
{
    const int nodeAddress = addNode (kNodeId, "V810A", kV810AVersionReply);
    address.store (nodeAddress);
    HNetMessage message;
    const auto send = [&] (std::initializer_list<uint8_t> bytes) {
        message.clear();
        for (const uint8_t b : bytes)
            message.tx.append (b);
        message.tx.length = message.tx.position + 3;
        return hnet::isAcknowledged (engine().exchange (message));
    };
    const auto a = (uint8_t) nodeAddress;
    // Announces 2 bytes with a sum of 5; the data frame then carries 01 01, whose sum is 2. Both
    // frames are acknowledged all the same, so the mismatch shows in the receiver's rejection text
    // and not in a reply.
    ASSERT_TRUE (send ({ a, 0x15, 0x2F, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00 }));
    ASSERT_TRUE (send ({ a, 0x15, 0x2F, 0x03, 0x01, 0x01 }));

    const auto& receiver = device (kNodeId).firmware;
    EXPECT_EQ (receiver.flashes, 0);
    EXPECT_FALSE (receiver.rejection.empty());
    EXPECT_EQ (device (kNodeId).state.versionText, kV810AVersionReply);
    // A node that has flashed restarts and drops to address 0, so the kept address shows that no
    // restart took place.
    EXPECT_EQ (device (kNodeId).state.address, nodeAddress);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
