/*
 * Drives a firmware flash of a simulated U740A and compares the requests sent, the flash contents,
 * the reports and the backup with what a run must produce. SetUp puts the node at address 2 and
 * clears the log; a test then plants a fault, a callback or a cable pull, calls updateFirmware,
 * which returns once the run has ended, and reads the log. The expected order is handler, settings
 * read, first program part, switch, second part, confirmation, serial text, settings restore,
 * boot. The block counts of that sequence (11, 1, 308) also place the faults.
 */
#include "support/firmware/SimImageSource.h"
#include "core/NodeListLock.h"
#include "devices/ModelFactory.h"
#include "firmware/FirmwareImages.h"
#include "firmware/Gen1FirmwareUpdater.h"
#include "firmware/UpdaterFactory.h"
#include "node/NodeRecord.h"
#include "sim/SimFirmwareImages.h"
#include "sim/SimGen1Device.h"
#include "sim/SimGen1ImageMaker.h"
#include "support/RecordingProgressReporter.h"
#include "support/SimRig.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using Bytes = std::vector<uint8_t>;
using Access = sim::SimGen1Flash::Access;

constexpr uint32_t kFlashedId = 0x0740A1;   // 475297 in decimal
constexpr const char* kFlashedSerial = "740A1-SERIAL";

// Joins the fixed head of a request and an optional data tail into the hex text that the log is
// compared with: { 0x02, 0x32 } gives "02 32".
std::string hexOf (std::initializer_list<uint8_t> head, const uint8_t* tail = nullptr, size_t tailCount = 0)
{
    Bytes bytes (head);
    if (tail != nullptr)
        bytes.insert (bytes.end(), tail, tail + tailCount);
    return sim::toHex (bytes);
}

// The memory requests as the device is sent them.
std::string writeFrame (int a, uint32_t at, const uint8_t* bytes, size_t count)
{
    // The flash address goes out high byte first: a write to 0x3C32 on device 2 begins "02 15 06
    // 00 3C 32".
    return hexOf ({ (uint8_t) a, 0x15, 0x06, (uint8_t) (at >> 16), (uint8_t) (at >> 8), (uint8_t) at }, bytes, count);
}
std::string readFrame (int a, uint32_t at, int count)
{
    // The count travels in one byte, so a read can ask for at most 255 bytes; the runs here use 1,
    // 12, 32 and 50.
    return hexOf ({ (uint8_t) a, 0x07, (uint8_t) (at >> 16), (uint8_t) (at >> 8), (uint8_t) at, (uint8_t) count });
}
std::string eraseFrame (int a, uint32_t sector)
{
    // Sectors start on multiples of 512, so the low address byte is zero: sector 0x4400 on device
    // 2 gives "02 15 30 00 44 00".
    return hexOf ({ (uint8_t) a, 0x15, 0x30, (uint8_t) (sector >> 16), (uint8_t) (sector >> 8), 0x00 });
}

// A U740A at address 2 running the first image of its chain's older pairs, with the program's
// factory, the simulator's images and a flash context of the test's own: a busy flag set as the
// progress window sets it, a System folder and a node-list lock.
class Gen1FlashRun : public ::testing::Test, protected testsupport::SimRig
{
protected:
    // Fatal assertions work here, unlike in a constructor, and a failed one keeps the test body
    // from running.
    void SetUp() override
    {
        ASSERT_TRUE (startWithDevice (kFlashedId, "U740A"));
        ASSERT_TRUE (systemFolder.isDirectory());
        factory.setGen1Context ({ &busy, systemFolder, &nodeListLock });
        model = ModelFactory::createForModelCode ("U740A", &engine(), false);
        model->setUniqueId (kFlashedId);
        node.setFirmwareUpdaterFactory (&factory);
        node.setEngine (&engine());
        node.setModel (model.get());
        node.setAddress (engine().findAddress (kFlashedId));
        ASSERT_EQ (node.address(), 2);
        ASSERT_TRUE (node.initFromNetwork (kFlashedId));
        ASSERT_EQ (node.versionText(), "U740A 2 0008 0154 0250");
        node.setSerialNumber (kFlashedSerial);
        // These two come last: the flag has to be set when the run begins, and clearing the log
        // drops the requests made by the setup above, so that the log starts with the run.
        busy.store (true);
        network().clearLog();
    }

