/*
 * Runs the engine against a simulated adapter and network and compares the frames it sends, its
 * table of addresses and ids, and the state of the nodes themselves. The fixture connects a fresh
 * rig for each test; a test then adds unaddressed nodes or places addressed ones, sets faults,
 * calls the engine and reads the log. The table, the next candidate address, the cached adapter
 * generation and a reset still owed outlive a single call, so many tests clear the log and call
 * again. The last test drives one engine from two threads while the adapter is unplugged and
 * plugged in again.
 */
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cmath>
#include <limits>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Frames = std::vector<std::string>;

// Appears in the assignment frames as the three bytes 10 00 01; further nodes count up from it, so
// the second is 10 00 02.
constexpr uint32_t kFirstId = 0x100001;

// An engine connected to a simulated network; reads without data return at once.
class EngineOnSimNetwork : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on an open
    // link.
    void SetUp() override { ASSERT_TRUE (rig.connect()); }

    // Frames without the two check bytes and the end byte; log() with wireHex() gives them in
    // full.
    Frames sent() const { return net.plainLog(); }

    // Puts a node on the network already holding an address the engine knows.
    void placeNode (uint32_t id, int address, const std::string& model = "V810A")
    {
        ASSERT_TRUE (rig.placeNode (id, address, model));
    }

    // These nodes have no address yet, unlike those of placeNode, so they answer the question FF
    // FE and get their addresses from the engine.
    void addNodes (int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (net.addNode (kFirstId + (uint32_t) i, "V810A"));
    }

    static size_t countOf (const Frames& frames, const std::string& prefix)
    {
        // rfind with position 0 can only match at the start, which makes it a test for a prefix.
        return (size_t) std::count_if (frames.begin(), frames.end(),
                                       [&] (const std::string& f) { return f.rfind (prefix, 0) == 0; });
    }

    // The rig must stay declared before the two references: members are initialised in order of
    // declaration, and both references are taken from it.
    testsupport::SimRig rig;
    sim::SimNetwork& net = rig.network();
    hovHNetEngine& engine = rig.engine();
};

// Makes a request from plain hex text, address first, and returns the same message so that it can
// be passed straight to exchange.
HNetMessage& build (HNetMessage& message, const std::string& builtHex)
{
    message.clear();
    for (auto b : sim::fromHex (builtHex))
        message.tx.append (b);
    // The length covers the three bytes that finishing the frame adds, two check bytes and the end
    // byte: 05 08 has length 5.
    message.tx.length = message.tx.position + 3;
    return message;
}
} // namespace

// ---- address assignment ----

TEST_F (EngineOnSimNetwork, EmptyNetworkEndsAfterOneWhoIsUnaddressed)
{
    // The adapter is present but does not count as an unaddressed device, so the one question goes
    // unanswered and the search ends.
    net.addAdapter (6);

    EXPECT_FALSE (engine.assignAddresses());

    const auto log = net.log();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].wireHex(), "FF FE F2 D1 7E");
    EXPECT_EQ (engine.getLastAssignedAddress(), 0);
}

TEST_F (EngineOnSimNetwork, TwoDevicesGetTheNextTwoAddressesInRotation)
{
    net.addAdapter (6);
    addNodes (2);

    EXPECT_TRUE (engine.assignAddresses());

    // Each FF FE that is answered leads to one F0 02 frame carrying the id and the new address;
    // the unanswered one ends the pass. Two devices therefore need three questions.
    EXPECT_EQ (sent(), (Frames { "FF FE", "F0 02 10 00 01 02", "FF FE", "F0 02 10 00 02 03", "FF FE" }));
    EXPECT_EQ (engine.getUniqueId (2), kFirstId);
    EXPECT_EQ (engine.getUniqueId (3), kFirstId + 1);
    EXPECT_EQ (net.stateOfId (kFirstId).address, 2);
    EXPECT_EQ (net.stateOfId (kFirstId + 1).address, 3);
    EXPECT_EQ (engine.getLastAssignedAddress(), 3);
    EXPECT_EQ (engine.getNextCandidateAddress(), 4);

    // After a reset the search goes on from the candidate, not from the lowest free address.
    engine.resetNetwork();
    net.clearLog();
    EXPECT_TRUE (engine.assignAddresses());
    EXPECT_EQ (engine.getUniqueId (4), kFirstId);
    EXPECT_EQ (engine.getUniqueId (5), kFirstId + 1);
    EXPECT_EQ (engine.getUniqueId (2), 0u);
}

