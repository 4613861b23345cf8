// Membership of the active group, bass management, AES/EBU pairing, group delays, queries,
// ordering and device replacement, on nodes as a setup file gives them with recording members.
#include "GroupTestSupport.h"
#include "SetupTestSupport.h"

#include "devices/ModelCatalogue.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using grouptest::OpenGroupRecord;
using Calls = std::vector<std::string>;

namespace
{
// A setup model with groups of recording members and nodes read from setup blocks; no network.
class Membership
{
public:
    // Every fixture starts with one group, so group 1 exists and is active before the first call
    // of add.
    Membership() { addGroup(); }

    // The newest group becomes the active one, while add keeps putting its members into group 1.
    // The returned reference stays valid when more groups are added, because the vector holds
    // pointers and growth moves just those.
    OpenGroupRecord& addGroup()
    {
        auto group = std::make_unique<OpenGroupRecord>();
        // The reference is taken before the move, since group is null once the pointer has gone
        // into the vector.
        OpenGroupRecord& added = *group;
        setup.groups.push_back (std::move (group));
        // activeGroup counts from one, so the size after the push is the number of the new group:
        // 1 after the constructor, 2 after one more call. 0 is left free for "no active group".
        setup.activeGroup = (int) setup.groups.size();
        return added;
    }

    // n counts from one like activeGroup. The bounds check of at also covers n = 0, where the
    // unsigned subtraction wraps to a huge index and throws. The downcast holds because addGroup
    // stores an OpenGroupRecord.
    OpenGroupRecord& group (int n = 1) { return static_cast<OpenGroupRecord&> (*setup.groups.at ((size_t) n - 1)); }

    // A node at (ring, index) with a recording member of the class in group 1; ring -1 is unplaced.
    NodeRecord& add (const juce::String& code, const juce::String& className, int ring, int index, bool inGroup,
                     int crossover = 85)
    {
        // One id goes into both the node's serial field and the member's unique id, which is how
        // the two can be matched. The first node of a fixture gets 1000, the next 1001.
        const int64_t id = nextId++;
        std::shared_ptr<NodeRecord> node = nodetest::nodeFromBlock ("Model:" + code + "\r\nSerial:" + juce::String (id)
                                                                    + "\r\nXPos:" + juce::String (ring) + "\r\nYPos:"
                                                                    + juce::String (index) + "\r\n");
        RecordingModel& member = grouptest::addRecordingMember (group(), className, inGroup);
        member.setUniqueId (id);
        member.crossover = crossover;
        node->setModel (&member);
        // The position in this list matters: setDeviceDelay addresses devices by it, and the tests
        // rely on nodes standing in the order of their add calls. The returned reference survives
        // later calls because the list shares ownership of the node instead of holding it by
        // value.
        setup.nodes.push_back (node);
        return *node;
    }

    // The node must have a model, because the pointer is dereferenced unchecked. A model of
    // another type throws std::bad_cast.
    static RecordingModel& model (const NodeRecord& node) { return dynamic_cast<RecordingModel&> (*node.model()); }

    // Must stay declared before setup, which is constructed with it. Members are built in
    // declaration order and destroyed in reverse, so the lock also outlives the setup.
    NodeListLock lock;
    setuptest::OpenSetupModel setup { lock };
    int64_t nextId = 1000;
};

// ---- toggling ----

TEST (SetupToggle, EachFamilyJoinsOrLeavesByTheGroupsInputType)
{
    // A row with inBefore set ends outside the group whatever the input type, so leaving is not
    // restricted. Joining depends on the family: V810A gets in at 4 but not at 1, T610A and Z130A
    // get in at 1 but not at 4, while V830A joins at 1 and T630A at 4.
    const struct
    {
        const char* code;
        const char* className;
        int inputType;   // 4 analog, 1 digital
        bool inBefore;
        bool inAfter;
        // Follows the final membership: "layout" inside the group and "groupoff" outside it. A
        // refused join also ends in "groupoff".
        const char* state;
    } rows[] {
        { "V810A", "TwowayGen2", 1, false, false, "groupoff" },
        { "V810A", "TwowayGen2", 4, false, true, "layout" },
        { "V810A", "TwowayGen2", 4, true, false, "groupoff" },
        { "T610A", "SubwooferGen1", 4, false, false, "groupoff" },
        { "T610A", "SubwooferGen1", 1, false, true, "layout" },
        { "T610A", "SubwooferGen1", 1, true, false, "groupoff" },
        { "TE615A", "TESubwooferGen1", 4, true, false, "groupoff" },
        { "TE Monitor", "TEMonitorGen1", 1, false, true, "layout" },
        { "Z110A", "AesEbuDev", 4, true, false, "groupoff" },
        { "Z130A", "AesEbuDevGen2", 4, false, false, "groupoff" },
        { "Z130A", "AesEbuDevGen2", 1, false, true, "layout" },
        { "Z130A", "AesEbuDevGen2", 1, true, false, "groupoff" },
        { "V830A", "TwowayGen2", 1, false, true, "layout" },
        { "V830A", "TwowayGen2", 4, true, false, "groupoff" },
        { "T630A", "SubwooferGen2", 4, false, true, "layout" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.code) + " input " + std::to_string (row.inputType) + (row.inBefore ? " in" : " out"));
        Membership m;
        // The input type has to be set before the toggle, which decides on it whether the device
        // may join.
        m.group().groupAudio = row.inputType;
        NodeRecord& node = m.add (row.code, row.className, 1, 1, row.inBefore);

        m.setup.toggleNodeInActiveGroup (node);

        // Membership is readable from the member and from the node, and a toggle must leave both
        // with the same answer.
        EXPECT_EQ (node.model()->getGroupOn(), row.inAfter);
        EXPECT_EQ (node.inGroup(), row.inAfter);
        EXPECT_EQ (node.state(), row.state);
    }
}