    ~Gen1FlashRun() override { (void) systemFolder.deleteRecursively(); }

    // A cast to a reference throws when the device is of another type, so a wrong setup fails the
    // test instead of going on with a null pointer.
    sim::SimGen1Flash& flash() { return dynamic_cast<sim::SimGen1Device&> (device (kFlashedId)).flash; }
    const Bytes& imageMemory() const { return sim::findSimFirmwareImage (sim::kSimU740AVariant0Image)->memory; }
    // The node makes its updater on demand, so this can be used once a firmware state query or an
    // update has been made.
    Gen1FirmwareUpdater& updater() { return dynamic_cast<Gen1FirmwareUpdater&> (*node.updaterGen1()); }

    // The flash's requests (memory, switch and boot) to either address the node held.
    std::vector<std::string> flashFrames (int firstAddress, int secondAddress)
    {
        // The node may hold a new address after its restart, hence two addresses; a caller may
        // pass the same one twice. Requests with other command bytes, such as 0x04, are left out,
        // and the order of sending is kept.
        std::vector<std::string> kept;
        for (const auto& request : network().log())
        {
            const auto& plain = request.plain;
            if (plain.size() < 2 || (plain[0] != firstAddress && plain[0] != secondAddress))
                continue;
            if (plain[1] == 0x15 || plain[1] == 0x07 || plain[1] == 0x32 || plain[1] == 0x1A)
                kept.push_back (request.plainHex());
        }
        return kept;
    }

    // The requests a whole run sends to the node (at 2, then at `a` after the restart).
    std::vector<std::string> wholeRun (int a, bool restore)
    {
        // With restore set, settings must already hold 1024 bytes, because the last loop takes 32
        // pieces of 32 bytes from it. Without restore it is not read and may be empty.
        const auto& image = imageMemory();
        std::vector<std::string> frames { eraseFrame (2, 0x3C00), readFrame (2, 0x000002, 1) };
        // Ten blocks of 50 bytes and one of 12 fill the 512 bytes of the handler sector. Each is
        // read back right after its write; the last one lies at 0x3C00 + 500 = 0x3DF4.
        for (int block = 0; block < 11; ++block)
        {
            const uint32_t at = 0x3C00 + 50 * (uint32_t) block;
            const int count = block == 10 ? 12 : 50;
            frames.push_back (writeFrame (2, at, image.data() + at, (size_t) count));
            frames.push_back (readFrame (2, at, count));
        }
        // The 1024 bytes of settings take 32 reads. They have to be read before the program
        // phases, whose erases cover 0x7600 to 0x79FF.
        for (uint32_t at = 0x7600; at < 0x7A00; at += 32)
            frames.push_back (readFrame (2, at, 32));
        // Both phases fill the same flash range from different parts of the image. Stepping from
        // 0x4000 to 0x7C00 by 512 gives 31 erases; 307 blocks of 50 and one of 10 give 15360
        // bytes, ending at 0x7BFF. The sector at 0x7C00 is erased but gets no data.
        const auto programPhase = [&] (int address, uint32_t imageStart) {
            // The byte at 0x7BFF is zeroed before a phase erases anything, and holds 0x55 only
            // after the second phase has been confirmed.
            const uint8_t zero = 0x00;
            frames.push_back (writeFrame (address, 0x7BFF, &zero, 1));
            for (uint32_t sector = 0x4000; sector <= 0x7C00; sector += 512)
                frames.push_back (eraseFrame (address, sector));
            for (int block = 0; block < 308; ++block)
            {
                const uint32_t offset = 50 * (uint32_t) block;
                frames.push_back (writeFrame (address, 0x4000 + offset, image.data() + imageStart + offset, block == 307 ? 10 : 50));
            }
        };
        // Image bytes 0x0000 to 0x3BFF go to address 2, the switch request restarts the device,
        // and image bytes 0x4000 to 0x7BFF go to the address it holds afterwards.
        programPhase (2, 0x0000);
        frames.push_back ("02 32");
        programPhase (a, 0x4000);
        // The 0x55 replaces the last program byte and is read back before 0xB7 goes to 0x000002.
        // The read after that asks for 0x7BFF again, not for 0x000002.
        const uint8_t confirm = 0x55, handlerConfirm = 0xB7;
        frames.push_back (writeFrame (a, 0x7BFF, &confirm, 1));
        frames.push_back (readFrame (a, 0x7BFF, 1));
        frames.push_back (writeFrame (a, 0x000002, &handlerConfirm, 1));
        frames.push_back (readFrame (a, 0x7BFF, 1));
        const std::string serial (kFlashedSerial);
        // The serial text is framed by zero bytes: one follows the two command bytes and one
        // closes the text.
        Bytes serialRequest { (uint8_t) a, 0x15, 0x19, 0x00 };
        serialRequest.insert (serialRequest.end(), serial.begin(), serial.end());
        serialRequest.push_back (0x00);
        frames.push_back (sim::toHex (serialRequest));
        if (restore)
        {
            // The settings span two sectors of 512 bytes, and both are erased before the first of
            // the 32 writes.
            frames.push_back (eraseFrame (a, 0x7600));
            frames.push_back (eraseFrame (a, 0x7800));
            for (uint32_t at = 0x7600; at < 0x7A00; at += 32)
                frames.push_back (writeFrame (a, at, settings.data() + (at - 0x7600), 32));
        }
        frames.push_back (sim::toHex ({ (uint8_t) a, 0x1A }));
        return frames;
    }

