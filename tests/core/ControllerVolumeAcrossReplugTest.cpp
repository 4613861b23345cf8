// The level applied while the device at address 1 is away (its USB cable out), or a device of
// another kind plugged in its place: once it is back and its devices are found, the network plays
// the level the record shows, as the device that is there decides it.
#include "ControllerTestSupport.h"

#include "sim/SimHidBackend.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

constexpr uint32_t kLoudspeakers[] = { 0x8A0001, 0x8A0002 };
constexpr float kUsersLevel = -30.0f;
constexpr float kSetWhileAway = -25.0f;
constexpr float kSetOnceLinked = -20.0f;
constexpr double kOffDb = -120.0;

enum class WhileAway
{
    nothing,
    setVolume,
    // Then another level once the adapter is linked again, before its devices are found.
    setVolumeThenAgainOnceLinked,
    // The Store window's order: the store silences the network, the cable goes during its walk,
    // and the window gives the user's level back once the store has ended.
    storeThenRestore,
    // A level set once the new device's generation is known and before the active group's
    // settings are pushed into it, under the connector record from before.
    setVolumeBeforeThePush
};

struct Case
{
    const char* what;
    int generation;         // 0: none at address 1 when the program starts
    const char* output;     // the active group's reference-controller output
    bool adjustsItself;     // the controller sets that output's level itself
    WhileAway action;
    float recordAfter;
    bool reachesNetwork;
    int generationPluggedIn = 0;   // the device plugged in while the cable is out; 0: the same one
    const char* recordedOutput = nullptr;   // the adapter's connector record before; nullptr: the group's
};

// The studio: the device at address 1 and two loudspeakers in the active group, online, at the
// user's level.
class ReplugStudio
{
public:
    ::testing::AssertionResult start (const Case& row)
    {
        if (row.generation != 0)
            rig.addAdapter (row.generation);
        for (const uint32_t id : kLoudspeakers)
            rig.addDevice (id, "V830A");
        if (auto started = rig.start(); ! started)
            return started;
        {
            const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
            if (rig.controller->getActiveGroup() == nullptr)
                return ::testing::AssertionFailure() << "no active group";
            Z120ConnectorSettings conn = rig.controller->getActiveGroup()->connector.get();
            conn.out = row.output;
            conn.adjA = conn.adjD = row.adjustsItself;
            rig.controller->getActiveGroup()->connector.set (conn);
            if (row.recordedOutput != nullptr)
            {
                Z120ConnectorSettings recorded = rig.adapter().connectorSettings();
                recorded.out = row.recordedOutput;
                recorded.adjA = recorded.adjD = false;
                rig.adapter().setConnectors (recorded, false);   // as a setup's adapter block stores it
            }
        }
        if (row.generation == 0)
        {
            rig.controller->setVolume (kUsersLevel, "tav");
            return ::testing::AssertionSuccess();
        }
        if (! untilTheDevicesAreFound())
            return ::testing::AssertionFailure() << "the loudspeakers were not found";
        int index = 0;
        for (const uint32_t id : kLoudspeakers)
            if (! rig.joinGroup (*rig.node (id), index++))
                return ::testing::AssertionFailure() << "a loudspeaker is not in the group";
        rig.controller->setVolume (kUsersLevel, "tav");
        return ::testing::AssertionSuccess();
    }

    // The passes notice the cable's loss.
    ::testing::AssertionResult pullTheCable()
    {
        rig.hid->unplug (sim::kSimAdapterPath);
        return untilUnlinked();
    }

    ::testing::AssertionResult untilUnlinked()
    {
        for (int i = 0; i < 5 && rig.controller->adapterLinked.load(); ++i)
            rig.passes (1);
        if (rig.controller->adapterLinked.load())
            return ::testing::AssertionFailure() << "the adapter stayed linked";
        return ::testing::AssertionSuccess();
    }

