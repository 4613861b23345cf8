// Solo and mute states of the nodes over the simulated network, the stored-switch count, and
// the setup model's operations racing the controller's network matching.
#include "SetupTestSupport.h"

#include "adapter/Adapter.h"
#include "sim/SimTwowayGen2.h"

#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using setuptest::SetupFixture;

namespace
{
// The arrays below share one index, and the devices are added in that order, so index i means the
// same device in the arrays, in node (i) and in the results.
constexpr size_t kNodeCount = 5;
// A and B monitors, the upper and lower half of one two-box system, and D outside the group.
constexpr std::array<uint32_t, kNodeCount> kIds { 0x720001, 0x720002, 0x720003, 0x720004, 0x720005 };
constexpr std::array<const char*, kNodeCount> kCodes { "V830A", "V820A", "RIDU870Z", "DUZI870D", "V840A" };
// The two halves' serial numbers differ in TOP and BTM alone; in the sequence below muting or
// soloing one half takes the other with it.
constexpr std::array<const char*, kNodeCount> kSerialNumbers { "V830A-1", "V820A-2", "V870A-TOP-7", "V870A-BTM-7",
                                                               "V840A-5" };
constexpr size_t A = 0, B = 1, Upper = 2, Lower = 3, D = 4;

// Sets up five placed nodes, four in group 1 and D taken out of it, and offers two views of them:
// what the setup recorded and what the devices received.
class SetupStates : public SetupFixture
{
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        setup.addGroup();
        for (size_t i = 0; i < kNodeCount; ++i)
        {
            auto state = sim::makeNodeState (kIds[i], kCodes[i]);
            state.serialNumber = kSerialNumbers[i];
            state.nodeStatus.stateCode = 1;   // second-generation devices take state frames only then
            addDevice (state);
        }
        ASSERT_TRUE (engine().discover());
        for (size_t i = 0; i < kNodeCount; ++i)
        {
            auto added = addToSetup (engine().findAddress (kIds[i]));
            ASSERT_NE (added, nullptr) << kCodes[i];
            ASSERT_EQ (added->serialNumber(), kSerialNumbers[i]);
            added->placeInLayout (1, (int) i, 1, false);
            // The node learns its device's state code from the ping reply, which is then parsed.
            // Without that its status mode might not be 1, and the frames these tests look for
            // could stay away.
            ASSERT_TRUE (added->ping());
            added->parseStatusReply();
            ASSERT_EQ (added->statusMode(), 1);
        }
        // D is placed like the others and then leaves the group through its model, so it stays in
        // the layout while out of the group.
        node (D).model()->setGroupOn (false);
        network().clearLog();
    }

    std::array<std::string, kNodeCount> states()
    {
        std::array<std::string, kNodeCount> all;
        for (size_t i = 0; i < kNodeCount; ++i)
            all[i] = node (i).state().toStdString();
        return all;
    }

    // Read from the simulated devices, so it shows what arrived over the wire; -1 stands for a
    // device no state frame has reached.
    std::array<int, kNodeCount> muteBits()
    {
        std::array<int, kNodeCount> all {};
        for (size_t i = 0; i < kNodeCount; ++i)
            all[i] = network().stateOfId (kIds[i]).nodeStatus.muteLedBits;
        return all;
    }
};

