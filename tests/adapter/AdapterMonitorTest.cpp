/*
 * Polls a simulated reference controller through the adapter and checks what the adapter keeps of
 * the answers. queryMonitor asks for "mon", stores the reply as one record and acts on power
 * events; queryUpdates asks for the change flags in "upd" and then reads the sections they name.
 * The first fixture sets replies or simulated state and checks stored values, recorded calls and
 * change messages. The second puts two monitors in a simulated room, so that the microphone level
 * follows from what they play. Values are as old as the last poll, so tests query before they
 * read.
 */
#include "ReferenceControllerFixture.h"

#include "devices/TwowayGen2.h"
#include "sim/SimRoom.h"

#include <atomic>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Texts = std::vector<std::string>;

namespace
{
class MonitorValues : public ReferenceControllerFixture
{
protected:
    void SetUp() override
    {
        ReferenceControllerFixture::SetUp();
        adapter->monitorUpdated.addChangeListener (&updates);
    }

    void TearDown() override
    {
        adapter->monitorUpdated.removeChangeListener (&updates);
        ReferenceControllerFixture::TearDown();
    }

    int monitorUpdates()
    {
        // Pending change messages are delivered here rather than by a message loop, and the count
        // is then set back to 0, so that each call reports just what came in since the one before.
        adapter->monitorUpdated.dispatchPendingMessages();
        return std::exchange (updates.count, 0);
    }

