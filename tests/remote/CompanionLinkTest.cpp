/*
 * Runs the client against a simulated companion over a real loopback connection and checks both
 * directions. Outgoing, the tests look at the bytes of the bypass message and at what the
 * reference controller is told when the connection comes or goes. Incoming, they send valid,
 * unusable, oversized and cut messages and look at what the client keeps and whether it stays
 * connected. Connection events need the message loop, so tests wait with pumpUntil() before they
 * check a result.
 */
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "remote/HoIPCClient.h"
#include "sim/SimCompanion.h"
#include "sim/SimHidBackend.h"
#include "sim/SimReferenceController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using AddressOne = uitest::PageRig::AddressOne;

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

std::vector<uint8_t> bytesOf (const std::string& text)
{
    return { text.begin(), text.end() };
}

// The client on the page rig (the reference controller at address 1) and a stand-in companion
// on a free loopback port. Events of the connection reach the client as the message loop runs.
class CompanionLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (AddressOne::referenceController));
        ASSERT_TRUE (companion.isListening());
    }

    // Runs the message loop until the condition holds (10 s at most).
    bool pumpUntil (const std::function<bool()>& condition)
    {
        // The loop runs in slices of 5 ms so that the condition is looked at often. A timeout is
        // not a failure by itself: the condition is evaluated once more and returned, and the
        // caller decides what it means.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! condition() && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return condition();
    }

    // Calls the timer's callback directly, so the attempt is made at once instead of at the next
    // tick. The client counts as connected on return, while the companion's side may notice later
    // and is waited for.
    void connect (HoIPCClient& client)
    {
        client.timerCallback();
        ASSERT_TRUE (client.isConnected());
        ASSERT_TRUE (pumpUntil ([this] { return companion.isConnected(); }));
    }

    sim::SimReferenceController& referenceController()
    {
        // The cast to a reference throws if device 0 is of another type, so a wrongly started rig
        // ends the test here.
        return dynamic_cast<sim::SimReferenceController&> (rig.controllerRig.network().device (0));
    }

    void setOutput (const juce::String& out)
    {
        // The whole record is read and written back, so the other connector settings keep their
        // values.
        auto record = adapter().connectorSettings();
        record.out = out;
        adapter().conn.set (record);
    }

    Adapter& adapter() { return *rig.controller().getAdapter(); }

    uitest::PageRig rig;
    sim::SimCompanion companion;
};

TEST_F (CompanionLinkTest, WithNothingListeningItStaysUnconnectedAndSendsNothing)
{
    // The port was in use a moment ago and is now closed, so the attempt is refused by a real
    // address without a listener.
    const int port = companion.port();
    companion.stopListening();
    HoIPCClient client (rig.controller(), port);
    client.timerCallback();
    EXPECT_FALSE (client.isConnected());
    client.sendTesselIdBypass();
    EXPECT_FALSE (adapter().audioSettings().tid);
    EXPECT_EQ (companion.connectionCount(), 0);
}

TEST_F (CompanionLinkTest, TheBypassMessageIsFramedMultiLineJsonEndingInAZeroByte)
{
    struct Row
    {
        const char* out;
        const char* header;
        const char* text;
    };
    // The header is four fixed bytes and the length, low byte first. The length counts the closing
    // zero byte: the "true" text has 30 characters, so 31 = 1F; "false" is one longer, so 32 = 20.
    const Row rows[] = {
        { "HEADPHONE", "2C 9E B4 F2 1F 00 00 00", "{\r\n  \"tesselIDBypass\": true\r\n}" },
        { "ANALOG", "2C 9E B4 F2 20 00 00 00", "{\r\n  \"tesselIDBypass\": false\r\n}" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.out);
        HoIPCClient client (rig.controller(), companion.port());
        connect (client);
        setOutput (row.out);
        EXPECT_EQ (client.buildTesselIdBypassMessage(), row.text);
        client.sendTesselIdBypass();

        auto expected = sim::fromHex (row.header);
        const auto text = bytesOf (row.text);
        expected.insert (expected.end(), text.begin(), text.end());
        expected.push_back (0);
        // Waits for at least the expected size, then compares everything received, so surplus
        // bytes that have arrived fail the row too.
        ASSERT_TRUE (pumpUntil ([&] { return companion.receivedBytes().size() >= expected.size(); }));
        EXPECT_EQ (sim::toHex (companion.receivedBytes()), sim::toHex (expected));
    }
}