    // Members are destroyed in reverse order, so the node goes before the model and the factory it
    // points to, and the factory before the lock and the busy flag in its context. Keep that order
    // when adding members.
    firmwaretest::ScopedSimImages images;
    juce::File systemFolder = testsupport::makeUniqueTempFolder ("gen1-flash-system");
    std::atomic<bool> busy { false };
    NodeListLock nodeListLock;
    firmware::UpdaterFactory factory;
    std::unique_ptr<DeviceModel> model;
    NodeRecord node;
    testsupport::RecordingProgressReporter reporter;
    Bytes settings;   // the stored settings the device held before the run
};

TEST_F (Gen1FlashRun, AWholeRunFlashesBothPhasesKeepsTheSettingsAndBootsTheNewVersion)
{
    // Both copies have to be taken before the run, which erases this range. wholeRun and the
    // backup check below read settings.
    const auto before = flash().memory;
    settings.assign (before.begin() + 0x7600, before.begin() + 0x7A00);
    ASSERT_EQ (settings[0], 'U');
    // Cleared after the last microcontroller write, the flag is set again once the node is back.
    bool busyInDspPhase = false;
    // The count is the running number of accesses of that kind. Eleven handler blocks, one init
    // write and 308 program blocks make 320, the last write before the switch; write 321 is the
    // DSP phase's init write, by which time the run must have set the flag again.
    flash().onAccess = [&] (Access access, int count) {
        if (access == Access::Write && count == 11 + 1 + 308)
            busy.store (false);
        if (access == Access::Write && count == 11 + 1 + 308 + 1)
            busyInDspPhase = busy.load();
    };

    EXPECT_TRUE (node.updateFirmware (&reporter));
    EXPECT_TRUE (busyInDspPhase);

    // The restarted device may come back at another address, so it is looked up by its id before
    // the frames are compared.
    const int a = engine().findAddress (kFlashedId);
    ASSERT_NE (a, 0);
    EXPECT_EQ (node.address(), a);
    EXPECT_TRUE (model->isOnline());   // the model holds the new address too
    EXPECT_EQ (flashFrames (2, a), wholeRun (a, true));
    EXPECT_EQ (frames (0x04).size(), 15u);
    EXPECT_EQ (frames (0x04).front(), "FF 04");

    // The flash: the handler and both program parts from the image, the settings as they were,
    // the confirmation bytes.
    const auto& image = imageMemory();
    // The order of these copies matters: the program range also covers the settings and 0x7BFF, so
    // those go on top of it. The first phase leaves no trace in this range, since the second
    // writes over the same addresses.
    auto expected = before;
    std::copy (image.begin() + 0x3C00, image.begin() + 0x3E00, expected.begin() + 0x3C00);
    std::copy (image.begin() + 0x4000, image.begin() + 0x7C00, expected.begin() + 0x4000);
    std::copy (settings.begin(), settings.end(), expected.begin() + 0x7600);
    expected[0x7BFF] = 0x55;
    expected[0x000002] = 0xB7;
    EXPECT_TRUE (flash().memory == expected);
    EXPECT_EQ (flash().serialText, std::optional<std::string> (kFlashedSerial));
    EXPECT_EQ (flash().boots, 1);
    EXPECT_EQ (flash().confirmedBoots, 1);
    ASSERT_TRUE (node.readIdentity());
    EXPECT_EQ (node.versionText(), "U740A 2 0008 0300 0300");

    // A repeated value is a report of its own, so 0.1 and 0.6 count twice among the 16 and must
    // not be merged.
    const std::vector<double> progress { 0.1, 0.1, 0.2, 0.25, 0.35, 0.45, 0.5, 0.6, 0.6, 0.65, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0 };
    const auto reported = reporter.progress();
    ASSERT_EQ (reported.size(), progress.size());
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_NEAR (reported[i], progress[i], 1e-9) << "progress " << i;
    EXPECT_EQ (reporter.statusMessages(),
               juce::StringArray ({ "Initializing...", "Reading Stored settings...", "Init writing (uC)...", "Erasing flash (uC)...",
                                    "Writing flash (uC)...", "Updating software (uC)...", "Waiting node back (uC)...",
                                    "Node is back (uC)...", "Init writing (DSP)...", "Erase flash (DSP)...", "Writing flash (DSP)...",
                                    "Confirming update...", "Finishing update...", "Booting monitor..." }));
    EXPECT_TRUE (log().has ("Update Started"));
    EXPECT_TRUE (log().has ("\tUpdating firmware handler 1..."));
    EXPECT_TRUE (log().has ("\twriteStoredSector"));
    EXPECT_FALSE (busy.load());
    EXPECT_FALSE (node.updaterGen1()->hasFailed());

    // The backup: the settings read, then 1024 bytes 0xFF, named by the id in decimal.
    juce::MemoryBlock backup;
    ASSERT_TRUE (systemFolder.getChildFile ("475297.bin").loadFileAsData (backup));
    Bytes expectedBackup (settings);
    expectedBackup.resize (2048, 0xFF);
    EXPECT_EQ (Bytes (static_cast<const uint8_t*> (backup.getData()), static_cast<const uint8_t*> (backup.getData()) + backup.getSize()),
               expectedBackup);
}

