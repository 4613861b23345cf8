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