    // `beforeLinked` runs once the cable is back, before the pass that links the adapter again;
    // `onceLinked` after it. Without a cable pulled (none was at address 1) the device is there
    // already.
    ::testing::AssertionResult plugBackIn (const std::function<void()>& beforeLinked, const std::function<void()>& onceLinked,
                                           bool cablePulled = true)
    {
        if (cablePulled && ! rig.hid->replug (sim::kSimAdapterPath))
            return ::testing::AssertionFailure() << "no replug";
        // The transport's own thread opens the device again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! rig.engine().isUsbConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        beforeLinked();
        rig.passes (1);
        if (! rig.controller->adapterLinked.load())
            return ::testing::AssertionFailure() << "the first pass did not link the adapter";
        onceLinked();
        if (! untilTheDevicesAreFound())
            return ::testing::AssertionFailure() << "the loudspeakers did not come back";
        return ::testing::AssertionSuccess();
    }

    // The master level the network received last, in dB.
    double networkLevelDb() { return 20.0 * std::log10 (rig.network().masterGain()); }

    ControllerRig rig;

private:
    // Passes until every loudspeaker is online at the address the device holds.
    bool untilTheDevicesAreFound()
    {
        for (int i = 0; i < 30; ++i)
        {
            rig.passes (1);
            bool found = true;
            for (const uint32_t id : kLoudspeakers)
            {
                const auto node = rig.node (id);
                found = found && node != nullptr && node->online() && node->address() != 0
                        && node->address() == rig.network().stateOfId (id).address;
            }
            if (found)
                return true;
        }
        return false;
    }
};

