/*
 * Checks how the controller readies a device for a measuring sweep, by comparing the frames and
 * pauses on a simulated network with the expected ones. The rigs poll for several passes first, so
 * that every device has the address the frames name. A preparation silences the network, sets up
 * the measured device, sets the sweep level, asks for the capture and silences again. Lost links,
 * offline devices and refused requests must make it fail, and the network poll must be allowed
 * again however it ends. Models are read and changed under the node list lock, since the
 * controller works on them too.
 */
#include "ControllerTestSupport.h"
#include "devices/DeviceModel.h"
#include "hnet/hovUSBCapture.h"
#include "sim/SimTwowayGen2.h"
#include "hnet/HNetFrame.h"
#include "sim/SimCapture.h"
#include "platform/Pause.h"
#include "support/WireAndPauses.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// Addresses follow this order and start at 2, so the position in the list decides the first byte
// of the frames a device gets.
constexpr uint32_t kIds[] = { 2001, 2002, 2003, 2004 };
constexpr uint32_t kMeasured = 2004;   // the fourth device found: address 5
// FF addresses every device and 1F sets the level, a 24-bit share of full scale: 7F FF FF is 0 dB,
// 47 FA CC is 4717260 / 8388607 = 0.562, or -5 dB. The word 2 here is about -132 dB.
const std::string kSilence = "FF 1F 00 00 02";

// A second-generation USB adapter with four two-way monitors, the last one at address 5.
class MeasurementPreparation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.addAdapter (5);
        for (const uint32_t id : kIds)
            rig.addDevice (id, "V810A");
        ASSERT_TRUE (rig.start());
        for (int pass = 0; pass < 4; ++pass)
            rig.untilFullPass();
        node = rig.node (kMeasured);
        ASSERT_NE (node, nullptr);
        // The expected frames are written out for address 5; with another address they would fail
        // without showing why.
        ASSERT_EQ (node->address(), 5);
    }

    juce::File working() const { return juce::File (rig.controller->workingFolder); }

    // The frames TwowayGen2's bypass sends to the device, as a measurement sends them.
    std::vector<std::string> bypassFrames()
    {
        // Cleared before, so that only the bypass is in the answer, and again after, so that a
        // test does not count these frames as its own.
        rig.network().clearLog();
        {
            // The block ends the lock before the frames are read; it is needed only for the change
            // to the model.
            const Lock lock (rig.controller->nodeListMutex);
            node->model()->setBypass (true);
        }
        auto frames = rig.frames();
        rig.network().clearLog();
        return frames;
    }

    // The frames and pauses so far, without the capture's own wait for its end marker.
    static std::vector<std::string> withoutCaptureWait (const std::vector<std::string>& events)
    {
        std::vector<std::string> kept;
        // Drops every 500 ms pause, wherever it stands, so a preparation step that paused for 500
        // ms would not be seen by the tests using this.
        for (const auto& event : events)
            if (event != "pause 500")
                kept.push_back (event);
        return kept;
    }

    ControllerRig rig;
    std::shared_ptr<NodeRecord> node;
};