TEST_F (SetupStates, SoloAndMuteSequence)
{
    // Steps build on each other, so their order matters. A normal or soloed node goes with bits
    // 0x04, a muted one with 0x03 and groupoff with 0x07. Muting one device solos those in the
    // group that aren't muted; unmuting A while B is muted makes A normal and leaves the rest. D
    // turns from layout_flashing_mute to groupoff at the first mute and stays there, even through
    // the second all-normal.
    const struct
    {
        const char* step;
        std::function<void()> action;
        std::array<std::string, kNodeCount> states;   // A, B, upper, lower, D
        std::array<int, kNodeCount> bits;
    } steps[] {
        { "all normal", [&] { setup.setAllNormal(); },
          { "normal", "normal", "normal", "normal", "layout_flashing_mute" }, { 0x04, 0x04, 0x04, 0x04, 0x0D } },
        { "mute A", [&] { setup.setDeviceMuted (node (A), true, false); },
          { "muted", "soloed", "soloed", "soloed", "groupoff" }, { 0x03, 0x04, 0x04, 0x04, 0x07 } },
        { "mute B", [&] { setup.setDeviceMuted (node (B), true, false); },
          { "muted", "muted", "soloed", "soloed", "groupoff" }, { 0x03, 0x03, 0x04, 0x04, 0x07 } },
        { "unmute A", [&] { setup.setDeviceMuted (node (A), false, false); },
          { "normal", "muted", "soloed", "soloed", "groupoff" }, { 0x04, 0x03, 0x04, 0x04, 0x07 } },
        { "solo the upper half, others muted", [&] { setup.setDeviceSoloed (node (Upper), true, true); },
          { "muted", "muted", "soloed", "soloed", "groupoff" }, { 0x03, 0x03, 0x04, 0x04, 0x07 } },
        { "all normal again", [&] { setup.setAllNormal(); },
          { "normal", "normal", "normal", "normal", "groupoff" }, { 0x04, 0x04, 0x04, 0x04, 0x07 } },
        { "mute the lower half", [&] { setup.setDeviceMuted (node (Lower), true, false); },
          { "soloed", "soloed", "muted", "muted", "groupoff" }, { 0x04, 0x04, 0x03, 0x03, 0x07 } },
        { "unsolo A, others set", [&] { setup.setDeviceSoloed (node (A), false, true); },
          { "normal", "muted", "muted", "muted", "groupoff" }, { 0x04, 0x03, 0x03, 0x03, 0x07 } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.step);
        step.action();
        EXPECT_EQ (states(), step.states);
        EXPECT_EQ (muteBits(), step.bits);
    }
    EXPECT_TRUE (setup.isNodeMuted (node (B)));
    EXPECT_FALSE (setup.isNodeMuted (node (D)));
}

TEST_F (SetupStates, WhileTheSystemIsMutedStatesAreOnlyRecorded)
{
    setup.setMuteAll (true);
    EXPECT_TRUE (setup.volumeMute);
    EXPECT_EQ (states(), (std::array<std::string, kNodeCount> { "muted", "muted", "muted", "muted", "muted" }));
    EXPECT_EQ (muteBits(), (std::array<int, kNodeCount> { 0x03, 0x03, 0x03, 0x03, -1 })) << "D, out of the group, gets no frame for \"muted\"";
    network().clearLog();

    // Under the system mute these three calls change records without sending state frames. The
    // final all-normal ends the solo, which is why unmuting below gives normal and not soloed or
    // muted.
    setup.setDeviceSoloed (node (A), true, false);
    setup.setDeviceMuted (node (B), false, false);
    setup.setAllNormal();
    EXPECT_EQ (states(), (std::array<std::string, kNodeCount> { "muted", "muted", "muted", "muted", "groupoff" }))
        << "the mode ends; the system mute stays";
    EXPECT_TRUE (frames (0x2B).empty()) << ::testing::PrintToString (frames());

    setup.setMuteAll (false);
    EXPECT_FALSE (setup.volumeMute);
    EXPECT_EQ (states(), (std::array<std::string, kNodeCount> { "normal", "normal", "normal", "normal", "groupoff" }));
    EXPECT_EQ (muteBits(), (std::array<int, kNodeCount> { 0x04, 0x04, 0x04, 0x04, 0x07 }));
}

// Every device of a setup read while muted is matched to the network afresh, as is one that comes
// back: in the group it gets the mute's frame, whatever its tile recorded meanwhile, and every node,
// placed or not, in the group or not, reads "muted" as the system mute left it.
TEST_F (SetupStates, DevicesFoundAgainWhileTheSystemIsMutedStayMuted)
{
    node (D).placeInLayout (-1, -1, -1, false);   // in UnPlaced
    setup.setMuteAll (true);
    setup.setDeviceSoloed (node (A), true, false);   // only recorded
    {
        // Clearing the seen flags makes refreshNodes match each node afresh. The list is walked
        // under its lock, which the block gives back before the refresh.
        const std::lock_guard<NodeListLock> lock (nodeListLock);
        for (const auto& each : setup.nodes)
            each->setSeen (false);
    }
    network().clearLog();

    setup.refreshNodes();

    for (size_t i = 0; i < kNodeCount; ++i)
        EXPECT_TRUE (node (i).seen()) << kCodes[i];
    EXPECT_EQ (states(), (std::array<std::string, kNodeCount> { "muted", "muted", "muted", "muted", "muted" }));
    EXPECT_EQ (muteBits(), (std::array<int, kNodeCount> { 0x03, 0x03, 0x03, 0x03, 0x07 }))
        << "D out of the group as before: its frames mute it and turn its LEDs off";
}

