/*
 * Tests how a node's state text, group membership, layout position and layout mode turn into
 * frames, model calls, names and picture keys. Expected results stand in tables, and each row gets
 * a fresh record. A recording model notes the calls made on it, while the simulated network logs
 * what reaches the bus; tests without a network see the calls and texts alone. setState is the
 * centre: placeInLayout, setInGroup and setLayoutMode change the position or the membership and
 * end in a state text that follows the same table. What a test's setup sends or records is cleared
 * before the step under test wherever it would show in the comparison.
 */
#include "support/NodeTestSupport.h"

#include <map>

namespace TAV_FILE_ID
{
namespace
{
using nodetest::NetworkFixture;
using nodetest::nodeFromBlock;

namespace
{
// ---- the state table ----

struct StateRow
{
    // The text given to setState. newState is what the record holds afterwards; it differs where
    // the text claims membership but the node is outside the group: normal and ingroup become
    // groupoff, ingroup_flashing becomes groupoff_flashing.
    const char* state;
    // -1 stands for an unplaced node; the test then passes -1 as the index too.
    int ring;
    bool groupOn;
    int ledsOff;
    // For 1 the test first feeds the device a ping reply that puts the record into this mode; 0 is
    // what the record has without it.
    int statusMode;
    // The class name the recording model reports. It decides whether the node follows the table in
    // each status mode or just in mode 1.
    const char* className;
    std::vector<std::string> bits;     // the [2B] bytes sent, in order
    const char* newState;
    bool groupOnAfter;
    std::vector<std::string> levelCalls; // TE devices: the level calls instead of frames
    const char* modelCode = "Y900A";
    const char* pictureKey = "Y900";
    // When true, the record is set up as a TE channel and the device on the bus is a TE615A
    // instead of modelCode.
    bool teChannel = false;
};

const std::vector<StateRow>& stateRows()
{
    // LEDs off selects other bits for some states: normal sends 04, or 08 with the LEDs off, and
    // groupoff sends 05 then 07, or 09 alone. An ingroup node outside the group sends 07 even with
    // the LEDs off. Muted and soloed send nothing outside the group and keep their text. A text
    // the table doesn't know sends nothing, but the empty text sends 07 like notplaced.
    static const std::vector<StateRow> rows {
        // state, ring, groupOn, ledsOff, statusMode, class -> bits, new state, groupOn after
        { "notplaced", 1, true, 0, 0, "UnKnowDevice", { "07" }, "notplaced", true, {} },
        { "layout", 1, true, 0, 0, "UnKnowDevice", { "05" }, "layout", true, {} },
        { "layout_flashing", 1, true, 0, 0, "UnKnowDevice", { "0D", "0C" }, "layout_flashing", true, {} },
        { "layout_flashing_mute", 1, true, 0, 0, "UnKnowDevice", { "0D" }, "layout_flashing_mute", true, {} },
        { "normal", 1, true, 0, 0, "UnKnowDevice", { "04" }, "normal", true, {} },
        { "normal", 1, true, 1, 0, "UnKnowDevice", { "08" }, "normal", true, {} },
        { "normal", 1, false, 0, 0, "UnKnowDevice", { "07" }, "groupoff", false, {} },
        { "normal", 1, false, 1, 0, "UnKnowDevice", { "09" }, "groupoff", false, {} },
        { "normal_flashing", 1, true, 0, 0, "UnKnowDevice", { "0C" }, "normal_flashing", true, {} },
        { "muted", 1, true, 0, 0, "UnKnowDevice", { "03" }, "muted", true, {} },
        { "muted", 1, false, 0, 0, "UnKnowDevice", {}, "muted", false, {} },
        { "soloed", 1, true, 0, 0, "UnKnowDevice", { "04" }, "soloed", true, {} },
        { "soloed", 1, false, 0, 0, "UnKnowDevice", {}, "soloed", false, {} },
        { "ingroup", 1, true, 0, 0, "UnKnowDevice", { "05" }, "ingroup", true, {} },
        { "ingroup", 1, false, 1, 0, "UnKnowDevice", { "07" }, "groupoff", false, {} },
        { "ingroup_flashing", 1, true, 0, 0, "UnKnowDevice", { "0D" }, "ingroup_flashing", true, {} },
        { "ingroup_flashing", 1, false, 0, 0, "UnKnowDevice", { "0F" }, "groupoff_flashing", false, {} },
        { "groupoff", 1, false, 0, 0, "UnKnowDevice", { "05", "07" }, "groupoff", false, {} },
        { "groupoff", 1, false, 1, 0, "UnKnowDevice", { "09" }, "groupoff", false, {} },
        { "groupoff_flashing", 1, false, 0, 0, "UnKnowDevice", { "0F" }, "groupoff_flashing", false, {} },
        { "", 1, true, 0, 0, "UnKnowDevice", { "07" }, "", true, {} },
        { "somethingelse", 1, true, 0, 0, "UnKnowDevice", {}, "somethingelse", true, {} },
        // an unplaced node leaves the group before the table is applied
        { "normal", -1, true, 0, 0, "UnKnowDevice", { "07" }, "groupoff", false, {} },
        // second-generation loudspeakers follow the table only in state code 1
        { "normal", 1, false, 0, 0, "TwowayGen2", {}, "normal", false, {} },
        { "normal", 1, false, 0, 1, "TwowayGen2", { "07" }, "groupoff", false, {} },
        { "layout", 1, true, 0, 0, "SubwooferGen2", {}, "layout", true, {} },
        { "layout", 1, true, 0, 0, "ThreewayGen2", {}, "layout", true, {} },
        { "layout", 1, true, 0, 0, "WooferExtensionGen2", {}, "layout", true, {} },
        { "layout", 1, true, 0, 1, "SubwooferGen2", { "05" }, "layout", true, {} },
        // the interfaces and the first generation follow it in every state code
        { "layout", 1, true, 0, 0, "AesEbuDev", { "05" }, "layout", true, {} },
        { "layout", 1, true, 0, 0, "AesEbuDevGen2", { "05" }, "layout", true, {} },
        { "layout", 1, true, 0, 0, "TwowayGen1", { "05" }, "layout", true, {} },
        // TE devices get their level instead of a frame: silenced when muted, re-sent when audible
        { "muted", 1, true, 0, 0, "TEMonitorGen1", {}, "muted", true, { "setLevelSensitivity(-120,1)" }, "TE Monitor", "TwowayV000", true },
        { "normal", 1, true, 0, 0, "TEMonitorGen1", {}, "normal", true, { "setLevelSensitivity(-6,1)" }, "TE Monitor", "TwowayV000", true },
        { "groupoff", 1, false, 0, 0, "TEMonitorGen1", {}, "groupoff", false,
          { "setLevelSensitivity(-120,1)", "setLevelSensitivity(-120,1)" }, "TE Monitor", "TwowayV000", true },
        { "normal_flashing", 1, true, 0, 0, "TESubwooferGen1", {}, "normal_flashing", true, { "setLevelSensitivity(-6,1)" }, "TE615A", "SubwooferT000" },
    };
    return rows;
}

class NodeStateTable : public NetworkFixture
{
};

// Each row uses a new id and so a new device, which keeps bits and addresses of earlier rows out
// of the result. The setup brings the record into the row's status mode, places it, sets group and
// LEDs, and then runs setState once.
TEST_F (NodeStateTable, EveryStateSendsItsBitsAndRewritesItsText)
{
    uint32_t id = 0x500000;
    for (const auto& row : stateRows())
    {
        SCOPED_TRACE (std::string (row.state) + " ring " + std::to_string (row.ring) + " group "
                      + std::to_string (row.groupOn) + " leds off " + std::to_string (row.ledsOff) + " code "
                      + std::to_string (row.statusMode) + " " + row.className);
        const int address = addAddressedDevice (++id, row.teChannel ? "TE615A" : row.modelCode);
        RecordingModel model (row.className);
        // This is the level a TE device must get back when it becomes audible again, as in
        // setLevelSensitivity(-6,1). The call itself is wiped from the list further down.
        model.setLevelSensitivity (-6.0, false);
        auto node = recordWithModel (id, model, row.teChannel);

        if (row.statusMode == 1)
        {
            // After this reply has been parsed, the status mode is 1. The ping data is reset once
            // it has been read, so the device goes back to its ordinary answer.
            device (id).state.nodeStatus.pingData = std::vector<uint8_t> { 0x47, 0x01 };
            ASSERT_TRUE (node->ping());
            node->parseStatusReply();
            device (id).state.nodeStatus.pingData.reset();
        }
        ASSERT_EQ (node->statusMode(), row.statusMode);
        node->placeInLayout (row.ring, row.ring < 0 ? -1 : 1, 1, false);
        // Has to come after placing, because placeInLayout without keepGroup sets the membership
        // itself and would overwrite the row's value.
        model.setGroupOn (row.groupOn);
        node->setLedsOff (row.ledsOff);
        network().clearLog();
        // A frame can store only values from 0 to 255 here, so -1 still standing after setState
        // proves that no mute frame arrived.
        device (id).state.nodeStatus.muteLedBits = -1;
        model.calls.clear();

        node->setState (row.state);

        std::vector<std::string> expected;
        // A frame is the address, 2B and one byte of bits: at address 5, the bits 04 give 05 2B
        // 04.
        for (const auto& bits : row.bits)
            expected.push_back (sim::toHex ({ (uint8_t) address, 0x2B }) + " " + bits);
        EXPECT_EQ (frames(), expected);
        EXPECT_EQ (node->state(), row.newState);
        EXPECT_EQ (model.getGroupOn(), row.groupOnAfter);
        EXPECT_EQ (model.callsStartingWith ("setLevelSensitivity"), row.levelCalls);
        EXPECT_EQ (node->pictureKey(), row.pictureKey);

        // The device keeps the bits of the last frame.
        const int expectedBits = row.bits.empty() ? -1 : (int) sim::fromHex (row.bits.back())[0];
        EXPECT_EQ (device (id).state.nodeStatus.muteLedBits, expectedBits);
    }
}

// Address 0 takes the model offline. The record is also unplaced, yet normal does not turn into
// groupoff as it would on the bus, because the table is not applied to an offline model.
TEST_F (NodeStateTable, AnOfflineModelGetsNoFrameButThePictureKeyIsRecomputed)
{
    addAddressedDevice (0x510000, "Y900A");
    RecordingModel model ("UnKnowDevice");
    auto node = recordWithModel (0x510000, model);
    node->setAddress (0);
    network().clearLog();
    node->setState ("normal");
    EXPECT_TRUE (frames().empty());
    EXPECT_EQ (node->state(), "normal");
    EXPECT_EQ (node->pictureKey(), "Y900");

    // A record without a model has nothing to send to, but still takes the text.
    NodeRecord withoutModel;
    withoutModel.setState ("muted");
    EXPECT_EQ (withoutModel.state(), "muted");
}

TEST_F (NodeStateTable, SetInGroupSetsMembershipAndLeavesWithGroupoff)
{
    const int address = addAddressedDevice (0x520000, "Y900A");
    RecordingModel model ("UnKnowDevice");
    auto node = recordWithModel (0x520000, model);
    // Placed first, since an unplaced node would leave the group as soon as setState applied the
    // table.
    node->placeInLayout (1, 1, 1, false);
    node->setState ("normal");
    network().clearLog();

    node->setInGroup (false);
    EXPECT_FALSE (model.getGroupOn());
    EXPECT_EQ (node->state(), "groupoff");
    const std::string muteLed = sim::toHex ({ (uint8_t) address, 0x2B });
    EXPECT_EQ (frames(), std::vector<std::string> ({ muteLed + " 05", muteLed + " 07" }));

    network().clearLog();
    // Joining sends the frames of the current text once more. That text is still groupoff, so 05
    // and 07 go out again although the node is now in the group.
    node->setInGroup (true);
    EXPECT_TRUE (model.getGroupOn());
    EXPECT_EQ (node->state(), "groupoff") << "joining leaves the state text to the caller";
    EXPECT_EQ (frames(), std::vector<std::string> ({ muteLed + " 05", muteLed + " 07" }));
}

// ---- placing in the layout ----

struct CellExpectation
{
    std::string label;
    // The calibration group shared by the two cells that mirror each other left and right; 0 for
    // the centre cells, which have no partner.
    int pair;
};

// Expected default labels per ring: C centre, RC rear centre, R/L front, RS/LS side,
// SR/SL surround, RR/RL rear.
std::vector<CellExpectation> ringCells (int ring)
{
    // The labels end in a blank because the model code, or the output pair of a TE channel, is
    // appended directly: Left plus V845A gives "Left V845A".
    static const std::map<std::string, std::string> labels {
        { "C", "Center " },         { "RC", "Rear Center " },  { "R", "Right " },       { "L", "Left " },
        { "RS", "Right Side " },    { "LS", "Left Side " },    { "SR", "Surround Right " },
        { "SL", "Surround Left " }, { "RR", "Rear Right " },   { "RL", "Rear Left " },
    };
    // Cells run from the front centre along the right side to the rear centre and back along the
    // left. In ring r, index i mirrors index 6r - i: in ring 2, cells 3 and 9 are the two sides
    // and share pair 5. The pair numbers go on from ring to ring: 1 to 2, 3 to 7, 8 to 15, 16 to
    // 26 and 27 to 40.
    static const std::map<int, std::pair<std::vector<std::string>, std::vector<int>>> rings {
        { 0, { { "C" }, { 0 } } },
        { 1, { { "C", "R", "SR", "RC", "SL", "L" }, { 0, 1, 2, 0, 2, 1 } } },
        { 2, { { "C", "R", "R", "RS", "SR", "RR", "RC", "RL", "SL", "LS", "L", "L" },
               { 0, 3, 4, 5, 6, 7, 0, 7, 6, 5, 4, 3 } } },
        { 3, { { "C", "R", "R", "R", "R", "SR", "SR", "SR", "RR", "RC", "RL", "SL", "SL", "SL", "L", "L", "L", "L" },
               { 0, 8, 9, 10, 11, 12, 13, 14, 15, 0, 15, 14, 13, 12, 11, 10, 9, 8 } } },
        { 4, { { "C", "R", "R", "R", "R", "R", "RS", "SR", "SR", "SR", "SR", "RR",
                 "RC", "RL", "SL", "SL", "SL", "SL", "LS", "L", "L", "L", "L", "L" },
               { 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16 } } },
        { 5, { { "C", "R", "R", "R", "R", "R", "R", "R", "SR", "SR", "SR", "SR", "SR", "SR", "RR",
                 "RC", "RL", "SL", "SL", "SL", "SL", "SL", "SL", "L", "L", "L", "L", "L", "L", "L" },
               { 0, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
                 0, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27 } } },
    };
    std::vector<CellExpectation> cells;
    // A ring without a table makes at() throw, which fails the test instead of comparing against
    // an empty list.
    const auto& ringTable = rings.at (ring);
    for (size_t i = 0; i < ringTable.first.size(); ++i)
        cells.push_back ({ labels.at (ringTable.first[i]), ringTable.second[i] });
    return cells;
}

// Also matches the right side, surround and rear labels. Both centre labels lack the word, so
// centre cells get channel 1 like the left ones.
bool isRightSide (const std::string& label)
{
    return label.find ("Right") != std::string::npos;
}

TEST (NodePlacement, EveryCellOfRingsZeroToFiveHasItsNamePairAndChannel)
{
    for (int ring = 0; ring <= 5; ++ring)
    {
        const auto cells = ringCells (ring);
        // Ring 0 is the single centre cell, and ring r has 6r cells: 6, 12, 18, 24 and 30. This
        // catches a table row with a cell missing before the loop compares wrong neighbours.
        ASSERT_EQ ((int) cells.size(), ring == 0 ? 1 : 6 * ring);
        for (int index = 0; index < (int) cells.size(); ++index)
        {
            SCOPED_TRACE ("ring " + std::to_string (ring) + " index " + std::to_string (index));
            auto node = nodeFromBlock ("V845A", "3");
            RecordingModel model ("ThreewayGen1_1");
            // Starting from 99 shows that the 0 of a centre cell was really written and is not a
            // leftover default.
            model.setCalibrationGroupId (99);
            node->setModel (&model);

            node->placeInLayout (ring, index, 1, false);
            const auto& cell = cells[(size_t) index];
            EXPECT_EQ (node->name().toStdString(), cell.label + "V845A");
            EXPECT_EQ (model.getCalibrationGroupId(), cell.pair);
            const int channel = isRightSide (cell.label) ? 2 : 1;
            EXPECT_EQ (model.callsStartingWith ("setAesEbu"),
                       std::vector<std::string> ({ "setAesEbuChannels(" + std::to_string (channel) + ",0,0,0,1,0)" }));
            EXPECT_TRUE (model.getGroupOn());
            EXPECT_EQ (node->ring(), ring);
            EXPECT_EQ (node->index(), index);
            EXPECT_EQ (node->layer(), 1);
            EXPECT_EQ (node->state(), "layout_flashing_mute");
        }
    }
}

TEST (NodePlacement, PositionsTheLayoutNeverProducesGetNoLabel)
{
    struct Row
    {
        int ring, index, layer;
        bool groupOn;
    };
    // Ring 6 lies outside the labelled rings, and 1,6 and 5,30 are one past the last index of
    // their rings. The last row is a real cell in a negative layer: it gets its label and pair 11,
    // but stays out of the group, because one negative coordinate is enough for that.
    const Row rows[] = {
        { 6, 0, 1, true }, { 6, 35, 1, true }, { 1, 6, 1, true },  { 5, 30, 1, true }, { 2, -3, 1, false },
        { -1, 2, 1, false }, { 0, 1, 1, true }, { 0, -1, 1, false }, { 3, 4, -1, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.ring) + "," + std::to_string (row.index) + "," + std::to_string (row.layer));
        auto node = nodeFromBlock ("V845A", "3");
        RecordingModel model ("ThreewayGen1_1");
        model.setCalibrationGroupId (99);
        node->setModel (&model);

        node->placeInLayout (row.ring, row.index, row.layer, false);
        const bool realCell = row.ring == 3 && row.index == 4;
        EXPECT_EQ (node->name(), realCell ? "Right V845A" : "V845A");
        EXPECT_EQ (model.getCalibrationGroupId(), realCell ? 11 : 0);
        EXPECT_EQ (model.getGroupOn(), row.groupOn) << "placed only with no negative coordinate";
        EXPECT_EQ (node->state(), "layout_flashing_mute");
    }
}

TEST (NodePlacement, ModelSpecificSettings)
{
    struct Row
    {
        const char* model;
        const char* type;
        int ring, index;
        // With keepGroup the membership stays as it was before placing, whatever the model.
        // Without it the model code decides: T650A joins, while T610A, TE615A, Z110A and Z110B
        // leave.
        bool keepGroup, groupOnBefore;
        const char* name;
        int pair;
        std::vector<std::string> channelCalls;
        bool groupOn;
    };
    // The T and TE codes get pair 0 even in a side cell, except T655A, which gets the cell's pair
    // 1 but no channel call. Z110B and Z130A take the call with eight selectors. X610A first gets
    // the channel of its side, then 3, so the order of the two calls matters.
    const Row rows[] = {
        { "T650A", "1", 1, 1, false, false, "Right T650A", 0, { "setAesEbuChannels(3,0,0,0,1,0)" }, true },
        { "T630A", "1", 2, 9, true, false, "Left Side T630A", 0, { "setAesEbuChannels(3,0,0,0,1,0)" }, false },
        { "T655A", "1", 1, 1, false, false, "Right T655A", 1, {}, true },
        { "T610A", "1", 1, 5, false, true, "Left T610A", 0, { "setAesEbuChannels(3,3,3,3,1,0)" }, false },
        { "TE615A", "1", 0, 0, false, true, "Center TE615A", 0, { "setAesEbuChannels(3,3,3,3,1,0)" }, false },
        { "Z110A", "9", 1, 1, false, true, "Right Z110A", 1, { "setAesEbuChannels(3,3,3,3,1,0)" }, false },
        { "Z110B", "9", 1, 1, false, true, "Right Z110B", 1, { "setAesEbuChannels8(3,3,3,3,3,3,3,3,1,0)" }, false },
        { "Z130A", "9", 1, 1, true, true, "Right Z130A", 1, { "setAesEbuChannels8(3,3,3,3,3,3,3,3,1,0)" }, true },
        { "X610A", "2", 1, 1, false, false, "Right X610A", 1,
          { "setAesEbuChannels(2,0,0,0,1,0)", "setAesEbuChannels(3,0,0,0,1,0)" }, true },
        { "V845A", "3", 2, 3, true, false, "Right Side V845A", 5, { "setAesEbuChannels(2,0,0,0,1,0)" }, false },
        { "N920A", "4", 1, 5, false, false, "Left N920A", 1, { "setAesEbuChannels(1,0,0,0,1,0)" }, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.model);
        auto node = nodeFromBlock (row.model, row.type);
        RecordingModel model ("UnKnowDevice");
        model.setGroupOn (row.groupOnBefore);
        node->setModel (&model);

        node->placeInLayout (row.ring, row.index, 1, row.keepGroup);
        EXPECT_EQ (node->name(), row.name);
        EXPECT_EQ (model.getCalibrationGroupId(), row.pair);
        EXPECT_EQ (model.callsStartingWith ("setAesEbu"), row.channelCalls);
        EXPECT_EQ (model.getGroupOn(), row.groupOn);
    }
}

TEST (NodePlacement, TeChannelsAreNamedByTheirOutputPair)
{
    struct Row
    {
        int output, ring, index;
        const char* name;
    };
    // Output 3 at ring 1, index 1 is Right plus 2A; output 8 at ring 2, index 9 is Left Side plus
    // 4B.
    const Row rows[] = { { 3, 1, 1, "Right 2A" }, { 8, 2, 9, "Left Side 4B" }, { 1, 0, 0, "Center 1A" } };
    for (const auto& row : rows)
    {
        NodeRecord channel;
        channel.initTeChannel (1234567);
        // Set before placing, because the placed name is put together from the output number and
        // not from the model code.
        channel.setOutputNumber (row.output);
        RecordingModel model ("TEMonitorGen1");
        model.setGroupOn (true);
        channel.setModel (&model);

        channel.placeInLayout (row.ring, row.index, 1, false);
        EXPECT_EQ (channel.name(), row.name);
        EXPECT_TRUE (model.callsStartingWith ("setAesEbu").empty());
        EXPECT_FALSE (model.getGroupOn());
    }
}

TEST (NodePlacement, TheUnplacedCellKeepsTheModelCodeAsName)
{
    auto node = nodeFromBlock ("V845A", "3");
    RecordingModel model ("ThreewayGen1_1");
    node->setModel (&model);
    node->placeInLayout (2, 3, 1, false);

    // The first placement's calls are dropped, so the exact comparison below also proves that an
    // unplaced cell sets no AES/EBU channel.
    model.calls.clear();
    node->placeInLayout (-1, -1, -1, false);
    EXPECT_EQ (node->name(), "V845A");
    EXPECT_EQ (node->state(), "notplaced");
    EXPECT_FALSE (model.getGroupOn());
    EXPECT_EQ (model.calls, std::vector<std::string> ({ "setOperatingMode(0,0,0,0,0,1,0,0,0,0,0)" }));

    // Any negative position counts as unplaced, not just -1, and the coordinates are stored as
    // given.
    node->placeInLayout (-10, -10, -10, true);
    EXPECT_EQ (node->state(), "notplaced");
    EXPECT_EQ (node->ring(), -10);
}

// A block may hold any integer; it is held at the int limits and must not overflow in the
// sums made from it afterwards.
TEST (NodeNumbersFromAFile, IntLimitsOverflowNoSum)
{
    struct TeRow
    {
        const char* output;
        const char* serialText;
        const char* placedName;   // placed at ring 1, index 1
    };
    // The number is (output + 1) / 2, and an odd output takes A. 99999999999 is held at
    // 2147483647, whose plain int sum would overflow; the right result is 1073741824A. At the
    // lower limit, (-2147483648 + 1) / 2 is cut towards zero to -1073741823, with B for the even
    // output.
    const TeRow teRows[] = {
        { "99999999999", "1234567_TE_1073741824A", "Right 1073741824A" },
        { "2147483647", "1234567_TE_1073741824A", "Right 1073741824A" },
        { "-99999999999", "1234567_TE_-1073741823B", "Right -1073741823B" },
    };
    for (const auto& row : teRows)
    {
        SCOPED_TRACE (row.output);
        auto channel = nodeFromBlock (juce::String ("Model:TE Monitor\r\nSerial:1234567\r\nTE_Output:") + row.output + "\r\n");
        EXPECT_EQ (channel->serialText(), row.serialText);
        RecordingModel model ("TEMonitorGen1");
        channel->setModel (&model);
        channel->placeInLayout (1, 1, 1, false);
        EXPECT_EQ (channel->name(), row.placedName);
    }

    struct LayoutRow
    {
        const char* ring;
        const char* index;
        int expected;
    };
    // Ring 5 adds 63, so the largest index would pass the int limit and the sum is held at
    // 2147483647. At the lower limit adding 63 stays in range and is carried out. The last ring is
    // beyond the table and adds nothing.
    const LayoutRow layoutRows[] = {
        { "5", "2147483647", 2147483647 },
        { "1", "99999999999", 2147483647 },
        { "5", "-99999999999", -2147483648 + 63 },
        { "99999999999", "99999999999", 2147483647 },
    };
    for (const auto& row : layoutRows)
    {
        auto node = nodeFromBlock (juce::String ("XPos:") + row.ring + "\r\nYPos:" + row.index + "\r\n");
        EXPECT_EQ (node->layoutPositionIndex(), row.expected) << row.ring << "," << row.index;
    }
}

class NodePlacementOnTheWire : public NetworkFixture
{
};

// Placing mutes every driver between two [2B] frames of the new state.
TEST_F (NodePlacementOnTheWire, PlacingSendsTheStateAroundTheAllDriversFrame)
{
    struct Row
    {
        int ring, index, layer;
        const char* bits;
    };
    // 0D is the frame of layout_flashing_mute and 07 that of notplaced, the states that placing
    // and unplacing end in.
    const Row rows[] = { { 1, 1, 1, "0D" }, { -1, -1, -1, "07" } };
    uint32_t id = 0x530000;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.bits);
        const int address = addAddressedDevice (++id, "V845A");
        RecordingModel model ("ThreewayGen1_1");
        auto node = recordWithModel (id, model);
        network().clearLog();