TEST_F (MeasurementPreparation, AMonitorIsSilencedSwitchedToBypassAndCapturedAtItsLevel)
{
    // Asked from the model rather than written out, so the test follows the model's own bypass
    // frames. It must come before the recorder below, which would otherwise list them as well.
    const auto bypass = bypassFrames();
    ASSERT_FALSE (bypass.empty());
    testsupport::WireAndPauses wire (rig.network());

    EXPECT_TRUE (rig.controller->prepareDeviceForMeasurement (-5.0f, *node, true, false));

    // The order is the point: the network is silent before the device is changed, and the device
    // settles for 100 ms before its first frame.
    std::vector<std::string> expected { kSilence, "pause 100", "05 40 00 00 00 00" };
    expected.insert (expected.end(), bypass.begin(), bypass.end());
    // The sweep level (-5 dB) goes out after the bypass and directly before the capture request to
    // address 5, so the level is set when the sweep starts.
    for (const std::string frame : { "05 3B 00 01", "FF 1F 47 FA CC", "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" })
        expected.push_back (frame);
    // The network is silent again once the capture is over.
    expected.push_back (kSilence);
    EXPECT_EQ (withoutCaptureWait (wire.all()), expected);

    const Lock lock (rig.controller->nodeListMutex);
    // The model keeps the level of the sweep, so it can be read after the take.
    EXPECT_EQ (node->model()->sweepLevelDb, -5.0);
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

TEST_F (MeasurementPreparation, AnOfflineDeviceIsAskedTwiceAndOnlyTheSilenceIsSent)
{
    // The device stops answering but stays in the node list; after two full passes without an
    // answer it counts as offline, which the assertion below makes sure of.
    rig.device (kMeasured).state.present = false;
    for (int pass = 0; pass < 2; ++pass)
        rig.untilFullPass();
    ASSERT_FALSE (node->online());
    rig.network().clearLog();

    EXPECT_FALSE (rig.controller->prepareDeviceForMeasurement (0.0f, *node, true, false));

    // Three silences where a successful take sends two, and no frame with the device's own
    // address: no setting and no capture request went out.
    EXPECT_EQ (rig.frames(), (std::vector<std::string> { kSilence, kSilence, kSilence }));
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

TEST_F (MeasurementPreparation, TheFactoryTakesBroadcastFrameIsEighteenBytesOnTheWire)
{
    rig.network().clearLog();
    testsupport::WireAndPauses wire (rig.network());

    rig.controller->sendMeasurementModeCommand();

    const auto events = withoutCaptureWait (wire.all());
    // Makes sure there are events before front() and back() are used, which an empty list does not
    // allow.
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front(), "pause 100");
    // The same capture request as for one device, with FF in place of its address, so that every
    // device takes it.
    EXPECT_EQ (events.back(), "FF 05 05 80 00 00 00 00 16 00 01 90 00 02 DA");
    const auto log = rig.network().log();
    // The text form above shows 15 bytes; the wire adds three more around them.
    EXPECT_EQ (log.back().wire.size(), 18u);
    // The level the take plays at: 0 dB, sent before the frame.
    EXPECT_EQ (rig.broadcasts (0x1F).back(), "FF 1F 7F FF FF");
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

TEST_F (MeasurementPreparation, TheCaptureFileLiesInTheWorkingFolderOrThereIsNone)
{
    rig.controller->setMeasurementFile ("2004.wav");
    EXPECT_TRUE (rig.controller->prepareDeviceForMeasurement (0.0f, *node, true, false));
    EXPECT_TRUE (working().getChildFile ("2004.wav").existsAsFile());
    // A count above zero means samples really arrived, not just that a file was made.
    EXPECT_GT (rig.engine().getCaptureSampleCount(), 0);

    // Names that climb out of the folder, name nothing, or lead into a subfolder: only a plain
    // file name is accepted.
    for (const char* refused : { "../escape.wav", "", "a/b.wav" })
    {
        SCOPED_TRACE (refused);
        rig.controller->setMeasurementFile (refused);
        // The preparation itself still succeeds; the refused name shows only in the sample count,
        // which then reads as a failed capture.
        EXPECT_TRUE (rig.controller->prepareDeviceForMeasurement (0.0f, *node, true, false));
        EXPECT_EQ (rig.engine().getCaptureSampleCount(), hovUSBCapture::kFailedIndex);
    }
    // The place "../escape.wav" would lead to from the working folder.
    EXPECT_FALSE (working().getSiblingFile ("escape.wav").exists());
}
// A take asked while the USB link is away, or after it was lost during the take's requests, is
// refused: the take rules accept no take whose preparation was refused, and a capture that was
// never made reads as none, never as the take before.
constexpr uint32_t kFirst = 2301, kTwoway = 2302, kThreeway = 2303, kWooferUnit = 2304;

// What the pause observer does to the link at the one moment a test can step in between a model's
// settings and its capture request.
enum class AtTheSettlingPause
{
    nothing,
    plugBackIn,                      // the link back before the capture
    pullPlugBackInAndRediscover      // as the poll's discovery does after a replug: the devices re-addressed
};

struct LinkLoss
{
    const char* what;
    uint32_t measured;
    bool pulledBefore;                 // the cable out (and the loss noticed) before the take
    AtTheSettlingPause atSettling;     // at the model's settling pause before its capture request
    bool captureMade;                  // a capture was made for the take (of a device the link lost requests of)
};

// The models' settling pause before the capture request (three-way monitor and woofer unit).
constexpr int kSettlingMs = 200;

// Every row must be refused, since requests were lost before the capture. A capture is still made
// when the link is back in time and the devices keep their addresses; after a new discovery, or
// with the cable still out, there is none. The two-way monitor has no settling pause, so its row
// cannot plug the cable back in.
const LinkLoss kLinkLosses[] {
    { "the cable out: a two-way monitor", kTwoway, true, AtTheSettlingPause::nothing, false },
    { "the cable out: a three-way monitor", kThreeway, true, AtTheSettlingPause::nothing, false },
    { "the cable out and back before the capture", kThreeway, true, AtTheSettlingPause::plugBackIn, true },
    { "the cable pulled and back, the devices re-addressed before the capture", kThreeway, false,
      AtTheSettlingPause::pullPlugBackInAndRediscover, false },
    { "the cable out and back before a woofer unit's capture", kWooferUnit, true, AtTheSettlingPause::plugBackIn, true },
    { "the cable pulled and back, the devices re-addressed before a woofer unit's capture", kWooferUnit, false,
      AtTheSettlingPause::pullPlugBackInAndRediscover, false },
};

// The parameter is an index into kLinkLosses, so each row runs as a test of its own with a fresh
// rig.
class TakeAcrossALinkLoss : public ::testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        rig.addAdapter (5);
        rig.addDevice (kFirst, "V810A");
        rig.addDevice (kTwoway, "V810A");
        rig.addDevice (kThreeway, "V835A");
        rig.addDevice (kWooferUnit, "N920A");
        ASSERT_TRUE (rig.start());
        for (int pass = 0; pass < 4; ++pass)
            rig.untilFullPass();
        // The null check comes first, so a device that was not found fails the test instead of
        // being dereferenced.
        for (const uint32_t id : { kFirst, kTwoway, kThreeway, kWooferUnit })
            ASSERT_TRUE (rig.node (id) != nullptr && rig.node (id)->online()) << id;

        // The first loudspeaker's take, good by the take rules' figures: 265,922 samples, peak -30 dB.
        auto stream = std::make_shared<sim::SimCaptureStream>();
        sim::SimCaptureStream::Settings settings;
        // 1000 reports give the 265,922 samples checked below. A peak of 1036 against 32768 is
        // 0.0316, which is -30.0 dB.
        settings.dataReports = 1000;
        settings.peak = 1036;
        stream->configure (settings);
        rig.network().setCaptureStream (stream);
        rig.controller->setMeasurementFile ("first.wav");
        // The tests need a good earlier capture: were its figures still there after a refused
        // take, they would pass for a result of that take.
        ASSERT_TRUE (rig.controller->prepareDeviceForMeasurement (0.0f, *rig.node (kFirst), true, false));
        ASSERT_EQ (rig.engine().getCaptureSampleCount(), 265922);
        ASSERT_NEAR (rig.engine().getCaptureLevels(), -30.0, 0.05);
    }

    // The observer is global and refers to locals of the test body. Clearing it here covers a test
    // that an assertion ended early; otherwise a later pause would call into variables that are
    // gone.
    void TearDown() override { platform::setPauseObserver (nullptr); }

    void pull()
    {
        rig.hid->unplug (sim::kSimAdapterPath);
        (void) rig.engine().ping (hnet::kAdapterAddress, 1);   // the write that fails: the loss noticed
        EXPECT_FALSE (rig.engine().isUsbConnected());
    }

    void plugBackIn()
    {
        ASSERT_TRUE (rig.hid->replug (sim::kSimAdapterPath));
        // The link comes back some time after the replug, not within the call, so this asks every
        // millisecond for up to ten seconds. The steady clock keeps the limit right if the system
        // time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! rig.engine().isUsbConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_TRUE (rig.engine().isUsbConnected());
    }

    ControllerRig rig;
};