TEST_F (SetupStates, SystemMuteReachesTheAdapterFirstWhileItIsOnline)
{
    ASSERT_TRUE (network().addAdapter (4));
    Adapter adapter;
    adapter.setEngine (&engine());
    setup.setAdapter (&adapter);

    // The mute goes on through setMute and off through setMuteAll; both have to tell the adapter,
    // at address 1, before the nodes.
    setup.setMute (true);
    auto sent = frames();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.front(), "01 2B 01");
    EXPECT_TRUE (setup.volumeMute);

    network().clearLog();
    setup.setMuteAll (false);
    sent = frames();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.front(), "01 2B 00");

    adapter.online = false;
    network().clearLog();
    setup.setMuteAll (true);
    // rfind with position 0 compares at the start alone, so a result other than 0 means the frame
    // isn't for address 1.
    for (const auto& frame : frames())
        EXPECT_NE (frame.rfind ("01 ", 0), 0u) << "nothing to an offline adapter: " << frame;
    setup.setAdapter (nullptr);
}

TEST_F (SetupStates, SystemMuteWithoutGroupsDoesNothing)
{
    ASSERT_TRUE (network().addAdapter (4));
    Adapter adapter;
    adapter.setEngine (&engine());
    NodeListLock bareLock;
    setuptest::OpenSetupModel bare { bareLock };
    // Engine and adapter are both connected, so the empty log shows a refusal and not a missing
    // link.
    bare.setEngine (&engine());
    bare.setAdapter (&adapter);
    // A node with a known state but no group; its unchanged state shows that the mute didn't even
    // get recorded.
    auto stray = std::shared_ptr<NodeRecord> (nodetest::nodeFromBlock ("V830A", "2"));
    stray->storeState ("normal");
    bare.nodes.push_back (stray);

    bare.setMuteAll (true);

    EXPECT_FALSE (bare.volumeMute);
    EXPECT_EQ (stray->state(), "normal");
    EXPECT_TRUE (frames().empty()) << ::testing::PrintToString (frames());
    bare.setAdapter (nullptr);
}

TEST_F (SetupStates, RefreshSendsEveryNodeItsStateAgain)
{
    setup.setAllNormal();
    setup.setDeviceMuted (node (A), true, false);
    network().clearLog();

    setup.refreshNodeStates();

    EXPECT_EQ (frames (0x2B).size(), 6u) << "one frame per node in the group, two for the one outside";
    EXPECT_EQ (muteBits(), (std::array<int, kNodeCount> { 0x03, 0x04, 0x04, 0x04, 0x07 }));
}