        node->placeInLayout (row.ring, row.index, row.layer, false);
        const std::string muteLed = sim::toHex ({ (uint8_t) address, 0x2B, (uint8_t) sim::fromHex (row.bits)[0] });
        // The recording model sends nothing itself, so the two state frames stand next to each
        // other in the log and the operating mode appears as a call instead.
        EXPECT_EQ (frames(), std::vector<std::string> ({ muteLed, muteLed }));
        EXPECT_EQ (model.callsStartingWith ("setOperatingMode"),
                   std::vector<std::string> ({ "setOperatingMode(0,0,0,0,0,1,0,0,0,0,0)" }));
    }
}

TEST_F (NodePlacementOnTheWire, TwowayGen2SendsTheOperatingModeFrameBetweenTheStateFrames)
{
    struct Row
    {
        int ring, index, layer;
        int statusMode;
        const char* bits;
    };
    // In status mode 0 this loudspeaker does not follow the state table, so just the operating
    // mode frame is left.
    const Row rows[] = { { 1, 1, 1, 1, "0D" }, { -1, -1, -1, 1, "07" }, { 1, 1, 1, 0, nullptr } };
    uint32_t id = 0x540000;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.ring) + " code " + std::to_string (row.statusMode));
        const int address = addAddressedDevice (++id, "V830A");
        // A real model is used here, since the recording one would put no operating mode frame on
        // the bus. It is declared before the node, which holds a plain pointer to it, and so is
        // destroyed after the node.
        auto model = ModelFactory::createForModelCode ("V830A", &engine(), id);
        NodeRecord node;
        node.setEngine (&engine());
        ASSERT_TRUE (node.initFromNetwork (id));
        node.setModel (model.get());
        // Comes after setModel, so that the model is attached when the record takes its address
        // and goes online with it.
        node.setAddress (address);
        if (row.statusMode == 1)
        {
            device (id).state.nodeStatus.pingData = std::vector<uint8_t> { 0x47, 0x01 };
            ASSERT_TRUE (node.ping());
            node.parseStatusReply();
        }
        network().clearLog();

        node.placeInLayout (row.ring, row.index, row.layer, false);
        const auto a = (uint8_t) address;
        // The same frame in each row, apart from the address: neither the position nor the status
        // mode changes it.
        const std::string allDrivers = sim::toHex ({ a, 0x05, 0x04, 0x1C, 0x00, 0x00, 0xFF, 0xFF, 0xEA, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA });
        std::vector<std::string> expected { allDrivers };
        if (row.bits != nullptr)
        {
            const std::string muteLed = sim::toHex ({ a, 0x2B, sim::fromHex (row.bits)[0] });
            expected = { muteLed, allDrivers, muteLed };
        }
        EXPECT_EQ (frames(), expected);
    }
}

