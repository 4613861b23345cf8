/*
 * Exercises the audio and connector records of an adapter against a simulated reference controller
 * that talks in JSON texts. The query tests put a record in the adapter, give the simulator a raw
 * reply, and check what is stored, announced and sent back. The set tests start from a known
 * record and compare the exact messages that go out, which hold the changed members, or the whole
 * record when forced. Tables of rows share one adapter, so each row sets its starting record and
 * clears the recorded traffic before it acts. The last test shows the same records on a USB
 * adapter, where they are stored and nothing is sent.
 */
#include "ReferenceControllerFixture.h"

#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Texts = std::vector<std::string>;

namespace
{
// First byte after the address in a JSON text frame ("01 70 00 ..."). Faults are aimed at this
// command, so they hit JSON exchanges and leave other commands alone.
constexpr uint8_t kJsonText = 0x70;

// Starts from a default record and lets the caller change single fields, so a row states how it
// differs from the defaults.
template <class Record>
Record with (std::function<void (Record&)> change)
{
    Record r;
    change (r);
    return r;
}

// Naming the record type here is what lets the rows pass generic lambdas (auto& a): the type could
// not be deduced from such a lambda.
Z120AudioSettings audio (std::function<void (Z120AudioSettings&)> change) { return with<Z120AudioSettings> (std::move (change)); }
Z120ConnectorSettings connectors (std::function<void (Z120ConnectorSettings&)> change)
{
    return with<Z120ConnectorSettings> (std::move (change));
}

class AudioSection : public ReferenceControllerFixture
{
};

// Each row runs one query from a stored record and a reply. A missing bypass state reads as false:
// with true stored, {"enabled":true} alone stores false and calls the bypass with false. "enabled"
// and "tid" are not taken from the reply, so a reply holding only one of them changes nothing and
// the query returns false.
TEST_F (AudioSection, QueryTakesTheModeAndTheBypassState)
{
    struct Row
    {
        const char* what;
        Z120AudioSettings stored;
        std::string reply;
        Z120AudioSettings storedAfter;
        Texts calls;
        // The bypass state found in the record at the moment of each bypass call, one entry per
        // call.
        std::vector<bool> storedStateAtCall;
        bool fires;
        bool result;
    };
    const Z120AudioSettings defaults;
    const auto managed = audio ([] (auto& a) { a.bmEnabled = true; });
    const Row rows[] = {
        { "mode only", defaults, R"({"audio":{"mode":"MONO"}})", audio ([] (auto& a) { a.mode = "MONO"; }), {}, {}, true, true },
        { "state only", managed, R"({"audio":{"bm":{"enabled":true,"state":true}}})",
          audio ([] (auto& a) { a.bmEnabled = true; a.bmState = true; }), { "setBassManagementBypass true kvd" }, { true },
          true, true },
        { "state off", audio ([] (auto& a) { a.bmEnabled = true; a.bmState = true; }), R"({"audio":{"bm":{"enabled":true}}})",
          managed, { "setBassManagementBypass false kvd" }, { false }, true, true },
        { "\"enabled\" only", defaults, R"({"audio":{"bm":{"enabled":true}}})", defaults, {}, {}, false, false },
        { "\"tid\" only", defaults, R"({"audio":{"tid":true}})", defaults, {}, {}, false, false },
        { "\"enabled\" and \"tid\" missing keep theirs", audio ([] (auto& a) { a.bmEnabled = true; a.tid = true; }),
          R"({"audio":{"mode":"NORMAL"}})", audio ([] (auto& a) { a.bmEnabled = true; a.tid = true; }), {}, {}, false, false },
        { "\"mono\" over \"MONO\"", audio ([] (auto& a) { a.mode = "MONO"; }), R"({"audio":{"mode":"mono"}})",
          audio ([] (auto& a) { a.mode = "mono"; }), {}, {}, true, true },
        { "a state text beyond every double reads false", audio ([] (auto& a) { a.bmEnabled = true; a.bmState = true; }),
          R"({"audio":{"bm":{"enabled":true,"state":"1e999999999999"}}})", managed, { "setBassManagementBypass false kvd" },
          { false }, true, true },
        { "no member \"audio\"", defaults, R"({"vol":{"mode":"MONO"}})", defaults, {}, {}, false, false },
        { "a failed exchange", defaults, "", defaults, {}, {}, false, false },
    };
    recorder->hasBassManagedSubwoofer = true;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->audio.set (row.stored);
        network().clearFaults();
        // A row without a reply text stands for a failed exchange, made by refusing the JSON
        // command. Clearing the faults first keeps a refusal from reaching another row.
        if (row.reply.empty())
            setFault (kJsonText, sim::SimFault::refusal());
        controller->rawReplies["audio"] = row.reply;
        clearRecords();

        EXPECT_EQ (adapter->queryAudio(), row.result);
        EXPECT_EQ (describe (adapter->audioSettings()), describe (row.storedAfter));
        EXPECT_EQ (recorder->calls, row.calls);
        EXPECT_EQ (recorder->bmStateAtBypass, row.storedStateAtCall) << "the state is stored before the bypass is called";
        EXPECT_EQ (stateChanges() > 0, row.fires);
        // Only messages that name "audio" are ruled out here. A bypass change can send the volume
        // section too, as the next test shows.
        for (const auto& message : controller->messages)
            EXPECT_EQ (message.find ("audio"), std::string::npos) << "the record sent back matches what was reported: " << message;
    }
}

