/*
 * Runs node records against a simulated network and checks both the values a record reports and
 * the exact requests it sends. A typical test adds a device, ties a record to it with a model of a
 * chosen class, changes the device's state or sets a fault, clears the log and then calls the
 * record. Identity, serial number, ping, status decoding, IP address and signal sensing are
 * covered this way. A ping only fetches a reply; parseStatusReply() must follow before the status
 * getters change. Setup sends requests of its own, so the log has to be cleared just before the
 * call whose requests are compared.
 */
#include "support/NodeTestSupport.h"

#include <array>

namespace TAV_FILE_ID
{
namespace
{
using nodetest::NetworkFixture;

namespace
{
// Builds the expected text for one logged request, in the same hex form that frames() returns. The
// bytes are the node address, the command and its parameters, so { address, 0x08 } is a complete
// ping.
std::string frame (std::initializer_list<uint8_t> bytes)
{
    return sim::toHex (std::vector<uint8_t> (bytes));
}

// Adds a way to get a record with a real factory model. The other tests use a RecordingModel that
// is given its class name as text, which lets them pick the class rules without depending on the
// model code.
class NodeStatus : public NetworkFixture
{
protected:
    // A discovered and addressed record whose model is a new TwowayGen2 from the factory.
    std::unique_ptr<NodeRecord> twowayGen2Node (uint32_t uniqueId)
    {
        const int address = addAddressedDevice (uniqueId, "V830A");
        auto node = std::make_unique<NodeRecord>();
        node->setEngine (&engine());
        EXPECT_TRUE (node->initFromNetwork (uniqueId));
        models.push_back (ModelFactory::createForModelCode ("V830A", &engine(), uniqueId));
        node->setModel (models.back().get());
        // The address goes in last because setting it makes the record read its identity over the
        // network at once. The engine and the model are in place by then.
        node->setAddress (address);
        return node;
    }

    // Owns the models while the records hold bare pointers to them. As a fixture member it
    // outlives the records, which are locals of the test body, and growth of the vector moves the
    // owning pointers but not the models.
    std::vector<std::unique_ptr<DeviceModel>> models;
};

// ---- identity ----

TEST_F (NodeStatus, SecondGenerationClassesReadTheVersionText)
{
    // The helper has already caused one identity read, so the log is cleared before the explicit
    // one. Exactly one 0x39 request must then be enough to fill all the texts.
    auto node = twowayGen2Node (0x400001);
    network().clearLog();
    ASSERT_TRUE (node->readIdentity());
    EXPECT_EQ (frames(), std::vector<std::string> ({ frame ({ (uint8_t) node->address(), 0x39 }) }));
    EXPECT_EQ (node->modelCode(), "V830A");
    EXPECT_EQ (node->type(), "2");
    EXPECT_EQ (node->hardwareVersion(), "0003");
    EXPECT_EQ (node->microVersion(), "2.1.0.4");
    EXPECT_EQ (node->dspVersion(), "4") << "the fourth piece of the micro version";
    EXPECT_EQ (node->versionText(), "V830A 2 0003 2.1.0.4");
}

// Two rules are covered. The reported type is replaced for some units, for example 3 becomes 4 for
// RIDU870Z, while V845B keeps its 3. The DSP version is the fourth dot-separated piece of the
// micro version, so " 1.2.3.45.6" gives "45"; with fewer than four pieces, as in "1.2.3", the
// reported D field "0004" is used instead.
TEST_F (NodeStatus, VersionTextRulesPerClassAndCode)
{
    struct Row
    {
        const char* className;
        const char* model;
        const char* reportedType;
        const char* micro;
        const char* expectedType;
        const char* expectedDsp;
    };
    const Row rows[] = {
        { "ThreewayGen2", "RIDU870Z", "3", "2.1.0.4", "4", "4" },
        { "WooferExtensionGen2", "N920A", "1", "3.0.1.17", "4", "17" },
        { "AesEbuDev", "Z110A", "2", " 1.2.3.45.6", "9", "45" },
        { "AesEbuDevGen2", "Z110B", "2", "1.2.3", "9", "0004" },
        { "ThreewayGen2", "V845B", "3", "1.0", "3", "0004" },
    };
    uint32_t id = 0x400100;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.model);
        auto state = sim::makeNodeState (++id, row.model);
        // The reply is a list of tagged fields, and the order here (T, M, S, H, D) differs from
        // the order in the composed text (model, type, hardware, micro version). The leading space
        // of the Z110A micro version must survive into both microVersion() and versionText().
        state.versionText = std::string ("T-") + row.reportedType + ";M-" + row.model + ";S-" + row.micro + ";H-0003;D-0004";
        addDevice (state);
        engine().discover();

