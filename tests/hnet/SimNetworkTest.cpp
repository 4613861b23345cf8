/*
 * Checks the simulated network first by itself and then under the real engine. The direct tests
 * hand a plain request to the network through send and compare the answers, which RecordingOut
 * collects as text lines. The later tests go through SimRig, so framing, report reads, timeouts
 * and discovery take part as well. Devices keep their state between requests, so the order of
 * sends within a test matters: addresses, faults and logs carry over from one to the next.
 */
#include "support/SimRig.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lines = std::vector<std::string>;

// Records what the network answers, one line per item: "frame 05 09", "silence", "report ...".
class RecordingOut : public sim::SimReplyOut
{
public:
    void replyFrame (const std::vector<uint8_t>& plainReply) override { lines.push_back ("frame " + sim::toHex (plainReply)); }
    void pushReport (const std::vector<uint8_t>& report) override { lines.push_back ("report " + sim::toHex (report)); }
    void pushSilence() override { lines.push_back ("silence"); }
    void pushFailedRead() override { lines.push_back ("failed read"); }
    void restartLink (int downMs) override { lines.push_back ("restart " + std::to_string (downMs)); }
    int reportSize() const override { return 65; }

    // Answers are kept in the order the network gives them, so a test can tell a silence before a
    // frame from one after it.
    Lines lines;
};

// Hands one plain request to the network as the backend does, with a correct CRC unless told.
Lines send (sim::SimNetwork& net, const std::string& plainHex, bool crcOk = true)
{
    const auto plain = sim::fromHex (plainHex);
    std::vector<uint8_t> wire (plain);
    const uint16_t crc = hnetCrc16 (plain.data(), plain.size());
    wire.push_back ((uint8_t) (crc >> 8));
    wire.push_back ((uint8_t) crc);
    wire.push_back (0x7E);
    RecordingOut out;
    net.onFrame (wire, plain, crcOk, out);
    return out.lines;
}

// In frames an id travels as three bytes, so kB appears as 10 00 02.
constexpr uint32_t kA = 0x100001, kB = 0x100002;

// Adapter of generation 6, then two nodes: A at address 5, B unaddressed.
struct SmallNetwork
{
    SmallNetwork()
    {
        net.addAdapter (6);
        net.addNode (kA, "V810A");
        net.addNode (kB, "T630A");
        // The address is written straight into the state, without an assignment request. B keeps
        // address 0, which stands for unaddressed.
        net.findDevice (kA)->state.address = 5;
    }
    sim::SimNetwork net;
};
} // namespace

TEST (SimNetwork, WhoIsUnaddressedIsAnsweredByTheFirstUnaddressedNode)
{
    SmallNetwork s;
    // The reply comes from address 0 with status 09, followed by the three id bytes of B. A has an
    // address and stays quiet, and so does the adapter. Once B has one too, nobody is left to
    // answer.
    EXPECT_EQ (send (s.net, "FF FE"), (Lines { "frame 00 09 10 00 02" }));

    s.net.findDevice (kB)->state.address = 6;
    EXPECT_EQ (send (s.net, "FF FE"), Lines {});
}

TEST (SimNetwork, AssignmentAndReset)
{
    SmallNetwork s;
    // The request carries the id 10 00 02 and then the new address 07. The reply already comes
    // from the new address, not from 00.
    EXPECT_EQ (send (s.net, "F0 02 10 00 02 07"), (Lines { "frame 07 09" }));
    EXPECT_EQ (s.net.stateOfId (kB).address, 7);
    EXPECT_EQ (send (s.net, "F0 02 10 00 09 08"), Lines {}); // nobody has that id

    // FF 03 gets no reply, so its effect shows only in the device states.
    EXPECT_EQ (send (s.net, "FF 03"), Lines {});
    EXPECT_EQ (s.net.stateOfId (kA).address, 0);
    EXPECT_EQ (s.net.stateOfId (kB).address, 0);
    EXPECT_EQ (s.net.stateOf (0).address, 1); // the adapter keeps address 1
}

