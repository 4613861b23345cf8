// Storing the active group's settings into the devices' memories and the factory reset, over
// the simulated network: the frames and pauses in order, the calls each device class gets, the
// failures that leave the other devices handled, and the locks and poll around both walks.
#include "ControllerTestSupport.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "sim/SimTwowayGen2.h"
#include "support/WireAndPauses.h"

#include <atomic>
#include <future>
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
using Frames = std::vector<std::string>;

// Broadcast to address FF with command 1F, the command the reset test collects as master levels.
// Both walks have to open with exactly this frame, and the reset must not end on it.
const std::string kSilence = "FF 1F 00 00 02";
// The setup's input mode as a setup file may give it (the setter keeps 0..3 only).
constexpr int SetupModel::*kInputModeField = &setuptest::OpenSetupModel::inputMode;

// One device to simulate. start() expects it to be found and seen whether or not it joins the
// group.
struct Device
{
    uint32_t id;
    const char* code;
    bool inGroup = true;
};

// The controller on a second-generation USB adapter with the devices, those in the group placed
// in ring 1; the devices take addresses 2, 3, ... in the order given.
class StoreFixture : public ::testing::Test
{
protected:
    // Runs from SetUp, so when an ASSERT in here fails, gtest skips the test body.
    void start (const std::vector<Device>& devices)
    {
        rig.addAdapter (5);
        for (const auto& device : devices)
            rig.addDevice (device.id, device.code);
        ASSERT_TRUE (rig.start());
        rig.passes (10);
        // Counts group members only, because the increment sits in the inGroup branch: a device
        // left outside leaves no gap in the ring 1 positions.
        int index = 0;
        for (const auto& device : devices)
        {
            ASSERT_NE (rig.node (device.id), nullptr) << device.code;
            ASSERT_TRUE (rig.node (device.id)->seen()) << device.code;
            if (device.inGroup)
            {
                ASSERT_TRUE (rig.joinGroup (*rig.node (device.id), index++)) << device.code;
            }
        }
        // Drops the traffic of discovery and grouping, so a test sees only the frames it causes
        // itself.
        rig.network().clearLog();
    }

    std::string addressOf (uint32_t id) { return sim::toHex (std::vector<uint8_t> { (uint8_t) rig.node (id)->address() }); }

    // The frames to one device since the last clearLog.
    Frames framesTo (uint32_t id)
    {
        // The rfind from position 0 is a starts-with test. Broadcasts begin with FF and are
        // therefore left out, even though the device hears them.
        Frames selected;
        for (const auto& frame : rig.frames())
            if (frame.rfind (addressOf (id) + " ", 0) == 0)
                selected.push_back (frame);
        return selected;
    }

    int count (const Frames& frames, const std::string& frame)
    {
        return (int) std::count (frames.begin(), frames.end(), frame);
    }

    // Reads what arrived at the simulated device, not what the controller believes it sent. The
    // reference cast throws std::bad_cast if the id belongs to another device class.
    sim::SimTwowayGen2Settings& simDevice (uint32_t id) { return dynamic_cast<sim::SimTwowayGen2&> (rig.device (id)).settings; }

    ControllerRig rig;
};

// In the order passed to start(), so they sit at addresses 2, 3 and 4; the two-pass test expects
// the walk in this same order.
constexpr uint32_t kFirst = 0x810001, kSecond = 0x810002, kOutside = 0x810003;

// Built models talking to simulated devices, with two group members and one outsider. The outsider
// shows which parts of a walk cover every node and which only the group.
class StoreOnTheWire : public StoreFixture
{
protected:
    void SetUp() override { start ({ { kFirst, "V830A" }, { kSecond, "V830A" }, { kOutside, "V820A", false } }); }
};