        RecordingModel model (row.className);
        auto node = recordWithModel (id, model);
        ASSERT_TRUE (node->readIdentity());
        EXPECT_EQ (node->type(), row.expectedType);
        EXPECT_EQ (node->microVersion(), row.micro);
        EXPECT_EQ (node->dspVersion(), row.expectedDsp);
        EXPECT_EQ (node->versionText(),
                   juce::String (row.model) + " " + row.expectedType + " 0003 " + juce::String (row.micro));
    }
}

TEST_F (NodeStatus, AnUnansweredIdentityKeepsTheTexts)
{
    addAddressedDevice (0x400002, "V845B");
    RecordingModel model ("ThreewayGen2");
    auto node = recordWithModel (0x400002, model);
    // Taken before the fault is set, when the record already holds a good identity. The failed
    // read must leave this text as it was rather than clear it or compose it from partial data.
    const juce::String versionText = node->versionText();

    network().setFault (0x400002, 0x39, sim::SimFault::silence());
    EXPECT_FALSE (node->readIdentity());
    EXPECT_EQ (node->modelCode(), "V845B");
    EXPECT_EQ (node->versionText(), versionText);
}

TEST (NodeTeChannelIdentity, ReadsNothingAndComposesItsText)
{
    // No engine is set on this record, so a successful readIdentity() shows that the texts of a TE
    // channel come from the record itself and not from a device.
    NodeRecord channel;
    channel.initTeChannel (77);
    EXPECT_TRUE (channel.readIdentity());
    EXPECT_EQ (channel.versionText(), "TE Monitor 2 0001 0001 0001");
}

// ---- serial number ----

TEST_F (NodeStatus, SerialNumberIsReadInUpperCase)
{
    // answered is the result expected from readSerial(), and expected is the text the record holds
    // afterwards. A rejected reply must leave the earlier text in place.
    struct Row
    {
        std::string reported;
        bool answered;
        std::string expected;
    };
    const std::string longText (120, 'k');
    const Row rows[] = {
        { "V845A-12D687", true, "V845A-12D687" },
        { "abcde", true, "ABCDE" },                // ten-byte reply: the shortest accepted
        { "abcd", false, "PREVIOUS" },             // nine bytes count as no answer
        { "", false, "PREVIOUS" },
        { longText, true, std::string (99, 'K') }, // cut to the 99 bytes the text has room for
        { "sn:xxV870A-0042", true, "V870A-0042" }, // begins at its first V870A
    };
    uint32_t id = 0x400200;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.reported);
        addAddressedDevice (++id, "V845A");
        device (id).state.serialNumber = row.reported;
        RecordingModel model ("ThreewayGen1_1");
        auto node = recordWithModel (id, model);
        // A marker that differs from every reported serial, so a row that keeps the old text can
        // be told from one that stores an empty or shortened one.
        node->setSerialNumber ("PREVIOUS");

        network().clearLog();
        EXPECT_EQ (node->readSerial(), row.answered);
        EXPECT_EQ (node->serialNumber().toStdString(), row.expected);
        // This holds for the rejected rows too: a reply that is too short is not asked for again,
        // unlike an unanswered ping.
        EXPECT_EQ (frames(), std::vector<std::string> ({ frame ({ (uint8_t) node->address(), 0x19, 0x01 }) }));
    }
}