TEST (SimNetwork, AnswersOfAddressedDevices)
{
    SmallNetwork s;
    struct Case { const char* request; Lines reply; };
    // All cases run on one network. The broadcast FF 1F must stay last, because the loop further
    // down compares the last request that every device received, including the adapter and the
    // unaddressed B.
    const Case cases[] = {
        { "05 08", { "frame 05 09" } },
        { "05 3A 03 7F", { "frame 05 09" } }, // any other command: acknowledged
        { "01 08", { "frame 01 09" } },
        { "01 22", { "frame 01 09 " + sim::toHex (sim::fromHex ("39 52 43 36 20 31 20 30 30 30 33 20 30 31 32 30 20 30 31 31 30")) } },
        { "09 08", {} },  // nobody at 9
        { "00 08", {} },  // unaddressed devices answer no address
        { "FF 04", {} },  // broadcasts: no reply
        { "FF 1F 7F FF FF", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (send (s.net, c.request), c.reply) << c.request;

    // Every device heard the broadcasts.
    for (size_t i = 0; i < s.net.deviceCount(); ++i)
        EXPECT_EQ (sim::toHex (s.net.stateOf (i).received.back()), "FF 1F 7F FF FF") << i;
}

TEST (SimNetwork, VersionReplyIsTheTextAndOneTrailingByte)
{
    SmallNetwork s;
    const Lines reply = send (s.net, "05 39");
    ASSERT_EQ (reply.size(), 1u);
    // The first six characters are the word "frame" and its space. Of the remaining bytes, the
    // first two are address and status and the last is the trailing zero, so the text lies between
    // them.
    const auto plain = sim::fromHex (reply[0].substr (6));
    const std::string text (plain.begin() + 2, plain.end() - 1);
    EXPECT_EQ (text, s.net.stateOfId (kA).versionText);
    EXPECT_EQ (plain.back(), 0x00);
    EXPECT_GE (plain.size() + 3, 20u); // with CRC and end flag
}

TEST (SimNetwork, IdentityMarkerOfTheAdapterGenerations)
{
    for (const auto& [generation, marker] : { std::pair { 4, 0x48 }, { 5, 0x47 }, { 6, 0x39 } })
    {
        sim::SimNetwork net;
        net.addAdapter (generation);
        // A new adapter answers at address 1 without being given one. With at, a missing reply
        // throws and fails the test instead of reading past the end of the list.
        const auto reply = sim::fromHex (send (net, "01 22").at (0).substr (6));
        EXPECT_EQ (reply.at (0), 0x01);
        // The marker is the first byte after address and status.
        EXPECT_EQ (reply.at (2), marker) << generation;
    }
}

TEST (SimNetwork, FaultsPerDeviceAndCommand)
{
    SmallNetwork s;
    // A fault belongs to one device and one command, so these three on the same node do not
    // disturb each other. The silence is used up by one request, while the refusal with count -1
    // still holds at the second one and ends only with clearFaults.
    s.net.setFault (kA, 0x08, sim::SimFault::silence (1));
    s.net.setFault (kA, 0x22, sim::SimFault::refusal (-1, 0x0B));
    s.net.setFault (kA, 0x39, sim::SimFault::lateReply (2, 1));

    EXPECT_EQ (send (s.net, "05 08"), Lines {});
    EXPECT_EQ (send (s.net, "05 08"), (Lines { "frame 05 09" })); // the fault was for one ping
    EXPECT_EQ (send (s.net, "05 22"), (Lines { "frame 05 0B" }));
    EXPECT_EQ (send (s.net, "05 22"), (Lines { "frame 05 0B" }));
    const Lines late = send (s.net, "05 39");
    // The two silences come before the third entry, whose content is not compared here.
    ASSERT_EQ (late.size(), 3u);
    EXPECT_EQ (late[0], "silence");
    EXPECT_EQ (late[1], "silence");

    s.net.clearFaults();
    EXPECT_EQ (send (s.net, "05 22").size(), 1u);
    // With the faults gone, the same request gets one frame again, and it is no longer the refusal
    // status 0B.
    EXPECT_NE (send (s.net, "05 22").at (0), "frame 05 0B");
}

TEST (SimNetwork, DeviceThatLeavesHearsNothingAndComesBackUnaddressed)
{
    SmallNetwork s;
    s.net.leave (kA);
    EXPECT_EQ (send (s.net, "05 08"), Lines {});
    s.net.rejoin (kA);
    // Rejoining does not bring the old address back, so a ping to 5 still finds nobody.
    EXPECT_EQ (send (s.net, "05 08"), Lines {});
    EXPECT_EQ (s.net.stateOfId (kA).address, 0);
    // A and B are both unaddressed now, and A answers: leaving and coming back has not cost it its
    // place before B.
    EXPECT_EQ (send (s.net, "FF FE"), (Lines { "frame 00 09 10 00 01" }));
}

TEST (SimNetwork, EveryRequestIsLoggedAndABadCrcIsHeardByNobody)
{
    SmallNetwork s;
    // The damaged request gets no answer but still takes an entry in the log, which is why two
    // entries are expected below.
    EXPECT_EQ (send (s.net, "05 08", false), Lines {});
    send (s.net, "05 08");

    const auto log = s.net.log();
    ASSERT_EQ (log.size(), 2u);
    EXPECT_FALSE (log[0].crcOk);
    EXPECT_TRUE (log[1].crcOk);
    EXPECT_EQ (log[1].wireHex(), "05 08 81 02 7E");
    EXPECT_EQ (log[1].plainHex(), "05 08");

    s.net.clearLog();
    EXPECT_EQ (s.net.logSize(), 0u);
    // Clearing the log also empties what the devices have received; the second ping had reached A.
    EXPECT_TRUE (s.net.stateOfId (kA).received.empty());
}

// The id alone decides, so a different model does not help. The refused node must not be counted
// either.
TEST (SimNetwork, DuplicateIdsAreRefused)
{
    sim::SimNetwork net;
    EXPECT_TRUE (net.addNode (kA, "V810A"));
    EXPECT_FALSE (net.addNode (kA, "T630A"));
    EXPECT_EQ (net.deviceCount(), 1u);
}

TEST (SimNetworkOverUsb, LateReplyIsDiscardedBeforeTheNextRequest)
{
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.connect());
    rig.network().addNode (kA, "V810A");
    rig.network().findDevice (kA)->state.address = 5;
    // The fault concerns the identity request 22 only, so the ping that follows is answered
    // normally.
    rig.network().setFault (kA, 0x22, sim::SimFault::lateReply (1, 1));

    HNetMessage message;
    auto exchange = [&] (std::initializer_list<uint8_t> bytes) {
        message.clear();
        for (auto b : bytes)
            message.tx.append (b);
        message.tx.length = message.tx.position + 3;
        (void) rig.engine().exchange (message);
        // The reply length includes the CRC and the end flag, which are cut off here. Without a
        // reply the difference can be negative, and turned into size_t that would be a huge count,
        // so it is held at zero.
        return sim::toHex (message.rx.data.data(), (size_t) std::max (0, message.rx.length - 3));
    };

    EXPECT_EQ (exchange ({ 0x05, 0x22 }), "");      // the identity reply is late ...
    // Both replies start with address 05 and status 09, so the first two bytes cannot tell them
    // apart. The late one has to be gone before the ping is sent.
    EXPECT_EQ (exchange ({ 0x05, 0x08 }), "05 09"); // ... and, arrived by now, is not taken for the ping's
    // The first exchange does one read with timeout 0 that finds nothing, then waits 40 in vain.
    // In the second, one read with timeout 0 takes the late reply, another finds the queue empty,
    // and the read with 40 gets the answer to the ping.
    EXPECT_EQ (rig.backend().readTimeouts (sim::kSimAdapterPath), (std::vector<int> { 0, 40, 0, 0, 40 }));
}

TEST (SimNetworkJson, LoadsTheFixtureAndTheEngineRunsOnIt)
{
    sim::SimNetworkDescription description;
    juce::String error;
    ASSERT_TRUE (sim::loadSimNetworkFile (juce::File (TAV_FIXTURES_DIR).getChildFile ("sim-network-small.json"), description, error))
        << error;
    EXPECT_EQ (description.reportSize, 65);
    ASSERT_EQ (description.network->deviceCount(), 4u);
    EXPECT_EQ (description.network->stateOfId (0x10A002).serialNumber, "T630A-0077");

    testsupport::SimRig rig (description);
    ASSERT_TRUE (rig.connect());
    auto& engine = rig.engine();
    EXPECT_EQ (engine.getTransport().getReportSize(), 65);
    EXPECT_EQ (engine.probeAdapter(), 5);
    EXPECT_TRUE (engine.discover());
    // Discovery hands out addresses from 2 upwards, since 1 belongs to the adapter.
    EXPECT_EQ (engine.findAddress (0x10A001), 2);
    EXPECT_EQ (engine.findAddress (0x10A002), 3);
    EXPECT_EQ (engine.findAddress (0x10B003), 4);

    juce::String model, type, hardware, micro, dsp;
    ASSERT_TRUE (engine.readIdentity (0x10B003, model, type, hardware, micro, dsp));
    EXPECT_EQ (model + " " + type + " " + hardware + " " + micro + " " + dsp, "U740A 2 0008 0154 0250");

    // A version reply longer than one 65-byte report.
    rig.network().findDevice (0x10A001)->state.versionText =
        "TYPE-2;MODEL-V810A;SOFTWARE-2.1.0.4;HARDWARE-0003;DSP-0004;EXTRA-" + std::string (40, 'x');
    // The text alone has 105 characters, so the engine must join at least two reports. The values
    // are found by their names: SOFTWARE ends up in micro, and the unknown EXTRA part must not
    // disturb the others.
    ASSERT_TRUE (engine.readVersion (2, model, type, hardware, micro, dsp));
    EXPECT_EQ (model + " " + type + " " + hardware + " " + micro + " " + dsp, "V810A 2 0003 2.1.0.4 0004");
}

TEST (SimNetworkJson, RejectsDescriptionsThatDoNotFit)
{
    struct Case { const char* json; const char* error; };
    // An id must fit the three bytes it has in a frame and must not be 0, so 0x1000000 is one too
    // many. Ids may be given as numbers or as hex text, and they are compared by value: 5 and
    // "0x5" count as the same one. The quotes around id and model in the expected errors make sure
    // that the key itself is named, as a bare id would also match a word like "invalid".
    const Case cases[] = {
        { "{", "not JSON" },
        { "[1]", "not an object" },
        { R"({"reportSize": 64})", "reportSize" },
        { R"({"latencyMicros": -1})", "latencyMicros" },
        { R"({"adapter": {"generation": 3}})", "generation" },
        { R"({"devices": [{"model": "V810A"}]})", "\"id\"" },
        { R"({"devices": [{"model": "V810A", "id": "0x1000000"}]})", "\"id\"" },
        { R"({"devices": [{"model": "V810A", "id": 0}]})", "\"id\"" },
        { R"({"devices": [{"id": 5}]})", "\"model\"" },
        { R"({"devices": [{"model": "V810A", "id": 5}, {"model": "T630A", "id": "0x5"}]})", "not unique" },
        { R"({"devices": {"model": "V810A"}})", "not a list" },
    };
    for (const auto& c : cases)
    {
        sim::SimNetworkDescription description;
        juce::String error;
        EXPECT_FALSE (sim::parseSimNetworkJson (c.json, description, error)) << c.json;
        EXPECT_TRUE (error.contains (c.error)) << c.json << " gave: " << error;
        EXPECT_EQ (description.network, nullptr);
    }
}
} // namespace
} // namespace TAV_FILE_ID
