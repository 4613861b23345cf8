/*
 * Drives SetupModel's groups and its matching of nodes to the network. Group numbers start at 1
 * and 0 means no active group; activating a group ties the nodes' models to that group's members
 * at the same positions, and removing the active one leaves the nodes without models. The first
 * tests add, copy, swap, rename and remove groups, the middle ones compare the power frames and
 * pauses of an activation and the adapter's online flag, and the last ones let devices vanish,
 * return or appear before refreshNodes is called.
 */
#include "SetupTestSupport.h"

#include "adapter/Adapter.h"
#include "hnet/hovHNetEngine.h"

#include <chrono>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using setuptest::SetupFixture;
using setuptest::WireAndPauses;
using Events = std::vector<std::string>;

namespace
{
constexpr uint32_t kFirstId = 0x710001;
constexpr uint32_t kSecondId = 0x710002;

class SetupGroups : public SetupFixture
{
protected:
    // Two devices a setup file brought along: nodes without a group yet.
    void nodesFromFile (const std::string& modelCode = "V830A")
    {
        for (const uint32_t id : { kFirstId, kSecondId })
        {
            const int address = plugIn (id, modelCode);
            // Built by hand and not through addNode, so no group member exists for the nodes until
            // a test adds a group.
            auto record = std::make_shared<NodeRecord>();
            // initFromNetwork needs the engine to reach the device, so the engine is set first.
            record->setEngine (&engine());
            ASSERT_TRUE (record->initFromNetwork (id));
            record->setAddress (address);
            setup.nodes.push_back (record);
        }
    }