// The controller reports the bypass on while bass management is disabled. The reported state is
// stored and passed on first; only then is it turned off again, in the record and on the
// controller.
TEST_F (AudioSection, AReportedBypassWithoutBassManagementIsSentBackOff)
{
    controller->rawReplies["audio"] = R"({"audio": {"mode": "NORMAL", "bm": {"enabled": false, "state": true}}})";
    clearRecords();
    EXPECT_TRUE (adapter->queryAudio());
    // One bypass call, made while the record still held the reported true. The correction to false
    // does not cause a second call.
    EXPECT_EQ (recorder->bmStateAtBypass, std::vector<bool> { true });

    // Reduces the traffic to the two FF frames and the JSON texts, so that their order can be
    // compared without the query's own frames. Searching with rfind from position 0 is a test for
    // a prefix.
    std::vector<std::string> order;
    for (const auto& request : network().log())
    {
        const auto hex = request.plainHex();
        if (hex == "FF 2D 01" || hex == "FF 3D 00 01")
            order.push_back (hex);
        else if (hex.rfind ("01 70 00", 0) == 0)
            order.push_back ("set");
    }
    // The three "set" entries are the three messages checked below: two for the volume section,
    // then the one that turns the bypass off.
    EXPECT_EQ (order, (Texts { "FF 2D 01", "FF 3D 00 01", "set", "set", "set" }));
    EXPECT_EQ (controller->messages, (Texts { R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 0.0}})",
                                              R"({"audio": {"bm": {"enabled": false, "state": false}}})" }));
    EXPECT_FALSE (adapter->audioSettings().bmState);
    EXPECT_GT (stateChanges(), 0);
}

TEST_F (AudioSection, SetSendsWhatDiffers)
{
    struct Row
    {
        const char* what;
        Z120AudioSettings settings;
        bool force;
        Texts sent;
    };
    const Row rows[] = {
        { "equal", {}, false, {} },
        { "bypass state only: both members of \"bm\"", audio ([] (auto& a) { a.bmState = true; }), false,
          { R"({"audio": {"bm": {"enabled": false, "state": true}}})" } },
        { "mode and tid", audio ([] (auto& a) { a.mode = "DIFF"; a.tid = true; }), false,
          { R"({"audio": {"mode": "DIFF", "tid": true}})" } },
        { "forced defaults", {}, true, { R"({"audio": {"mode": "NORMAL", "bm": {"enabled": false, "state": false}, "tid": false}})" } },
        { "a mode text escaped as JSON, in ASCII",
          audio ([] (auto& a) { a.mode = juce::String (juce::CharPointer_UTF8 ("A\"B\\C\n\x01\xc3\xa9\xf0\x9f\x98\x80")); }), false,
          { R"({"audio": {"mode": "A\"B\\C\n\u0001\u00e9\ud83d\ude00"}})" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Every row is compared with the defaults, not with what the row before it stored.
        adapter->audio.set ({});
        clearRecords();
        adapter->setAudio (row.settings, row.force);
        EXPECT_EQ (controller->messages, row.sent);
        EXPECT_EQ (describe (adapter->audioSettings()), describe (row.settings));
        // Stricter than an empty message list: no frame of any kind may go out.
        if (row.sent.empty())
        {
            EXPECT_TRUE (frames().empty());
        }
    }
}

class ConnectorSection : public ReferenceControllerFixture
{
};