TEST_P (TakeAcrossALinkLoss, IsRefusedAndReadsNoEarlierCapture)
{
    const auto& loss = kLinkLosses[GetParam()];
    SCOPED_TRACE (loss.what);
    if (loss.pulledBefore)
        pull();
    // Makes the observer act once per take. It is set before the link is touched, because the
    // steps inside may pause as well and would call the observer again.
    bool settled = false;
    platform::setPauseObserver ([&] (int ms) {
        // Pauses of any other length are part of the normal run and are let through.
        if (ms != kSettlingMs || settled)
            return;
        settled = true;
        if (loss.atSettling == AtTheSettlingPause::pullPlugBackInAndRediscover)
            pull();
        // Both remaining cases need the cable back in; pulling it above and the discovery below
        // belong to one of them only, and the order pull, plug, discover must stay.
        if (loss.atSettling != AtTheSettlingPause::nothing)
            plugBackIn();
        if (loss.atSettling == AtTheSettlingPause::pullPlugBackInAndRediscover)
            (void) rig.engine().discover();
    });
    rig.network().clearLog();
    rig.controller->setMeasurementFile ("second.wav");

    NodeRecord& measured = *rig.node (loss.measured);
    // A woofer unit is prepared by its own method; the other devices take the general one. Both
    // must refuse.
    EXPECT_FALSE (loss.measured == kWooferUnit ? rig.controller->prepareZudovaVuzMeasurement (0.0f, measured, false, false, false)
                                               : rig.controller->prepareDeviceForMeasurement (0.0f, measured, true, false));

    platform::setPauseObserver (nullptr);
    // Shows that the moment was really reached: a row whose model never came to its settling pause
    // would pass without testing anything. Even with the cable out, the three-way monitor and the
    // woofer unit get that far.
    EXPECT_EQ (settled, loss.measured != kTwoway);
    if (! loss.captureMade)
    {
        // What the take reads is no capture: its sample count where every capture starts, no level.
        EXPECT_EQ (rig.engine().getCaptureSampleCount(), hovUSBCapture::kStartIndex);
        // Starts at 0.0 so that the -120 dB expected below can only have been written by the call.
        double peakDb = 0.0, meanDb = 0.0;
        rig.engine().getCaptureLevels (peakDb, meanDb);
        EXPECT_EQ (peakDb, -120.0);
        EXPECT_FALSE (juce::File (rig.controller->workingFolder).getChildFile ("second.wav").exists());
    }
    // A poll left off after a failure would stop the controller from noticing devices, so a
    // refused take must allow it again too.
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

// The range ends at the table's size, so a new row is tested without a change here.
INSTANTIATE_TEST_SUITE_P (Moments, TakeAcrossALinkLoss, ::testing::Range (size_t { 0 }, std::size (kLinkLosses)));

TEST (MeasurementPreparationOfATeSubwoofer, SilencesEveryOtherDeviceWithoutStoringIt)
{
    constexpr uint32_t kSubwoofer = 2101, kMonitor = 2102;
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (kSubwoofer, "TE615A");
    rig.addDevice (kMonitor, "V810A");
    ASSERT_TRUE (rig.start());
    for (int pass = 0; pass < 4; ++pass)
        rig.untilFullPass();
    auto subwoofer = rig.node (kSubwoofer);
    ASSERT_NE (subwoofer, nullptr);
    ASSERT_NE (rig.node (kMonitor), nullptr);

    (void) rig.controller->prepareDeviceForMeasurement (0.0f, *subwoofer, true, false);

    // Read from the simulated device, not the model: full scale 8388607 times 0.000001 is 8.4, cut
    // to the word 8.
    EXPECT_EQ (dynamic_cast<sim::SimTwowayGen2&> (rig.device (kMonitor)).settings.levelWord, 8u);   // -120 dB
    const Lock lock (rig.controller->nodeListMutex);
    // The model still has its 0 dB, so the silence for the take does not replace the level kept
    // for the monitor.
    EXPECT_EQ (rig.node (kMonitor)->model()->getLevelSensitivity(), 0.0);
}
} // namespace