TEST_F (Gen1FlashRun, SettingsThatAreNotValidAreBackedUpButNeitherErasedNorWritten)
{
    // A first byte other than 'U' is enough to make the run skip the two settings erases and the
    // 32 writes.
    flash().memory[0x7600] = 'X';
    const auto before = flash().memory;

    EXPECT_TRUE (node.updateFirmware (&reporter));

    const int a = engine().findAddress (kFlashedId);
    EXPECT_EQ (flashFrames (2, a), wholeRun (a, false));
    // Two fewer than in the run that restores the settings.
    EXPECT_EQ (frames (0x04).size(), 13u);
    EXPECT_EQ (flash().boots, 1);
    EXPECT_EQ (flash().memory[0x7600], imageMemory()[0x7600]);   // the DSP part's byte: nothing put back
    EXPECT_FALSE (log().has ("\tErase stored settings..."));
    EXPECT_FALSE (busy.load());
    EXPECT_FALSE (node.updaterGen1()->hasFailed());

    juce::MemoryBlock backup;
    ASSERT_TRUE (systemFolder.getChildFile ("475297.bin").loadFileAsData (backup));
    ASSERT_EQ (backup.getSize(), 2048u);
    EXPECT_EQ (static_cast<const uint8_t*> (backup.getData())[0], 'X');
    // Backup byte 1023 is flash address 0x7600 + 1023 = 0x79FF, the last byte of the settings;
    // byte 1024 is the first of the padding.
    EXPECT_EQ (static_cast<const uint8_t*> (backup.getData())[1023], before[0x79FF]);
    EXPECT_EQ (static_cast<const uint8_t*> (backup.getData())[1024], 0xFF);
}