TEST (SetupToggle, WooferExtensionPartnerFollowsBothWays)
{
    // The decoy has the same model and class as the partner and stands before it in the list, so a
    // search by model would hit the wrong device. Just the serial text stored in the extension
    // identifies the partner.
    Membership m;
    NodeRecord& decoy = m.add ("V830A", "TwowayGen2", 1, 0, true);
    NodeRecord& partner = m.add ("V830A", "TwowayGen2", 1, 1, true);
    NodeRecord& extension = m.add ("N920A", "WooferExtensionGen2", 1, 5, false);
    RecordingModel& extensionModel = Membership::model (extension);
    // The link is set on the extension's side alone. The partner's side has to be written by the
    // toggle, which the checks below read back.
    extensionModel.setWooferSystemSerial (partner.serialText());
    (void) extensionModel.setBassExtensionXO (180, false);

    // Joining copies the extension's crossover of 180 to the partner and stores the extension's
    // serial text there, so that each of the two names the other.
    m.setup.toggleNodeInActiveGroup (extension);
    EXPECT_TRUE (extension.inGroup());
    EXPECT_EQ (Membership::model (partner).callsStartingWith ("setBassExtensionXO"), Calls { "setBassExtensionXO(180,0)" });
    EXPECT_EQ (Membership::model (partner).getWooferSystemSerial(), extension.serialText());

    // The checks compare the whole list of matching calls, so the calls of the first toggle have
    // to go before the second one.
    Membership::model (partner).calls.clear();
    // Leaving undoes the link on the partner: its crossover setting drops from 180 to 1 and its
    // stored serial text is emptied.
    m.setup.toggleNodeInActiveGroup (extension);
    EXPECT_FALSE (extension.inGroup());
    EXPECT_EQ (Membership::model (partner).callsStartingWith ("setBassExtensionXO"), Calls { "setBassExtensionXO(1,0)" });
    EXPECT_EQ (Membership::model (partner).getWooferSystemSerial(), "");

    // The decoy's calls were not cleared in between, so this covers both toggles.
    EXPECT_TRUE (Membership::model (decoy).callsStartingWith ("setBassExtensionXO").empty());
}

TEST (SetupToggle, FirstBassManagedSubwooferSetsTheGlobalCrossover)
{
    // The three crossovers differ so that the outcome shows which value wins: the group and both
    // crossed devices end at 85, not at the subwoofer's own 120. The member with crossover 0 is
    // left alone on joining and on leaving.
    Membership m;
    m.group().groupAudio = 4;
    // Set to true beforehand so that the false checked below can come from nothing but the toggle.
    m.group().subwooferBypass = true;
    NodeRecord& monitor = m.add ("V830A", "TwowayGen2", 1, 0, true, 85);
    NodeRecord& noCrossover = m.add ("V830A", "TwowayGen2", 1, 1, true, 0);
    NodeRecord& subwoofer = m.add ("T630A", "SubwooferGen2", 1, 3, false, 120);

    m.setup.toggleNodeInActiveGroup (subwoofer);
    // An assertion that ends the test, because the crossover checks that follow mean nothing
    // unless the group has become bass managed.
    ASSERT_TRUE (m.setup.hasBassManagedSubwoofer());
    EXPECT_EQ (Membership::model (monitor).callsStartingWith ("setCrossoverFrequency"), Calls { "setCrossoverFrequency(85,0)" });
    EXPECT_EQ (Membership::model (subwoofer).callsStartingWith ("setCrossoverFrequency"), Calls { "setCrossoverFrequency(85,0)" });
    EXPECT_TRUE (Membership::model (noCrossover).callsStartingWith ("setCrossoverFrequency").empty());
    EXPECT_EQ (m.group().crossover, 85);
    EXPECT_FALSE (m.group().subwooferBypass);

    // The calls of noCrossover are kept on purpose: its list must still be empty at the end, over
    // both toggles.
    for (const auto* node : { &monitor, &subwoofer })
        Membership::model (*node).calls.clear();
    // With its one subwoofer gone the group is no longer bass managed, so the monitor and the
    // group's crossover both go from 85 to 1, the full-band setting.
    m.setup.toggleNodeInActiveGroup (subwoofer);
    EXPECT_FALSE (subwoofer.inGroup());
    EXPECT_EQ (Membership::model (monitor).callsStartingWith ("setCrossoverFrequency"), Calls { "setCrossoverFrequency(1,0)" });
    EXPECT_EQ (m.group().crossover, 1);
    EXPECT_TRUE (Membership::model (noCrossover).callsStartingWith ("setCrossoverFrequency").empty());
}