namespace
{
constexpr uint32_t kMain = 2201, kUnit = 2202;

// A second-generation USB adapter with a three-way monitor and its woofer unit, both in the
// active group, the unit paired with the monitor, the group in side-reduction mode.
class ZudovaVuzPreparation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.addAdapter (5);
        rig.addDevice (kMain, "V835A");
        rig.addDevice (kUnit, "N920A");
        ASSERT_TRUE (rig.start());
        for (int pass = 0; pass < 4; ++pass)
            rig.untilFullPass();
        main = rig.node (kMain);
        unit = rig.node (kUnit);
        ASSERT_TRUE (main != nullptr && unit != nullptr);
        // Held to the end of the setup, as the group and the monitor's model are both changed
        // below.
        const Lock lock (rig.controller->nodeListMutex);
        ASSERT_TRUE (rig.joinGroup (*main, 1) && rig.joinGroup (*unit, 2));
        // Mode 3 is the one the unit is expected to have stored after its preparation.
        rig.controller->getActiveGroup()->setBassExtensionRange (3, 150, 250);
        DeviceModel& monitor = *main->model();
        // This level, the delay and the shelf all differ from the neutral values, so that taking
        // them over can be told from zeroing the unit.
        monitor.setLevelSensitivity (-3.0, false);
        ASSERT_TRUE (monitor.setTimeOfFlightCompensation (2.0, false));
        // setHighShelf takes pointers, so the values need variables of their own.
        float hz = 8000.0f, db = -2.0f;
        monitor.setHighShelf (1, &hz, &db, false);
    }

    void pair (const juce::String& partner)
    {
        const Lock lock (rig.controller->nodeListMutex);
        // The unit names its monitor by the serial text; an empty text pairs it with none.
        unit->model()->setWooferSystemSerial (partner);
    }

    // The position of the first event equal to `event` from `from` on; events.size() when none.
    static size_t find (const std::vector<std::string>& events, const std::string& event, size_t from = 0)
    {
        // A start at or past the end finds nothing and gives the size again, so in a chain of
        // searches one miss carries through to the last.
        for (size_t i = from; i < events.size(); ++i)
            if (events[i] == event)
                return i;
        return events.size();
    }
    static bool startsWith (const std::string& text, const std::string& prefix) { return text.rfind (prefix, 0) == 0; }

    struct Stored
    {
        int mode, crossover;
        double levelDb, timeOfFlightMs;
        float shelfHz, shelfDb;
    };
    Stored stored()
    {
        const Lock lock (rig.controller->nodeListMutex);
        // Zeroed first, so a getter that wrote nothing would leave zeros instead of random values.
        Stored s {};
        DeviceModel& model = *unit->model();
        model.getBassExtension (&s.mode, &s.crossover);
        s.levelDb = model.getLevelSensitivity();
        s.timeOfFlightMs = model.getTimeOfFlightCompensation();
        model.getHighShelf (1, &s.shelfHz, &s.shelfDb);
        return s;
    }

    ControllerRig rig;
    std::shared_ptr<NodeRecord> main, unit;
};