// A fault of the simulated device, the status the run ends on and whether the busy flag is still
// set afterwards (the progress window clears it later).
struct FlashFault
{
    const char* what;
    // Called before the run starts. The image is passed so that a fault can be derived from the
    // bytes that are about to be written.
    std::function<void (sim::SimGen1Flash&, const Bytes& image)> set;
    const char* lastStatus;
    bool busyAfter;
    // The request the run ends with (at address 2 or, after the restart, at `a`).
    std::function<std::string (int a)> lastRequest;
};

// refuse takes a kind of access and its running number within the whole run. Erase 4 is the
// handler's one plus the third program sector, 0x4400; erase 64 is 1 + 31 + 31 + 1, the first
// settings sector. The stuck byte is the complement of the image's byte, so the comparison is sure
// to differ, yet the run ends only after the last handler block has been read back.
const FlashFault kFlashFaults[] {
    { "a stuck byte in the handler",
      [] (sim::SimGen1Flash& flash, const Bytes& image) { flash.stickByte (0x3C10, (uint8_t) ~image[0x3C10]); },
      "Initializing...", true, [] (int) { return readFrame (2, 0x3C00 + 500, 12); } },
    { "the third erase of the microcontroller phase refused",
      [] (sim::SimGen1Flash& flash, const Bytes&) { flash.refuse (Access::Erase, 4); },
      "Erasing flash (uC)...", true, [] (int) { return eraseFrame (2, 0x4400); } },
    { "the DSP phase's init write refused",
      [] (sim::SimGen1Flash& flash, const Bytes&) { flash.refuse (Access::Write, 11 + 1 + 308 + 1); },
      "Init writing (DSP)...", false,
      [] (int a) { const uint8_t zero = 0; return writeFrame (a, 0x7BFF, &zero, 1); } },
    { "the stored settings' erase refused",
      [] (sim::SimGen1Flash& flash, const Bytes&) { flash.refuse (Access::Erase, 1 + 31 + 31 + 1); },
      "Finishing update...", false, [] (int a) { return eraseFrame (a, 0x7600); } },
    { "never back after the switch",
      [] (sim::SimGen1Flash& flash, const Bytes&) { flash.neverBackAfterSwitch = true; },
      "Waiting node back (uC)...", false, [] (int) { return std::string ("02 32"); } },
};

// Takes over the whole setup of Gen1FlashRun. The parameter is an index into kFlashFaults, and the
// row's text is put into the trace of a failure.
class Gen1FlashFault : public Gen1FlashRun, public ::testing::WithParamInterface<size_t>
{
};

TEST_P (Gen1FlashFault, EndsTheRunFailedAtItsStep)
{
    const auto& fault = kFlashFaults[GetParam()];
    SCOPED_TRACE (fault.what);
    fault.set (flash(), imageMemory());

    EXPECT_FALSE (node.updateFirmware (&reporter));

    EXPECT_TRUE (node.updaterGen1()->hasFailed());
    // The flag is still set after the two faults that come before the switch, and clear after the
    // three that come later.
    EXPECT_EQ (busy.load(), fault.busyAfter);
    const auto statuses = reporter.statusMessages();
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_EQ (statuses[statuses.size() - 1], fault.lastStatus);
    EXPECT_FALSE (statuses.contains ("Booting monitor..."));
    EXPECT_EQ (flash().boots, 0);

    // A node lost after the switch holds address 0; the requests to look at are then those sent to
    // 2.
    const int a = node.address() != 0 ? node.address() : 2;
    const auto sent = flashFrames (2, a);
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.back(), fault.lastRequest (a));
}

// Range leaves out its end, so five rows give the indices 0 to 4, and a row added to the table is
// run without a change here.
INSTANTIATE_TEST_SUITE_P (Faults, Gen1FlashFault, ::testing::Range (size_t { 0 }, std::size (kFlashFaults)));