TEST_F (EngineOnSimNetwork, CandidateWrapsFrom124To2)
{
    // Fills 2 to 122 with ids of no real node, so that 123 is the only address the search can
    // reach before 124.
    for (int address = 2; address <= 122; ++address)
        engine.setUniqueId (address, 0xE00000 + (uint32_t) address);
    addNodes (1);
    ASSERT_TRUE (engine.assignAddresses());
    ASSERT_EQ (engine.getUniqueId (123), kFirstId);
    ASSERT_EQ (engine.getNextCandidateAddress(), 124);

    // Candidate at 124, 124 taken: the next device gets 2.
    engine.setUniqueId (124, 0xEEEEEE);
    // With 124 taken and 2 freed, the search starting at 124 has to wrap round and take 2, which
    // moves the candidate to 3.
    engine.setUniqueId (2, 0);
    ASSERT_TRUE (net.addNode (kFirstId + 1, "V810A"));
    net.clearLog();

    EXPECT_TRUE (engine.assignAddresses());
    EXPECT_EQ (sent(), (Frames { "FF FE", "F0 02 10 00 02 02", "FF FE" }));
    EXPECT_EQ (engine.getUniqueId (2), kFirstId + 1);
    EXPECT_EQ (engine.getNextCandidateAddress(), 3);
}

TEST_F (EngineOnSimNetwork, AddressesEveryDeviceOf123AndLeaves124thUnaddressed)
{
    // Addresses 2 to 124 are 123 places, so one of the 124 nodes must be left over.
    addNodes (124);

    EXPECT_TRUE (engine.assignAddresses());

    for (int address = 2; address <= 124; ++address)
        EXPECT_EQ (engine.getUniqueId (address), kFirstId + (uint32_t) (address - 2)) << address;
    EXPECT_EQ (net.stateOfId (kFirstId + 123).address, 0);
    // The failed search for a free address leaves 0 here, although 123 devices were given one in
    // the same pass.
    EXPECT_EQ (engine.getLastAssignedAddress(), 0);

    const Frames frames = sent();
    // There are 123 assignments but 124 questions: after the last question no address is free, so
    // no F0 02 frame follows and the pass ends instead of repeating.
    EXPECT_EQ (countOf (frames, "F0 02"), 123u);
    EXPECT_EQ (countOf (frames, "FF FE"), 124u);
    EXPECT_EQ (frames.back(), "FF FE");
    EXPECT_TRUE (rig.backend().framingErrors (sim::kSimAdapterPath).empty());
}