// The controller thread matches the network, taking in devices that join, while the message
// thread sorts, swaps, toggles, mutes and adds and removes groups.
TEST_F (SetupStates, OperationsRaceTheNetworkMatching)
{
    constexpr uint32_t kJoining = 0x720100;
    constexpr int kJoiningCount = 6;
    std::atomic<bool> stop { false };
    std::atomic<int> joined { 0 };
    // One pass brings in a device if any are left, marks the nodes as not seen and refreshes, so
    // matching work goes on in each pass until stop is set.
    std::thread poll ([&] {
        while (! stop.load())
        {
            if (joined.load() < kJoiningCount)
            {
                addDevice (kJoining + (uint32_t) joined.load(), "V830A");
                ++joined;
                (void) engine().discover();
            }
            {
                const std::lock_guard<NodeListLock> lock (nodeListLock);
                for (const auto& each : setup.nodes)
                    each->setSeen (false);
            }
            setup.refreshNodes();
        }
    });

    // Copied shared pointers keep the records alive and in a fixed order while the list itself is
    // sorted, swapped and extended.
    const auto snapshot = setup.copyNodeList();
    for (int round = 0; round < 30; ++round)
    {
        NodeRecord& some = *snapshot[(size_t) round % snapshot.size()];
        setup.sortNodesByLayout();
        // The two positions differ and stay below 5, the number of nodes the list starts with:
        // round 3 swaps 3 and 0.
        setup.swapNodes (round % 5, (round + 2) % 5);
        setup.toggleNodeInActiveGroup (some);
        setup.setDeviceMuted (some, round % 2 == 0, round % 3 == 0);
        setup.setDeviceSoloed (some, true, false);
        setup.setMute (round % 4 == 0);
        setup.setAllNormal();
        // Rounds 3, 13 and 23 add a group and rounds 7, 17 and 27 remove it again, which brings
        // the count back to one. Removing detaches the models, so the group that is active next is
        // activated at once.
        if (round % 10 == 3)
            setup.addGroupCopy();
        else if (round % 10 == 7)
            setup.activateGroup (setup.removeActiveGroup());
    }
    // All six devices must have joined before the stop, or the count of 5 + 6 = 11 nodes below
    // couldn't be met.
    while (joined.load() < kJoiningCount)
        std::this_thread::yield();
    stop = true;
    poll.join();
    setup.refreshNodes();

    const auto after = setup.copyNodeList();
    ASSERT_EQ (after.size(), kNodeCount + kJoiningCount);
    // A set drops repeated pointers, so equal sizes prove that no node is listed twice.
    const std::set<NodeRecord*> distinct = [&after] {
        std::set<NodeRecord*> pointers;
        for (const auto& each : after)
            pointers.insert (each.get());
        return pointers;
    }();
    EXPECT_EQ (distinct.size(), after.size());
    for (const auto& each : snapshot)
        EXPECT_EQ (distinct.count (each.get()), 1u);
    const std::lock_guard<NodeListLock> lock (nodeListLock);
    ASSERT_NE (setup.getActiveGroupRecord(), nullptr);
    EXPECT_EQ (setup.getActiveGroupRecord()->getMembers().size(), after.size());
}

class SetupStoredSwitch : public SetupFixture
{
};

TEST_F (SetupStoredSwitch, CountsInGroupLoudspeakersWhoseSwitchIsOff)
{
    setup.addGroup();
    const uint32_t switchOn = 0x730001, switchOff = 0x730002, noSwitch = 0x730003;
    for (const auto& [id, code] : std::vector<std::pair<uint32_t, const char*>> {
             { switchOn, "V830A" }, { switchOff, "V830A" }, { noSwitch, "V820A" } })
    {
        auto added = addToSetup (plugIn (id, code));
        ASSERT_NE (added, nullptr);
        // The low digit of the id gives 1, 2 and 3, so each node gets its own place.
        added->placeInLayout (1, (int) (id & 0xF), 1, false);
        ASSERT_TRUE (added->inGroup());
    }
    // The switch reads on from bit 0 of status byte 3.
    dynamic_cast<sim::SimTwowayGen2&> (device (switchOn)).settings.statusBytes = { 0, 0, 0, 0x01, 0, 0, 0, 0 };
    // Bit 0 clear means the switch is off, which makes this the one device counted below. The cast
    // to a reference throws if the simulated device is of another class.
    dynamic_cast<sim::SimTwowayGen2&> (device (switchOff)).settings.statusBytes = { 0, 0, 0, 0x00, 0, 0, 0, 0 };
    network().clearLog();
    setuptest::WireAndPauses wire (network());

    EXPECT_EQ (setup.countUnstoredDevices(), 1);

    // withCommand keeps the pauses in, so two broadcasts, each followed by a pause of 100, are
    // expected in exactly this order.
    EXPECT_EQ (wire.withCommand (0x04), (std::vector<std::string> { "FF 04", "pause 100", "FF 04", "pause 100" }));
    const std::string noSwitchAddress = sim::toHex ({ (uint8_t) engine().findAddress (noSwitch) });
    for (const auto& frame : frames())
        EXPECT_NE (frame.rfind (noSwitchAddress + " ", 0), 0u) << "the V820A is not asked: " << frame;
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