TEST (SetupToggle, WithoutGlobalCrossoverModeTheMembersKeepTheirCrossover)
{
    Membership m;
    m.group().groupAudio = 4;
    // With the mode off, joining still works but the monitor's 85 is not rewritten, in contrast to
    // the test above, which leaves the mode as the fixture gives it.
    m.group().crossoverGlobalMode = false;
    NodeRecord& monitor = m.add ("V830A", "TwowayGen2", 1, 0, true, 85);
    NodeRecord& subwoofer = m.add ("T630A", "SubwooferGen2", 1, 3, false, 120);

    m.setup.toggleNodeInActiveGroup (subwoofer);
    EXPECT_TRUE (subwoofer.inGroup());
    EXPECT_TRUE (Membership::model (monitor).callsStartingWith ("setCrossoverFrequency").empty());
}

// ---- bass management and AES/EBU pairing ----

TEST (SetupBassManagement, FullBandMembersTakeTheGroupCrossoverWhileBassManaged)
{
    // The subwoofer in the group keeps it bass managed in both passes. The device at 1 is full
    // band and gets a call: the group's 90 in global mode, its own 1 again in per-device mode. The
    // device at 85 already has a crossover and gets no call, although 85 differs from 90.
    for (const bool globalMode : { true, false })
    {
        SCOPED_TRACE (globalMode ? "global" : "per device");
        Membership m;
        m.group().crossoverGlobalMode = globalMode;
        m.group().crossover = 90;
        // This flag belongs to the setup model and is separate from the group's flag of the same
        // name. It starts as true so that the refresh has something to clear.
        m.setup.subwooferBypass = true;
        m.add ("T630A", "SubwooferGen2", 1, 3, true, 120);
        NodeRecord& fullBand = m.add ("V830A", "TwowayGen2", 1, 0, true, 1);
        NodeRecord& crossed = m.add ("V830A", "TwowayGen2", 1, 1, true, 85);

        m.setup.refreshBassManagement();

        EXPECT_EQ (Membership::model (fullBand).callsStartingWith ("setCrossoverFrequency"),
                   Calls { globalMode ? "setCrossoverFrequency(90,0)" : "setCrossoverFrequency(1,0)" });
        EXPECT_TRUE (Membership::model (crossed).callsStartingWith ("setCrossoverFrequency").empty());
        EXPECT_FALSE (m.setup.subwooferBypass);
    }
}

TEST (SetupBassManagement, WithoutBassManagementEveryDeviceGoesFullBand)
{
    Membership m;
    // Any value other than 1 would do here. It shows that the refresh writes the group's crossover
    // as well as the devices'.
    m.group().crossover = 90;
    m.setup.subwooferBypass = true;
    m.add ("T630A", "SubwooferGen2", 1, 3, false, 120);   // out of the group: no bass management
    NodeRecord& monitor = m.add ("V830A", "TwowayGen2", 1, 0, true, 85);

    m.setup.refreshBassManagement();

    const auto calls = Membership::model (monitor).callsStartingWith ("setCrossoverFrequency");
    // The loop below would pass on an empty list without checking anything, so at least one call
    // is required first. How many calls are made is left open, as long as each of them sets 1.
    ASSERT_FALSE (calls.empty());
    for (const auto& call : calls)
        EXPECT_EQ (call, "setCrossoverFrequency(1,0)");
    EXPECT_EQ (m.group().crossover, 1);
    EXPECT_FALSE (m.setup.subwooferBypass);
}