TEST_F (EngineOnSimNetwork, RefusedAssignmentIsRetriedAtTheNextAddressAndBoundedToThreeRefusals)
{
    // A refusal and a silence count alike: either makes the engine offer the next address. A
    // device that refuses every time is offered 2, 3 and 4, then given up.
    struct Case { const char* name; sim::SimFault fault; bool assigned; Frames assignments; int finalAddress; };
    const Case cases[] = {
        { "refuses once", sim::SimFault::refusal (1), true,
          { "F0 02 10 00 01 02", "F0 02 10 00 01 03" }, 3 },
        { "silent once", sim::SimFault::silence (1), true,
          { "F0 02 10 00 01 02", "F0 02 10 00 01 03" }, 3 },
        { "refuses always", sim::SimFault::refusal(), false,
          { "F0 02 10 00 01 02", "F0 02 10 00 01 03", "F0 02 10 00 01 04" }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case has its own rig, so the candidate starts at 2 again and no fault is left from
        // the case before.
        testsupport::SimRig caseRig;
        ASSERT_TRUE (caseRig.connect());
        auto& caseNet = caseRig.network();
        caseNet.addNode (kFirstId, "V810A");
        // 0x02 is the command byte of the assignment, so the node still answers FF FE as usual and
        // only the assignment fails.
        caseNet.setFault (kFirstId, 0x02, c.fault);

        EXPECT_EQ (caseRig.engine().assignAddresses(), c.assigned);

        Frames assignments;
        for (const auto& f : caseNet.plainLog())
            if (f.rfind ("F0", 0) == 0)
                assignments.push_back (f);
        // The questions between the assignments are left out; only the addresses offered, and
        // their order, matter here.
        EXPECT_EQ (assignments, c.assignments);
        EXPECT_EQ (caseNet.stateOfId (kFirstId).address, c.finalAddress);
        EXPECT_EQ (caseRig.engine().findAddress (kFirstId), c.finalAddress);
    }
}

TEST_F (EngineOnSimNetwork, DiscoverEndsWithTheRememberedMasterLevel)
{
    addNodes (1);

    EXPECT_TRUE (engine.discover());
    // The level frame comes last, after the search has ended. It is all zero because the level
    // starts at -150 dB, which is too small for the 24-bit word.
    EXPECT_EQ (sent(), (Frames { "FF FE", "F0 02 10 00 01 02", "FF FE", "FF 1F 00 00 00" }));

    engine.setMasterLevel (-20.0f);
    net.clearLog();
    // No new device was found, hence false, but the remembered level still goes out so that it is
    // sent again on every pass.
    EXPECT_FALSE (engine.discover());
    EXPECT_EQ (sent(), (Frames { "FF FE", "FF 1F 0C CC CC" }));
}

TEST_F (EngineOnSimNetwork, DeviceThatLeftAndReturnedGetsANewAddress)
{
    addNodes (1);
    ASSERT_TRUE (engine.discover());
    ASSERT_EQ (engine.findAddress (kFirstId), 2);

    net.leave (kFirstId);
    // The ping that gets no answer frees the entry, and that change makes pingAll return true.
    EXPECT_TRUE (engine.pingAll());
    EXPECT_EQ (engine.findAddress (kFirstId), 0);

    net.rejoin (kFirstId);
    EXPECT_TRUE (engine.discover());
    // It does not get its old address 2 back: the candidate had already moved on to 3.
    EXPECT_EQ (engine.findAddress (kFirstId), 3);
    EXPECT_EQ (net.stateOfId (kFirstId).address, 3);
}

// A device that left without its entry being cleared comes back unaddressed: its new address
// takes the id, the old entry is freed and is the next free address again.
TEST_F (EngineOnSimNetwork, AssigningAnIdTheTableHoldsReleasesTheOldEntry)
{
    addNodes (2);
    ASSERT_TRUE (engine.discover());
    ASSERT_EQ (engine.findAddress (kFirstId), 2);

    // No ping runs between leaving and returning, so the engine still holds the id at address 2
    // while the node itself has none.
    net.leave (kFirstId);
    net.rejoin (kFirstId);
    ASSERT_TRUE (engine.discover());
    EXPECT_EQ (engine.getUniqueId (2), 0u) << "the stale entry is free";
    EXPECT_EQ (engine.getUniqueId (4), kFirstId);
    EXPECT_EQ (engine.findAddress (kFirstId), 4);
    EXPECT_EQ (engine.getUniqueId (3), kFirstId + 1) << "other entries stay";
}

// The identity is asked at the address given; an entry there holding another id sends nothing.
TEST_F (EngineOnSimNetwork, ReadIdentityAtAnAddressAsksThatAddress)
{
    placeNode (kFirstId, 6);
    // Address 5 is given the id of another device in the table only; asking for kFirstId there
    // must fail before anything is sent.
    engine.setUniqueId (5, kFirstId + 1);
    juce::String f[5];
    net.clearLog();
    ASSERT_TRUE (engine.readIdentityAt (6, kFirstId, f[0], f[1], f[2], f[3], f[4]));
    EXPECT_EQ (f[0], "V810A");
    EXPECT_FALSE (engine.readIdentityAt (5, kFirstId, f[0], f[1], f[2], f[3], f[4]));
    // The log holds one frame for two calls, which shows that the second was turned down without
    // touching the network.
    EXPECT_EQ (sent(), Frames { "06 22" });
}

TEST_F (EngineOnSimNetwork, ResetNetworkClearsTableAndLastAddressButKeepsTheCandidate)
{
    addNodes (2);
    ASSERT_TRUE (engine.assignAddresses());
    net.clearLog();

    engine.resetNetwork();

    // The reset is broadcast twice, and both frames count as one reset in the tests below.
    EXPECT_EQ (sent(), (Frames { "FF 03", "FF 03" }));
    EXPECT_EQ (engine.getUniqueId (2), 0u);
    EXPECT_EQ (engine.getUniqueId (3), 0u);
    EXPECT_EQ (engine.getLastAssignedAddress(), 0);
    EXPECT_EQ (engine.getNextCandidateAddress(), 4);
    EXPECT_EQ (net.stateOfId (kFirstId).address, 0);
    EXPECT_EQ (net.stateOfId (kFirstId + 1).address, 0);
}

// The devices keep their addresses while the adapter is out; the reset that could not reach them
// goes out once the link is back, before any device is given an address, and only once.
TEST_F (EngineOnSimNetwork, AResetThatCouldNotBeSentGoesOutBeforeTheNextAssignment)
{
    addNodes (2);
    ASSERT_TRUE (engine.assignAddresses());
    rig.backend().unplug (sim::kSimAdapterPath);
    // The table is cleared at once even though the frames are lost, so engine and devices now
    // disagree until the owed reset is sent.
    engine.resetNetwork();
    ASSERT_FALSE (engine.isUsbConnected());
    EXPECT_EQ (net.stateOfId (kFirstId).address, 2) << "the reset did not reach the device";

    ASSERT_TRUE (rig.backend().replug (sim::kSimAdapterPath));
    ASSERT_TRUE (rig.connect());
    net.clearLog();
    EXPECT_TRUE (engine.assignAddresses());

    // The resets must come first: devices that still hold 2 and 3 would not answer FF FE and would
    // never be found. They now get 4 and 5, since the candidate was kept.
    EXPECT_EQ (sent(), (Frames { "FF 03", "FF 03", "FF FE", "F0 02 10 00 01 04", "FF FE", "F0 02 10 00 02 05", "FF FE" }));
    EXPECT_EQ (engine.getUniqueId (4), kFirstId);
    EXPECT_EQ (engine.getUniqueId (5), kFirstId + 1);
    EXPECT_EQ (net.stateOfId (kFirstId).address, 4);

    net.clearLog();
    // Both devices are addressed by now, so a second pass sends one question, finds nobody and
    // returns false.
    EXPECT_FALSE (engine.assignAddresses());
    EXPECT_EQ (sent(), Frames { "FF FE" }) << "the reset went out once";
}

// The cable pulled and plugged in again before anyone asked for a reset: the pings of the
// devices went nowhere meanwhile and cleared their entries, but the devices, which never lost
// power, still hold their addresses. The link opened anew owes them a reset, so the next
// assignment finds them all; the first link of all owes nothing.
TEST_F (EngineOnSimNetwork, DevicesWhoseEntriesWentWhileTheLinkWasAwayAreFoundAgain)
{
    addNodes (2);
    ASSERT_TRUE (engine.assignAddresses());
    // Opening the link for the first time must not add a reset to the pass.
    EXPECT_EQ (countOf (sent(), "FF 03"), 0u) << "the first link owes no reset";

    rig.backend().unplug (sim::kSimAdapterPath);
    for (const int address : { 2, 3 })
    {
        EXPECT_FALSE (engine.ping (address, 1));
        engine.setUniqueId (address, 0);   // as the node's failed ping does
    }
    ASSERT_FALSE (engine.isUsbConnected());
    ASSERT_TRUE (rig.backend().replug (sim::kSimAdapterPath));
    ASSERT_TRUE (rig.connect());
    net.clearLog();

    EXPECT_TRUE (engine.assignAddresses());

    const Frames frames = sent();
    ASSERT_GE (frames.size(), 2u);
    // Only the first two frames are fixed; the loop below checks the addresses by comparing the
    // engine's table with the nodes, whatever numbers they got.
    EXPECT_EQ (Frames (frames.begin(), frames.begin() + 2), (Frames { "FF 03", "FF 03" }));
    for (const uint32_t id : { kFirstId, kFirstId + 1 })
    {
        EXPECT_NE (engine.findAddress (id), 0) << id;
        EXPECT_EQ (net.stateOfId (id).address, engine.findAddress (id)) << id;
    }

    net.clearLog();
    EXPECT_FALSE (engine.assignAddresses());
    EXPECT_EQ (sent(), Frames { "FF FE" }) << "the link owes one reset, not one a pass";
}

TEST_F (EngineOnSimNetwork, KindOfExchangeFollowsTheRequest)
{
    // Reply reads after the zero-timeout reads of waiting input: a memory request waits 300 ms,
    // other requests 40 ms, broadcasts read nothing unless they ask who is unaddressed.
    placeNode (kFirstId, 5);
    // In each row the request is followed by the reply waits in milliseconds and the outcome. FF
    // 15 01 shows that being a broadcast counts before the memory command, since it waits for
    // nothing.
    struct Case { const char* request; std::vector<int> reads; hnet::ExchangeOutcome outcome; };
    const Case cases[] = {
        { "05 15 01", { 300 }, hnet::ExchangeOutcome::Acknowledged },
        { "05 08", { 40 }, hnet::ExchangeOutcome::Acknowledged },
        { "05 14 01", { 40 }, hnet::ExchangeOutcome::Acknowledged },
        { "09 08", { 40 }, hnet::ExchangeOutcome::NoReply },
        { "FF FE", { 40 }, hnet::ExchangeOutcome::NoReply }, // every device is addressed
        { "FF 15 01", {}, hnet::ExchangeOutcome::NoReply },
        { "FF 03", {}, hnet::ExchangeOutcome::NoReply },
        { "00 08", {}, hnet::ExchangeOutcome::NotSent },
    };
    HNetMessage message;
    for (const auto& c : cases)
    {
        // Clears the backend's record of reads, so that each request is judged by its own
        // timeouts.
        rig.backend().clearRecords();
        EXPECT_EQ (engine.exchange (build (message, c.request)), c.outcome) << c.request;
        std::vector<int> reads;
        for (const int timeout : rig.backend().readTimeouts (sim::kSimAdapterPath))
            if (timeout != 0)
                reads.push_back (timeout);
        EXPECT_EQ (reads, c.reads) << c.request;
    }
}

TEST_F (EngineOnSimNetwork, BroadcastsWithoutReply)
{
    net.addAdapter (6);
    EXPECT_TRUE (engine.broadcastReset());
    engine.broadcastCommand4();
    EXPECT_EQ (sent(), (Frames { "FF 03", "FF 04" }));
    // Neither read a reply: the only reads were those of waiting input before each request (timeout 0).
    EXPECT_EQ (rig.backend().readTimeouts (sim::kSimAdapterPath), (std::vector<int> { 0, 0 }));
}

// ---- pings ----

TEST_F (EngineOnSimNetwork, PingAllKeepsADeviceAnsweringTheSecondPingAndClearsOneAnsweringNeither)
{
    placeNode (kFirstId, 5);
    placeNode (kFirstId + 1, 6);
    net.setFault (kFirstId, 0x08, sim::SimFault::silence (1));
    // Without a count the fault lasts, so node 6 answers neither ping; silence (1) above covers a
    // single ping.
    net.setFault (kFirstId + 1, 0x08, sim::SimFault::silence());

    EXPECT_TRUE (engine.pingAll());

    // Each address gets its second ping before the next address is tried, and a device that
    // answers the first gets no second, as the later pass shows.
    EXPECT_EQ (sent(), (Frames { "05 08", "05 08", "06 08", "06 08" }));
    EXPECT_EQ (engine.getUniqueId (5), kFirstId);
    EXPECT_EQ (engine.getUniqueId (6), 0u);

    net.clearLog();
    // Address 6 is free now and is not pinged again; nothing changed in this pass, so the result
    // is false.
    EXPECT_FALSE (engine.pingAll());
    EXPECT_EQ (sent(), (Frames { "05 08" }));
}

// ---- adapter probe ----

TEST (EngineProbe, GenerationFromTheIdentityReply)
{
    for (int generation : { 4, 5, 6 })
    {
        SCOPED_TRACE (generation);
        testsupport::SimRig rig;
        ASSERT_TRUE (rig.connect());
        rig.network().addAdapter (generation);

        EXPECT_EQ (rig.engine().probeAdapter(), generation);
        // The ping comes first and the identity is asked only once it is answered; the generation
        // is read from that second reply.
        EXPECT_EQ (rig.network().plainLog(), (Frames { "01 08", "01 22" }));
    }
}

TEST (EngineProbe, AnswerToAnyOfFourPingsCounts)
{
    // Each row gives the pings left unanswered, the generation expected and the pings sent. One
    // silent ping means two are sent; four silent ones use up the limit, so the result is 0 and
    // the identity is not asked.
    struct Case { int silentPings; int32_t generation; size_t pings; };
    for (const Case c : { Case { 1, 6, 2 }, Case { 3, 6, 4 }, Case { 4, 0, 4 } })
    {
        SCOPED_TRACE (c.silentPings);
        testsupport::SimRig rig;
        ASSERT_TRUE (rig.connect());
        rig.network().addAdapter (6);
        // The adapter is the only device on this network, so it is the one at index 0.
        rig.network().setFault (rig.network().stateOf (0).uniqueId, 0x08, sim::SimFault::silence (c.silentPings));

        EXPECT_EQ (rig.engine().probeAdapter(), c.generation);
        const Frames log = rig.network().plainLog();
        EXPECT_EQ ((size_t) std::count (log.begin(), log.end(), "01 08"), c.pings);
        EXPECT_EQ (std::count (log.begin(), log.end(), "01 22"), c.generation != 0 ? 1 : 0);
    }
}

TEST_F (EngineOnSimNetwork, GenerationIsCachedAndAskedAgainAfterAFailedProbe)
{
    net.addAdapter (5);
    const uint32_t adapterId = net.stateOf (0).uniqueId;
    ASSERT_EQ (engine.probeAdapter(), 5);
    net.clearLog();

    EXPECT_EQ (engine.probeAdapter(), 5);
    // The adapter is still pinged to see that it is there, but the known generation spares the
    // identity request.
    EXPECT_EQ (sent(), (Frames { "01 08" }));

    net.leave (adapterId);
    // A failed probe also drops the cached generation, which is why the next successful one has to
    // ask 01 22 again.
    EXPECT_EQ (engine.probeAdapter(), 0);
    EXPECT_EQ (engine.getAdapterGeneration(), 0);

    net.rejoin (adapterId);
    net.clearLog();
    EXPECT_EQ (engine.probeAdapter(), 5);
    EXPECT_EQ (sent(), (Frames { "01 08", "01 22" }));
}

// ---- identity and version ----

TEST_F (EngineOnSimNetwork, ReadIdentityFields)
{
    // A space or a dot ends a field, and so does the 14th character. Fields the text does not
    // reach come back empty.
    struct Case { const char* identity; const char* fields[5]; };
    const Case cases[] = {
        { "U740A 2 0008 0154 0250", { "U740A", "2", "0008", "0154", "0250" } },
        { "U740A.2.0008.0154.0250", { "U740A", "2", "0008", "0154", "0250" } },
        // A full 14-character field ends there; the space then ends an empty second field.
        { "ABCDEFGHIJKLMN 2 0008", { "ABCDEFGHIJKLMN", "", "2", "0008", "" } },
        // A 15th character starts the next field.
        { "ABCDEFGHIJKLMNOP 1", { "ABCDEFGHIJKLMN", "OP", "1", "", "" } },
    };
    uint32_t id = kFirstId;
    int address = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identity);
        // Each case uses a new node at a new address, so texts and table entries of earlier cases
        // play no part.
        placeNode (id, address);
        net.findDevice (id)->state.identityText = c.identity;

        juce::String f[5];
        ASSERT_TRUE (engine.readIdentity (id, f[0], f[1], f[2], f[3], f[4]));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (f[i], juce::String (c.fields[i])) << i;
        ++id;
        ++address;
    }
}

