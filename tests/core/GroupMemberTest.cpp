/*
 * Checks how a group turns network nodes into members: which device class a model code leads to,
 * and which settings a new member receives. memberRows() is the shared table; addEveryRow() makes
 * one node per row and adds it, so member i belongs to row i. With the factory hook the members
 * are recording models, whose call lists show the calls and their order; without it, rows whose
 * class can be built are checked on real objects. The fixture sets the engine and the delay
 * compensation before a member is added, since new members are expected to have both.
 */
#include "GroupTestSupport.h"

#include "devices/TwowayGen2.h"

namespace TAV_FILE_ID
{
namespace
{
using grouptest::node;
using grouptest::OpenGroupRecord;

namespace
{
struct MemberRow
{
    const char* modelCode;
    const char* className;
    const char* aesEbuCall;   // nullptr: no setAesEbuChannels call
};

// Every code a group knows, with its class and the AES/EBU call of a node whose channel is 2.
const char* const kNodeChannel = "setAesEbuChannels(2,0,0,0,1,0)";
// The node's channel plays no part here: T610A gets 3 in the first four places for channel 1 and
// channel 2 alike.
const char* const kAllThree = "setAesEbuChannels(3,3,3,3,1,0)";
const char* const kThree = "setAesEbuChannels(3,0,0,0,1,0)";

const std::vector<MemberRow>& memberRows()
{
    // Static, so the table is built once and the returned reference stays valid.
    static const std::vector<MemberRow> rows {
        { "U730A", "TwowayGen1", kNodeChannel },      { "U740A", "TwowayGen1", kNodeChannel },
        { "U750A", "ThreewayGen1", kNodeChannel },    { "Q560CF", "ThreewayGen1", kNodeChannel },
        { "V845A", "ThreewayGen1_1", kNodeChannel },  { "Q560A", "ThreewayGen1_1", kNodeChannel },
        { "Q550A", "ThreewayGen1_1", kNodeChannel },  { "Q560AC", "ThreewayGen1_1", kNodeChannel },
        { "Q560DF", "ThreewayGen1_1", kNodeChannel }, { "U745A", "ThreewayGen1_1", kNodeChannel },
        { "Q540A", "ThreewayGen1_1", kNodeChannel },  { "Q530A", "ThreewayGen1_1", kNodeChannel },
        { "Q530AC", "ThreewayGen1_1", kNodeChannel }, { "Q535A", "ThreewayGen1_1", kNodeChannel },
        { "Q570A", "ThreewayGen1_1", kNodeChannel },
        { "V810A", "TwowayGen2", "setAesEbuChannels(0,0,0,0,1,0)" },
        { "V820A", "TwowayGen2", kNodeChannel },      { "V830A", "TwowayGen2", kNodeChannel },
        { "V840A", "TwowayGen2", kNodeChannel },      { "X610A", "TwowayGen2", kNodeChannel },
        { "Q510C", "TwowayGen2", kNodeChannel },      { "Q520A", "TwowayGen2", kNodeChannel },
        { "Q580A", "TwowayGen2", kNodeChannel },      { "V856A", "TwowayGen2", kNodeChannel },
        { "Y900A", "TwowayGen2", kNodeChannel },      { "R715B", "TwowayGen2", kNodeChannel },
        { "R715R", "TwowayGen2", kNodeChannel },      { "R715", "TwowayGen2", kNodeChannel },
        { "V825A", "ThreewayGen2", kNodeChannel },    { "V835A", "ThreewayGen2", kNodeChannel },
        { "V845B", "ThreewayGen2", kNodeChannel },    { "V855A", "ThreewayGen2", kNodeChannel },
        { "RIDU870Z", "ThreewayGen2", kNodeChannel },
        { "T610A", "SubwooferGen1", kAllThree },      { "T620A", "SubwooferGen1", kAllThree },
        { "T625A", "SubwooferGen1", kAllThree },
        { "TE615A", "TESubwooferGen1", kAllThree },
        { "TE Monitor", "TEMonitorGen1", nullptr },
        { "T630A", "SubwooferGen2", kThree },         { "T640A", "SubwooferGen2", kThree },
        { "T650A", "SubwooferGen2", kThree },         { "T655A", "SubwooferGen2", kThree },
        { "T660A", "SubwooferGen2", kThree },         { "T665A", "SubwooferGen2", kThree },
        { "Z110A", "AesEbuDev", nullptr },
        { "Z110B", "AesEbuDevGen2", nullptr },        { "Z130A", "AesEbuDevGen2", nullptr },
        { "N920A", "WooferExtensionGen2", kNodeChannel }, { "N910A", "WooferExtensionGen2", kNodeChannel },
        { "DUZI870D", "WooferExtensionGen2", kNodeChannel },
        // Whole texts, case-sensitive: anything else is an unknown device.
        { "R715C", "UnKnowDevice", nullptr },         { "v810a", "UnKnowDevice", nullptr },
        { "", "UnKnowDevice", nullptr },
    };
    return rows;
}

// Row i gets id kFirstId + i, which ties a member to the row it came from.
constexpr int64_t kFirstId = 0x300000;
constexpr int kDelayCompensation = 5;

class GroupMembers : public nodetest::NetworkFixture
{
protected:
    // A group on the simulated network's engine whose delay compensation is 5.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        group.setEngine (&engine());
        // Set while the group is still empty: a new member then has to be given the 5 when it is
        // added, seen as setGroupDelayCompensation(5,0).
        group.setDelayCompensation (kDelayCompensation);
        network().clearLog();
    }