// ---- layout mode ----

TEST (NodeLayoutMode, AnalogAndDigitalPerModelCode)
{
    struct Row
    {
        // 4 selects analog; the last row shows that 0 is treated like 1, as digital.
        int groupAudio;
        const char* model;
        const char* type;
        bool groupOnBefore;
        std::vector<std::string> calls;
        const char* state;
        bool groupOn;
        int teInput = 0;
    };
    // In analog mode the T, Z and TE codes switch to input 0 and go to groupoff, while V845A and
    // V810A take input 4 and keep their membership. In digital mode it is V810A that drops out
    // with input 0. T620A joins the group by itself there, but Z110B stays outside although its
    // state becomes layout.
    const Row rows[] = {
        { 4, "T610A", "1", true, { "setInputMode(0,0,0,0,0)" }, "groupoff", false },
        { 4, "T625A", "1", true, { "setInputMode(0,0,0,0,0)" }, "groupoff", false },
        { 4, "Z110A", "9", true, { "setInputMode(0,0,0,0,0)" }, "groupoff", false },
        { 4, "Z130A", "9", true, { "setInputMode(0,0,0,0,0)" }, "groupoff", false },
        { 4, "TE615A", "1", true, { "setInputMode(0,0,0,0,0)" }, "groupoff", false },
        { 4, "TE Monitor", "2", true, { "setInputMode(0,0,0,0,0)" }, "groupoff", false, 2 },
        { 4, "V845A", "3", true, { "setInputMode(4,0,0,0,0)", "setMultiChannelAesEbu(0,0)" }, "layout", true },
        { 4, "V810A", "2", false, { "setInputMode(4,0,0,0,0)", "setMultiChannelAesEbu(0,0)" }, "layout", false },
        { 1, "V810A", "2", true, { "setInputMode(0,0,0,0,0)" }, "groupoff", false },
        { 1, "T620A", "1", false, { "setInputMode(3,0,0,0,0)" }, "layout", true },
        { 1, "Z110B", "9", false, { "setInputMode(3,0,0,0,0)" }, "layout", false },
        { 1, "TE615A", "1", true, { "setInputMode(3,0,0,0,0)" }, "layout", true },
        { 1, "TE Monitor", "2", true, { "setInputMode(2,0,0,0,0)" }, "layout", true, 2 },
        { 1, "V845A", "3", true, { "setInputMode(2,0,0,0,0)" }, "layout", true },   // its first AES/EBU selector
        { 0, "V830A", "2", true, { "setInputMode(2,0,0,0,0)" }, "layout", true },   // any value but 4 is digital
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.groupAudio) + " " + row.model);
        auto node = nodeFromBlock ("Model:" + juce::String (row.model) + "\r\nType:" + row.type
                                   + "\r\nXPos:1\r\nYPos:1\r\nZPos:1\r\nTE_Output:4\r\n");
        node->setTeInput (row.teInput);
        RecordingModel model ("UnKnowDevice");
        // Provides the first selector, 2, that the digital V845A row expects as its input. The
        // list needs no clearing afterwards: neither this call nor setGroupOn is recorded in it.
        model.setAesEbuChannels4 (2, 0, 0, 0);
        model.setGroupOn (row.groupOnBefore);
        node->setModel (&model);

        node->setLayoutMode (row.groupAudio);
        EXPECT_EQ (model.calls, row.calls);
        EXPECT_EQ (node->state(), row.state);
        EXPECT_EQ (model.getGroupOn(), row.groupOn);
    }
}