TEST_F (EngineOnSimNetwork, ReadIdentityFailures)
{
    // The letters are marks: a failed read must leave the caller's strings as they were, which the
    // last two checks look at.
    juce::String f[5] = { "m", "t", "h", "u", "d" };

    // Unknown id, and id 0: nothing sent.
    EXPECT_FALSE (engine.readIdentity (0x123456, f[0], f[1], f[2], f[3], f[4]));
    EXPECT_FALSE (engine.readIdentity (0, f[0], f[1], f[2], f[3], f[4]));
    EXPECT_TRUE (sent().empty());

    // A reply under 10 bytes, a refusal, silence.
    placeNode (kFirstId, 2);
    // Two characters make a reply of 7 bytes: address, answer byte, text, check bytes and end
    // byte.
    net.findDevice (kFirstId)->state.identityText = "AB";
    EXPECT_FALSE (engine.readIdentity (kFirstId, f[0], f[1], f[2], f[3], f[4]));
    net.findDevice (kFirstId)->state.identityText = "U740A 2 0008 0154 0250";
    net.setFault (kFirstId, 0x22, sim::SimFault::refusal (1));
    EXPECT_FALSE (engine.readIdentity (kFirstId, f[0], f[1], f[2], f[3], f[4]));
    net.setFault (kFirstId, 0x22, sim::SimFault::silence (1));
    EXPECT_FALSE (engine.readIdentity (kFirstId, f[0], f[1], f[2], f[3], f[4]));
    EXPECT_EQ (f[0], "m");
    EXPECT_EQ (f[4], "d");
}