    CountingListener updates;
};

TEST_F (MonitorValues, EachReplyIsStoredWhole)
{
    struct Row
    {
        const char* reply;
        double inLeft, inRight, micRms;
    };
    // A channel is read by its place in the array: [-3] gives left -3 and right -100. A bare
    // number, an empty array or a missing key leaves -100 in the values concerned.
    const Row rows[] = {
        { R"({"mon":{"inPeak":[-12.5,-13.0],"micRms":-40}})", -12.5, -13.0, -40 },
        { R"({"mon":{"inPeak":-12.5}})", -100, -100, -100 },
        { R"({"mon":{}})", -100, -100, -100 },
        { R"({"mon":{"inPeak":[-3]}})", -3, -100, -100 },
        { R"({"mon":{"inPeak":[]}})", -100, -100, -100 },
    };
    for (const auto& row : rows)
    {
        // Something else is stored first: every reply replaces it whole.
        Z120MonitorValues before;
        // No row expects 5, so a field the reply failed to overwrite would show.
        before.inPeakLeft = before.inPeakRight = before.micRms = 5;
        adapter->mon.set (before);
        controller->rawReplies["mon"] = row.reply;
        EXPECT_TRUE (adapter->queryMonitor()) << row.reply;
        const auto stored = adapter->monitorValues();
        EXPECT_EQ (stored.inPeakLeft, row.inLeft) << row.reply;
        EXPECT_EQ (stored.inPeakRight, row.inRight) << row.reply;
        EXPECT_EQ (stored.micRms, row.micRms) << row.reply;
        // Even an empty section sends one change message; reading the count also clears it for the
        // next row.
        EXPECT_EQ (monitorUpdates(), 1) << row.reply;
    }
}

TEST_F (MonitorValues, TheStateOfTheControllerIsRead)
{
    controller->monitor.outPeak[1] = -7;
    controller->monitor.micPlugged = true;
    controller->monitor.outClip = true;
    controller->monitor.dose = 42;
    EXPECT_TRUE (adapter->queryMonitor());
    const auto stored = adapter->monitorValues();
    EXPECT_EQ (stored.outPeakRight, -7);
    EXPECT_TRUE (stored.outClip);
    EXPECT_EQ (stored.dose, 42);
    EXPECT_EQ (adapter->microphonePresent.load(), 1);
    EXPECT_TRUE (adapter->isMicrophonePresent());
}

TEST_F (MonitorValues, PowerEventsSwitchOnEveryReply)
{
    struct Row
    {
        const char* power;
        Texts calls;
    };
    // The word is matched whole and without regard to case: "Up" switches on, while "UPS" and an
    // empty text call nothing.
    const Row rows[] = {
        { "down", { "setPower false " } },
        { "Up", { "setPower true " } },
        { "UPS", {} },
        { "", {} },
    };
    for (const auto& row : rows)
    {
        clearRecords();
        controller->monitor.power = row.power;
        EXPECT_TRUE (adapter->queryMonitor()) << row.power;
        EXPECT_EQ (recorder->calls, row.calls) << row.power;
    }

    // The same reply twice switches twice: the adapter does not compare it with the power event
    // before.
    clearRecords();
    controller->monitor.power = "UP";
    EXPECT_TRUE (adapter->queryMonitor());
    EXPECT_TRUE (adapter->queryMonitor());
    EXPECT_EQ (recorder->calls, (Texts { "setPower true ", "setPower true " }));
}

TEST_F (MonitorValues, WhileMeasuringTheReplyIsOnlyStored)
{
    recorder->measuring = true;
    controller->monitor.power = "DOWN";
    controller->monitor.micRms = -33;
    // The flag is raised so that queryUpdates would have a section to read if it asked at all.
    controller->changes.vol = true;
    clearRecords();
    // False although the reply is stored: the result, the power call and the change message are
    // all held back while measuring.
    EXPECT_FALSE (adapter->queryMonitor());
    adapter->queryUpdates();
    EXPECT_EQ (adapter->monitorValues().micRms, -33);
    EXPECT_TRUE (recorder->calls.empty());
    EXPECT_EQ (monitorUpdates(), 0);
    EXPECT_EQ (controller->queries, (Texts { "mon" })) << "no change flags while measuring";
}

TEST_F (MonitorValues, NothingIsAskedOfAnAdapterOffline)
{
    adapter->online.store (false);
    EXPECT_FALSE (adapter->queryMonitor());
    // Checked before queryUpdates, which does ask something even offline.
    EXPECT_TRUE (frames().empty());
    adapter->queryUpdates();
    EXPECT_EQ (controller->queries, (Texts { "upd" })) << "the change flags are still asked while not busy";
}

TEST_F (MonitorValues, RaisedFlagsReadTheirSectionsInOrder)
{
    // The reply names conn first, yet vol is read first: the order is the adapter's own, and
    // lastChange ends on the section read last.
    controller->rawReplies["upd"] = R"({"upd":{"conn":true,"vol":true}})";
    adapter->queryUpdates();
    EXPECT_EQ (controller->queries, (Texts { "upd", "vol", "conn" }));
    EXPECT_EQ (adapter->lastChange.get(), "Connectors");

    controller->queries.clear();
    controller->rawReplies["upd"] = R"({"upd":{}})";
    adapter->queryUpdates();
    EXPECT_EQ (controller->queries, (Texts { "upd" }));
    EXPECT_EQ (adapter->lastChange.get(), "Connectors") << "no flag keeps the last change";

    controller->queries.clear();
    controller->rawReplies["upd"] = R"({"upd":{"group":true,"mic":true,"audio":false}})";
    adapter->queryUpdates();
    EXPECT_EQ (controller->queries, (Texts { "upd", "group", "mic" }));
    EXPECT_EQ (adapter->lastChange.get(), "Microphone");
    // The calls were not cleared in between, so this also shows that the two polls before made
    // none.
    EXPECT_EQ (recorder->calls, (Texts { "activateGroup 1" }));
}

TEST_F (MonitorValues, TheControllersOwnChangesRaiseFlagsOnce)
{
    // Changes the level on the controller's side and raises its vol flag; the adapter learns the
    // new value at the next poll.
    controller->turnLevel (-30);
    adapter->queryUpdates();
    EXPECT_EQ (controller->queries, (Texts { "upd", "vol" }));
    EXPECT_EQ (adapter->volumeSettings().level, -30);
    EXPECT_EQ (adapter->lastChange.get(), "Volume");

    controller->queries.clear();
    adapter->queryUpdates();
    EXPECT_EQ (controller->queries, (Texts { "upd" })) << "the reply cleared the flags";
}

TEST_F (MonitorValues, ValuesCanBeReadWhileTheyAreReplaced)
{
    controller->rawReplies["upd"] = R"({"upd":{"mic":true,"audio":true}})";
    controller->monitor.power = "";
    std::atomic<bool> done { false };
    // The reader compares nothing: a data race would show as a crash or under a thread sanitizer.
    // It captures locals by reference, so it has to be joined before they go out of scope.
    std::thread reader ([&] {
        while (! done.load())
        {
            (void) adapter->monitorValues();
            (void) adapter->lastChange.get();
        }
    });
    for (int pass = 0; pass < 500; ++pass)
    {
        controller->monitor.micRms = -pass;
        (void) adapter->queryMonitor();
        adapter->queryUpdates();
    }
    // Set before the join, or the reader's loop would not end and join would block.
    done.store (true);
    reader.join();
    EXPECT_EQ (adapter->monitorValues().micRms, -499);
    EXPECT_EQ (adapter->lastChange.get(), "Microphone");
}
} // namespace