TEST_F (NodeStatus, SerialNumberNeedsAnAddressAndIsNotReadForTeChannels)
{
    addAddressedDevice (0x400300, "TE615A");
    RecordingModel model ("TEMonitorGen1");
    // The last argument makes the record a TE channel. The device exists and could answer, so the
    // missing request comes from the channel rule and not from a missing unit.
    auto channel = recordWithModel (0x400300, model, true);
    NodeRecord unaddressed;
    unaddressed.setEngine (&engine());

    network().clearLog();
    EXPECT_FALSE (channel->readSerial());
    EXPECT_FALSE (unaddressed.readSerial());
    EXPECT_TRUE (frames().empty());
}

TEST_F (NodeStatus, ListedUnitsGetTheirSerialFixUps)
{
    NodeUnitLists lists;
    lists.fixUpSerialNumbers.add ("FIXME-1");
    lists.fixUpUniqueIds.push_back (0x400401);
    lists.v870FixedSerialTexts[0x400402] = "V870A-FIXED";
    lists.v870ResendUniqueIds.push_back (0x400403);

    struct Row
    {
        uint32_t id;
        std::string reported;
        std::string expectedSerial;
        std::vector<std::vector<uint8_t>> expectedExtraFrames; // after [19 01], without the address
    };
    const Row rows[] = {
        { 0x400401, "fixme-1", "FIXME-1", { { 0x10, 0x01, 0x01, 0x00, 0x00, 0x00 }, { 0x10, 0x01, 0x02, 0x00, 0x00, 0x00 }, { 0x15, 0x17, 0x02 } } },
        { 0x400402, "V870A-1", "V870A-FIXED", {} },
        { 0x400403, "aaV870A-2", "V870A-2", { { 0x57, 0x01, 0x01 } } },
        { 0x400404, "fixme-1", "FIXME-1", {} },   // serial listed, id not
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.reported);
        const int address = addAddressedDevice (row.id, "V845A");
        device (row.id).state.serialNumber = row.reported;
        RecordingModel model ("ThreewayGen1_1");
        auto node = recordWithModel (row.id, model);
        // The lists must be set before readSerial(), since the fix-ups are applied during that
        // call.
        node->setUnitLists (lists);

        network().clearLog();
        ASSERT_TRUE (node->readSerial());
        EXPECT_EQ (node->serialNumber().toStdString(), row.expectedSerial);
        std::vector<std::string> expected { frame ({ (uint8_t) address, 0x19, 0x01 }) };
        // Copied on purpose: the address is put in front of each frame, and the table rows are
        // const.
        for (auto extra : row.expectedExtraFrames)
        {
            extra.insert (extra.begin(), (uint8_t) address);
            expected.push_back (sim::toHex (extra));
        }
        EXPECT_EQ (frames(), expected);
    }
}

// ---- ping ----

TEST_F (NodeStatus, PingRetriesThreeTimesThenTakesTheNodeOffline)
{
    const int address = addAddressedDevice (0x400500, "V845A");
    RecordingModel model ("ThreewayGen1_1");
    auto node = recordWithModel (0x400500, model);
    const std::string ping = frame ({ (uint8_t) address, 0x08 });

    // Exactly three requests go unanswered, so the first try and two retries fail and the third
    // retry succeeds. That makes four identical frames in the log.
    network().setFault (0x400500, 0x08, sim::SimFault::silence (3));
    network().clearLog();
    EXPECT_TRUE (node->ping()) << "the fourth try is answered";
    EXPECT_EQ (frames(), std::vector<std::string> (4, ping));

    // Brings the status mode to 1 first. Otherwise the 0 expected after the node goes offline
    // would also be the starting value and would prove nothing.
    device (0x400500).state.nodeStatus.pingData = std::vector<uint8_t> { 0x47, 0x01 };
    ASSERT_TRUE (node->ping());
    node->parseStatusReply();
    ASSERT_EQ (node->statusMode(), 1);

    // Without a count the silence does not end, so all four tries fail. The record then gives up
    // its address, and the engine's entry for that address is cleared as well.
    network().setFault (0x400500, 0x08, sim::SimFault::silence());
    network().clearLog();
    EXPECT_FALSE (node->ping());
    EXPECT_EQ (frames(), std::vector<std::string> (4, ping));
    EXPECT_EQ (node->address(), 0);
    EXPECT_EQ (engine().getUniqueId (address), 0u) << "the address is free for the next poll";
    EXPECT_FALSE (node->online());
    EXPECT_EQ (node->statusMode(), 0);
    EXPECT_FALSE (model.isOnline());

    network().clearLog();
    EXPECT_FALSE (node->ping()) << "not addressed: nothing is sent";
    EXPECT_TRUE (frames().empty());
}