TEST (NodeLayoutMode, AnUnplacedNodeOnlyLeavesTheGroup)
{
    // The second position is a real cell with just the layer negative, which already counts as
    // unplaced.
    for (const char* position : { "XPos:-1\r\nYPos:-1\r\nZPos:-1\r\n", "XPos:1\r\nYPos:1\r\nZPos:-1\r\n" })
    {
        auto node = nodeFromBlock ("Model:V845A\r\nType:3\r\n" + juce::String (position));
        RecordingModel model ("UnKnowDevice");
        node->setModel (&model);
        // The record has no address, so the state table is not applied and normal stays, although
        // the node is unplaced. That makes it visible whether setLayoutMode touches the text.
        node->setState ("normal");
        node->setLayoutMode (4);
        EXPECT_FALSE (model.getGroupOn());
        EXPECT_TRUE (model.calls.empty());
        EXPECT_EQ (node->state(), "normal");
    }
    NodeRecord withoutModel;
    withoutModel.setLayoutMode (4);   // nothing to adapt
    EXPECT_EQ (withoutModel.state(), "notplaced");
}

// ---- picture keys ----

TEST (NodePictureKey, ByTypeThenModelCode)
{
    struct Row
    {
        const char* type;
        const char* model;
        const char* key;
    };
    // The type is looked at first, so Q520A is xQ580 as type 2 but ThreewayQ500 as type 3. Codes
    // without an entry fall back to TwowayV000 for types 2 and 3 and to SubwooferT000 for type 1.
    // Case counts for y900a under type 2, but z110a is still found under type 9.
    const Row rows[] = {
        { "1", "T665A", "xT665" },           { "1", "T630A", "SubwooferT000" },   { "2", "Q510C", "xQ580" },
        { "2", "Q520A", "xQ580" },           { "2", "V856A", "xQ580" },           { "2", "Y900A", "Y900" },
        { "2", "R715R", "R715" },            { "2", "V810A", "TwowayV000" },      { "2", "y900a", "TwowayV000" },
        { "3", "Q560CF", "ThreewayQ560CF" }, { "3", "Q560DF", "ThreewayQ560CF" }, { "3", "Q570A", "ThreewayQ560CF" },
        { "3", "Q535A", "ThreewayQ560CF" },  { "3", "Q540A", "ThreewayQ560CF" },  { "3", "Q530AC", "ThreewayQ530" },
        { "3", "Q560AC", "ThreewayQ560" },   { "3", "Q550A", "ThreewayQ500" },    { "3", "Q520A", "ThreewayQ500" },
        { "3", "U750A", "ThreewayU750" },    { "3", "V845B", "ThreewayV845" },    { "3", "V825A", "ThreewayV845" },
        { "3", "V870A", "FSV870" },          { "3", "RIDU870Z", "FSV870" },       { "3", "X999", "TwowayV000" },
        { "4", "N920A", "woofersystem" },    { "4", "N910A", "woofersystem" },    { "4", "V870B", "FSV870" },
        { "4", "DUZI870D", "FSV870" },       { "9", "Z110A", "DZ110" },           { "9", "z110a", "DZ110" },
        { "9", "Z110B", "DZ110B" },          { "9", "Z130A", "DZ110B" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (nodeFromBlock (row.model, row.type)->pictureKey(), row.key) << row.type << " " << row.model;
}

// Types 4 and 9 have no key for V845A, and 7 and the empty type select none for it either; then
// the key from the earlier read stays.
TEST (NodePictureKey, SomeTypesKeepThePreviousKey)
{
    for (const char* type : { "4", "9", "7", "" })
    {
        auto node = nodeFromBlock ("V845A", "3");
        ASSERT_EQ (node->pictureKey(), "ThreewayV845");
        // The second block holds no Model line. Reading changes only the fields it names, so the
        // code is still V845A and the type alone differs.
        auto reread = "Type:" + juce::String (type) + "\r\nData_End: \r\n";
        juce::MemoryInputStream in (reread.toRawUTF8(), reread.getNumBytesAsUTF8(), false);
        (void) node->readSetupRecord (in);
        EXPECT_EQ (node->pictureKey(), "ThreewayV845") << "type " << type;
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