TEST_F (EngineOnSimNetwork, ReadVersionTexts)
{
    // The text is split at semicolons into type, model, micro, hardware and DSP, and goes by
    // position, not by the letter before the dash: A-1;B-2 gives type 1 and model 2. The results
    // come in another order, model first. Four parts are too few and give false.
    struct Case { const char* version; bool result; const char* fields[5]; };
    // fields: model, type, hardware, micro, DSP; "keep" = left as it was
    const Case cases[] = {
        { "T-2;M-V810A;S-2.1.0.4;H-0003;D-0004", true, { "V810A", "2", "0003", "2.1.0.4", "0004" } },
        { "T-2;M-V810A;S-2.1.0.4;H-0003", false, { "keep", "keep", "keep", "keep", "keep" } },
        // 20 bytes in all (14 text bytes): parsed; parts without "-" give empty texts.
        { "A-1;B-2;C;D;E-", true, { "2", "1", "", "", "" } },
        // 19 bytes in all: true, texts unchanged.
        { "A-1;B-2;C;D;E", true, { "keep", "keep", "keep", "keep", "keep" } },
        // The second piece only: "x-y-z" gives "y".
        { "T-2-x;M-V810A-b;S-1;H-7;D-8-9", true, { "V810A", "2", "7", "1", "8" } },
    };
    uint32_t id = kFirstId;
    int address = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        placeNode (id, address);
        net.findDevice (id)->state.versionText = c.version;

        // The word keep shows whether a string was written at all, which an empty start value
        // could not tell apart from an empty result.
        juce::String model = "keep", type = "keep", hardware = "keep", micro = "keep", dsp = "keep";
        EXPECT_EQ (engine.readVersion (address, model, type, hardware, micro, dsp), c.result);
        EXPECT_EQ (model, juce::String (c.fields[0]));
        EXPECT_EQ (type, juce::String (c.fields[1]));
        EXPECT_EQ (hardware, juce::String (c.fields[2]));
        EXPECT_EQ (micro, juce::String (c.fields[3]));
        EXPECT_EQ (dsp, juce::String (c.fields[4]));
        ++id;
        ++address;
    }

    juce::String t;
    EXPECT_FALSE (engine.readVersion (99, t, t, t, t, t)); // nobody there
}