TEST_F (NodeStatus, SeenFollowsIdentificationAndPings)
{
    const int address = addAddressedDevice (0x400700, "V830A");
    addAddressedDevice (0x400701, "U745A");   // not accepted by discovery
    // Two records are needed: one for a unit that discovery accepts and one for a unit it rejects.
    // Only a successful identification may set the seen flag.
    NodeRecord node, unknown;
    EXPECT_FALSE (node.seen()) << "a new record";
    for (NodeRecord* record : { &node, &unknown })
        record->setEngine (&engine());

    EXPECT_FALSE (unknown.initFromNetwork (0x400701));
    EXPECT_FALSE (unknown.seen());
    ASSERT_TRUE (node.initFromNetwork (0x400700));
    EXPECT_TRUE (node.seen()) << "identified";

    // The controller clears it before a re-scan; taking an address and reading the identity
    // there leaves it clear.
    node.setSeen (false);
    network().clearLog();
    node.setAddress (address);
    EXPECT_FALSE (frames().empty()) << "the identity was read at the new address";
    EXPECT_FALSE (node.seen());

    network().setFault (0x400700, 0x08, sim::SimFault::silence (3));
    EXPECT_TRUE (node.ping()) << "the fourth try is answered";
    EXPECT_TRUE (node.seen());

    network().setFault (0x400700, 0x08, sim::SimFault::silence());
    EXPECT_FALSE (node.ping());
    EXPECT_FALSE (node.seen());

    // Set by hand because the failed ping has already cleared it. This shows that a ping without
    // an address clears the flag too, although it sends nothing.
    node.setSeen (true);
    EXPECT_FALSE (node.ping()) << "no address any more";
    EXPECT_FALSE (node.seen());
}

// A TE channel has no traffic of its own. Its ping succeeds as long as the engine still has a unit
// at the shared address, and parsing afterwards finds no status to take, even though the device
// would report a temperature.
TEST_F (NodeStatus, TeChannelPingFollowsItsSubwoofer)
{
    const int address = addAddressedDevice (0x400600, "TE615A");
    RecordingModel model ("TEMonitorGen1");
    auto channel = recordWithModel (0x400600, model, true);
    device (0x400600).state.nodeStatus.temperature = 40;

    network().clearLog();
    EXPECT_TRUE (channel->ping());
    EXPECT_TRUE (channel->seen());
    channel->parseStatusReply();
    EXPECT_TRUE (frames().empty());
    EXPECT_EQ (channel->statusMode(), 0);

    engine().setUniqueId (address, 0);   // the subwoofer is gone
    EXPECT_FALSE (channel->ping());
    EXPECT_FALSE (channel->seen());
    EXPECT_FALSE (channel->online());
    EXPECT_TRUE (frames().empty());
}

// ---- status records ----