// One index runs through the whole recording, so an extra, missing or swapped event anywhere
// shifts what follows and fails the test.
TEST_F (StoreOnTheWire, SilenceAdapterLevelsThenTwoPassesOfBroadcastsAndOneStorePerMember)
{
    testsupport::WireAndPauses wire (rig.network());

    EXPECT_TRUE (rig.setup().storeSettingsToDevices());

    // Each event as silence, a frame to the adapter, a broadcast, a pause, or a frame to a device.
    const auto events = wire.all();
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), kSilence);
    size_t i = 1;
    int adapterFrames = 0;
    // Takes the run of frames to the adapter, address 01, and leaves i on the first event of the
    // node steps.
    for (; i < events.size() && events[i].rfind ("01 ", 0) == 0; ++i)
        ++adapterFrames;
    EXPECT_GE (adapterFrames, 2) << "the start-up and the max level";

    for (const int pass : { 1, 2 })
    {
        for (const uint32_t id : { kFirst, kSecond, kOutside })
        {
            SCOPED_TRACE (testing::Message() << "pass " << pass << " device " << addressOf (id));
            // Guards the two reads that follow, which use events i and i + 1.
            ASSERT_LT (i + 1, events.size());
            // Every step opens with this broadcast and pause, for the outsider and in the first
            // pass too: 3 nodes in 2 passes make 6 steps.
            EXPECT_EQ (events[i++], "FF 04");
            EXPECT_EQ (events[i++], "pause 50");
            int toDevice = 0;
            for (; i < events.size() && events[i].rfind (addressOf (id) + " ", 0) == 0; ++i)
                ++toDevice;
            // Only a member in the second pass gets frames: pass 2 with kFirst is true, pass 1
            // with kFirst and pass 2 with kOutside are false.
            EXPECT_EQ (toDevice > 0, pass == 2 && id != kOutside);
        }
    }
    EXPECT_EQ (i, events.size()) << "nothing after the second pass";

    EXPECT_TRUE (framesTo (kOutside).empty());
    for (const uint32_t id : { kFirst, kSecond })
    {
        // The wire shows one store frame and the device's own counter shows that it acted on it,
        // so neither a repeat nor a lost frame can pass.
        EXPECT_EQ (count (framesTo (id), addressOf (id) + " 15 33 00"), 1);
        EXPECT_EQ (simDevice (id).storeCount, 1);
    }
    EXPECT_EQ (simDevice (kOutside).storeCount, 0);
}

// The LED frame carries the setup's "LEDDisable" value itself, "not yet chosen" (100) included.
TEST_F (StoreOnTheWire, TheLedFrameCarriesTheSetupsValue)
{
    // The value goes out as one plain byte: 100 is 6 * 16 + 4, hence 64 in hex.
    const struct
    {
        int ledDisable;
        const char* byte;
    } cases[] { { 0, "00" }, { 1, "01" }, { 100, "64" } };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.ledDisable);
        rig.setup().ledDisable = test.ledDisable;
        // The count below expects exactly one frame, so the frames of the row before must go.
        rig.network().clearLog();
        EXPECT_TRUE (rig.setup().storeSettingsToDevices());
        EXPECT_EQ (count (framesTo (kFirst), addressOf (kFirst) + " 3A 06 " + test.byte), 1);
        // The device keeps the byte as it came, so ledEnabled equals ledDisable although the two
        // names read as opposites.
        EXPECT_EQ (simDevice (kFirst).ledEnabled, test.ledDisable);
    }
}

TEST_F (StoreOnTheWire, AnOfflineAdapterEndsItAfterTheSilence)
{
    // Taken offline only after SetUp, so nodes and group are in place and the store itself is the
    // first to meet the failure.
    rig.adapter().online.store (false);
    testsupport::WireAndPauses wire (rig.network());

    EXPECT_FALSE (rig.setup().storeSettingsToDevices());

    EXPECT_EQ (wire.all(), (Frames { kSilence }));
}

TEST_F (StoreOnTheWire, ADeviceReportingModeTwoFailsTheStoreWithoutItsStoreFrame)
{
    // Changes the device only; the node learns of it from the poll. The full pass and the ASSERT
    // below make sure the store really starts with mode 2 known.
    rig.device (kFirst).state.nodeStatus.stateCode = 2;
    rig.untilFullPass();
    ASSERT_EQ (rig.node (kFirst)->statusMode(), 2);
    rig.network().clearLog();

    EXPECT_FALSE (rig.setup().storeSettingsToDevices());

    EXPECT_EQ (count (framesTo (kFirst), addressOf (kFirst) + " 15 33 00"), 0);
    EXPECT_EQ (simDevice (kFirst).storeCount, 0);
    // The failing device comes first in the ring, so this shows the walk carrying on past it.
    EXPECT_EQ (simDevice (kSecond).storeCount, 1);
}