namespace
{
// Two second-generation monitors in a room behind the reference controller's microphone.
class RoomMicrophone : public ReferenceControllerFixture
{
protected:
    static constexpr uint32_t kFirstId = 0x10A001;
    // The 40 dB background adds at most this much to a level 10 dB above it.
    static constexpr double kBackgroundShare = 0.3;

    void SetUp() override
    {
        ReferenceControllerFixture::SetUp();
        controller->monitor.micPlugged = true;
        for (int i = 0; i < 2; ++i)
        {
            // One id and one address tie the simulated node, the engine, the room entry and the
            // monitor object together; they have to agree for a monitor's signal to be heard in
            // the room.
            const uint32_t id = kFirstId + (uint32_t) i;
            ASSERT_TRUE (network().addNode (id, "V810A"));
            network().findDevice (id)->state.address = 5 + i;
            rig.engine().setUniqueId (5 + i, id);
            sim::SimRoomEntry entry;
            entry.sensitivityDb = -18.0;
            room->setEntry (id, entry);
            monitors[i].setEngine (&rig.engine());
            monitors[i].setUniqueId (id);
            monitors[i].setAddress (5 + i);
        }
        network().setRoom (room);
        rig.engine().setMasterLevel (-20.0f);
    }

    // What the controller's next "mon" reply reports.
    double heard()
    {
        // The stored value is as old as the last poll, so each call polls again. A fatal ASSERT
        // cannot be used in a function that returns a value, hence EXPECT.
        EXPECT_TRUE (adapter->queryMonitor());
        return adapter->monitorValues().micRms;
    }

    std::shared_ptr<sim::SimRoom> room = std::make_shared<sim::SimRoom>();
    TwowayGen2 monitors[2];
};

TEST_F (RoomMicrophone, HearsTheBackgroundAndEveryMonitorPlayingItsCalibrationSignal)
{
    EXPECT_EQ (room->backgroundLevelDb(), 40.0);
    EXPECT_NEAR (heard(), 40.0, 1e-9);

    // 100 dB SPL - 18 dB sensitivity - 20 dB master + 0 dB level, with the background's 40 dB.
    ASSERT_TRUE (monitors[0].setLevelCalibrationSignal (true));
    EXPECT_NEAR (heard(), 62.0, kBackgroundShare);
    EXPECT_EQ (adapter->monitorValues().micPeak, adapter->monitorValues().micRms);
    EXPECT_EQ (adapter->microphoneRmsDb(), 62);

    ASSERT_TRUE (monitors[1].setLevelCalibrationSignal (true));
    // Two equal levels add as powers: 62 dB and 62 dB make about 65 dB.
    EXPECT_NEAR (heard(), 65.0, kBackgroundShare);

    // Muted, a monitor is silent; another operating mode ends the signal.
    network().findDevice (kFirstId + 1)->state.nodeStatus.muteLedBits = 0x01;
    EXPECT_NEAR (heard(), 62.0, kBackgroundShare);
    ASSERT_TRUE (monitors[0].setLevelCalibrationSignal (false));
    EXPECT_NEAR (heard(), 40.0, 1e-9);
}

TEST_F (RoomMicrophone, FollowsTheMasterLevelOrTheControllersOwnLevelWhenTheNetworkIsOff)
{
    ASSERT_TRUE (monitors[0].setLevelCalibrationSignal (true));
    EXPECT_NEAR (heard(), 62.0, kBackgroundShare);
    rig.engine().setMasterLevel (-10.0f);
    EXPECT_NEAR (heard(), 72.0, kBackgroundShare);

    // The off word of an output the network level does not reach: the controller's "vol" counts.
    controller->volume.level = -30.0;
    rig.engine().setMasterLevel (-120.0f);
    // 100 - 18 - 30 = 52 dB; the 40 dB background lifts that to about 52.27 dB, still within the
    // 0.3 allowed.
    EXPECT_NEAR (heard(), 52.0, kBackgroundShare);

    // Unplugged, the microphone reports what it was last set to.
    controller->monitor.micPlugged = false;
    controller->monitor.micRms = -100.0;
    // Monitor 0 still plays and would now give 100 - 18 + 0 = 82 dB, so the -100 shows that the
    // room is not consulted.
    rig.engine().setMasterLevel (0.0f);
    EXPECT_TRUE (adapter->queryMonitor());
    EXPECT_EQ (adapter->monitorValues().micRms, -100.0);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