TEST_F (NodeStatus, StatusRecordsOfTheTwowayGen2PingReply)
{
    struct Row
    {
        // A reply is five bytes longer than this data, so "47 01" makes a 7-byte reply and "02 04
        // 41 1E" a 9-byte one. That length decides whether state code 1 is set.
        const char* data;          // ping reply data after the status byte
        int statusMode;
        int temperature, inputLevel, out43, out44, out45, level46, value48;
        std::array<int, 4> words;
        bool protection, clip;
        int outputLevel;
        size_t muteLedFrames;      // updateState runs: the node is "notplaced" (0x07) and state code 1 sends
        bool refusedAfter = false; // then a reply without 0x09 is parsed (see below)
    };
    const int N = NodeRecord::kNoLevel;
    // Levels and temperature are signed bytes: "42 D8" is 216 - 256 = -40. Tags 0x90 to 0x93 fill
    // the four words, high byte first, so "91 12 34" puts 0x1234 = 4660 into the second. Events
    // are single bytes without a value: 0x02 turns protection on, 0x03 turns it off and 0x04
    // reports clip, which is why "02 03" ends with protection off.
    const Row rows[] = {
        // no data: the state code stays, the values keep their defaults
        { "", 0, 0, N, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 0 },
        // 7- and 9-byte replies set state code 1 without updateState ...
        { "47 01", 1, 0, N, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 0 },
        { "41 20", 1, 32, N, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 0 },
        { "C5 10", 1, 0, N, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 0 },
        { "02 04 41 1E", 1, 30, N, N, N, N, N, 0, { 0, 0, 0, 0 }, true, true, N, 0 },
        { "02 03", 1, 0, N, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 0 },
        // ... unless tag 0x47 gives another code: then updateState runs (no frame in code 2)
        { "47 02 42 D8", 2, 0, -40, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 0 },
        // a longer reply changes the code only through tag 0x47; updateState runs once, after the reply
        { "47 01 42 D8 41 E2", 1, -30, -40, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 1 },
        { "47 01 48 05 90 00 01 93 FF FF 02", 1, 0, N, N, N, N, N, 5, { 1, 0, 0, 65535 }, true, false, N, 1 },
        // output levels
        { "42 D8 43 EC 44 F6 45 E2", 0, 0, -40, -20, -10, -30, N, 0, { 0, 0, 0, 0 }, false, false, -20, 0 },
        { "43 EC 44 F6 45 F1", 0, 0, N, -20, -10, -15, N, 0, { 0, 0, 0, 0 }, false, false, -10, 0 },
        // two-byte word, skipped two- and one-byte values, an ignored event, level 0x46
        { "91 12 34 85 AA BB 4A 07 05 46 F0", 0, 0, N, N, N, N, -16, 0, { 0, 4660, 0, 0 }, false, false, N, 0 },
        // a value that would run into the CRC is not taken
        { "91 12", 1, 0, N, N, N, N, N, 0, { 0, 0, 0, 0 }, false, false, N, 0 },
        // a reply without 0x09 resets temperature, levels and flags; words, value 0x48 and code stay
        { "41 1E 42 D8 43 EC 46 F0 48 07 02 04", 0, 0, N, N, N, N, N, 7, { 0, 0, 0, 0 }, false, false, N, 0, true },
    };

    uint32_t id = 0x400700;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.data);
        // A new device and record for each row, so the defaults in the table hold and no value is
        // carried over from the row before.
        auto node = twowayGen2Node (++id);
        device (id).state.nodeStatus.pingData = sim::fromHex (row.data);

        network().clearLog();
        ASSERT_TRUE (node->ping());
        node->parseStatusReply();
        if (row.refusedAfter)
        {
            // A ping is answered only with 0x09; the one other user of the node's message is the
            // IP address read, which leaves such a reply there when both its requests are refused.
            device (id).state.nodeStatus.ipAddressRefused = true;
            network().setFault (id, 0x54, sim::SimFault::refusal());
            ASSERT_EQ (node->ipAddressText(), "");
            node->parseStatusReply();
        }
        EXPECT_EQ (node->statusMode(), row.statusMode);
        EXPECT_EQ (node->temperature(), row.temperature);
        EXPECT_EQ (node->inputLevel(), row.inputLevel);
        EXPECT_EQ (node->outputLevel43(), row.out43);
        EXPECT_EQ (node->outputLevel44(), row.out44);
        EXPECT_EQ (node->outputLevel45(), row.out45);
        EXPECT_EQ (node->level46(), row.level46);
        EXPECT_EQ (node->statusValue48(), row.value48);
        EXPECT_EQ (node->statusWords(), row.words);
        EXPECT_EQ (node->isProtectionOn(), row.protection);
        EXPECT_EQ (node->isClipOn(), row.clip);
        EXPECT_EQ (node->outputLevel(), row.outputLevel);
        // Only 0x2B requests are counted, because the log also holds the ping and, in the last
        // row, the address requests.
        EXPECT_EQ (frames (0x2B).size(), row.muteLedFrames);
    }
}

