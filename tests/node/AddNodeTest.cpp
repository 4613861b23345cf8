#include "AddNodeHarness.h"
#include "support/NodeTestSupport.h"

using nodetest::NetworkFixture;

namespace
{
class AddNode : public NetworkFixture
{
protected:
    // Discovers the network and adds every addressed device, as the setup model's refresh does.
    void discoverAndAddAll()
    {
        engine().discover();
        for (int address = hnet::kFirstNodeAddress; address <= hnet::kLastNodeAddress; ++address)
            if (engine().getUniqueId (address) != 0)
                harness.addNode (address);
    }

    AddNodeHarness harness { engine() };
};

// The class a model code gets from the classes built so far.
juce::String expectedClass (const juce::String& className)
{
    return nodetest::classIsBuilt (className) ? className : juce::String ("UnKnowDevice");
}

TEST_F (AddNode, DiscoveryOfAMixedNetworkCreatesTheRecords)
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
        state.identityText = std::string (row.model) + " " + row.type + " 0008 0154 0250";
        state.versionText = std::string ("T-") + row.type + ";M-" + row.model + ";S-2.1.0.4;H-0003;D-0004";
        addDevice (state);
    }
    discoverAndAddAll();

    ASSERT_EQ (harness.nodes.size(), 5u);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.model);
        NodeRecord* node = harness.findNode (row.id, row.model);
        if (row.className == nullptr)
        {
            EXPECT_EQ (node, nullptr);
            continue;
        }
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->type(), row.type);
        EXPECT_EQ (node->name(), juce::String (row.model) + " - " + juce::String ((int) row.id));
        EXPECT_EQ (node->serialText(), juce::String ((int) row.id));
        EXPECT_EQ (node->serialNumber().toStdString(), network().stateOfId (row.id).serialNumber);
        EXPECT_EQ (node->className(), expectedClass (row.className));
        EXPECT_EQ (node->address(), engine().findAddress (row.id));
        EXPECT_TRUE (node->online());
        EXPECT_FALSE (node->inGroup());
        EXPECT_EQ (node->state(), "notplaced");
    }
}

TEST_F (AddNode, TwowayGen2NodesAreSetUpOverTheWire)
{
    addDevice (0x700100, "V830A");
    engine().discover();
    const int address = engine().findAddress (0x700100);
    network().clearLog();

    NodeRecord* node = harness.addNode (address);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->versionText(), "V830A 2 0003 2.1.0.4") << "read with [39] once the model is there";
    EXPECT_EQ (node->dspVersion(), "4");
    EXPECT_EQ (node->serialNumber(), "V830A-700100");

    // Identity by unique id first, then the version text, then the serial number.
    const auto log = frames();
    const auto a = (uint8_t) address;
    const auto position = [&log] (const std::string& frame) {
        return std::find (log.begin(), log.end(), frame) - log.begin();
    };
    EXPECT_LT (position (sim::toHex ({ a, 0x22 })), position (sim::toHex ({ a, 0x39 })));
    EXPECT_LT (position (sim::toHex ({ a, 0x39 })), position (sim::toHex ({ a, 0x19, 0x01 })));
    EXPECT_EQ (frames (0x2B).size(), 0u) << "a TwowayGen2 in state code 0 gets no state frame";
}

TEST_F (AddNode, ATe615AGivesEightChannels)
{
    addDevice (0x700200, "TE615A");
    discoverAndAddAll();

    ASSERT_EQ (harness.nodes.size(), 9u);
    const NodeRecord& subwoofer = *harness.nodes[0];
    EXPECT_EQ (subwoofer.modelCode(), "TE615A");
    const char* pairs[] = { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        NodeRecord& channel = *harness.nodes[(size_t) n];
        EXPECT_EQ (channel.modelCode(), "TE Monitor");
        EXPECT_EQ (channel.type(), "2");
        EXPECT_EQ (channel.uniqueId(), subwoofer.uniqueId());
        EXPECT_EQ (channel.address(), subwoofer.address());
        EXPECT_EQ (channel.serialNumber(), "TE_Cha" + juce::String (n));
        EXPECT_EQ (channel.serialText(), juce::String ((int) 0x700200) + "_TE_" + pairs[n - 1]);
        EXPECT_EQ (channel.teOutput(), n);
        EXPECT_EQ (channel.teInput(), n % 2 != 0 ? 1 : 2);
        EXPECT_EQ (channel.name(), "TE Monitor") << "the unplaced cell names it by its model code";
        EXPECT_EQ (channel.state(), "notplaced");
        EXPECT_EQ (channel.ring(), -1);
        EXPECT_EQ (channel.layer(), -1);
        EXPECT_EQ (channel.className(), expectedClass ("TEMonitorGen1"));
        EXPECT_FALSE (channel.inGroup());
        EXPECT_TRUE (channel.online());
    }
}

TEST_F (AddNode, AnOfflineDeviceIsFoundAgainByThePollStep)
{
    addDevice (0x700300, "V830A");
    addDevice (0x700301, "TE615A");
    discoverAndAddAll();
    ASSERT_EQ (harness.nodes.size(), 10u);
    NodeRecord& node = *harness.findNode (0x700300, "V830A");
    NodeRecord& subwoofer = *harness.findNode (0x700301, "TE615A");
    const int address = node.address();
    ASSERT_NE (address, 0);

    // Both leave the network: the first ping whose four tries go unanswered takes them offline.
    network().leave (0x700300);
    network().leave (0x700301);
    network().clearLog();
    ASSERT_FALSE (node.ping());
    EXPECT_EQ (frames(), std::vector<std::string> (4, sim::toHex ({ (uint8_t) address, 0x08 })));
    EXPECT_FALSE (node.online());
    EXPECT_EQ (node.address(), 0);
    EXPECT_EQ (node.statusMode(), 0);
    EXPECT_EQ (engine().getUniqueId (address), 0u);

    harness.pollStep();
    EXPECT_FALSE (subwoofer.online());
    for (const auto& each : harness.nodes)
        EXPECT_FALSE (each->online()) << each->name();

    // They come back unaddressed and answer [FF FE] again.
    network().rejoin (0x700300);
    network().rejoin (0x700301);
    harness.pollStep();
    EXPECT_EQ (harness.nodes.size(), 10u) << "known devices are not added again";
    for (const auto& each : harness.nodes)
    {
        SCOPED_TRACE (each->name());
        EXPECT_TRUE (each->online());
        EXPECT_EQ (each->address(), engine().findAddress ((uint32_t) each->uniqueId()));
        EXPECT_NE (each->address(), 0);
    }
    EXPECT_TRUE (node.ping());
}
} // namespace