TEST_F (StoreOnTheWire, TheResetSendsResetFramesAndWaitsWithThePollHeldOff)
{
    std::vector<bool> pollAllowedAtPauses;
    // Samples the poll flag at each pause inside the reset. The lambda refers to a local vector,
    // so the observer is taken off again as soon as the reset returns.
    platform::setPauseObserver ([this, &pollAllowedAtPauses] (int) {
        pollAllowedAtPauses.push_back (rig.controller->networkPollAllowed.load());
    });

    rig.controller->setVolume (-30.0f, "tav");
    // The volume change sends its own master level; without this clear it could stand in front of
    // the reset's silence in the list checked below.
    rig.network().clearLog();
    EXPECT_TRUE (rig.controller->factoryReset());
    platform::setPauseObserver (nullptr);

    // An empty list would also contain no true value, so the next check needs at least one pause
    // to mean anything.
    ASSERT_FALSE (pollAllowedAtPauses.empty());
    EXPECT_EQ (std::count (pollAllowedAtPauses.begin(), pollAllowedAtPauses.end(), true), 0);
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
    for (const uint32_t id : { kFirst, kSecond })
    {
        EXPECT_EQ (count (framesTo (id), addressOf (id) + " 15 34 FF"), 1);
        EXPECT_EQ (simDevice (id).factoryResetCount, 1);
    }
    EXPECT_TRUE (framesTo (kOutside).empty());
    const auto masters = rig.broadcasts (0x1F);
    // With two or more, front and back are different frames: the silence and the level put back.
    ASSERT_GE (masters.size(), 2u);
    EXPECT_EQ (masters.front(), kSilence);
    EXPECT_NE (masters.back(), kSilence) << "the master level back at the user's level";
    EXPECT_EQ (rig.engine().getMasterLevel(), -30.0f);
}

// ---- the calls each class gets (recorded models) ----

constexpr uint32_t kAesEbu = 0x820001, kV830 = 0x820002, kX610 = 0x820003, kOther = 0x820004;

// Recording models take the place of the built ones here, so the tests compare method calls as
// text, arguments and order included, instead of frames.
class StoreCalls : public StoreFixture
{
protected:
    void SetUp() override
    {
        // Asked for before start(), so the models the nodes get there are already recording ones.
        rig.recordedClasses.alsoRecord (ModelCatalogue::kTwowayGen2);
        rig.recordedClasses.alsoRecord (ModelCatalogue::kAesEbuDevGen2);
        start ({ { kAesEbu, "Z110B" }, { kV830, "V830A" }, { kX610, "X610A" }, { kOther, "V820A" } });
        // The channel decides the input in mode 4: the V820A on channel 1 is expected at input 5,
        // the V830A on channel 2 at input 6.
        setChannel (kV830, 2);
        setChannel (kX610, 1);
        setChannel (kOther, 1);
    }

    void setChannel (uint32_t id, int channel)
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.recordedModel (id)->setAesEbuChannels (channel, 0, 0, 0, false, false);
    }

    // Returns a copy made under the lock, so the caller can compare it after the lock is released.
    Frames inputCalls (uint32_t id)
    {
        const Lock lock (rig.controller->nodeListMutex);
        return rig.recordedModel (id)->callsStartingWith ("setInputMode");
    }

    void clearCalls()
    {
        const Lock lock (rig.controller->nodeListMutex);
        for (const uint32_t id : { kAesEbu, kV830, kX610, kOther })
            rig.recordedModel (id)->calls.clear();
    }
};