TEST (SetupBassManagement, SubwoofersLearnTheFirstInterfaceInTheGroup)
{
    // The type follows the first interface in node order that is in the group: 1 for AesEbuDev, 2
    // for AesEbuDevGen2, 0 when there is none. In the third row the AesEbuDev comes first but is
    // out of the group, so it is skipped and the result is 2.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, bool>> interfaces;   // class, in the group; in node order
        int type;
    } rows[] {
        { "AesEbuDev first", { { "AesEbuDev", true }, { "AesEbuDevGen2", true } }, 1 },
        { "AesEbuDevGen2 first", { { "AesEbuDevGen2", true }, { "AesEbuDev", true } }, 2 },
        { "first one out of the group", { { "AesEbuDev", false }, { "AesEbuDevGen2", true } }, 2 },
        { "none in the group", { { "AesEbuDev", false } }, 0 },
        { "none", {}, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Membership m;
        // One subwoofer goes before the interfaces and one after them, so the pairing cannot
        // depend on where a subwoofer stands in the list.
        NodeRecord& inGroup = m.add ("T630A", "SubwooferGen2", 1, 3, true);
        // Both interface classes are added under the same model code, so the expected type can
        // come from the class alone.
        for (const auto& [className, in] : row.interfaces)
            m.add ("Z110B", className, 2, 0, in);
        // Membership counts for the interfaces but not for the subwoofers: this one is out of the
        // group and unplaced, and still must receive the type.
        NodeRecord& outOfGroup = m.add ("T630A", "SubwooferGen2", -1, -1, false);
        // A SubwooferGen1 in the same group must not get the call at all, not even with type 0.
        NodeRecord& other = m.add ("T610A", "SubwooferGen1", 1, 2, true);

        m.setup.updateSubwooferAesEbuPairing();

        const Calls expected { "setMultiChannelAesEbu(" + std::to_string (row.type) + ",0)" };
        EXPECT_EQ (Membership::model (inGroup).callsStartingWith ("setMultiChannelAesEbu"), expected);
        EXPECT_EQ (Membership::model (outOfGroup).callsStartingWith ("setMultiChannelAesEbu"), expected);
        EXPECT_TRUE (Membership::model (other).callsStartingWith ("setMultiChannelAesEbu").empty());
    }
}

TEST (SetupBassManagement, DigitalGroupAudioPairsTheSubwoofers)
{
    Membership m;
    m.add ("Z110A", "AesEbuDev", 2, 0, true);
    NodeRecord& subwoofer = m.add ("T630A", "SubwooferGen2", 1, 3, true);

    // No separate pairing call is made here: setting the group's input type has to trigger it. The
    // 1 in the expected call is the type of the AesEbuDev, not the input type passed in.
    m.setup.setGroupAudio (1);

    EXPECT_EQ (m.group().groupAudio, 1);
    EXPECT_EQ (Membership::model (subwoofer).callsStartingWith ("setMultiChannelAesEbu"), Calls { "setMultiChannelAesEbu(1,0)" });
}

// ---- group delays and sensitivity ----

TEST (SetupGroupDelays, MaxVideoDelayFromTheSmallestHeadroom)
{
    // The expected maximum is the smallest headroom less 1 ms, with interfaces and unknown devices
    // left out. In the third row the interface's 2 is ignored, the smaller of 12 and 8 is 8, and
    // the result is 7. Where no device counts, or a headroom of 1 would leave 0, the result is 10.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, int>> members;   // class, headroom ms
        int expected;
    } rows[] {
        { "only AES/EBU interfaces", { { "AesEbuDev", 3 }, { "AesEbuDevGen2", 4 } }, 10 },
        { "smallest headroom 1", { { "TwowayGen2", 1 }, { "SubwooferGen2", 30 } }, 10 },
        { "smallest headroom 8", { { "TwowayGen2", 12 }, { "SubwooferGen2", 8 }, { "AesEbuDev", 2 } }, 7 },
        { "unknown devices do not count", { { "UnKnowDevice", 2 }, { "TwowayGen2", 20 } }, 19 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Membership m;
        // Members are added without any nodes, so the maximum has to come from the group's members
        // and not from the setup's node list.
        for (const auto& [className, headroom] : row.members)
            grouptest::addRecordingMember (m.group(), className).delayHeadroom = headroom;
        EXPECT_EQ (m.setup.getMaxVideoDelay(), row.expected);
    }
}

TEST (SetupGroupDelays, DeviceDelayLowersTheVideoDelayToWhatTheGroupAllows)
{
    // The smallest headroom of 8 allows a video delay of at most 8 - 1 = 7. The group starts at 9,
    // so setting a device delay has to pull it down to 7 and send the new value to the other
    // member too.
    Membership m;
    NodeRecord& monitor = m.add ("V830A", "TwowayGen2", 1, 0, true);
    NodeRecord& other = m.add ("V830A", "TwowayGen2", 1, 1, true);
    Membership::model (monitor).delayHeadroom = 8;
    Membership::model (other).delayHeadroom = 20;
    m.group().videoDelay = 9;

    // The index is the position in the node list, here the monitor. False reports the missing
    // acknowledgement and not a skipped call: the checks below find the delay sent and the video
    // delay lowered.
    EXPECT_FALSE (m.setup.setDeviceDelay (0, 2.5)) << "an offline device acknowledges nothing";

    EXPECT_EQ (Membership::model (monitor).callsStartingWith ("setTimeOfFlightCompensation"),
               Calls { "setTimeOfFlightCompensation(2.5,0)" });
    EXPECT_EQ (m.setup.getVideoDelay(), 7);
    EXPECT_EQ (Membership::model (other).callsStartingWith ("setVideoDelay"), Calls { "setVideoDelay(7,0)" });

    Membership::model (other).calls.clear();
    // With 30 on both devices the maximum rises to 29, which is above the current 7. The limit
    // works downwards only, so nothing is sent and 7 stays.
    Membership::model (other).delayHeadroom = 30;
    Membership::model (monitor).delayHeadroom = 30;
    m.setup.setDeviceDelay (1, 1.0);
    EXPECT_EQ (m.setup.getVideoDelay(), 7) << "a larger maximum leaves the video delay";
    EXPECT_TRUE (Membership::model (other).callsStartingWith ("setVideoDelay").empty());
}