TEST_F (NodeStatus, StatusValuesChangeBetweenPings)
{
    auto node = twowayGen2Node (0x400800);
    // A reference into the simulated device: each change below shows up in the reply to the next
    // ping.
    auto& status = device (0x400800).state.nodeStatus;
    // An ASSERT in a lambda leaves only the lambda, so after a failed ping the test goes on and
    // the checks below report old values.
    const auto poll = [&] {
        ASSERT_TRUE (node->ping());
        node->parseStatusReply();
    };

    status.temperature = 35;
    status.inputLevel = -12;
    status.protection = true;
    status.clip = true;
    poll();
    EXPECT_EQ (node->temperature(), 35);
    EXPECT_EQ (node->inputLevel(), -12);
    EXPECT_TRUE (node->isProtectionOn());
    EXPECT_TRUE (node->isClipOn());

    // Clip is that of the latest status; protection stays until its end event.
    status.temperature = 41;
    status.protection.reset();
    status.clip = false;
    status.inputLevel.reset();
    poll();
    EXPECT_EQ (node->temperature(), 41);
    EXPECT_EQ (node->inputLevel(), -12) << "values persist between polls";
    EXPECT_TRUE (node->isProtectionOn());
    EXPECT_FALSE (node->isClipOn());

    // An explicit false makes the device report the end event. The empty value used before it
    // reports nothing about protection, and the record therefore kept it on.
    status.protection = false;
    poll();
    EXPECT_FALSE (node->isProtectionOn());
}

TEST_F (NodeStatus, OtherClassesReportNoStatusValues)
{
    addAddressedDevice (0x400900, "U740A");
    RecordingModel model ("TwowayGen1");
    auto node = recordWithModel (0x400900, model);
    // The same bytes give a TwowayGen2 a temperature of 32. Here only the 7-byte length counts,
    // and the values stay at kNotAvailable, not at the defaults of a class that has them.
    device (0x400900).state.nodeStatus.pingData = sim::fromHex ("41 20");

    ASSERT_TRUE (node->ping());
    node->parseStatusReply();
    EXPECT_EQ (node->statusMode(), 1) << "the reply length rule holds for every class";
    EXPECT_EQ (node->temperature(), NodeRecord::kNotAvailable);
    EXPECT_EQ (node->inputLevel(), NodeRecord::kNotAvailable);
    EXPECT_EQ (node->outputLevel(), NodeRecord::kNotAvailable);
    EXPECT_FALSE (node->isProtectionOn());
    EXPECT_FALSE (node->isClipOn());
}

// ---- IP address ----

TEST_F (NodeStatus, IpAddressIsReadOnEitherPath)
{
    const int address = addAddressedDevice (0x400A00, "Z110B");
    RecordingModel model ("AesEbuDevGen2");
    auto node = recordWithModel (0x400A00, model);
    auto& status = device (0x400A00).state.nodeStatus;
    const std::string first = frame ({ (uint8_t) address, 0x58, 0x81, 0x00 });
    const std::string second = frame ({ (uint8_t) address, 0x54, 0x81, 0x00 });

    network().clearLog();
    EXPECT_EQ (node->ipAddressText(), "192.168.1.20");
    EXPECT_EQ (frames(), std::vector<std::string> ({ first }));

    // With this set the device refuses 0x58 in the way that makes the record go on to 0x54. The
    // address is changed as well, so the result cannot be one left over from the first read.
    status.ipAddressRefused = true;
    status.ipAddress = { 10, 0, 0, 254 };
    network().clearLog();
    EXPECT_EQ (node->ipAddressText(), "10.0.0.254");
    EXPECT_EQ (frames(), std::vector<std::string> ({ first, second }));

    // The second request depends on the kind of refusal, not on refusal alone. Here the record
    // stops after 0x58 and returns an empty text.
    network().setFault (0x400A00, 0x58, sim::SimFault::refusal (-1, 0x0A));   // refused without the marker
    network().clearLog();
    EXPECT_EQ (node->ipAddressText(), "");
    EXPECT_EQ (frames(), std::vector<std::string> ({ first }));

    node->setAddress (0);
    network().clearLog();
    EXPECT_EQ (node->ipAddressText(), "") << "offline";
    EXPECT_TRUE (frames().empty());
}
} // namespace