TEST_F (StoreCalls, TheStandAloneInputByModeAndModel)
{
    // Mode 0 gives the V820A the same call as mode 3, while mode 1 gives input 4 to both models
    // listed for it.
    const struct
    {
        int mode;
        uint32_t id;
        const char* call;
    } cases[] {
        { 1, kAesEbu, "setInputMode(4,0,0,1,1)" },  { 1, kX610, "setInputMode(4,0,0,1,1)" },
        { 2, kAesEbu, "setInputMode(3,0,0,1,1)" },  { 2, kV830, "setInputMode(2,0,0,1,1)" },
        { 3, kX610, "setInputMode(5,0,1,1,1)" },    { 3, kOther, "setInputMode(1,1,0,1,1)" },
        { 4, kX610, "setInputMode(5,0,1,1,1)" },    { 4, kOther, "setInputMode(5,1,0,1,1)" },
        { 4, kV830, "setInputMode(6,1,0,1,1)" },    { 0, kOther, "setInputMode(1,1,0,1,1)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " " << rig.node (c.id)->modelCode());
        {
            // The inner block ends the lock before clearCalls() takes it again.
            const Lock lock (rig.controller->nodeListMutex);
            // The setter would not keep mode 4, so the field is written through the member
            // pointer.
            rig.setup().*kInputModeField = c.mode;
        }
        clearCalls();
        EXPECT_TRUE (rig.setup().storeSettingsToDevices());
        EXPECT_EQ (inputCalls (c.id), (Frames { c.call }));
    }
}

TEST_F (StoreCalls, EveryMemberGetsItsSettingsThenStores)
{
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.setup().startupLevel = -10.5f;
        rig.setup().systemSensitivity = 2.0f;
        rig.setup().setZpsDelay (30);
        rig.setup().setZpsSensitivity (2);
        rig.setup().ledDisable = 1;
        rig.setup().setInputMode (1);
        // The node's own level. Added to the setup's sensitivity of 2.0 it gives the -1 expected
        // in the first call.
        rig.recordedModel (kOther)->setLevelSensitivity (-3.0, false);
    }
    // The setters above are recorded as well, so the list is emptied after them and not before.
    clearCalls();

    EXPECT_TRUE (rig.setup().storeSettingsToDevices());

    const Lock lock (rig.controller->nodeListMutex);
    // Comparing the whole list fixes the order too: storeSettings() must come last, or the device
    // would save values from before this walk.
    EXPECT_EQ (rig.recordedModel (kOther)->calls,
               (Frames { "setLevelSensitivity(-1,1)", "setStartupLevel(-10.5)", "setAutoStandby(30,2)", "setLedEnabled(1)",
                         "setInputMode(4,0,0,1,1)", "storeSettings()" }));
}

TEST_F (StoreCalls, ARefusedStoreFailsButTheOthersAreStillStored)
{
    {
        const Lock lock (rig.controller->nodeListMutex);
        // The V830A is second of four in the ring, so devices both before and after the refusal
        // are checked.
        rig.recordedModel (kV830)->storeAcknowledged = false;
    }
    clearCalls();

    EXPECT_FALSE (rig.setup().storeSettingsToDevices());

    const Lock lock (rig.controller->nodeListMutex);
    for (const uint32_t id : { kAesEbu, kX610, kOther })
        EXPECT_EQ (rig.recordedModel (id)->callsStartingWith ("storeSettings").size(), 1u);
}

TEST_F (StoreCalls, TheResetByClass)
{
    {
        const Lock lock (rig.controller->nodeListMutex);
        // Two different starting inputs, 8 and 6, show that each node gets its own input back
        // after the reset and not a common one.
        rig.recordedModel (kOther)->setInputMode (8, false, false, false, false);
        rig.recordedModel (kX610)->setInputMode (6, false, false, false, false);
    }
    clearCalls();

    EXPECT_TRUE (rig.setup().factoryResetDevices());
    {
        const Lock lock (rig.controller->nodeListMutex);
        EXPECT_EQ (rig.recordedModel (kX610)->calls,
                   (Frames { "setInputMode(3,0,0,1,1)", "factoryReset()", "setInputMode(6,0,0,1,1)" }));
        EXPECT_EQ (rig.recordedModel (kOther)->calls,
                   (Frames { "setInputMode(1,1,0,1,1)", "factoryReset()", "setInputMode(8,0,0,1,1)" }));
        // From here the node counts as away: the second walk must report failure and skip its
        // factoryReset().
        rig.node (kX610)->setSeen (false);
    }
    clearCalls();

    EXPECT_FALSE (rig.setup().factoryResetDevices()) << "the X610A is away";

    const Lock lock (rig.controller->nodeListMutex);
    EXPECT_EQ (rig.recordedModel (kX610)->calls, (Frames { "setInputMode(6,0,0,1,1)" })) << "input re-sent only";
    EXPECT_EQ (rig.recordedModel (kOther)->callsStartingWith ("factoryReset").size(), 1u) << "the others still reset";
}