// A field missing from the reply reads as its default, not as the stored value: with adjA stored
// as false, an empty "conn" turns it back to true. Out-of-range trims differ by form: the bare
// number -1e999 makes the whole reply unusable and the stored 3 stays, while the same kind of
// value in quotes reads as 0 and replaces the 3.
TEST_F (ConnectorSection, QueryStoresEveryFieldThatDiffers)
{
    struct Row
    {
        const char* what;
        Z120ConnectorSettings stored;
        std::string reply;
        Z120ConnectorSettings storedAfter;
        bool result;
    };
    const Z120ConnectorSettings defaults;
    const auto fixedAnalog = connectors ([] (auto& c) { c.adjA = false; });
    const auto analogIn = connectors ([] (auto& c) { c.in = "ANALOG"; c.out = "DIGITAL"; c.in24dBu = false; c.usbTrim = 2.5; });
    const Row rows[] = {
        { "a missing \"adjA\" reads true", fixedAnalog, R"({"conn":{}})", defaults, true },
        { "identical", fixedAnalog, R"({"conn":{"adjA":false}})", fixedAnalog, false },
        { "several fields", defaults, R"({"conn":{"in":"ANALOG","out":"DIGITAL","in24dBu":false,"usbTrim":2.5}})", analogIn, true },
        { "texts compare case-sensitively", analogIn, R"({"conn":{"in":"analog","out":"DIGITAL","in24dBu":false,"usbTrim":2.5}})",
          connectors ([] (auto& c) { c.in = "analog"; c.out = "DIGITAL"; c.in24dBu = false; c.usbTrim = 2.5; }), true },
        { "a trim beyond the double range: no JSON", connectors ([] (auto& c) { c.ainTrim = 3; }),
          R"({"conn":{"ainTrim":-1e999}})", connectors ([] (auto& c) { c.ainTrim = 3; }), false },
        { "a text beyond the double range reads 0", connectors ([] (auto& c) { c.usbTrim = 3; }),
          R"({"conn":{"usbTrim":"-1e999999999999"}})", defaults, true },
        { "no member \"conn\"", fixedAnalog, R"({"audio":{}})", fixedAnalog, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->conn.set (row.stored);
        controller->rawReplies["conn"] = row.reply;
        clearRecords();
        EXPECT_EQ (adapter->queryConnectors(), row.result);
        EXPECT_EQ (describe (adapter->connectorSettings()), describe (row.storedAfter));
        // A change is announced exactly when the query returns true, and a connector query sends
        // nothing back.
        EXPECT_EQ (stateChanges() > 0, row.result);
        EXPECT_TRUE (controller->messages.empty());
    }
}

// No raw reply is set here, so the simulator answers from its own state after its controls are
// operated.
TEST_F (ConnectorSection, TheControllersOwnSelectionsAreRead)
{
    controller->selectInput ("DIGITAL");
    controller->selectOutput ("ANALOG");
    EXPECT_TRUE (adapter->queryConnectors());
    EXPECT_EQ (adapter->connectorSettings().in, "DIGITAL");
    EXPECT_EQ (adapter->connectorSettings().out, "ANALOG");
    // The second query finds the record already equal, so it reports no change.
    EXPECT_FALSE (adapter->queryConnectors());

    controller->selectMode ("INV");
    controller->pressBassManagement();
    EXPECT_TRUE (adapter->queryAudio());
    EXPECT_EQ (adapter->audioSettings().mode, "INV");
    EXPECT_EQ (recorder->calls, Texts { "setBassManagementBypass true kvd" });
}

// After a connector message the volume section goes out twice, first with a ref of 0 and then with
// the stored one. Changing usbTrim to 1.5 with a ref of 3 therefore gives three messages. With
// equal connectors even the volume messages are left out.
TEST_F (ConnectorSection, SetSendsTheChangeAndTheVolumeSectionTwice)
{
    struct Row
    {
        const char* what;
        Z120ConnectorSettings settings;
        bool force;
        Texts sent;
    };
    // The order in the message is not the order in the struct: "out" is written before "in", while
    // the initialiser in the last row gives the input, ANALOG, first.
    const Row rows[] = {
        { "usbTrim alone", connectors ([] (auto& c) { c.usbTrim = 1.5; }), false,
          { R"({"conn": {"usbTrim": 1.5}})", R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 3.0}})" } },
        { "equal: nothing at all", {}, false, {} },
        { "forced defaults", {}, true,
          { R"({"conn": {"out": "HEADPHONE", "in": "USB_AUDIO", "adjA": true, "adjD": true, "in24dBu": true, "ainTrim": 0.0, "dinTrim": 0.0, "usbTrim": 0.0}})",
            R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 3.0}})" } },
        { "members in their order", connectors ([] (auto& c) { c = { "ANALOG", "DIGITAL", false, false, false, 1, -2, 0.25 }; }), false,
          { R"({"conn": {"out": "DIGITAL", "in": "ANALOG", "adjA": false, "adjD": false, "in24dBu": false, "ainTrim": 1.0, "dinTrim": -2.0, "usbTrim": 0.25}})",
            R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 3.0}})" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->conn.set ({});
        // The ref is 3 rather than 0, so the two volume messages can be told apart and a ref left
        // at 0 would show.
        adapter->vol.set (Z120VolumeSettings { -30, 0, 3, -60, false, false, -50, false });
        clearRecords();
        adapter->setConnectors (row.settings, row.force);
        EXPECT_EQ (controller->messages, row.sent);
        if (row.sent.empty())
        {
            EXPECT_TRUE (frames().empty());
        }
        EXPECT_EQ (describe (adapter->connectorSettings()), describe (row.settings));
        EXPECT_EQ (adapter->volumeSettings().ref, 3.0);
    }
}