// What each fault shows beyond where the run ended.
TEST_F (Gen1FlashRun, AHandlerDifferenceStillWritesAndComparesEveryBlockButReadsNoSettings)
{
    flash().stickByte (0x3C10, (uint8_t) ~imageMemory()[0x3C10]);
    EXPECT_FALSE (node.updateFirmware (&reporter));
    int handlerWrites = 0, handlerReads = 0;
    for (const auto& frame : flashFrames (2, 2))
    {
        // rfind with position 0 tests for a prefix, and the result adds 0 or 1. Blocks 0 to 5
        // start in 0x3Cxx and blocks 6 to 10 in 0x3Dxx (block 6 at 0x3C00 + 300 = 0x3D2C), so both
        // prefixes are needed.
        handlerWrites += frame.rfind ("02 15 06 00 3C", 0) == 0 || frame.rfind ("02 15 06 00 3D", 0) == 0;
        handlerReads += frame.rfind ("02 07 00 3C", 0) == 0 || frame.rfind ("02 07 00 3D", 0) == 0;
    }
    EXPECT_EQ (handlerWrites, 11);
    EXPECT_EQ (handlerReads, 11);
    EXPECT_FALSE (log().has ("\tReading Stored settings..."));
    EXPECT_EQ (updater().statusText(), "Updating firmware handler 2...");   // the window still shows "Initializing..."
}

TEST_F (Gen1FlashRun, ANodeThatNeverComesBackIsWaitedForTwoHundredPasses)
{
    flash().neverBackAfterSwitch = true;
    EXPECT_FALSE (node.updateFirmware (&reporter));
    // Each pass of the wait reports the same status again, so counting the message counts the
    // passes.
    const auto statuses = reporter.statusMessages();
    EXPECT_EQ (std::count (statuses.begin(), statuses.end(), juce::String ("Waiting node back (uC)...")), 200);
    EXPECT_FALSE (statuses.contains ("Node is back (uC)..."));
}

TEST_F (Gen1FlashRun, NothingIsSentWithoutAnAddressOrAGoodImage)
{
    // A scoped trace lasts until its block ends, so a failure in the third case also shows the
    // texts of the first two; the latest one names the case.
    SCOPED_TRACE ("no address when the run starts");
    juce::String stateText;
    (void) node.getFirmwareUpdateState (stateText);   // makes the node's updater
    // The three cases share this reference, so the node has to keep the same updater from one to
    // the next.
    auto& flasher = updater();
    node.setAddress (0);
    // run is called directly here, so the engine, the window and the node have to be set by hand
    // first.
    flasher.setEngine (&engine());
    flasher.setWindow (&reporter);
    flasher.setNode (&node);
    flasher.run();
    EXPECT_TRUE (network().log().empty());
    EXPECT_EQ (reporter.statusMessages(), juce::StringArray ({ "Node not found!" }));
    EXPECT_EQ (flasher.statusText(), "Node not found!");
    // SetUp left the flag set, so a run that gives up before its first request must still clear
    // it.
    EXPECT_FALSE (busy.load());
    EXPECT_TRUE (flasher.hasFailed());

    SCOPED_TRACE ("no image for the versions: \"Not available\"");
    engine().setUniqueId (2, kFlashedId);   // dropping the address freed the entry
    node.setAddress (2);
    // Changing the device's text does not reach the node until readIdentity fetches it. The log is
    // cleared after that request, so an empty log shows that the update itself sent nothing.
    device (kFlashedId).state.identityText = "U740A 2 0008 9999 9999";
    ASSERT_TRUE (node.readIdentity());
    network().clearLog();
    EXPECT_FALSE (node.updateFirmware (&reporter));
    EXPECT_TRUE (network().log().empty());
    EXPECT_TRUE (flasher.hasFailed());

    SCOPED_TRACE ("an image whose text does not parse");
    // Back to versions that have an image, so the lookup succeeds and the failure has to come from
    // the image's text.
    device (kFlashedId).state.identityText = "U740A 2 0008 0154 0250";
    ASSERT_TRUE (node.readIdentity());
    // Read as Intel HEX, the first record's bytes 02, 12 and AB add up to 0xBF, which calls for
    // the checksum 0x41; 0x42 is one too high. The second record is a regular end of file.
    const std::string badText = ":0200000012AB42\r\n:00000001FF";
    const Bytes badImage = sim::scrambleGen1Image (Bytes (badText.begin(), badText.end()));
    // The source passes on a pointer into the local badImage, so it must not be asked for this
    // image after the test body ends. Other names get the simulator's image, or an empty result
    // when there is none.
    firmware::installImageSource ([&badImage] (const juce::String& name) {
        if (name == sim::kSimU740AVariant0Image)
            return firmware::ImageBytes { badImage.data(), badImage.size() };
        const auto* simImage = sim::findSimFirmwareImage (name.toStdString());
        return simImage != nullptr ? firmware::ImageBytes { simImage->bytes.data(), simImage->bytes.size() } : firmware::ImageBytes {};
    });
    network().clearLog();
    EXPECT_FALSE (node.updateFirmware (&reporter));
    EXPECT_TRUE (network().log().empty());
    EXPECT_TRUE (flasher.hasFailed());
}

