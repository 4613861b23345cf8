/*
 * Tests the identity of a node record: where its model code, type, name and serial text come from,
 * and how the record, the engine's table of addresses and the attached model stay in step. The
 * network tests put simulated devices on the bus, run discovery, give the record the engine and
 * then call initFromNetwork. The address tests go on with setAddress and compare the engine's
 * table and the logged frames. The remaining tests need no bus: they build records from block text
 * or follow a recording model through its list of calls.
 */
#include "support/NodeTestSupport.h"

namespace TAV_FILE_ID
{
namespace
{
using nodetest::NetworkFixture;
using nodetest::nodeFromBlock;

namespace
{
// ---- identity from the network ----

class NodeIdentityFromNetwork : public NetworkFixture
{
};

// The second word of the identity text is the type the device reports, and the record replaces it
// for some codes: T630A reports 2 and ends as type 1, while RIDU870Z keeps its 3. versionText
// still returns the text as reported.
TEST_F (NodeIdentityFromNetwork, TypesAreOverriddenForSomeCodesAndTheNameCarriesTheId)
{
    struct Row
    {
        uint32_t id;
        const char* model;
        const char* reportedType;
        const char* expectedType;
    };
    const Row rows[] = {
        { 0x100001, "T630A", "2", "1" },      { 0x100002, "DUZI870D", "2", "4" }, { 0x100003, "N910A", "3", "4" },
        { 0x100004, "RIDU870Z", "3", "3" },   { 0x100005, "Z110B", "2", "9" },    { 0x100006, "Z130A", "1", "9" },
        { 0x100007, "V845A", "3", "3" },
    };
    for (const auto& row : rows)
    {
        auto state = sim::makeNodeState (row.id, row.model);
        state.identityText = std::string (row.model) + " " + row.reportedType + " 0008 0154 0250";
        addDevice (state);
    }
    engine().discover();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.model);
        NodeRecord node;
        node.setEngine (&engine());
        ASSERT_TRUE (node.initFromNetwork (row.id));
        EXPECT_EQ (node.modelCode(), row.model);
        EXPECT_EQ (node.type(), row.expectedType);
        EXPECT_EQ (node.name(), juce::String (row.model) + " - " + juce::String ((int) row.id));
        EXPECT_TRUE (node.online());
        // The network knows nothing of the layout, so a fresh record stays unplaced: ring and
        // index -1, layer 1.
        EXPECT_EQ (node.ring(), -1);
        EXPECT_EQ (node.index(), -1);
        EXPECT_EQ (node.layer(), 1);
        EXPECT_EQ (node.address(), 0) << "initFromNetwork gives no address";
        EXPECT_EQ (node.versionText(), juce::String (row.model) + " " + row.reportedType + " 0008 0154 0250");
    }
}

TEST_F (NodeIdentityFromNetwork, UnknownCodesAndSilentDevicesAreRefused)
{
    addDevice (0x200001, "U745A");   // has a model class, but discovery does not accept it
    addDevice (0x200002, "V845A");
    engine().discover();
    // The fault is set after discovery, so the engine already knows 0x200002 when the identity
    // read goes unanswered. The third id, 0x200003, was not added at all.
    network().setFault (0x200002, 0x22, sim::SimFault::silence());

    NodeRecord unknown, silent, absent;
    for (NodeRecord* node : { &unknown, &silent, &absent })
        node->setEngine (&engine());
    EXPECT_FALSE (unknown.initFromNetwork (0x200001));
    EXPECT_FALSE (silent.initFromNetwork (0x200002));
    EXPECT_FALSE (absent.initFromNetwork (0x200003));
    EXPECT_FALSE (silent.online());
}

// No engine is attached: type, versions and picture key are fixed values, and the channel counts
// as online from the start.
TEST (NodeTeChannel, InitialisesAsAChannelOfItsSubwoofer)
{
    NodeRecord channel;
    EXPECT_TRUE (channel.initTeChannel (1234567));
    EXPECT_EQ (channel.uniqueId(), 1234567);
    EXPECT_EQ (channel.modelCode(), "TE Monitor");
    EXPECT_EQ (channel.type(), "2");
    EXPECT_EQ (channel.hardwareVersion(), "0001");
    EXPECT_EQ (channel.microVersion(), "0001");
    EXPECT_EQ (channel.dspVersion(), "0001");
    EXPECT_EQ (channel.name(), "TE Monitor - 1234567");
    EXPECT_EQ (channel.pictureKey(), "TwowayV000");
    EXPECT_TRUE (channel.online());
    EXPECT_TRUE (channel.isTeChannel());
}

TEST (NodeSerialText, IsTheUniqueIdOrTheTeChannelPair)
{
    NodeRecord loudspeaker;
    loudspeaker.setUniqueId (1234567);
    EXPECT_EQ (loudspeaker.serialText(), "1234567");

    NodeRecord channel;
    channel.initTeChannel (1234567);
    // Two outputs share a number, the odd one taking A and the even one B: output 3 gives 2A,
    // output 8 gives 4B.
    const char* pairs[] = { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };
    for (int output = 1; output <= 8; ++output)
    {
        channel.setOutputNumber (output);
        EXPECT_EQ (channel.serialText(), "1234567_TE_" + juce::String (pairs[output - 1]));
    }
    // The output number is still 8 from the last pass of the loop, hence 4B with the new id.
    channel.setUniqueId (42);
    EXPECT_EQ (channel.serialText(), "42_TE_4B") << "composed anew on every call";
}

TEST (NodeLayoutPosition, IndexIsOffsetByRing)
{
    struct Row
    {
        int ring, index, expected;
    };
    // Rings 0 to 5 start at 0, 2, 8, 20, 39 and 63, and the index is added to that: ring 3, index
    // 17 gives 20 + 17 = 37. Ring 6 and negative rings add nothing, so 6,3 stays 3.
    const Row rows[] = { { 0, 0, 0 },   { 1, 0, 2 },   { 1, 5, 7 },    { 2, 0, 8 },   { 3, 17, 37 }, { 4, 0, 39 },
                         { 5, 0, 63 },  { 5, 29, 92 }, { 6, 3, 3 },    { -1, -1, -1 }, { -10, -10, -10 } };
    for (const auto& row : rows)
    {
        auto node = nodeFromBlock ("XPos:" + juce::String (row.ring) + "\r\nYPos:" + juce::String (row.index) + "\r\n");
        EXPECT_EQ (node->layoutPositionIndex(), row.expected) << row.ring << "," << row.index;
    }
}

TEST (NodeModelCodeLists, CompareCodesExactly)
{
    struct Row
    {
        const char* code;
        bool known, storedSwitch, optionalGain;
    };
    // A lower-case code or a trailing blank is enough to make V845A unknown, and an unknown code
    // gets false for both features. The blank survives the block reader, so it really reaches the
    // comparison.
    const Row rows[] = {
        { "V845A", true, true, true },       { "TE Monitor", true, false, false }, { "R715", true, true, false },
        { "RIDU870Z", true, false, true },   { "T665A", true, false, true },       { "Q560CF", true, true, false },
        { "V810A", true, false, false },     { "U745A", false, false, false },     { "v845a", false, false, false },
        { "V845A ", false, false, false },   { "", false, false, false },
    };
    for (const auto& row : rows)
    {
        auto node = nodeFromBlock ("Model:" + juce::String (row.code) + "\r\n");
        EXPECT_EQ (node->isKnownModel(), row.known) << row.code;
        EXPECT_EQ (node->hasStoredSwitch(), row.storedSwitch) << row.code;
        EXPECT_EQ (node->hasOptionalGain(), row.optionalGain) << row.code;
    }
}

// ---- addresses ----

class NodeAddress : public NetworkFixture
{
};

TEST_F (NodeAddress, SameAddressSendsNothingAndAddressZeroReleasesTheEntry)
{
    const int address = addAddressedDevice (0x300001, "V845A");
    NodeRecord node;
    node.setEngine (&engine());
    ASSERT_TRUE (node.initFromNetwork (0x300001));
    node.setAddress (address);
    ASSERT_EQ (node.address(), address);

    // Drops the frames sent during the setup, so that the checks below see only what setAddress
    // sends.
    network().clearLog();
    node.setAddress (address);
    EXPECT_TRUE (frames().empty());

    node.setAddress (0);
    EXPECT_EQ (node.address(), 0);
    EXPECT_EQ (engine().getUniqueId (address), 0u);
    EXPECT_TRUE (frames().empty()) << "no identity read for address 0";
}

TEST_F (NodeAddress, MovingReleasesOnlyAnEntryThatStillHoldsTheNodeAndReadsTheIdentity)
{
    const int first = addAddressedDevice (0x300002, "V845A");
    NodeRecord node;
    node.setEngine (&engine());
    ASSERT_TRUE (node.initFromNetwork (0x300002));
    node.setAddress (first);

    // The device was given another address meanwhile; the old one went to another device.
    engine().setUniqueId (first, 0x999999);
    // The engine's entry and the simulated device both move by hand, because setAddress writes no
    // entry itself and its identity read needs a device that answers at the new address.
    const int second = first + 7;
    engine().setUniqueId (second, 0x300002);
    device (0x300002).state.address = second;

    network().clearLog();
    node.setAddress (second);
    EXPECT_EQ (engine().getUniqueId (first), 0x999999u) << "another device's entry stays";
    EXPECT_EQ (engine().getUniqueId (second), 0x300002u) << "the node writes no entry";
    EXPECT_EQ (frames(), std::vector<std::string> ({ sim::toHex ({ (uint8_t) second, 0x22 }) }));

    // Moving on releases the entry that holds the node.
    node.setAddress (first);
    EXPECT_EQ (engine().getUniqueId (second), 0u);
}

TEST_F (NodeAddress, TheModelFollowsTheAddress)
{
    const int address = addAddressedDevice (0x300003, "V845A");
    RecordingModel model ("UnKnowDevice");
    auto node = recordWithModel (0x300003, model);
    EXPECT_TRUE (model.isOnline());
    node->setAddress (0);
    EXPECT_FALSE (model.isOnline());

    engine().setUniqueId (address, 0x300003);   // the poll finds the device again
    node->setAddress (address);
    EXPECT_TRUE (model.isOnline());
}

// ---- model defaults and crossover ----

TEST_F (NodeAddress, ModelDefaultsAreSentOnlyWithAnAddress)
{
    addAddressedDevice (0x300004, "V845A");
    RecordingModel model ("UnKnowDevice");
    auto node = recordWithModel (0x300004, model);
    node->applyModelDefaults();
    EXPECT_EQ (model.calls, std::vector<std::string> ({ "sendAllSettings()" }));

    model.calls.clear();
    node->setAddress (0);
    node->applyModelDefaults();
    EXPECT_TRUE (model.calls.empty());
}

// While the send is not acknowledged, the call returns false and the next one sends again. After a
// success it returns true without sending, so three calls leave two entries in the list.
TEST (NodeCrossover, IsSentOnceAfterASendSucceeded)
{
    RecordingModel model ("TwowayGen2");
    model.crossover = 120;
    model.crossoverAcknowledged = false;
    NodeRecord node;
    node.setModel (&model);

    EXPECT_FALSE (node.ensureCrossoverSent());
    model.crossoverAcknowledged = true;
    EXPECT_TRUE (node.ensureCrossoverSent());
    EXPECT_TRUE (node.ensureCrossoverSent());
    EXPECT_EQ (model.calls, std::vector<std::string> ({ "setCrossoverFrequency(120,1)", "setCrossoverFrequency(120,1)" }));
    EXPECT_TRUE (node.crossoverSent());
}

// Without a model the class name is empty and the node counts as outside the group. With one,
// membership is asked of the model on the spot, so a change made there shows at once.
TEST (NodeModel, ClassNameAndMembershipComeFromTheModel)
{
    NodeRecord node;
    EXPECT_EQ (node.className(), "");
    EXPECT_FALSE (node.inGroup());

    RecordingModel model ("SubwooferGen2");
    node.setModel (&model);
    EXPECT_EQ (node.className(), "SubwooferGen2");
    EXPECT_TRUE (node.inGroup());
    model.setGroupOn (false);
    EXPECT_FALSE (node.inGroup());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