TEST (SetupGroupDelays, DeviceDelayOutOfRangeOrWithoutModelSendsNothing)
{
    Membership m;
    NodeRecord& monitor = m.add ("V830A", "TwowayGen2", 1, 0, true);
    // Listed but given no model, so index 1 is within range and still has no device to send to.
    auto detached = std::shared_ptr<NodeRecord> (nodetest::nodeFromBlock ("V830A", "2"));
    m.setup.nodes.push_back (detached);
    m.group().videoDelay = 9;

    // The list holds two nodes, so -1 and 2 lie just outside either end and 1 is the node without
    // a model.
    for (const int index : { -1, 2, 1 })
        EXPECT_FALSE (m.setup.setDeviceDelay (index, 3.0)) << index;

    EXPECT_TRUE (Membership::model (monitor).calls.empty());
    EXPECT_EQ (m.setup.getVideoDelay(), 9);
}

TEST (SetupGroupDelays, SensitivityAndVideoDelayReachEveryMember)
{
    Membership m;
    NodeRecord& in = m.add ("V830A", "TwowayGen2", 1, 0, true);
    NodeRecord& out = m.add ("V830A", "TwowayGen2", 1, 1, false);
    // Gives the member a level of its own, which the change of the group sensitivity must send
    // again unchanged. The recorded call is cleared on the next line so that the one checked at
    // the end is the resent one.
    Membership::model (in).setLevelSensitivity (-3.0, false);
    Membership::model (in).calls.clear();

    m.setup.setGroupSensitivity (1.5f);
    m.setup.setVideoDelay (4);

    EXPECT_FLOAT_EQ (m.setup.getGroupSensitivity(), 1.5f);
    EXPECT_EQ (m.setup.getVideoDelay(), 4);
    // Group sensitivity and video delay go to members whether or not they are switched into the
    // group, hence the same checks for both nodes.
    for (const auto* node : { &in, &out })
    {
        RecordingModel& model = Membership::model (*node);
        EXPECT_FLOAT_EQ (model.getGroupSensitivity(), 1.5f);
        EXPECT_EQ (model.callsStartingWith ("setVideoDelay"), Calls { "setVideoDelay(4,0)" });
    }
    // The device's own level of -3 is sent, not the group's 1.5, which the member holds as a
    // separate value.
    EXPECT_EQ (Membership::model (in).callsStartingWith ("setLevelSensitivity"), Calls { "setLevelSensitivity(-3,0)" });
}

// ---- queries ----