    // Adds a member for every row (node channel 2); unique ids count up from kFirstId.
    void addEveryRow (const std::vector<MemberRow>& rows)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            auto record = node (rows[i].modelCode, kFirstId + (int64_t) i, 2);
            // addMember() reports success for an unknown model code too.
            EXPECT_TRUE (group.addMember (*record));
        }
        ASSERT_EQ (group.getMembers().size(), rows.size());
    }

    // The engine is not readable from a real model; one that sees itself online has it.
    bool hasEngine (DeviceModel& model)
    {
        // The answer comes from a round trip: the model's id is entered in the engine under a
        // borrowed address, the model is given that address, and isOnline() then tells whether it
        // finds itself there.
        constexpr int address = 100;
        engine().setUniqueId (address, (uint32_t) model.getUniqueId());
        model.setAddress (address);
        const bool online = model.isOnline();
        // Both changes are undone, so the member is back at address 0 and the address is free for
        // the next one.
        model.setAddress (0);
        engine().setUniqueId (address, 0);
        return online;
    }

    OpenGroupRecord group;
};

TEST_F (GroupMembers, EveryCodeGetsItsClassAesEbuChannelsAndStartValues)
{
    RecordingModel::FactoryHook hook;
    const auto& rows = memberRows();
    addEveryRow (rows);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (std::string ("\"") + row.modelCode + "\"");
        auto& member = grouptest::recording (group, i);
        EXPECT_EQ (member.getClassName(), row.className);
        // Unknown devices are added but start outside the group.
        const bool known = std::string (row.className) != "UnKnowDevice";
        EXPECT_EQ (member.getGroupOn(), known);
        EXPECT_EQ (member.getUniqueId(), kFirstId + (int64_t) i);
        EXPECT_EQ (member.getEngine(), &engine());
        EXPECT_EQ (member.getAddress(), 0);

        std::vector<std::string> expected;
        // Null marks rows that expect no such call, and a std::string must not be made from a null
        // pointer.
        if (row.aesEbuCall != nullptr)
            expected.push_back (row.aesEbuCall);
        // These three follow for known and unknown devices alike. The lists are compared whole, so
        // an extra call or another order fails: V820A must show four calls, Z110A three.
        expected.insert (expected.end(), { "setTimeOfFlightCompensation(0,0)", "setLevelSensitivity(0,0)",
                                           "setGroupDelayCompensation(5,0)" });
        EXPECT_EQ (member.calls, expected);
    }
    EXPECT_TRUE (frames().empty()) << "new members have no address";
}

TEST_F (GroupMembers, NodeChannelIsTheTeInputExceptForTheV810A)
{
    RecordingModel::FactoryHook hook;
    // V820A passes the node's channel on, V810A turns 1 and 2 into 0, and the two T codes give 3.
    for (const auto& [code, teInput, call] : std::vector<std::tuple<const char*, int, std::string>> {
             { "V820A", 0, "setAesEbuChannels(0,0,0,0,1,0)" },
             { "V820A", 1, "setAesEbuChannels(1,0,0,0,1,0)" },
             { "V810A", 1, "setAesEbuChannels(0,0,0,0,1,0)" },
             { "V810A", 2, "setAesEbuChannels(0,0,0,0,1,0)" },
             { "T630A", 2, "setAesEbuChannels(3,0,0,0,1,0)" },
             { "T610A", 1, "setAesEbuChannels(3,3,3,3,1,0)" } })
    {
        SCOPED_TRACE (std::string (code) + " channel " + std::to_string (teInput));
        // Each node has id 7 and is still added as a further member, so the new one is the last in
        // the list.
        group.addMember (*node (code, 7, teInput));
        EXPECT_EQ (grouptest::recording (group, group.getMembers().size() - 1).callsStartingWith ("setAesEbu"),
                   std::vector<std::string> { call });
    }
}

TEST_F (GroupMembers, RealClassesOfTheBuiltRows)
{
    std::vector<MemberRow> rows;
    // No hook is used here, so only rows whose class comes out under its own name are kept;
    // ThreewayGen2, for one, would become UnKnowDevice.
    for (const auto& row : memberRows())
        if (std::string (row.className) == "TwowayGen2" || std::string (row.className) == "UnKnowDevice")
            rows.push_back (row);
    addEveryRow (rows);
    // Asked before hasEngine() gives members an address for a moment.
    EXPECT_TRUE (frames().empty()) << "new members have no address";

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (std::string ("\"") + row.modelCode + "\"");
        auto& member = *group.getMembers()[i];
        EXPECT_EQ (member.getClassName(), row.className);
        const bool twoway = std::string (row.className) == "TwowayGen2";
        EXPECT_EQ (dynamic_cast<TwowayGen2*> (&member) != nullptr, twoway);
        EXPECT_EQ (member.getGroupOn(), twoway);
        EXPECT_EQ (member.getUniqueId(), kFirstId + (int64_t) i);
        EXPECT_TRUE (hasEngine (member));
        if (twoway)
        {
            // V810A reads 0 although its node had channel 2; the other codes keep the 2.
            EXPECT_EQ (member.getAesEbuChannel (1), std::string (row.modelCode) == "V810A" ? 0 : 2);
            EXPECT_EQ (member.getLevelSensitivity(), 0.0);
            EXPECT_EQ (member.getTimeOfFlightCompensation(), 0.0);
        }
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