TEST_F (Gen1FlashRun, AStopDuringTheMicroWritesSendsNothingMore)
{
    // Write 50 is made up of 11 handler blocks, the init write and program blocks 0 to 37. The
    // exit is requested while that write is being handled, so the block at 0x4000 + 1850 is the
    // last request to go out.
    flash().onAccess = [this] (Access access, int count) {
        if (access == Access::Write && count == 50)
            reporter.requestExit();
    };
    EXPECT_FALSE (node.updateFirmware (&reporter));

    const auto sent = network().log();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.back().plainHex(), writeFrame (2, 0x4000 + 37 * 50, imageMemory().data() + 37 * 50, 50));
    EXPECT_EQ (flash().writes, 50);
    EXPECT_TRUE (node.updaterGen1()->hasFailed());
    // A stop clears the flag, unlike the refused erase in this same phase, which leaves it set.
    EXPECT_FALSE (busy.load());
}

// The USB cable pulled as the flash reaches a step and plugged in again at a later report (each
// report of the run seen as its step text or progress), or when the run has ended if that report
// never comes; a report that plugs it in waits until the transport has opened the link anew.
class CablePulledDuringTheFlash : public testsupport::RecordingProgressReporter
{
public:
    using Report = std::function<bool (const juce::String& status, double progress)>;

    CablePulledDuringTheFlash (sim::SimNetworkRig& simRig, juce::String pullAtStatus, Report backAtReport)
        : rig (simRig), pullAt (std::move (pullAtStatus)), backAt (std::move (backAtReport))
    {
    }

    // The report is recorded before the cable is touched. The else keeps the report that pulls the
    // cable from plugging it in again at once, and -1.0 tells backAt that this is a step text and
    // not a progress value.
    void setStatusMessage (const juce::String& message) override
    {
        RecordingProgressReporter::setStatusMessage (message);
        if (! pulled && message == pullAt)
        {
            rig.backend().unplug (sim::kSimAdapterPath);
            pulled = true;
        }
        else if (pulled && backAt (message, -1.0))
            plugBackIn();
    }

    // A progress report reaches backAt with an empty status. It can bring the cable back but
    // cannot pull it, since the pull goes by step text.
    void setProgress (double progress) override
    {
        RecordingProgressReporter::setProgress (progress);
        if (pulled && backAt ({}, progress))
            plugBackIn();
    }

    void plugBackIn()
    {
        // Does nothing unless the cable is out, so a test can call this after the run whether or
        // not a report has already plugged it in.
        if (! pulled || back)
            return;
        back = true;
        EXPECT_TRUE (rig.backend().replug (sim::kSimAdapterPath));
        EXPECT_TRUE (rig.connect());
    }

    bool pulled = false;
    bool back = false;

private:
    // Held by reference, so the rig has to outlive the reporter.
    sim::SimNetworkRig& rig;
    const juce::String pullAt;
    const Report backAt;
};

struct CableOut
{
    const char* what;
    const char* pulledAt;                       // the step text the cable is pulled at
    CablePulledDuringTheFlash::Report backAt;   // the report it is plugged in again at
    bool backDuringTheRun;                      // that report comes before the run ends
    bool switched;                              // the device restarted on its new program
    const char* logged;                         // why the update failed
};

const auto kNeverDuringTheRun = [] (const juce::String&, double) { return false; };