// The refusal is used up by the connector message, so both volume messages get through. The new
// output is stored although the controller refused it, and the adapter ends up offline.
TEST_F (ConnectorSection, TheVolumeWritesFollowARefusedConnectorMessage)
{
    adapter->vol.set (Z120VolumeSettings { -30, 0, 3, -60, false, false, -50, false });
    clearRecords();
    setFault (kJsonText, sim::SimFault::refusal (1));
    adapter->setConnectors (connectors ([] (auto& c) { c.out = "ANALOG"; }), false);
    EXPECT_EQ (controller->messages, (Texts { R"({"vol": {"ref": 0.0}})", R"({"vol": {"ref": 3.0}})" }));
    EXPECT_EQ (adapter->connectorSettings().out, "ANALOG");
    EXPECT_FALSE (adapter->online.load());
}

// A mute stored (from MIDI, say) while the connector change's volume echo goes out stays: the
// echo's second message is made from the record as it is then.
TEST_F (ConnectorSection, AMuteStoredDuringTheVolumeEchoStays)
{
    adapter->vol.set (Z120VolumeSettings { -30, 0, 3, -60, false, false, -50, false });
    clearRecords();
    // Runs inside the exchange, when the first volume message arrives, and so places the mute
    // between the two messages.
    controller->onMessage = [this] (const std::string& message) {
        if (message == R"({"vol": {"ref": 0.0}})")
            adapter->vol.update ([] (Z120VolumeSettings& v) { v.mute = true; });
    };
    adapter->setConnectors (connectors ([] (auto& c) { c.out = "ANALOG"; }), false);
    controller->onMessage = nullptr;
    EXPECT_EQ (controller->messages.back(), R"({"vol": {"ref": 3.0}})") << "no mute sent back off";
    EXPECT_TRUE (adapter->volumeSettings().mute);
    EXPECT_EQ (adapter->volumeSettings().ref, 3.0);
}

// One infinite trim, which JSON cannot express, rejects the whole change: the valid new output is
// not stored either.
TEST_F (ConnectorSection, ATrimThatIsNotFiniteIsNeitherSentNorStored)
{
    adapter->conn.set ({});
    clearRecords();
    adapter->setConnectors (connectors ([] (auto& c) { c.out = "ANALOG"; c.usbTrim = std::numeric_limits<double>::infinity(); }),
                            false);
    EXPECT_TRUE (frames().empty()) << "neither the connectors nor the volume writes";
    EXPECT_EQ (describe (adapter->connectorSettings()), describe (Z120ConnectorSettings {}));
}

// Forced writes would send every member to a reference controller. A USB adapter still keeps the
// values in its records.
TEST_F (AdapterFixture, AUsbAdapterKeepsTheAudioAndConnectorRecordsWithoutSending)
{
    addUsbAdapter (5);
    auto adapter = onlineAdapter();
    adapter->setAudio (audio ([] (auto& a) { a.mode = "MONO"; }), true);
    adapter->setConnectors (connectors ([] (auto& c) { c.usbTrim = 1.5; }), true);
    EXPECT_TRUE (frames().empty());
    EXPECT_EQ (adapter->audioSettings().mode, "MONO");
    EXPECT_EQ (adapter->connectorSettings().usbTrim, 1.5);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