// ---- signal sensing ----

TEST (NodeSignalSensing, StartsPresentWithTheDefaults)
{
    NodeRecord node;
    EXPECT_TRUE (node.signalPresent());
    EXPECT_EQ (node.silenceCount(), 0);
    EXPECT_EQ (node.zpsDelay(), 0);
    EXPECT_EQ (node.zpsThreshold(), -75);
}

// The count goes up by one for each parsed reply whose input level is below the threshold, and the
// signal is absent once it reaches 60 times the delay. A level equal to the threshold is already
// loud enough: with -75, a reply of -76 counts and one of -75 sets the count back to 0. The count
// does not stop at the limit, as the 61 in the first row shows.
TEST_F (NodeStatus, SilentRepliesCountTowardsAnAbsentSignal)
{
    struct Step
    {
        int inputLevel;
        int replies;
        bool present;     // after the replies
        int count;
    };
    struct Row
    {
        const char* what;
        int delay;
        int threshold;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        { "delay 1: absent at the 60th silent reply", 1, -75,
          { { -80, 59, true, 59 }, { -80, 1, false, 60 }, { -80, 1, false, 61 }, { -75, 1, true, 0 } } },
        { "delay 2: absent at the 120th", 2, -75, { { -76, 119, true, 119 }, { -76, 1, false, 120 } } },
        { "a reply at the threshold starts the count again", 1, -68,
          { { -70, 30, true, 30 }, { -68, 1, true, 0 }, { -70, 59, true, 59 }, { -70, 1, false, 60 } } },
        { "the first loud reply brings the signal back", 1, -61, { { -62, 60, false, 60 }, { -20, 1, true, 0 } } },
        { "delay 0 never counts", 0, -75, { { -120, 100, true, 0 } } },
        { "a negative delay (never) does not count", -1, -75, { { -120, 100, true, 0 } } },
    };

    uint32_t uniqueId = 0x401000;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto node = twowayGen2Node (++uniqueId);
        node->setZpsDelay (row.delay);
        node->setZpsThreshold (row.threshold);
        auto& status = device (uniqueId).state.nodeStatus;
        // The steps of a row share one record, so the count runs on: 59 silent replies leave the
        // signal present, and the single reply of the next step makes it absent.
        for (const auto& step : row.steps)
        {
            status.inputLevel = step.inputLevel;
            for (int i = 0; i < step.replies; ++i)
            {
                ASSERT_TRUE (node->ping());
                node->parseStatusReply();
            }
            EXPECT_EQ (node->signalPresent(), step.present) << "level " << step.inputLevel;
            EXPECT_EQ (node->silenceCount(), step.count) << "level " << step.inputLevel;
        }
    }
}

TEST_F (NodeStatus, ClassesWithoutStatusRecordsNeverCountSilence)
{
    addAddressedDevice (0x401100, "U740A");
    RecordingModel model ("TwowayGen1");
    auto node = recordWithModel (0x401100, model);
    node->setZpsDelay (1);
    // 0xB0 is -80, below the default threshold of -75. With a delay of 1, a class that counts
    // silence would lose its signal at the 60th reply, so 61 replies are enough to show that this
    // class does not count.
    device (0x401100).state.nodeStatus.pingData = sim::fromHex ("42 B0");
    for (int i = 0; i < 61; ++i)
    {
        ASSERT_TRUE (node->ping());
        node->parseStatusReply();
    }
    EXPECT_TRUE (node->signalPresent());
    EXPECT_EQ (node->silenceCount(), 0);
}
} // namespace
} // namespace TAV_FILE_ID