// The first row waits for the 0.5 that is reported after the step text it is pulled at. Step texts
// pass -1.0 and cannot match it, and 0.5 is exact in binary, so comparing with == works.
const CableOut kCableOuts[] {
    // After the last microcontroller block's acknowledgement, before the switch request. An
    // unsent switch request ends the run before its wait for the restarted device begins.
    { "pulled before the switch request, back at once", "Updating software (uC)...",
      [] (const juce::String&, double progress) { return progress == 0.5; }, true, false,
      "\tThe switch request could not be sent: the update did not finish" },
    { "pulled before the switch request, back once the run has ended", "Updating software (uC)...", kNeverDuringTheRun,
      false, false, "\tThe switch request could not be sent: the update did not finish" },
    { "pulled before the boot request, back once the run has ended", "Booting monitor...", kNeverDuringTheRun, false, true,
      "\tThe boot request could not be sent: the update did not finish" },
};

class Gen1FlashCableOut : public Gen1FlashRun, public ::testing::WithParamInterface<size_t>
{
};

// A request that never left cannot have restarted the device: the update fails, and the device,
// whatever address it kept, is found by the next discovery once the link is back.
TEST_P (Gen1FlashCableOut, FailsTheUpdateAndLeavesTheDeviceToBeFoundAgain)
{
    const auto& cable = kCableOuts[GetParam()];
    SCOPED_TRACE (cable.what);
    CablePulledDuringTheFlash puller (*this, cable.pulledAt, cable.backAt);

    EXPECT_FALSE (node.updateFirmware (&puller));

    EXPECT_TRUE (puller.pulled);
    EXPECT_EQ (puller.back, cable.backDuringTheRun) << "the cable back at the moment the row names";
    EXPECT_TRUE (node.updaterGen1()->hasFailed());
    EXPECT_TRUE (log().has (cable.logged));
    EXPECT_FALSE (busy.load());
    EXPECT_EQ (flash().boots, 0);
    // The row pulled at "Booting monitor..." has already been through one switch; the other two
    // end before any.
    EXPECT_EQ (flash().switches, cable.switched ? 1 : 0);
    if (! cable.switched)
    {
        EXPECT_FALSE (puller.statusMessages().contains ("Waiting node back (uC)...")) << "no wait for a restart";
        EXPECT_FALSE (puller.statusMessages().contains ("Booting monitor..."));
    }

    // The link has to be up before the discovery below, and in two of the rows the cable is still
    // out here.
    puller.plugBackIn();
    (void) engine().discover();
    const int found = engine().findAddress (kFlashedId);
    EXPECT_NE (found, 0);
    // The simulator's own record has to agree with the engine's table; the address need not be the
    // one from before the run.
    EXPECT_EQ (network().stateOfId (kFlashedId).address, found);
    if (! cable.switched)
    {
        EXPECT_EQ (network().stateOfId (kFlashedId).identityText, "U740A 2 0008 0154 0250");   // still the old program
    }
}

INSTANTIATE_TEST_SUITE_P (Moments, Gen1FlashCableOut, ::testing::Range (size_t { 0 }, std::size (kCableOuts)));

TEST_F (Gen1FlashRun, ASerialTextTooLongForTheBufferIsNotSentAndFailsTheRun)
{
    // In the order wholeRun shows, the serial text comes after both program phases and the
    // confirmation bytes, so the new program has been written by the time this fails.
    node.setSerialNumber (juce::String::repeatedString ("S", 600));
    EXPECT_FALSE (node.updateFirmware (&reporter));
    // The size is tested first so that a short request is not indexed past its end. The bytes 0x15
    // 0x19 open the serial request, as built in wholeRun.
    for (const auto& request : network().log())
        EXPECT_FALSE (request.plain.size() > 2 && request.plain[1] == 0x15 && request.plain[2] == 0x19) << "a serial text went out";
    EXPECT_FALSE (flash().serialText.has_value());
    // With settings to restore, the failure stops the run after the settings' erase: no boot.
    EXPECT_EQ (flash().boots, 0);
    EXPECT_FALSE (busy.load());
    EXPECT_TRUE (node.updaterGen1()->hasFailed());
}

} // namespace
} // namespace TAV_FILE_ID