// ---- master level ----

TEST_F (EngineOnSimNetwork, MasterLevelWords)
{
    // The word is the linear gain in 24 bits with the fraction cut off. At -20 dB it is 0.1 of
    // full scale, 0C CC CC; at -120 dB a millionth, about 8.4, sent as 8; at -150 dB about 0.27,
    // sent as 0. Levels above 0 dB are sent and remembered as 0.
    struct Case { float dB; const char* frame; float remembered; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 0.0f, "FF 1F 7F FF FF", 0.0f },
        { 3.0f, "FF 1F 7F FF FF", 0.0f },
        { 12.0f, "FF 1F 7F FF FF", 0.0f },
        { -6.0206f, "FF 1F 3F FF FF", -6.0206f },
        { -20.0f, "FF 1F 0C CC CC", -20.0f },
        { -120.0f, "FF 1F 00 00 08", -120.0f },
        { -150.0f, "FF 1F 00 00 00", -150.0f },
        { -std::numeric_limits<float>::infinity(), "FF 1F 00 00 00", -std::numeric_limits<float>::infinity() },
        { nan, "FF 1F 00 00 00", nan },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frame);
        net.clearLog();
        engine.setMasterLevel (c.dB);
        EXPECT_EQ (sent(), (Frames { c.frame }));
        // NaN is sent as zero but remembered as NaN, and NaN never equals itself, so it needs its
        // own check.
        if (std::isnan (c.remembered))
            EXPECT_TRUE (std::isnan (engine.getMasterLevel()));
        else
            EXPECT_EQ (engine.getMasterLevel(), c.remembered);
    }
}