TEST_F (CompanionLinkTest, TheReferenceControllerHearsWhetherTheCompanionIsThere)
{
    HoIPCClient client (rig.controller(), companion.port());
    CountingListener changes;
    client.addChangeListener (&changes);
    // Whatever the rig's start sent is dropped, so the sizes checked below count only messages
    // from here on.
    referenceController().messages.clear();

    connect (client);
    ASSERT_EQ (referenceController().messages.size(), 1u);
    const juce::String connected = referenceController().messages[0];
    EXPECT_TRUE (connected.contains ("\"audio\"")) << connected;
    // White space is removed so that the check does not depend on how the JSON is laid out.
    EXPECT_TRUE (connected.removeCharacters (" \r\n\t").contains ("\"tid\":true")) << connected;
    EXPECT_FALSE (connected.contains ("\"mode\"")) << "only the changed key: " << connected;
    EXPECT_FALSE (connected.contains ("\"bm\"")) << connected;
    EXPECT_TRUE (adapter().audioSettings().tid);

    // Repeats the callback without a new connection. Listeners are told again, which is the second
    // of the three changes counted below, but the controller is not.
    client.connectionMade();
    EXPECT_EQ (referenceController().messages.size(), 1u) << "tid already true: nothing sent";

    companion.closeConnection();
    ASSERT_TRUE (pumpUntil ([&] { return ! client.isConnected(); }));
    ASSERT_EQ (referenceController().messages.size(), 2u);
    EXPECT_TRUE (juce::String (referenceController().messages[1]).removeCharacters (" \r\n\t").contains ("\"tid\":false"));
    EXPECT_FALSE (adapter().audioSettings().tid);
    // The result is left unchecked because the next line compares the count and shows the actual
    // number on failure.
    pumpUntil ([&] { return changes.count >= 3; });
    EXPECT_EQ (changes.count, 3) << "made twice, lost once";

    companion.stopListening();   // its timer may have connected again meanwhile
    ASSERT_TRUE (pumpUntil ([&] { return ! client.isConnected(); }));
    client.timerCallback();
    EXPECT_FALSE (client.isConnected()) << "nobody listens";
    // From here the test does not call timerCallback(), so the connection has to come from the
    // client's own running timer.
    ASSERT_TRUE (companion.listen());
    EXPECT_TRUE (pumpUntil ([&] { return client.isConnected(); })) << "its timer connects again";
    client.removeChangeListener (&changes);
}

TEST_F (CompanionLinkTest, ReceivedObjectsAreKeptAndAnythingElseIgnored)
{
    HoIPCClient client (rig.controller(), companion.port());
    CountingListener changes;
    client.addChangeListener (&changes);
    connect (client);
    // The connection's own change message comes first; only what the messages change is counted.
    ASSERT_TRUE (pumpUntil ([&] { return changes.count >= 1; }));
    changes.count = 0;

    // This message carries a closing zero byte, as the client's own messages do.
    auto hello = bytesOf ("{\"message\":\"Hello\",\"connectedToKVD\":true}");
    hello.push_back (0);
    ASSERT_TRUE (companion.sendMessage (hello));
    ASSERT_TRUE (pumpUntil ([&] { return client.lastMessage() == "Hello"; }));
    EXPECT_TRUE (client.lastConnectedToKvd());
    pumpUntil ([&] { return changes.count >= 1; });
    EXPECT_EQ (changes.count, 1);

    // Plain text, an array, a bare string and an object cut short: none yields an object, and none
    // may end the connection. The valid object sent after them marks the end, since messages on
    // one connection arrive in order; once it has taken effect, the four before it have been dealt
    // with.
    for (const char* ignored : { "not json", "[1, 2]", "\"text\"", "{\"message\":" })
        ASSERT_TRUE (companion.sendMessage (std::string (ignored)));
    ASSERT_TRUE (companion.sendMessage (std::string ("{\"connectedToKVD\":false}")));
    ASSERT_TRUE (pumpUntil ([&] { return ! client.lastConnectedToKvd(); }));
    pumpUntil ([&] { return changes.count >= 2; });
    EXPECT_EQ (changes.count, 2) << "only the last one parsed";
    EXPECT_EQ (client.lastMessage(), "Hello") << "kept when the key is missing";
    EXPECT_TRUE (client.isConnected());
    client.removeChangeListener (&changes);
}

TEST_F (CompanionLinkTest, AnOversizedOrWronglyFramedMessageEndsTheConnection)
{
    // With the length read low byte first, these are the right first bytes with 0x40000000 (1
    // GiB), the right first bytes with 0x00010001 (65537, one above 64 KiB), and wrong first bytes
    // with a harmless length of 4.
    const char* heads[] = { "2C 9E B4 F2 00 00 00 40", "2C 9E B4 F2 01 00 01 00", "12 34 56 78 04 00 00 00" };
    HoIPCClient client (rig.controller(), companion.port());
    for (const char* head : heads)
    {
        SCOPED_TRACE (head);
        connect (client);
        // Taken before the bad header goes out, so that a reconnection made while the checks below
        // still wait is counted.
        const int before = companion.connectionCount();
        ASSERT_TRUE (companion.sendRaw (sim::fromHex (head)));
        EXPECT_TRUE (pumpUntil ([&] { return companion.peerClosed(); })) << "closed without a body sent";
        EXPECT_TRUE (pumpUntil ([&] { return ! client.isConnected(); }));
        EXPECT_TRUE (pumpUntil ([&] { return companion.connectionCount() > before; })) << "the timer reconnects";
    }
}

TEST_F (CompanionLinkTest, AMessageCutShortEndsTheConnectionWithNothingDelivered)
{
    HoIPCClient client (rig.controller(), companion.port());
    connect (client);
    auto cut = sim::SimCompanion::framed (bytesOf ("{\"message\":\"Cut\"}"));
    // The header still announces the full length, so the client is left waiting for three bytes
    // when the connection closes.
    cut.resize (cut.size() - 3);
    ASSERT_TRUE (companion.sendRaw (cut));
    companion.closeConnection();
    ASSERT_TRUE (pumpUntil ([&] { return ! client.isConnected(); }));
    EXPECT_EQ (client.lastMessage(), "");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
