/*
 * Checks how SetupModel takes simulated devices from the network into its node list and its active
 * group. The tests plug devices into the simulated network, call addNode or refreshNodes, then
 * compare the node records, the group's members and the frames the network logged. Where the
 * frames of a call are compared, the log is cleared first, so that joining and discovery don't
 * show up in it. The fixture supplies the engine, the network and a setup with group 1 active.
 * Nodes and members run in parallel: node i is tied to member i of the active group.
 */
#include "SetupTestSupport.h"

#include "hnet/hovHNetEngine.h"

namespace TAV_FILE_ID
{
namespace
{
using setuptest::SetupFixture;

namespace
{
// True when `wanted` occurs in `log` in this order (other frames may lie between).
bool inOrder (const std::vector<std::string>& log, const std::vector<std::string>& wanted)
{
    auto at = log.begin();
    for (const auto& frame : wanted)
    {
        // The search resumes just after the last match. Log {x, y} with wanted {x, x} fails: the
        // first x moves the position on to y, and no second x follows. An empty wanted list gives
        // true.
        at = std::find (at, log.end(), frame);
        if (at == log.end())
            return false;
        ++at;
    }
    return true;
}

// Starts with group 1 active and empty, because addNode refuses a device while no group is active.
class SetupAddNode : public SetupFixture
{
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        setup.addGroup();   // a new setup's first group, before any device is on the network
        ASSERT_EQ (setup.groupCount(), 1);
    }
};

TEST_F (SetupAddNode, MixedNetworkGivesOneNodeAndOneOutOfGroupMemberPerKnownDevice)
{
    struct Row
    {
        uint32_t id;
        const char* model;
        const char* type;   // as the device reports it: addNode reads the identity again
        const char* className;
    };
    const Row rows[] = {
        { 0x700001, "V830A", "2", "TwowayGen2" },
        { 0x700002, "U740A", "2", "TwowayGen1" },
        { 0x700003, "T630A", "1", "SubwooferGen2" },
        { 0x700004, "Z110B", "9", "AesEbuDevGen2" },
        { 0x700005, "N920A", "4", "WooferExtensionGen2" },
        { 0x700006, "U745A", "3", nullptr },   // not a known model: discarded
    };
    for (const auto& row : rows)
    {
        auto state = sim::makeNodeState (row.id, row.model);
        // Both texts carry the row's own type, so the type found in the record can be traced to
        // what the device said and not to a default of the simulator.
        state.identityText = std::string (row.model) + " " + row.type + " 0008 0154 0250";
        state.versionText = std::string ("T-") + row.type + ";M-" + row.model + ";S-2.1.0.4;H-0003;D-0004";
        addDevice (state);
    }
    engine().discover();
    for (const auto& row : rows)
        EXPECT_EQ (setup.addNode (engine().findAddress (row.id)), row.className != nullptr) << row.model;

    ASSERT_EQ (setup.nodes.size(), 5u);
    const auto& members = group (1).getMembers();
    ASSERT_EQ (members.size(), 5u) << "one member per node, in node order";
    size_t i = 0;
    for (const auto& row : rows)
    {
        if (row.className == nullptr)
            continue;
        SCOPED_TRACE (row.model);
        NodeRecord& added = node (i);
        EXPECT_EQ (added.uniqueId(), row.id);
        EXPECT_EQ (added.modelCode(), row.model);
        EXPECT_EQ (added.type(), row.type);
        // The id appears in decimal: 0x700001 gives V830A - 7340033.
        EXPECT_EQ (added.name(), juce::String (row.model) + " - " + juce::String ((int) row.id));
        EXPECT_EQ (added.serialNumber().toStdString(), network().stateOfId (row.id).serialNumber);
        EXPECT_EQ (added.className(), row.className);
        EXPECT_EQ (added.model(), members[i].get());
        EXPECT_EQ (added.address(), engine().findAddress (row.id));
        EXPECT_TRUE (added.online());
        EXPECT_FALSE (added.inGroup());
        EXPECT_FALSE (members[i]->getGroupOn());
        EXPECT_EQ (added.state(), "notplaced");
        ++i;
    }
}

TEST_F (SetupAddNode, TwowayGen2AtAddress5IsSetUpOverTheWire)
{
    // Three fillers take addresses 2, 3 and 4, which leaves 5 for the device under test.
    for (uint32_t filler = 0x700010; filler < 0x700013; ++filler)
        plugIn (filler, "T630A");
    ASSERT_EQ (plugIn (0x700100, "V830A"), 5);
    network().clearLog();

    ASSERT_TRUE (setup.addNode (5));

    ASSERT_EQ (setup.nodes.size(), 1u);
    ASSERT_EQ (group (1).getMembers().size(), 1u);
    EXPECT_EQ (node (0).className(), "TwowayGen2");
    EXPECT_FALSE (group (1).getMembers()[0]->getGroupOn());
    EXPECT_EQ (node (0).versionText(), "V830A 2 0003 2.1.0.4");
    EXPECT_EQ (node (0).serialNumber(), "V830A-700100");

    const auto log = frames();
    // Each frame starts with the address and then the command, so every entry here is for the
    // device at 5.
    EXPECT_TRUE (inOrder (log, {
                     "05 22",                                          // identity by unique id
                     "05 05 04 00 00 00 FF FF EA 00 01 90 00 02 DA",   // normal operation
                     "05 39",                                          // identity
                     "05 19 01",                                       // serial number
                     "05 17 01",                                       // first frame of sendAllSettings
                     "05 3D 00 00",                                    // its last
                     "05 40 00 01 02 00",                              // input selection, analog
                 }))
        << ::testing::PrintToString (log);
    EXPECT_EQ (frames (0x2B).size(), 0u) << "a TwowayGen2 in state code 0 gets no state frame";
}

// A stale entry of the same id at a lower address is not where the identity is asked.
TEST_F (SetupAddNode, TheIdentityIsReadAtTheAddressBeingAdded)
{
    ASSERT_TRUE (placeNode (0x700010, 6, "T630A"));
    // Plants a second entry for the same id at address 5, so that looking the address up by id
    // could lead to 5 instead of 6.
    engine().setUniqueId (5, 0x700010);
    network().clearLog();
    ASSERT_NE (addToSetup (6), nullptr);
    const auto identityReads = frames (0x22);
    ASSERT_FALSE (identityReads.empty());
    for (const auto& frame : identityReads)
        EXPECT_EQ (frame, "06 22");
}

TEST_F (SetupAddNode, DeviceThatNeverAnswersItsIdentityIsAskedTwiceAndNotAdded)
{
    const int address = plugIn (0x700150, "V830A");
    network().setFault (0x700150, 0x22, sim::SimFault::silence());
    network().setFault (0x700150, 0x39, sim::SimFault::silence());
    network().clearLog();

    EXPECT_FALSE (setup.addNode (address));

    EXPECT_TRUE (setup.nodes.empty());
    EXPECT_TRUE (group (1).getMembers().empty());
    // Reads by either command count towards the two tries, so the check doesn't depend on which
    // command the second try uses.
    const auto asked = frames (0x22).size() + frames (0x39).size();
    EXPECT_EQ (asked, 2u) << ::testing::PrintToString (frames());
}

TEST_F (SetupAddNode, NothingIsAddedWithoutAnActiveGroupOrAtAnEmptyAddress)
{
    const int address = plugIn (0x700160, "V830A");
    EXPECT_FALSE (setup.addNode (address + 1)) << "no device there";
    // Activating 0 leaves no group active. It comes after the empty-address check, which needs an
    // active group to fail for its own reason.
    setup.activateGroup (0);
    EXPECT_FALSE (setup.addNode (address)) << "no active group";
    EXPECT_TRUE (setup.nodes.empty());
}

TEST_F (SetupAddNode, Te615AAt12GivesNineNodesAllOutOfTheGroup)
{
    // Ten fillers occupy addresses 2 to 11, so the TE615A lands on 12.
    for (uint32_t filler = 0x700020; filler < 0x70002A; ++filler)
        plugIn (filler, "T630A");
    ASSERT_EQ (plugIn (0x700200, "TE615A"), 12);
    ASSERT_TRUE (setup.addNode (12));

    ASSERT_EQ (setup.nodes.size(), 9u);
    ASSERT_EQ (group (1).getMembers().size(), 9u);
    EXPECT_EQ (node (0).modelCode(), "TE615A");
    EXPECT_EQ (node (0).className(), "TESubwooferGen1");
    const char* pairs[] = { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        NodeRecord& channel = node ((size_t) n);
        EXPECT_EQ (channel.modelCode(), "TE Monitor");
        EXPECT_EQ (channel.uniqueId(), 0x700200);
        EXPECT_EQ (channel.address(), 12);
        EXPECT_EQ (channel.serialNumber(), "TE_Cha" + juce::String (n));
        // Output 1 gives 7340544_TE_1A and output 4 gives 7340544_TE_2B: the id in decimal, then
        // the pair number with A for odd and B for even outputs.
        EXPECT_EQ (channel.serialText(), juce::String ((int) 0x700200) + "_TE_" + pairs[n - 1]);
        EXPECT_EQ (channel.teOutput(), n);
        EXPECT_EQ (channel.teInput(), n % 2 != 0 ? 1 : 2);
        EXPECT_EQ (channel.state(), "notplaced");
        EXPECT_EQ (channel.ring(), -1);
        EXPECT_EQ (channel.className(), "TEMonitorGen1");
        EXPECT_EQ (channel.model(), group (1).getMembers()[(size_t) n].get());
        DeviceModel& model = *channel.model();
        EXPECT_EQ (model.getSerialText(), channel.serialText());
        EXPECT_EQ (model.getAesEbuChannel (1), n % 2 != 0 ? 1 : 2);
        EXPECT_EQ (model.getOutputNumber(), n);
    }
    for (const auto& member : group (1).getMembers())
        EXPECT_FALSE (member->getGroupOn());
}

TEST_F (SetupAddNode, TeChannelsFollowTheirSubwooferToItsNewAddress)
{
    constexpr uint32_t kTeId = 0x700210;
    const int firstAddress = plugIn (kTeId, "TE615A");
    ASSERT_TRUE (setup.addNode (firstAddress));
    ASSERT_EQ (setup.nodes.size(), 9u);
    // Sends a level through output 5's model and compares the complete list of level frames, so a
    // wrong address, a missing frame and an extra one all fail. The log is cleared inside, which
    // makes it usable both before and after the move.
    const auto levelOfOutput5 = [this] (int address) {
        network().clearLog();
        node (5).model()->setLevelSensitivity (-6.0, false);
        return frames (0x10) == std::vector<std::string> { sim::toHex ({ (uint8_t) address }) + " 10 0A 04 40 26 E6" };
    };
    EXPECT_TRUE (levelOfOutput5 (firstAddress)) << ::testing::PrintToString (frames());

    // The subwoofer leaves; another device takes its address; it comes back elsewhere.
    network().leave (kTeId);
    // The failed ping makes the record notice the loss; the refresh below ties nodes again that
    // are marked as not seen.
    ASSERT_FALSE (node (0).ping());
    // Must join before the TE615A returns, otherwise the old address might be free for it again.
    plugIn (0x700211, "V830A");
    network().rejoin (kTeId);
    engine().discover();
    const int newAddress = engine().findAddress (kTeId);
    ASSERT_NE (newAddress, 0);
    ASSERT_NE (newAddress, firstAddress);

    setup.refreshNodes();

    for (size_t n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (node (n).address(), newAddress);
        // The eight channels have the same unique id and address, so the serial text and output
        // number are what show that no two were mixed up.
        EXPECT_EQ (node (n).model()->getSerialText(), node (n).serialText()) << "re-tied to its own member";
        EXPECT_EQ (node (n).model()->getOutputNumber(), (int) n);
    }
    EXPECT_TRUE (levelOfOutput5 (newAddress)) << ::testing::PrintToString (frames());
}
} // namespace

TEST_F (SetupAddNode, RefreshOnAThreadAskedToStopBringsNoFurtherDeviceOnline)
{
    for (uint32_t id = 0x700200; id < 0x700204; ++id)
        plugIn (id, "V830A");

    // The refresh of a poll thread that is being stopped (the program shutting down).
    struct StoppingPollThread : juce::Thread
    {
        explicit StoppingPollThread (SetupModel& s) : juce::Thread ("stopping poll"), setup (s) {}
        void run() override
        {
            // Raised from inside run, so the refresh begins on a thread that is already asked to
            // stop.
            signalThreadShouldExit();
            setup.refreshNodes();
        }
        SetupModel& setup;
    } stopping { setup };
    ASSERT_TRUE (stopping.startThread());
    // -1 waits without a time limit; the node list is read after the thread has ended, so the two
    // don't overlap.
    ASSERT_TRUE (stopping.waitForThreadToExit (-1));
    EXPECT_TRUE (setup.nodes.empty());

    setup.refreshNodes();   // the next start's refresh, on a thread not asked to stop
    EXPECT_EQ (setup.nodes.size(), 4u);
}
} // namespace
} // namespace TAV_FILE_ID
