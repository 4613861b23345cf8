/*
 * Checks the frames that tell subwoofers which AES/EBU interface model shares their group. For
 * each interface model the test plugs in a subwoofer on either side of it, triggers the pairing
 * once and searches the logged 0x42 frames for both addresses.
 */
#include "SetupTestSupport.h"

#include "hnet/hovHNetEngine.h"
#include "sim/SimHidBackend.h"

namespace TAV_FILE_ID
{
namespace
{
using setuptest::SetupFixture;

namespace
{
class SetupAesEbuPairing : public SetupFixture
{
protected:
    // The group has to exist before nodes are added, because the pairing works on a group's
    // members.
    void SetUp() override
    {
        SetupFixture::SetUp();
        setup.addGroup();
    }

    NodeRecord& added (uint32_t id, const std::string& modelCode)
    {
        const auto node = addToSetup (plugIn (id, modelCode));
        EXPECT_NE (node, nullptr) << modelCode;
        return *node;
    }
};
} // namespace

// The real subwoofer and interface models: each online subwoofer is told the type of the
// first interface in the group.
TEST_F (SetupAesEbuPairing, SubwoofersLearnTheInterfaceOverTheWire)
{
    const struct
    {
        const char* interfaceCode;
        const char* pairing;
    } rows[] { { "Z110A", "42 00 12" }, { "Z130A", "42 00 18" } };
    uint32_t nextId = 0x710000;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.interfaceCode);
        NodeRecord& first = added (++nextId, "T640A");
        NodeRecord& interface = added (++nextId, row.interfaceCode);
        NodeRecord& second = added (++nextId, "T660A");
        ASSERT_EQ (first.className(), "SubwooferGen2");
        interface.model()->setGroupOn (true);
        // Plugging in and adding devices also causes traffic; clearing the log leaves the frames
        // of the pairing call.
        network().clearLog();

        setup.updateSubwooferAesEbuPairing();

        const auto pairings = frames (0x42);
        // The expected text is the node's address byte in hex, followed by the row's bytes.
        const auto to = [] (const NodeRecord& node, const char* bytes) {
            return sim::toHex ({ (uint8_t) node.address() }) + " " + bytes;
        };
        EXPECT_NE (std::find (pairings.begin(), pairings.end(), to (first, row.pairing)), pairings.end());
        EXPECT_NE (std::find (pairings.begin(), pairings.end(), to (second, row.pairing)), pairings.end());
        interface.model()->setGroupOn (false);   // the next row's interface is the first in the group
    }
}
} // namespace
} // namespace TAV_FILE_ID