TEST_F (ZudovaVuzPreparation, TheUnitTakesTheGroupsModeAndItsMonitorsSettingsThenPlaysItsFrontDriver)
{
    // The id as decimal text is what matches the unit to the monitor.
    pair (juce::String ((int) kMain));
    rig.network().clearLog();
    testsupport::WireAndPauses wire (rig.network());

    EXPECT_TRUE (rig.controller->prepareZudovaVuzMeasurement (-5.0f, *unit, true, false, true));

    const auto events = wire.all();
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), kSilence);
    // The side-reduction set's banks, then the monitor's -3 dB, 2 ms and high shelf 1 (band 3).
    const size_t bank = find (events, "03 10 11 00 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The level -3 dB: 5A 9D F6 is 5938678 / 8388607 = 0.708. Each search starts where the one
    // before ended, so the order is checked along with the presence.
    const size_t level = find (events, "03 10 01 00 5A 9D F6", bank);
    // The 2 ms as 60 hex, which is 96, or 48 steps per millisecond.
    const size_t delay = find (events, "03 10 02 00 00 00 60", level);
    // Catches a miss in any of the three searches, since a missing bank or level makes the delay's
    // position the size as well.
    ASSERT_LT (delay + 1, events.size());
    // Only the start is compared, address to band; the filter values after it are left open.
    EXPECT_TRUE (startsWith (events[delay + 1], "03 10 0E 03 ")) << events[delay + 1];
    EXPECT_EQ (events[delay + 2], "FF 04");
    // Played at -5 dB with the back driver (woofer) and the tweeter muted.
    const size_t take = find (events, "03 05 05 94 00 00 00 00 16 00 01 90 00 02 DA", delay);
    ASSERT_LT (take, events.size());
    // Nothing may come between the sweep level and the capture request, or the sweep could play at
    // another level.
    EXPECT_EQ (events[take - 1], "FF 1F 47 FA CC");
    EXPECT_EQ (find (events, "03 05 05 94 00 00 00 00 16 00 01 90 00 02 DA", take + 1), events.size());   // once

    const Stored s = stored();
    EXPECT_EQ (s.mode, 3);
    EXPECT_EQ (s.crossover, 0);
    // The monitor's -3 dB, not the -5 dB of the sweep: the level of a take is not stored as the
    // unit's own.
    EXPECT_EQ (s.levelDb, -3.0);
    EXPECT_EQ (s.timeOfFlightMs, 2.0);
    EXPECT_EQ (s.shelfHz, 8000.0f);
    EXPECT_EQ (s.shelfDb, -2.0f);
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

TEST_F (ZudovaVuzPreparation, WithoutAMatchingMonitorTheUnitIsZeroedAndAnOfflineUnitIsRefused)
{
    // No partner at all, and a serial that no device here has; both must be treated alike.
    for (const char* partner : { "", "999" })
    {
        SCOPED_TRACE (partner);
        pair (juce::String (partner));
        rig.network().clearLog();
        EXPECT_TRUE (rig.controller->prepareZudovaVuzMeasurement (0.0f, *unit, false, false, false));
        const auto frames = rig.frames();
        // 7F FF FF is full scale, so 0 dB, and the next frame sets no delay: the unit plays with
        // neutral settings instead of a monitor's. Only presence is checked here, not the order.
        EXPECT_NE (find (frames, "03 10 01 00 7F FF FF"), frames.size());
        EXPECT_NE (find (frames, "03 10 02 00 00 00 00"), frames.size());
        // 80 where the take with two drivers muted has 94: the extra bits are the muting, and none
        // is set here.
        EXPECT_NE (find (frames, "03 05 05 80 00 00 00 00 16 00 01 90 00 02 DA"), frames.size());   // every driver
        const Stored s = stored();
        EXPECT_EQ (s.levelDb, 0.0);
        EXPECT_EQ (s.timeOfFlightMs, 0.0);
        EXPECT_EQ (s.shelfHz, 0.0f);
        EXPECT_EQ (s.shelfDb, 0.0f);
    }

    rig.device (kUnit).state.present = false;
    for (int pass = 0; pass < 2; ++pass)
        rig.untilFullPass();
    ASSERT_FALSE (unit->online());
    rig.network().clearLog();
    EXPECT_FALSE (rig.controller->prepareZudovaVuzMeasurement (0.0f, *unit, true, false, true));
    // No capture request of any kind went out; other frames, such as the silence, are not looked
    // at.
    EXPECT_EQ (rig.frames (0x05), std::vector<std::string> {});
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

// The unit's model refuses the first request: it is asked once more with the same arguments,
// the poll held off for both.
TEST (ZudovaVuzPreparationRefused, TheRequestIsMadeOnceMore)
{
    ControllerRig rig;
    // Must come before the devices are found, as their models are made then; this one is replaced
    // by a model that notes its calls.
    rig.recordedClasses.alsoRecord ("WooferExtensionGen2");
    rig.addAdapter (5);
    rig.addDevice (kUnit, "N920A");
    ASSERT_TRUE (rig.start());
    for (int pass = 0; pass < 4; ++pass)
        rig.untilFullPass();
    RecordingModel* model = rig.recordedModel (kUnit);
    ASSERT_NE (model, nullptr);
    std::vector<bool> pollAllowedAtCall;
    // One answer for each request: the first refusal leads to the repeat, the second ends it.
    model->wooferMeasurementAnswers = { false, false };
    // Reads the poll flag at the moment of each request. Looking after the call would show only
    // that it was allowed again.
    model->onRecord = [&] (const std::string& call) {
        if (call.rfind ("prepareWooferMeasurement", 0) == 0)
            pollAllowedAtCall.push_back (rig.controller->networkPollAllowed.load());
    };

    EXPECT_FALSE (rig.controller->prepareZudovaVuzMeasurement (-7.0f, *rig.node (kUnit), false, true, true));
    // Both requests must be identical, so the repeat loses none of the arguments, and there is no
    // third.
    EXPECT_EQ (model->callsStartingWith ("prepareWooferMeasurement"),
               (std::vector<std::string> { "prepareWooferMeasurement(-7,1,1,1,0,1,1)", "prepareWooferMeasurement(-7,1,1,1,0,1,1)" }));
    EXPECT_EQ (pollAllowedAtCall, (std::vector<bool> { false, false }));
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());

    // Now the repeat succeeds, and the result is that of the second request: one refusal alone
    // does not fail the take.
    model->wooferMeasurementAnswers = { false, true };
    EXPECT_TRUE (rig.controller->prepareZudovaVuzMeasurement (-7.0f, *rig.node (kUnit), false, true, true));
    // The model keeps its calls across both takes: two from the first and two from this one.
    EXPECT_EQ (model->callsStartingWith ("prepareWooferMeasurement").size(), 4u);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