TEST (StoreCallsOfATeSubwoofer, ItsChannelsGetOnlyTheLevelAndTheirResetOnlyBypassAndReset)
{
    constexpr uint32_t kSubwoofer = 0x830001;
    ControllerRig rig;
    rig.recordedClasses.alsoRecord (ModelCatalogue::kTEMonitorGen1);
    rig.addAdapter (5);
    rig.addDevice (kSubwoofer, "TE615A");
    ASSERT_TRUE (rig.start());
    rig.passes (10);
    std::shared_ptr<NodeRecord> channel;
    // Only the first channel joins the group; the subwoofer's other nodes stay outside.
    for (const auto& node : rig.nodes())
        if (node->isTeChannel() && channel == nullptr)
            channel = node;
    ASSERT_NE (channel, nullptr);
    ASSERT_TRUE (rig.joinGroup (*channel, 0));
    auto* model = dynamic_cast<RecordingModel*> (channel->model());
    ASSERT_NE (model, nullptr);
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.setup().systemSensitivity = 1.5f;
        // The node's -4.0 plus the setup's 1.5 gives the -2.5 expected below.
        model->setLevelSensitivity (-4.0, false);
        model->calls.clear();
    }

    (void) rig.setup().storeSettingsToDevices();
    {
        const Lock lock (rig.controller->nodeListMutex);
        EXPECT_EQ (model->calls, (Frames { "setLevelSensitivity(-2.5,1)", "setLevelSensitivity(-2.5,1)" }));
        model->calls.clear();
    }

    (void) rig.setup().factoryResetDevices();
    const Lock lock (rig.controller->nodeListMutex);
    // Unlike the classes above, a channel gets no input change around its reset.
    EXPECT_EQ (model->calls, (Frames { "setBypass(0)", "factoryReset()" }));
}

// ---- locks ----

TEST_F (StoreOnTheWire, AVolumeChangeWaitsOneNodeStepNotTheWholeStore)
{
    // Real pauses: the volume change comes while the store waits out its first pause.
    platform::setPauseScale (1.0);
    // A promise can be set only once and a second set_value() throws, so the exchange on told lets
    // just the first pause through.
    std::promise<void> firstPause;
    std::atomic<bool> told { false };
    platform::setPauseObserver ([&] (int) {
        if (! told.exchange (true))
            firstPause.set_value();
    });
    std::atomic<bool> storing { true };
    std::thread store ([&] {
        (void) rig.setup().storeSettingsToDevices();
        storing.store (false);
    });
    // From here the store thread is inside its first pause, so the volume change competes with a
    // walk that has only begun.
    firstPause.get_future().wait();
    rig.controller->setVolume (-20.0f, "tav");
    // Read before the join: it is still true only if setVolume() returned while the walk was
    // running.
    const bool stillStoring = storing.load();
    store.join();
    platform::setPauseObserver (nullptr);
    EXPECT_TRUE (stillStoring) << "the volume change waited for the whole store";
}

TEST_F (StoreOnTheWire, TheWalkStopsWhenTheProgressSaysSo)
{
    int told = 0;
    // The total is 3 nodes times 2 passes. Steps 1 to 3 are the first pass and step 4 is kFirst in
    // the second, so stopping at 4 leaves kFirst stored and kSecond not.
    EXPECT_FALSE (rig.setup().storeSettingsToDevices ([&] (int done, int total) {
        EXPECT_EQ (total, 6);
        told = done;
        return done < 4;
    }));
    // Holds the last step reported, so 4 also shows that the callback is not called again after it
    // returned false.
    EXPECT_EQ (told, 4);
    EXPECT_EQ (simDevice (kFirst).storeCount, 1);
    EXPECT_EQ (simDevice (kSecond).storeCount, 0);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