TEST (EngineMasterLevel, StartsAtMinus150)
{
    // The rig is not connected here; the value is there before any frame or call to set it.
    testsupport::SimRig rig;
    EXPECT_EQ (rig.engine().getMasterLevel(), -150.0f);
}

// ---- exchange ----

TEST_F (EngineOnSimNetwork, ExchangeReadsAndUnescapesTheReply)
{
    // An identity text with 7E and 7D in it comes back escaped and is read back plain.
    placeNode (kFirstId, 0x10);
    // 7E ends a frame and 7D marks an escape, so an unescaped ~ would cut the reply short and a }
    // would change the byte after it.
    net.findDevice (kFirstId)->state.identityText = "A~B}C 1 2 3 4";
    HNetMessage message;
    (void) engine.exchange (build (message, "10 22"));

    EXPECT_EQ (net.log().at (0).wireHex(), "10 22 F8 AC 7E");
    // Taking three off the length leaves out the check and end bytes: the address, the answer 09
    // and the 13 characters of text remain.
    EXPECT_EQ (sim::toHex (message.rx.data.data(), (size_t) message.rx.length - 3), "10 09 41 7E 42 7D 43 20 31 20 32 20 33 20 34");
}

TEST_F (EngineOnSimNetwork, RequestToAddressZeroSendsNothing)
{
    addNodes (1);
    HNetMessage message;
    (void) engine.exchange (build (message, "00 08"));

    EXPECT_TRUE (sent().empty());
    // The request is turned down before check bytes and end byte are added, and the reply is left
    // empty, so callers that look only at the reply see silence.
    EXPECT_FALSE (message.tx.finished);
    EXPECT_EQ (message.rx.length, 0);
    EXPECT_EQ (message.rx.data[1], 0);
}

TEST (EngineDisconnected, NothingIsSentAndProceduresSeeSilence)
{
    testsupport::SimRig rig (256, 1.0); // pauses on: the transport's first open attempt is 500 ms away
    rig.backend().unplug (sim::kSimAdapterPath); // ... and finds nothing
    auto& engine = rig.engine();
    rig.network().addNode (kFirstId, "V810A");
    // The table entry is made by hand, so that ping and identity requests get as far as trying to
    // send.
    engine.setUniqueId (5, kFirstId);

    HNetMessage message;
    (void) engine.exchange (build (message, "05 08"));
    // Two bytes of request, two check bytes and the end byte. Unlike a request to address 0, the
    // frame is completed before the missing link stops it.
    EXPECT_EQ (message.tx.wireLength, 5); // finished, but not sent
    EXPECT_EQ (message.rx.data[1], 0);

    juce::String t;
    EXPECT_FALSE (engine.isUsbConnected());
    EXPECT_FALSE (engine.assignAddresses());
    EXPECT_EQ (engine.probeAdapter(), 0);
    EXPECT_FALSE (engine.readVersion (5, t, t, t, t, t));
    EXPECT_FALSE (engine.readIdentity (kFirstId, t, t, t, t, t));
    // With no link the engine treats the device as silent, clears its entry and reports the
    // change.
    EXPECT_TRUE (engine.pingAll());
    EXPECT_EQ (engine.getUniqueId (5), 0u);
    EXPECT_EQ (rig.network().logSize(), 0u);
    EXPECT_TRUE (rig.backend().writtenReports (sim::kSimAdapterPath).empty());
}