TEST (ControllerVolumeAcrossReplug, TheNetworkPlaysTheRecordsLevelOnceTheDevicesAreBack)
{
    const Case rows[] = {
        { "USB adapter, a level set while away", 5, "NONE", true, WhileAway::setVolume, kSetWhileAway, true },
        { "USB adapter, a level set while away and another once it is linked", 5, "NONE", true,
          WhileAway::setVolumeThenAgainOnceLinked, kSetOnceLinked, true },
        { "USB adapter, a store's restore while away", 5, "NONE", true, WhileAway::storeThenRestore, kUsersLevel, true },
        { "reference controller on a fixed output, a level set while away", 6, "ANALOG", false, WhileAway::setVolume,
          kSetWhileAway, true },
        { "reference controller on a fixed output, a store's restore while away", 6, "ANALOG", false,
          WhileAway::storeThenRestore, kUsersLevel, true },
        { "reference controller on headphones, a level set while away", 6, "HEADPHONE", false, WhileAway::setVolume,
          kSetWhileAway, false },
        // Another kind plugged in while the cable is out, nothing else done: the level is decided
        // for the one that is there.
        { "USB adapter generation 4 replaced by generation 5", 4, "NONE", true, WhileAway::nothing, kUsersLevel, true, 5 },
        { "USB adapter generation 5 replaced by generation 4", 5, "NONE", true, WhileAway::nothing, kUsersLevel, false, 4 },
        { "USB adapter generation 5 plugged in again", 5, "NONE", true, WhileAway::nothing, kUsersLevel, true },
        { "reference controller on headphones replaced by a USB adapter", 6, "HEADPHONE", false, WhileAway::nothing,
          kUsersLevel, true, 5 },
        { "USB adapter replaced by the reference controller on headphones", 5, "HEADPHONE", false, WhileAway::nothing,
          kUsersLevel, false, 6 },
        { "reference controller on a fixed output replaced by a USB adapter of generation 4", 6, "ANALOG", false,
          WhileAway::nothing, kUsersLevel, false, 4 },
        // The level set before the push is decided again for the output the push records.
        { "USB adapter replaced by the reference controller on headphones, the record on a fixed output", 5,
          "HEADPHONE", false, WhileAway::setVolumeBeforeThePush, kSetWhileAway, false, 6, "ANALOG" },
        { "USB adapter replaced by the reference controller on a fixed output, the record on headphones", 5, "ANALOG",
          false, WhileAway::setVolumeBeforeThePush, kSetWhileAway, true, 6, "HEADPHONE" },
        { "the reference controller on headphones where none was, the record on a fixed output", 0, "HEADPHONE", false,
          WhileAway::setVolumeBeforeThePush, kSetWhileAway, false, 6, "ANALOG" },
        { "the reference controller on a fixed output where none was, the record on headphones", 0, "ANALOG", false,
          WhileAway::setVolumeBeforeThePush, kSetWhileAway, true, 6, "HEADPHONE" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ReplugStudio studio;
        auto& rig = studio.rig;
        ASSERT_TRUE (studio.start (row));

        // With none at address 1 the cable stays in: the device is plugged into the network.
        const bool cablePulled = row.generation != 0;
        if (row.action == WhileAway::nothing || row.action == WhileAway::setVolumeBeforeThePush)
        {
            if (cablePulled)
            {
                ASSERT_TRUE (studio.pullTheCable());
            }
        }
        else if (row.action != WhileAway::storeThenRestore)
        {
            ASSERT_TRUE (studio.pullTheCable());
            rig.controller->setVolume (kSetWhileAway, "tav");
        }
        else
        {
            bool pulled = false;
            (void) rig.setup().storeSettingsToDevices ([&] (int, int) {
                if (! pulled)
                    rig.hid->unplug (sim::kSimAdapterPath);
                pulled = true;
                return true;
            });
            ASSERT_TRUE (pulled);
            ASSERT_TRUE (studio.untilUnlinked());
            rig.controller->applyVolume (rig.controller->getVolume());
        }

        if (row.generationPluggedIn != 0)
        {
            if (cablePulled)
                rig.network().leave (sim::makeAdapterState (row.generation).uniqueId);
            ASSERT_TRUE (rig.network().addAdapter (row.generationPluggedIn));
        }
        ASSERT_TRUE (studio.plugBackIn (
            [&] {
                if (row.action != WhileAway::setVolumeBeforeThePush)
                    return;
                // As a setup opened then connects it: the generation probed and stored, no push.
                rig.adapter().connect (false);
                ASSERT_EQ (rig.adapter().generationCode.load(), row.generationPluggedIn);
                rig.controller->setVolume (kSetWhileAway, "tav");
            },
            [&] {
                if (row.action == WhileAway::setVolumeThenAgainOnceLinked)
                    rig.controller->setVolume (kSetOnceLinked, "tav");
            },
            cablePulled));
        const double expected = row.reachesNetwork ? (double) row.recordAfter : kOffDb;
        EXPECT_EQ (rig.controller->getVolume(), row.recordAfter) << "the record";
        EXPECT_NEAR (studio.networkLevelDb(), expected, 0.5) << "the network";
        EXPECT_NEAR (rig.engine().getMasterLevel(), expected, 0.01) << "what the next discoveries send again";
    }
}

// A reference controller linked in place of a USB adapter decides the level for its group's
// output in the pass that links it and pushes the group (a status pass here, so that no full
// pass decides it), not in the next full pass: on headphones the loudspeakers go off then.
TEST (ControllerVolumeAcrossReplug, AReferenceControllerInPlaceOfTheAdapterDecidesTheLevelAsItLinks)
{
    struct Row
    {
        const char* what;
        const char* output;
        double networkDb;
    };
    const Row rows[] = {
        { "on headphones", "HEADPHONE", kOffDb },
        { "on a fixed output", "ANALOG", kUsersLevel },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ReplugStudio studio;
        auto& rig = studio.rig;
        // The USB adapter (generation 5) first, its group's output one the controller does not adjust.
        ASSERT_TRUE (studio.start ({ row.what, 5, row.output, false, WhileAway::nothing, kUsersLevel, true, 6 }));
        ASSERT_NEAR (studio.networkLevelDb(), kUsersLevel, 0.5) << "the USB adapter plays the user's level";
        ASSERT_TRUE (studio.pullTheCable());
        rig.network().leave (sim::makeAdapterState (5).uniqueId);
        ASSERT_TRUE (rig.network().addAdapter (6));
        ASSERT_TRUE (studio.plugBackIn ([] { pollPassCounter.store (0); },
                                        [&] {
                                            ASSERT_EQ (rig.adapter().connectorSettings().out, row.output) << "the group pushed";
                                            EXPECT_NEAR (studio.networkLevelDb(), row.networkDb, 0.5) << "the network";
                                            EXPECT_NEAR (rig.engine().getMasterLevel(), row.networkDb, 0.01)
                                                << "what the next discoveries send again";
                                        }));
        EXPECT_EQ (rig.controller->getVolume(), kUsersLevel) << "the record";
        EXPECT_NEAR (studio.networkLevelDb(), row.networkDb, 0.5) << "the network once the devices are back";
    }
}
} // namespace
} // namespace TAV_FILE_ID