    void expectCountFollowsList() { EXPECT_EQ (setup.groupCount(), (int) setup.groups.size()); }
};

TEST_F (SetupGroups, GroupSequenceKeepsTheCountAndNamesGroups)
{
    nodesFromFile();

    setup.addGroup();
    expectCountFollowsList();
    ASSERT_EQ (setup.groupCount(), 1);
    EXPECT_EQ (setup.getActiveGroupIndex(), 1);
    EXPECT_EQ (setup.groupName (1), "Group") << "the first group keeps the default name";
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (node (i).model(), group (1).getMembers().at (i).get()) << "member i is node i's model";

    setup.addGroup();
    expectCountFollowsList();
    EXPECT_EQ (setup.getActiveGroupIndex(), 2);
    EXPECT_EQ (setup.groupName (0), "Group_2");
    EXPECT_EQ (node (0).model(), group (2).getMembers().at (0).get());

    setup.addGroupCopy();
    expectCountFollowsList();
    EXPECT_EQ (setup.getActiveGroupIndex(), 3);
    EXPECT_EQ (setup.groupName (3), "Group_3");

    // checkGroupName takes its argument by reference: a name used by another group gives -1 and is
    // overwritten, a usable one gives 0 and stays.
    juce::String taken ("Group");
    EXPECT_EQ (setup.checkGroupName (taken), -1);
    EXPECT_EQ (taken, "Group_3") << "reset to the active group's name";
    juce::String free ("Kitchen");
    EXPECT_EQ (setup.checkGroupName (free), 0);
    EXPECT_EQ (free, "Kitchen");
    juce::String own ("Group_3");
    EXPECT_EQ (setup.checkGroupName (own), 0) << "the active group's own name is not taken";

    // The return value is the number of the group active afterwards. Its members aren't tied to
    // the nodes yet; that takes an activateGroup call.
    EXPECT_EQ (setup.removeActiveGroup(), 2);
    expectCountFollowsList();
    EXPECT_EQ (setup.groupCount(), 2);
    EXPECT_EQ (setup.getActiveGroupIndex(), 2);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (node (i).model(), nullptr) << "detached from the removed group's members";

    // Renames groups 1 and 2 to the names a third and fourth group would get, so the new group has
    // to go on to Group_5.
    setup.activateGroup (1);
    EXPECT_TRUE (setup.renameActiveGroup ("Group_3"));
    setup.activateGroup (2);
    EXPECT_TRUE (setup.renameActiveGroup ("Group_4"));
    setup.addGroup();
    expectCountFollowsList();
    EXPECT_EQ (setup.getActiveGroupIndex(), 3);
    EXPECT_EQ (setup.groupName (3), "Group_5");
}

TEST_F (SetupGroups, SwappingGroupsMovesTheActiveNumberWithTheActivePreset)
{
    nodesFromFile();
    for (int i = 0; i < 3; ++i)
        setup.addGroup();
    GroupRecord* const a = &group (1);
    GroupRecord* const b = &group (2);
    GroupRecord* const c = &group (3);
    const auto order = [&] { return std::vector<GroupRecord*> { setup.groupRecord (1), setup.groupRecord (2), setup.groupRecord (3) }; };

    setup.activateGroup (1);
    // swapGroups takes positions from 0 while group numbers start at 1: swapping 0 and 1 moves a
    // from number 1 to number 2.
    EXPECT_TRUE (setup.swapGroups (0, 1));
    EXPECT_EQ (order(), (std::vector<GroupRecord*> { b, a, c }));
    EXPECT_EQ (setup.getActiveGroupIndex(), 2) << "the number follows the active preset";
    EXPECT_EQ (setup.getActiveGroupRecord(), a);
    EXPECT_EQ (node (0).model(), a->getMembers().at (0).get()) << "the devices stay with it";

    EXPECT_TRUE (setup.swapGroups (0, 2));
    EXPECT_EQ (order(), (std::vector<GroupRecord*> { c, a, b }));
    EXPECT_EQ (setup.getActiveGroupIndex(), 2) << "neither swapped group is the active one";

    EXPECT_TRUE (setup.swapGroups (2, 1));
    EXPECT_EQ (setup.getActiveGroupIndex(), 3);
    EXPECT_EQ (setup.getActiveGroupRecord(), a);

    const struct
    {
        // With three groups the valid positions are 0 to 2, so pairs with -1 or 3 are refused, and
        // so is a swap of a group with itself.
        int a, b;
    } refused[] = { { -1, 0 }, { 0, 3 }, { 3, 0 }, { 1, 1 } };
    for (const auto& swap : refused)
    {
        EXPECT_FALSE (setup.swapGroups (swap.a, swap.b)) << swap.a << ", " << swap.b;
        EXPECT_EQ (order(), (std::vector<GroupRecord*> { c, b, a }));
        EXPECT_EQ (setup.getActiveGroupIndex(), 3);
    }
    EXPECT_EQ (setup.groupRecord (0), nullptr);
    EXPECT_EQ (setup.groupRecord (4), nullptr);
}

TEST_F (SetupGroups, WithoutAnActiveGroupGroupOperationsDoNothingAndGettersGiveDefaults)
{
    nodesFromFile();
    EXPECT_EQ (setup.removeActiveGroup(), 0) << "no group at all";
    EXPECT_EQ (setup.groupName (0), "No Group Selected");

    setup.addGroup();
    // This level is the marker: the calls made without an active group must not change it, as the
    // read of -12 at the end shows.
    setup.setPresetLevel (1, -12.0f);
    setup.activateGroup (0);
    EXPECT_EQ (setup.getActiveGroupIndex(), 0);
    EXPECT_EQ (setup.groupName (0), "No Group Selected");

    // On an empty setup addGroup creates the first group, but once groups exist it needs an active
    // one.
    setup.addGroup();
    setup.addGroupCopy();
    EXPECT_EQ (setup.groupCount(), 1) << "groups but none active: nothing added";
    EXPECT_EQ (setup.removeActiveGroup(), 0);
    EXPECT_EQ (setup.groupCount(), 1);

    setup.setPresetLevel (1, -3.0f);
    setup.setReferenceLevelActive (true);
    EXPECT_EQ (setup.getPresetLevel (1), -50.0f);
    EXPECT_FALSE (setup.isReferenceLevelActive());
    EXPECT_EQ (setup.getActiveGroupInputType(), 0);
    EXPECT_EQ (setup.getActiveGroupRecord(), nullptr);
    EXPECT_FALSE (setup.renameActiveGroup ("Studio"));

    setup.activateGroup (2);
    EXPECT_EQ (setup.getActiveGroupIndex(), 0) << "above the count: nothing changes";

    setup.activateGroup (1);
    EXPECT_EQ (setup.getPresetLevel (1), -12.0f);
    // Valid numbers are 0 to the group count; outside that range the name is empty.
    for (const int n : { -1, 2, 99 })
        EXPECT_EQ (setup.groupName (n), "") << n;
}

TEST_F (SetupGroups, RenameRefusesNamesThatCannotBeFolders)
{
    setup.addGroup();
    // Empty and parent-folder names, both slashes, a colon and a line break are refused, and the
    // old name stays.
    for (const char* name : { "", "..", "a/b", "a\\b", "C:x", "new\nline" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (setup.renameActiveGroup (name));
        EXPECT_EQ (setup.groupName (0), "Group");
    }
    // Surrounding blanks are cut off, inner ones stay.
    EXPECT_TRUE (setup.renameActiveGroup (" Studio A "));
    EXPECT_EQ (setup.groupName (0), "Studio A");
}

TEST_F (SetupGroups, DeviceFoundWhileGroup2IsActiveGetsAMemberOnlyThereUntilGroup1IsActivated)
{
    setup.addGroup();
    setup.addGroup();
    ASSERT_EQ (setup.getActiveGroupIndex(), 2);

    // addNode makes a member in the active group alone, so group 1 lags behind until its
    // activation supplies the missing one.
    ASSERT_TRUE (setup.addNode (plugIn (kFirstId, "V830A")));
    EXPECT_TRUE (group (1).getMembers().empty());
    ASSERT_EQ (group (2).getMembers().size(), 1u);
    EXPECT_FALSE (group (2).getMembers()[0]->getGroupOn());

    setup.activateGroup (1);
    ASSERT_EQ (group (1).getMembers().size(), 1u);
    const auto& member = *group (1).getMembers()[0];
    EXPECT_FALSE (member.getGroupOn());
    EXPECT_EQ (node (0).model(), &member);
    EXPECT_EQ (group (2).getMembers().size(), 1u);
}

TEST_F (SetupGroups, ActivationSendsPowerFramesAndPausesInOrder)
{
    // Fields are the system's power status, whether devices out of the group are shut down, the
    // group number to activate and the expected events. With shut down, power 1 and group 1, the
    // broadcast is followed by two frames to address 2 and one standby to address 3; with shut
    // down and group 0 both addresses get a standby whatever the power is.
    struct Case
    {
        int power;
        bool shutDown;
        int n;
        Events expected;
    };
    const std::string wake = "FF 3A 03 7F", on = "FF 3A 03 01", p20 = "pause 20";
    // Wake goes out twice and switch-on once, each followed by a pause of 20, with one further
    // pause between them.
    const Events broadcast { wake, p20, wake, p20, p20, on, p20 };
    auto plus = [] (Events a, const Events& b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    // Node 0 at address 2 is placed and in the group, node 1 at address 3 is not.
    const Case cases[] {
        { 1, false, 1, broadcast },
        { 1, true, 1, plus (broadcast, { "02 3A 03 01", p20, "02 3A 03 01", p20, "03 3A 03 02", p20 }) },
        { 0, false, 1, {} },
        { 0, true, 1, { p20, "03 3A 03 02", p20 } },
        { 1, false, 0, {} },
        { 1, true, 0, { "02 3A 03 02", p20, "03 3A 03 02", p20 } },
        { 0, true, 0, { "02 3A 03 02", p20, "03 3A 03 02", p20 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("power " + std::to_string (c.power) + (c.shutDown ? " shut down" : "") + " n "
                      + std::to_string (c.n));
        // A network and setup of their own per case, so both nodes sit at addresses 2 and 3.
        testsupport::SimRig caseRig;
        ASSERT_TRUE (caseRig.connect());
        NodeListLock caseLock;
        setuptest::OpenSetupModel caseSetup { caseLock };
        caseSetup.setEngine (&caseRig.engine());
        caseSetup.addGroup();
        // Adding and discovering one device at a time puts the first at address 2 and the second
        // at 3.
        for (const uint32_t id : { kFirstId, kSecondId })
        {
            caseRig.addDevice (id, "T630A");
            caseRig.engine().discover();
            ASSERT_TRUE (caseSetup.addNode (caseRig.engine().findAddress (id)));
        }
        NodeRecord& placed = *caseSetup.nodes.at (0);
        NodeRecord& unplaced = *caseSetup.nodes.at (1);
        ASSERT_EQ (placed.address(), 2);
        ASSERT_EQ (unplaced.address(), 3);
        placed.placeInLayout (1, 0, 1, false);
        ASSERT_TRUE (placed.inGroup());
        const juce::String placedState = placed.state();

        caseSetup.systemPowerStatus = c.power;
        caseSetup.shutDownGroupOffDevices = c.shutDown;
        // Recording starts here, after the nodes were added, so the events belong to the
        // activation.
        WireAndPauses events (caseRig.network());
        caseSetup.activateGroup (c.n);

        EXPECT_EQ (events.withCommand (0x3A), c.expected);
        const auto& members = caseSetup.groups.at (0)->getMembers();
        if (c.n == 1)
        {
            EXPECT_EQ (placed.model(), members[0].get());
            EXPECT_EQ (unplaced.model(), members[1].get());
            EXPECT_EQ (placed.state(), placedState);
            EXPECT_TRUE (placed.inGroup());
        }
        else
        {
            EXPECT_EQ (placed.model(), nullptr);
            EXPECT_EQ (unplaced.model(), nullptr);
            EXPECT_EQ (placed.state(), "groupoff");
            // The complete event list is compared here, so a frame of another command fails the
            // case too.
            EXPECT_EQ (events.all(), c.expected) << "nothing but standby frames";
        }
        EXPECT_EQ (unplaced.state(), "groupoff");
    }
}

TEST_F (SetupGroups, NewSetupMarksAReferenceControllerOfflineWhenItsUsbLinkIsDown)
{
    Adapter adapter;
    adapter.engine = &engine();
    adapter.generationCode.store (6);
    setup.setAdapter (&adapter);

    backend().unplug (sim::kSimAdapterPath);
    // A bounded wait: the loop ends once the engine reports the link down or after 30 seconds, and
    // the assertion below tells which.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (engine().isUsbConnected() && std::chrono::steady_clock::now() < deadline)
    {
        engine().broadcastCommand4();   // the transport finds the device gone when a write fails
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_FALSE (engine().isUsbConnected());
    // The link is down but the flag is still set, so the change seen below comes from addGroup.
    ASSERT_TRUE (adapter.online.load());

    setup.addGroup();
    EXPECT_EQ (setup.groupCount(), 1);
    EXPECT_FALSE (adapter.online.load());
}

TEST_F (SetupGroups, NewSetupLeavesAnAdapterOnlineWhileItsUsbLinkIsUp)
{
    for (const int generation : { 4, 6 })
    {
        SCOPED_TRACE (generation);
        // Empties the setup so that addGroup again creates a first group in the second round.
        setup.groups.clear();
        setup.activeGroup = 0;
        Adapter adapter;
        adapter.engine = &engine();
        adapter.generationCode.store (generation);
        setup.setAdapter (&adapter);
        setup.addGroup();
        EXPECT_TRUE (adapter.online.load());
        // The adapter lives for one round, so the setup has to drop its pointer before the round
        // ends.
        setup.setAdapter (nullptr);
    }
}

// ---- matching the network ----

class SetupRefresh : public SetupFixture
{
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        setup.addGroup();
    }
};

TEST_F (SetupRefresh, LostNodeThatComesBackIsReTiedOnceAndUnplacedGoesGroupOff)
{
    ASSERT_TRUE (setup.addNode (plugIn (kFirstId, "V830A")));
    NodeRecord& lost = node (0);
    network().leave (kFirstId);
    // The failed ping clears the seen and online flags; the cleared seen flag is what makes
    // refreshNodes tie the node again.
    ASSERT_FALSE (lost.ping());
    ASSERT_FALSE (lost.seen());
    ASSERT_FALSE (lost.online());

    network().rejoin (kFirstId);
    engine().discover();
    const int address = engine().findAddress (kFirstId);
    ASSERT_NE (address, 0);
    const auto a = sim::toHex ({ (uint8_t) address });
    network().clearLog();

    setup.refreshNodes();

    const auto log = frames();
    EXPECT_NE (std::find (log.begin(), log.end(), "FF 04"), log.end());
    EXPECT_NE (std::find (log.begin(), log.end(), a + " 17 01"), log.end()) << "sendAllSettings";
    EXPECT_NE (std::find (log.begin(), log.end(), a + " 3D 00 00"), log.end()) << "sendAllSettings";
    EXPECT_TRUE (lost.seen());
    EXPECT_TRUE (lost.online());
    EXPECT_EQ (lost.address(), address);
    EXPECT_EQ (lost.model(), group (1).getMembers()[0].get());
    // Tying again turns a node that was never placed to groupoff; addNode alone leaves it at
    // notplaced.
    EXPECT_EQ (lost.state(), "groupoff");
    EXPECT_FALSE (lost.inGroup());

    network().clearLog();
    setup.refreshNodes();
    EXPECT_TRUE (frames (0x04).empty()) << "already seen: not re-tied";
    EXPECT_TRUE (frames (0x17).empty());
}

TEST_F (SetupRefresh, UnknownDeviceIsAddedAfterAPauseAndABroadcast)
{
    plugIn (kSecondId, "V830A");
    WireAndPauses events (network());

    setup.refreshNodes();

    ASSERT_EQ (setup.nodes.size(), 1u);
    EXPECT_EQ (node (0).uniqueId(), kSecondId);
    // withCommand returns pauses along with matching frames, which lets the order of pause and
    // broadcast be checked.
    const auto seen = events.withCommand (0x04);
    ASSERT_GE (seen.size(), 2u);
    EXPECT_EQ (Events (seen.begin(), seen.begin() + 2), (Events { "pause 50", "FF 04" }));
}

TEST_F (SetupRefresh, SeenFlagIsSetOnTheTeChannelsOfAReturningSubwoofer)
{
    ASSERT_TRUE (setup.addNode (plugIn (kFirstId, "TE615A")));
    ASSERT_EQ (setup.nodes.size(), 9u);
    // Clears the flags by hand while the device stays on the network, so the refresh has nine
    // nodes with one shared id to mark again.
    for (auto& each : setup.nodes)
    {
        each->setSeen (false);
        each->setOnline (false);
    }

    setup.refreshNodes();

    for (auto& each : setup.nodes)
    {
        SCOPED_TRACE (each->serialText());
        EXPECT_TRUE (each->seen());
        EXPECT_TRUE (each->online());
        EXPECT_EQ (each->address(), engine().findAddress (kFirstId));
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