TEST_F (EngineOnSimNetwork, OverflowedRequestIsNotSent)
{
    addNodes (1);
    HNetMessage message;
    message.clear();
    // The first two bytes are ordinary address and command; the 598 that follow each need an
    // escape on the wire, so the frame grows further when it is finished.
    for (int i = 0; i < 600; ++i)
        message.tx.append (i < 2 ? 0x02 : 0x7E);
    message.tx.length = message.tx.position + 3;

    (void) engine.exchange (message);
    // The request must be dropped whole: part of a frame on the wire would be read as something
    // else or damage the next one.
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (message.rx.data[1], 0);
}

// ---- threads ----

TEST (EngineThreads, ConcurrentExchangesEachGetTheirOwnReplyAcrossACloseAndReopen)
{
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.connect());
    auto& net = rig.network();
    for (const auto& [id, address] : { std::pair { kFirstId, 5 }, { kFirstId + 1, 6 } })
    {
        ASSERT_TRUE (net.addNode (id, "V810A"));
        net.findDevice (id)->state.address = address;
    }
    // The second node's replies always come late: left waiting, they must not pass for the first's.
    net.setFault (kFirstId + 1, 0x08, sim::SimFault::lateReply (1));

    struct Tally
    {
        // Atomic because the main thread watches the counts while a pinger is still adding to
        // them.
        std::atomic<int> own { 0 }, none { 0 }, foreign { 0 }, sent { 0 }, notSent { 0 };
    };
    std::atomic<bool> stop { false };
    // Both threads run this against the same engine, each with its own message and tally, so the
    // engine is the only thing they compete for.
    auto pinger = [&] (uint8_t address, Tally& tally) {
        HNetMessage message;
        while (! stop.load())
        {
            hnet::encodeRequest (message, address, HNetCommand::Ping);
            (void) rig.engine().exchange (message);
            // A frame reached the network only when its one report was written.
            ++(message.tx.status > 0 ? tally.sent : tally.notSent);
            // An empty reply is counted as none, the matching address with answer 09 as own, and
            // everything else as foreign, such as the other node's late answer.
            if (message.rx.length == 0)
                ++tally.none;
            else if (message.rx.data[0] == address && message.rx.data[1] == 0x09)
                ++tally.own;
            else
                ++tally.foreign;
        }
    };
    const auto waitFor = [] (const std::function<bool()>& condition) {
        // The deadline turns a condition that never comes true into a failed check instead of a
        // test that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return condition();
    };

    Tally first, second;
    std::thread a (pinger, (uint8_t) 5, std::ref (first));
    std::thread b (pinger, (uint8_t) 6, std::ref (second));

    // Both pingers must be busy before the adapter goes, so that it is pulled while exchanges are
    // under way.
    EXPECT_TRUE (waitFor ([&] { return first.own > 50 && second.sent > 50; }));
    rig.backend().unplug (sim::kSimAdapterPath);
    EXPECT_TRUE (waitFor ([&] { return ! rig.engine().isUsbConnected(); }));
    const int notSentBefore = first.notSent + second.notSent;
    // Waiting for 50 failed sends lets a write that was in progress at the unplugging finish
    // before the log size is taken; 50 more must then leave it unchanged.
    EXPECT_TRUE (waitFor ([&] { return first.notSent + second.notSent > notSentBefore + 50; }));
    const size_t loggedWhileClosed = net.logSize();
    EXPECT_TRUE (waitFor ([&] { return first.notSent + second.notSent > notSentBefore + 100; }));
    EXPECT_EQ (net.logSize(), loggedWhileClosed); // nothing is sent while the device is closed

    ASSERT_TRUE (rig.backend().replug (sim::kSimAdapterPath));
    // No connect call follows the replug: the running exchanges have to bring the link back by
    // themselves.
    const int ownBefore = first.own;
    EXPECT_TRUE (waitFor ([&] { return first.own > ownBefore + 50; }));
    stop = true;
    a.join();
    b.join();

    EXPECT_EQ (first.foreign, 0);
    EXPECT_EQ (second.foreign, 0);
    // The second node's replies come too late for the wait, so none may be counted as its own, not
    // even for a later ping to the same address.
    EXPECT_EQ (second.own, 0);
    // This also requires that reopening the link sends nothing by itself: the reset owed after a
    // reopening waits for the next address assignment.
    EXPECT_EQ (net.logSize(), (size_t) (first.sent + second.sent));
    // Every ping of the first node that was sent got its reply, but the one whose write failed.
    EXPECT_LE (first.sent - first.own, 1);
}
} // namespace
} // namespace TAV_FILE_ID