TEST (SetupQueries, TableOverSmallSetups)
{
    // One device of a row. A node that is not placed gets ring and index -1, and a crossover of 1
    // stands for full band.
    struct Node
    {
        const char* code;
        const char* className;
        bool placed;
        bool inGroup;
        int crossover;
        int aesChannel;
        bool seen;
    };
    // The rows differ in small steps to show what each query needs. A subwoofer must be placed and
    // in the group for hasSubwoofer, but need not be seen. The count asks for group membership and
    // sighting, but not for a place. Bass management also needs an active group and a crossover
    // other than 1. N910A counts as a woofer extension but not as a woofer system.
    const struct
    {
        const char* name;
        std::vector<Node> nodes;
        bool activeGroup;
        bool subwoofer, bassManaged, fullBandSubwoofer, wooferExtension, wooferSystem, x610, aesAssigned;
        int inGroupSubwoofers;
    } rows[] {
        { "placed bass-managed subwoofer", { { "T630A", "SubwooferGen2", true, true, 120, 0, true } }, true,
          true, true, false, false, false, false, false, 1 },
        { "subwoofer out of the group", { { "T630A", "SubwooferGen2", true, false, 120, 0, true } }, true,
          false, false, false, false, false, false, false, 0 },
        { "subwoofer not placed", { { "T610A", "SubwooferGen1", false, true, 120, 0, true } }, true,
          false, false, false, false, false, false, false, 1 },
        { "full-band subwoofer", { { "TE615A", "TESubwooferGen1", true, true, 1, 0, true } }, true,
          true, false, true, false, false, false, false, 1 },
        { "subwoofer not seen", { { "T630A", "SubwooferGen2", true, true, 120, 0, false } }, true,
          true, true, false, false, false, false, false, 0 },
        { "no active group", { { "T630A", "SubwooferGen2", true, true, 120, 0, true } }, false,
          true, false, false, false, false, false, false, 1 },
        { "loudspeaker with a crossover", { { "V830A", "TwowayGen2", true, true, 120, 0, true } }, true,
          false, false, false, false, false, false, false, 0 },
        { "woofer system", { { "N920A", "WooferExtensionGen2", true, true, 85, 0, true } }, true,
          false, false, false, true, true, false, false, 0 },
        { "woofer extension of another family", { { "N910A", "WooferExtensionGen2", true, true, 85, 0, true } }, true,
          false, false, false, true, false, false, false, 0 },
        { "woofer system not placed", { { "N920A", "WooferExtensionGen2", false, true, 85, 0, true } }, true,
          false, false, false, false, false, false, false, 0 },
        { "X610A on a channel", { { "X610A", "TwowayGen2", false, false, 85, 2, true } }, true,
          false, false, false, false, false, true, false, 0 },
        { "monitor on a channel, out of the group", { { "V830A", "TwowayGen2", false, false, 85, 1, true } }, true,
          false, false, false, false, false, false, true, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Membership m;
        for (const auto& n : row.nodes)
        {
            NodeRecord& node = m.add (n.code, n.className, n.placed ? 1 : -1, n.placed ? 2 : -1, n.inGroup, n.crossover);
            Membership::model (node).setAesEbuChannels (n.aesChannel, 0, 0, 0, false, false);
            node.setSeen (n.seen);
        }
        // Groups count from one, so 0 selects none, while group 1 and its members remain in the
        // setup.
        if (! row.activeGroup)
            m.setup.activeGroup = 0;

        EXPECT_EQ (m.setup.hasSubwoofer(), row.subwoofer);
        EXPECT_EQ (m.setup.hasBassManagedSubwoofer(), row.bassManaged);
        EXPECT_EQ (m.setup.hasSubwooferWithCrossoverSetting1(), row.fullBandSubwoofer);
        EXPECT_EQ (m.setup.hasWooferExtension(), row.wooferExtension);
        EXPECT_EQ (m.setup.hasWooferSystemInGroup(), row.wooferSystem);
        EXPECT_EQ (m.setup.hasX610Node(), row.x610);
        EXPECT_EQ (m.setup.hasAesChannelAssigned(), row.aesAssigned);
        // Starts at a value no row expects, so a call that leaves the count untouched fails even
        // where 0 is expected.
        int count = -1;
        m.setup.countInGroupSubwoofers (count);
        EXPECT_EQ (count, row.inGroupSubwoofers);
    }
}

TEST (SetupQueries, MutedAndSoloedOnlyForListedNodesInTheGroup)
{
    Membership m;
    NodeRecord& in = m.add ("V830A", "TwowayGen2", 1, 0, true);
    NodeRecord& out = m.add ("V830A", "TwowayGen2", 1, 1, false);
    // This node has a model but is not put into the setup's list, so its stored state must not be
    // reported.
    auto unlisted = nodetest::nodeFromBlock ("V830A", "2");
    RecordingModel unlistedModel ("TwowayGen2");
    unlisted->setModel (&unlistedModel);

    for (NodeRecord* node : { &in, &out, unlisted.get() })
        node->storeState ("muted");
    EXPECT_TRUE (m.setup.isNodeMuted (in));
    EXPECT_FALSE (m.setup.isNodeMuted (out));
    EXPECT_FALSE (m.setup.isNodeMuted (*unlisted));
    EXPECT_FALSE (m.setup.isNodeSoloed (in));

    // A node holds one state at a time, so storing "soloed" also ends the muted state.
    in.storeState ("soloed");
    EXPECT_TRUE (m.setup.isNodeSoloed (in));
    EXPECT_FALSE (m.setup.isNodeMuted (in));
}

// ---- ordering ----

TEST (SetupOrdering, LoudspeakersRingByRingThenSubwoofersThenTheRest)
{
    Membership m;
    // Scattered on purpose: every kind before the one it sorts after.
    m.add ("V830A", "TwowayGen2", -1, -1, false);
    for (const int index : { 3, 0, 5 })
        m.add ("T630A", "SubwooferGen2", 1, index, true);
    // Ring 2 is filled from 11 down to 0, an order that differs from both the numeric and the
    // expected one.
    for (int index = 11; index >= 0; --index)
        m.add ("V830A", "TwowayGen2", 2, index, true);
    for (const int index : { 2, 4, 1 })
        m.add ("T610A", "SubwooferGen1", 1, index, true);
    for (const int index : { 0, 1, 2, 3, 4, 5 })
        m.add ("V825A", "ThreewayGen2", 1, index, true);
    m.add ("N920A", "WooferExtensionGen2", 0, 0, true);
    m.add ("T630A", "SubwooferGen2", -1, -1, false);

    m.setup.sortNodesByLayout();

    std::vector<std::string> order;
    // The label is made from the class and not the model code. The N920A therefore counts as "ls"
    // and is expected among the loudspeakers, first of all because it is on ring 0.
    for (const auto& node : m.setup.nodes)
        order.push_back ((ModelCatalogue::isSubwooferClass (node->className()) ? "sub " : "ls ")
                         + std::to_string (node->ring()) + "," + std::to_string (node->index()));
    // Within a ring the order is not numeric. Ring 2 starts at 10, wraps through 11 and 0 to 2,
    // then runs down from 9 to 3. Subwoofers of both classes are merged by position: 5, 0 and 3
    // are T630A, 1, 2 and 4 are T610A.
    const std::vector<std::string> expected {
        "ls 0,0",
        "ls 1,5", "ls 1,0", "ls 1,1", "ls 1,4", "ls 1,3", "ls 1,2",
        "ls 2,10", "ls 2,11", "ls 2,0", "ls 2,1", "ls 2,2", "ls 2,9", "ls 2,8", "ls 2,7", "ls 2,6", "ls 2,5",
        "ls 2,4", "ls 2,3",
        "sub 1,5", "sub 1,0", "sub 1,1", "sub 1,2", "sub 1,3", "sub 1,4",
    };
    // The two extra entries are the unplaced nodes. This has to stop the test on a mismatch,
    // because the iterator arithmetic below would run past the end of a shorter list.
    ASSERT_EQ (order.size(), expected.size() + 2);
    EXPECT_EQ (std::vector<std::string> (order.begin(), order.begin() + (long) expected.size()), expected);
    // Compared as a set because the order of the unplaced nodes among themselves is left open.
    const std::set<std::string> rest (order.begin() + (long) expected.size(), order.end());
    EXPECT_EQ (rest, (std::set<std::string> { "ls -1,-1", "sub -1,-1" }));
}

// The lower half's serial number is the upper half's with "TOP" replaced by "BTM".
TEST (SetupOrdering, TwoBoxHalvesArePairedByTheirSerialNumbers)
{
    Membership m;
    NodeRecord& upper = m.add ("RIDU870Z", "ThreewayGen2", 1, 0, true);
    // Has the lower half's model and stands before the real one in the list, but its serial number
    // contains "TOP", so it must be passed over. A search by model alone would pick it.
    NodeRecord& stranger = m.add ("DUZI870D", "WooferExtensionGen2", -1, -1, false);
    NodeRecord& lower = m.add ("DUZI870D", "WooferExtensionGen2", -1, -1, false);
    // Neither this node nor the next is given a serial number, and two missing numbers must not be
    // taken for a match.
    NodeRecord& unreadUpper = m.add ("RIDU870Z", "ThreewayGen2", -1, -1, false);
    NodeRecord& unreadLower = m.add ("DUZI870D", "WooferExtensionGen2", -1, -1, false);
    upper.setSerialNumber ("V870A-TOP-0042");
    lower.setSerialNumber ("V870A-BTM-0042");
    stranger.setSerialNumber ("V870A-TOP-0042");

    // Pairing is done as part of sorting, so no other call is needed to link the halves.
    m.setup.sortNodesByLayout();

    // The halves are found by their serial numbers, but what each one stores is the other's serial
    // text, the same value that links a woofer extension to its partner.
    EXPECT_EQ (Membership::model (upper).getWooferSystemSerial(), lower.serialText());
    EXPECT_EQ (Membership::model (lower).getWooferSystemSerial(), upper.serialText());
    EXPECT_EQ (Membership::model (stranger).getWooferSystemSerial(), "");
    EXPECT_EQ (Membership::model (unreadUpper).getWooferSystemSerial(), "") << "no serial number pairs with nothing";
    EXPECT_EQ (Membership::model (unreadLower).getWooferSystemSerial(), "");
}

TEST (SetupOrdering, SwapOnlyWithinTheList)
{
    Membership m;
    NodeRecord& first = m.add ("V830A", "TwowayGen2", 1, 0, true);
    NodeRecord& second = m.add ("V820A", "TwowayGen2", 1, 1, true);

    // In a list of two, every pair has at least one index outside 0 to 1, including pairs where
    // the other index is valid. The list has to stay as it was after each of them.
    for (const auto& [i, j] : std::vector<std::pair<int, int>> { { -1, 0 }, { 0, 2 }, { 2, 1 }, { 5, -3 } })
    {
        m.setup.swapNodes (i, j);
        EXPECT_EQ (m.setup.nodes[0].get(), &first) << i << "," << j;
    }
    // Both indices are valid here and given in descending order, which must work as well.
    m.setup.swapNodes (1, 0);
    EXPECT_EQ (m.setup.nodes[0].get(), &second);
    EXPECT_EQ (m.setup.nodes[1].get(), &first);
}

// ---- replacing a device ----

TEST (SetupReplace, SameModelNotSeenExchangesTheIdentities)
{
    Membership m;
    NodeRecord& missing = m.add ("V830A", "TwowayGen2", 1, 0, true);
    NodeRecord& found = m.add ("V830A", "TwowayGen2", -1, -1, false);
    missing.setSerialNumber ("V830A-OLD");
    found.setSerialNumber ("V830A-NEW");
    found.setSeen (true);
    // The ids are saved first, because the replacement changes them on the nodes themselves.
    const int64_t missingId = missing.uniqueId();
    const int64_t foundId = found.uniqueId();
    // The second group becomes the active one and holds the two ids in the opposite order. This
    // shows that the exchange reaches every group, not just the active one, and finds members by
    // id and not by position.
    OpenGroupRecord& second = m.addGroup();
    grouptest::addRecordingMember (second, "TwowayGen2").setUniqueId (foundId);
    grouptest::addRecordingMember (second, "TwowayGen2").setUniqueId (missingId);

    ASSERT_TRUE (m.setup.replaceNodeIdentity (missing, found));

    EXPECT_EQ (missing.uniqueId(), foundId);
    EXPECT_EQ (found.uniqueId(), missingId);
    // The sighting belonged to the device that has just moved to the other node, so the node left
    // with the missing identity counts as not seen.
    EXPECT_FALSE (found.seen());
    EXPECT_EQ (found.serialNumber(), "V830A-OLD");
    EXPECT_EQ (missing.ring(), 1) << "the missing node keeps its place";
    EXPECT_EQ (m.group (1).getMembers()[0]->getUniqueId(), foundId);
    EXPECT_EQ (m.group (1).getMembers()[1]->getUniqueId(), missingId);
    EXPECT_EQ (second.getMembers()[0]->getUniqueId(), missingId);
    EXPECT_EQ (second.getMembers()[1]->getUniqueId(), foundId);
    EXPECT_EQ (missing.model()->getSerialText(), missing.serialText()) << "node and member still match";
}

TEST (SetupReplace, SeenOrDifferentModelChangesNothing)
{
    // Each pass breaks one condition of the replacement: first the node to replace is seen while
    // the models match, then it is not seen but the models are V830A and V840A.
    for (const bool missingSeen : { true, false })
    {
        SCOPED_TRACE (missingSeen ? "missing node seen" : "models differ");
        Membership m;
        NodeRecord& missing = m.add ("V830A", "TwowayGen2", 1, 0, true);
        NodeRecord& found = m.add (missingSeen ? "V830A" : "V840A", "TwowayGen2", -1, -1, false);
        missing.setSeen (missingSeen);
        // Seen, as in the successful case, so that the refusal can be put down to the condition
        // under test.
        found.setSeen (true);
        found.setSerialNumber ("V830A-NEW");
        const int64_t missingId = missing.uniqueId();
        const int64_t foundId = found.uniqueId();

        EXPECT_FALSE (m.setup.replaceNodeIdentity (missing, found));

        EXPECT_EQ (missing.uniqueId(), missingId);
        EXPECT_EQ (found.uniqueId(), foundId);
        EXPECT_TRUE (found.seen());
        EXPECT_EQ (found.serialNumber(), "V830A-NEW");
        // The group's member must be untouched too, or node and member would no longer match.
        EXPECT_EQ (m.group().getMembers()[0]->getUniqueId(), missingId);
    }
}

TEST (SetupReplace, ModelAndClassPredicates)
{
    Membership m;
    NodeRecord& a = m.add ("T610A", "SubwooferGen1", 1, 0, true);
    NodeRecord& b = m.add ("T610A", "SubwooferGen1", 1, 1, true);
    NodeRecord& c = m.add ("T630A", "SubwooferGen2", 1, 2, true);
    auto bare = nodetest::nodeFromBlock ("T610A", "1");

    EXPECT_TRUE (SetupModel::nodesHaveSameModel (a, b));
    EXPECT_FALSE (SetupModel::nodesHaveSameModel (a, c));
    // The comparison also requires the first node to be unseen, so marking a as seen turns the
    // result for (a, b) around while (b, a) still holds. The order of the arguments matters to
    // callers.
    a.setSeen (true);
    EXPECT_FALSE (SetupModel::nodesHaveSameModel (a, b));
    EXPECT_TRUE (SetupModel::nodesHaveSameModel (b, a)) << "only the first node's sighting counts";

    EXPECT_TRUE (SetupModel::isSubwooferGen1 (a));
    EXPECT_FALSE (SetupModel::isSubwooferGen1 (c));
    // The model code T610A is the same as that of a, so the code alone is not enough: without a
    // model the answer is false.
    EXPECT_FALSE (SetupModel::isSubwooferGen1 (*bare)) << "a node without model";
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
