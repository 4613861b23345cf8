// The reference controller's reported volume and audio sections carried through the real
// controller: its operations answer the adapter with the echoes the controller must receive.
#include "ControllerTestSupport.h"
#include "sim/SimReferenceController.h"

#include <optional>
#include <sstream>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using controllertest::SwitchesOff;
using controllertest::CountingListener;
using Texts = std::vector<std::string>;

namespace
{
// Frames are recognised by their leading bytes: address, command, then, for JSON text, a chunk
// marker, with the characters starting at index kTextStart. The bypass goes out in two forms, and
// the second has a zero before the state byte: on is "FF 2D 01" and then "FF 3D 00 01".
constexpr uint8_t kJsonText = 0x70;
constexpr uint8_t kSetChunk = 0x00;
constexpr uint8_t kBypassFlag = 0x2D;
constexpr uint8_t kBypassFlagAfterZero = 0x3D;
constexpr size_t kTextStart = 3;

// The simulated reference controller, noting the adapter's stored bypass state at the moment
// the bass-management bypass broadcast reaches it.
class WatchingReferenceController : public sim::SimReferenceController
{
public:
    using SimReferenceController::SimReferenceController;

    // The state is noted before the base class handles the request, so the entry shows what the
    // adapter held when the broadcast arrived. Only the first of the two bypass forms is noted,
    // which gives one entry per switch instead of two.
    void handleCommand (const sim::SimRequest& request, sim::SimReply& reply) override
    {
        if (watched != nullptr && request.isBroadcast() && request.command() == kBypassFlag)
            storedStateAtBypass.push_back (watched->audioSettings().bmState);
        SimReferenceController::handleCommand (request, reply);
    }

    // Stays null until start() has linked the adapter, so broadcasts sent while linking leave no
    // entry. Not owned.
    Adapter* watched = nullptr;
    // The tests compare the whole vector with a single element, so a second bypass broadcast
    // within one query would fail them too.
    std::vector<bool> storedStateAtBypass;
};

// A controller on the simulated network with the watching reference controller at address 1,
// linked by one pass; its broadcasters counted.
struct ReferenceControllerRig
{
    // The raw pointer is taken before the unique_ptr is moved into the network, which owns the
    // device from then on. A failed add is reported with EXPECT because ASSERT macros cannot
    // return from a constructor.
    ReferenceControllerRig()
    {
        auto device = std::make_unique<WatchingReferenceController> (sim::makeAdapterState (6));
        referenceController = device.get();
        EXPECT_TRUE (rig.network().addDevice (std::move (device)));
    }

    // The listeners are members of this struct, so they are taken off the broadcasters while both
    // still exist. The null check covers a rig without a controller, and removing a listener that
    // start() never got round to adding does nothing.
    ~ReferenceControllerRig()
    {
        if (rig.controller != nullptr)
        {
            rig.controller->levelChanged.removeChangeListener (&levelChanges);
            rig.controller->controllerStateChanged.removeChangeListener (&stateChanges);
        }
    }

    ::testing::AssertionResult start()
    {
        auto started = rig.start();
        if (! started)
            return started;
        // A single pass has to bring the adapter online. Only after that are the adapter handed to
        // the device and the listeners attached, so the linking itself is neither noted nor
        // counted.
        rig.passes (1);
        if (! rig.adapter().online.load())
            return ::testing::AssertionFailure() << "the reference controller was not linked";
        referenceController->watched = &rig.adapter();
        rig.controller->levelChanged.addChangeListener (&levelChanges);
        rig.controller->controllerStateChanged.addChangeListener (&stateChanges);
        return ::testing::AssertionSuccess();
    }

    // Forgets what was sent and announced so far.
    void clearRecords()
    {
        rig.network().clearLog();
        referenceController->messages.clear();
        referenceController->storedStateAtBypass.clear();
        // Changes still pending are delivered before the counters go to zero. In the other order a
        // change from the preparation would arrive at the next dispatch and be counted for the
        // query under test.
        dispatch();
        levelChanges.count = 0;
        stateChanges.count = 0;
    }

    void dispatch()
    {
        // Change messages are asynchronous, so they are delivered here on the spot. Several
        // pending changes of one broadcaster merge into one callback, which is why the tests ask
        // only whether a count is above zero.
        rig.controller->levelChanged.dispatchPendingMessages();
        rig.controller->controllerStateChanged.dispatchPendingMessages();
    }

    // The bypass broadcasts and the set messages as they went out, in one list.
    Texts bypassFramesAndMessages()
    {
        // Long messages arrive in chunks, and a zero byte ends the text. Chunks are joined until
        // that zero, so a message takes its place in the list where its last chunk was sent:
        // {"vol": {"re followed by f": 0.0}} and a zero gives one entry.
        Texts order;
        std::string message;
        for (const auto& request : rig.network().log())
        {
            const auto& plain = request.plain;
            if (plain.size() > 1 && plain[0] == sim::kBroadcast && (plain[1] == kBypassFlag || plain[1] == kBypassFlagAfterZero))
                order.push_back (request.plainHex());
            else if (plain.size() > kTextStart && plain[0] == sim::kAdapterAddress && plain[1] == kJsonText && plain[2] == kSetChunk)
            {
                // The size check above keeps this start within the frame. Without a zero, the
                // search returns the end of the frame, the rest is appended and the message stays
                // open for the next chunk.
                const auto end = std::find (plain.begin() + (std::ptrdiff_t) kTextStart, plain.end(), 0);
                message.append (plain.begin() + (std::ptrdiff_t) kTextStart, end);
                if (end != plain.end())
                {
                    order.push_back (message);
                    message.clear();
                }
            }
        }
        return order;
    }

    // Declared before the rig, so that the controller goes first.
    CountingListener levelChanges;
    CountingListener stateChanges;
    SwitchesOff switchesOff;
    ControllerRig rig;
    // Points into the device owned by the rig's network, so it is valid only as long as the rig.
    WatchingReferenceController* referenceController = nullptr;
};

// Starts from a default record, so a table row names only the fields in which it differs.
Z120VolumeSettings volume (std::function<void (Z120VolumeSettings&)> change)
{
    Z120VolumeSettings v;
    change (v);
    return v;
}

Z120AudioSettings audio (std::function<void (Z120AudioSettings&)> change)
{
    Z120AudioSettings a;
    change (a);
    return a;
}

// Records are compared as text so that a failure prints all their fields. The stream writes six
// significant digits, so -23.37 and its float neighbour -23.3700008 both read "-23.37" and count
// as equal.
std::string describe (const Z120VolumeSettings& v)
{
    std::ostringstream s;
    s << "level " << v.level << " max " << v.max << " ref " << v.ref << " start " << v.start << " mute " << v.mute
      << " dim " << v.dim << " preset " << v.presetLevel << "/" << v.presetState;
    return s.str();
}

// The pair after "bm" is enabled, then state: "bm 1/0" is bass management on without bypass.
std::string describe (const Z120AudioSettings& a)
{
    std::ostringstream s;
    s << "mode " << a.mode << " bm " << a.bmEnabled << "/" << a.bmState << " tid " << a.tid;
    return s.str();
}

const Z120VolumeSettings kVolumeDefaults {};
const std::string kRefOnly = R"({"vol": {"ref": 0.0}})";

TEST (ControllerReferenceController, VolumeReportsGoThroughTheVolumePath)
{
    struct Row
    {
        const char* what;
        Z120VolumeSettings stored;
        std::string reply;
        // What the controller was asked, read from what only its operations write: the setup's
        // volume, mute and dim, and levelChanged.
        std::optional<float> volumeCall;
        // An empty optional means that the operation must not have run, and the setup is then
        // expected to keep the stored value. An optional holding false is still a call, as when
        // the mute is taken off.
        std::optional<bool> muteCall;
        std::optional<bool> dimCall;
        Texts echoes;
        Z120VolumeSettings storedAfter;
        bool result;
    };
    // A reported field leads to a call only where it differs from the record; a missing "mute"
    // counts as off. The preset is handled before the level. With -60 stored, a reply of level -20
    // and preset -40 turned on sends -40 and then -20. With -55 both stored and reported, the
    // level is no news, so the preset's -40 remains.
    const Row rows[] = {
        { "a new level over the defaults", kVolumeDefaults, R"({"vol":{"level":-30}})", -30.0f, {}, {},
          { R"({"vol": {"level": -30.0, "ref": 0.0}})", kRefOnly, kRefOnly }, volume ([] (auto& v) { v.level = -30; }), true },
        { "no mute while muted unmutes", volume ([] (auto& v) { v.mute = true; }), R"({"vol":{}})", {}, false, {},
          { kRefOnly, R"({"vol": {"mute": false, "ref": 0.0}})" }, kVolumeDefaults, true },
        { "dim on", kVolumeDefaults, R"({"vol":{"level":-60,"dim":true}})", {}, {}, true,
          { kRefOnly, R"({"vol": {"dim": true, "ref": 0.0}})" }, volume ([] (auto& v) { v.dim = true; }), true },
        { "level, then mute, each against the record as it is then", kVolumeDefaults, R"({"vol":{"level":-30,"mute":true}})",
          -30.0f, true, {},
          { R"({"vol": {"level": -30.0, "ref": 0.0}})", kRefOnly, kRefOnly, kRefOnly, R"({"vol": {"mute": true, "ref": 0.0}})" },
          volume ([] (auto& v) { v.level = -30; v.mute = true; }), true },
        { "-23.37 echoed back is no change", volume ([] (auto& v) { v.level = -23.37; }), R"({"vol":{"level":-23.37}})", {}, {},
          {}, {}, volume ([] (auto& v) { v.level = -23.37; }), false },
        // The key went to the preset's level and the knob turned from there: the level that plays
        // is the one the controller shows.
        { "the preset turns on and the level moves past it", kVolumeDefaults,
          R"({"vol":{"level":-20,"preset":{"level":-40,"state":true}}})", -20.0f, {}, {},
          { R"({"vol": {"level": -40.0, "ref": 0.0}})", kRefOnly, kRefOnly, R"({"vol": {"level": -20.0, "ref": 0.0}})",
            kRefOnly, kRefOnly },
          volume ([] (auto& v) { v.level = -20; v.presetLevel = -40; v.presetState = true; }), true },
        { "the preset turns on at the level the record holds", volume ([] (auto& v) { v.level = -55; }),
          R"({"vol":{"level":-55,"preset":{"level":-40,"state":true}}})", -40.0f, {}, {},
          { R"({"vol": {"level": -40.0, "ref": 0.0}})", kRefOnly, kRefOnly },
          volume ([] (auto& v) { v.level = -40; v.presetLevel = -40; v.presetState = true; }), true },
        { "the preset turns off: the reply's level is stored",
          volume ([] (auto& v) { v.level = -40; v.presetLevel = -40; v.presetState = true; }),
          R"({"vol":{"level":-25,"preset":{"level":-40,"state":false}}})", -25.0f, {}, {},
          { R"({"vol": {"level": -25.0, "ref": 0.0}})", kRefOnly, kRefOnly },
          volume ([] (auto& v) { v.level = -25; v.presetLevel = -40; }), true },
    };

    // One rig serves all rows, so each row has to set every piece of state that it later checks.
    ReferenceControllerRig r;
    ASSERT_TRUE (r.start());
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The controller's own state matches the stored record, as after its last operation.
        r.rig.adapter().vol.set (row.stored);
        // This flag lives outside the setup and the adapter's record, so it is set separately;
        // otherwise the dim of the previous row would carry over.
        dimActive.store (row.stored.dim);
        r.rig.setup().storeVolumeLevel ((float) row.stored.level);
        r.rig.setup().volumeMute = row.stored.mute;
        r.rig.setup().volumeDim = row.stored.dim;
        r.referenceController->rawReplies["vol"] = row.reply;
        // Comes after the preparation, so that only the effects of the query are recorded.
        r.clearRecords();

        EXPECT_EQ (r.rig.adapter().queryVolume(), row.result);
        EXPECT_EQ (r.referenceController->messages, row.echoes);
        EXPECT_EQ (describe (r.rig.adapter().volumeSettings()), describe (row.storedAfter));
        EXPECT_EQ (r.rig.setup().getVolumeLevel(), row.volumeCall.value_or ((float) row.stored.level));
        EXPECT_EQ (r.rig.setup().volumeMute, row.muteCall.value_or (row.stored.mute));
        EXPECT_EQ (r.rig.setup().volumeDim, row.dimCall.value_or (row.stored.dim));
        EXPECT_EQ (dimActive.load(), row.dimCall.value_or (row.stored.dim));
        // The counters move only when pending changes are delivered, so this has to precede the
        // check of levelChanges.
        r.dispatch();
        // Tests whether the optionals are filled, not what they hold: in the unmute row muteCall
        // is false, yet a call is expected.
        const bool called = row.volumeCall || row.muteCall || row.dimCall;
        EXPECT_EQ (r.levelChanges.count > 0, called);
    }
}

TEST (ControllerReferenceController, AudioReportsTakeTheModeAndTheBypassState)
{
    struct Row
    {
        const char* what;
        Z120AudioSettings stored;
        std::string reply;
        Z120AudioSettings storedAfter;
        // The state the bypass must be switched to, or empty when no frame and no message may go
        // out.
        std::optional<bool> bypassCall;
        bool fires;
        bool result;
    };
    const Z120AudioSettings defaults;
    const auto managed = audio ([] (auto& a) { a.bmEnabled = true; });
    const auto bypassed = audio ([] (auto& a) { a.bmEnabled = true; a.bmState = true; });
    // Only the mode and the bypass state are taken over; "enabled" and "tid" alone leave the
    // record as it was and return false. A missing "state" reads as off, which ends the bypass in
    // the third row. Modes are compared with their case, so "mono" replaces "MONO".
    const Row rows[] = {
        { "mode only", defaults, R"({"audio":{"mode":"MONO"}})", audio ([] (auto& a) { a.mode = "MONO"; }), {}, true, true },
        { "state only", managed, R"({"audio":{"bm":{"enabled":true,"state":true}}})", bypassed, true, true, true },
        { "state off", bypassed, R"({"audio":{"bm":{"enabled":true}}})", managed, false, true, true },
        { "\"enabled\" only", defaults, R"({"audio":{"bm":{"enabled":true}}})", defaults, {}, false, false },
        { "\"tid\" only", defaults, R"({"audio":{"tid":true}})", defaults, {}, false, false },
        { "\"mono\" over \"MONO\"", audio ([] (auto& a) { a.mode = "MONO"; }), R"({"audio":{"mode":"mono"}})",
          audio ([] (auto& a) { a.mode = "mono"; }), {}, true, true },
    };

    // A bass-managed subwoofer in the active group: the bypass state the controller hands back
    // is the one reported.
    ReferenceControllerRig r;
    r.rig.addDevice (0x310010, "T630A");
    ASSERT_TRUE (r.start());
    r.rig.passes (4);
    ASSERT_NE (r.rig.node (0x310010), nullptr);
    ASSERT_TRUE (r.rig.joinGroup (*r.rig.node (0x310010), 0));
    // The rows depend on this: without a bass-managed subwoofer a reported bypass is answered with
    // an "audio" message that turns it off again, as the next test shows.
    ASSERT_TRUE (r.rig.setup().hasBassManagedSubwoofer());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        r.rig.adapter().audio.set (row.stored);
        // The controller's own flag starts out equal to the stored state, so a switch can come
        // only from the reply.
        bassManagementBypassActive.store (row.stored.bmState);
        r.referenceController->rawReplies["audio"] = row.reply;
        r.clearRecords();

        EXPECT_EQ (r.rig.adapter().queryAudio(), row.result);
        EXPECT_EQ (describe (r.rig.adapter().audioSettings()), describe (row.storedAfter));
        r.dispatch();
        EXPECT_EQ (r.stateChanges.count > 0, row.fires);
        if (row.bypassCall)
        {
            const std::string b = *row.bypassCall ? "01" : "00";
            EXPECT_EQ (r.bypassFramesAndMessages(), (Texts { "FF 2D " + b, "FF 3D 00 " + b, kRefOnly, kRefOnly }))
                << "the record handed back matches what was reported: no \"audio\" message";
            EXPECT_EQ (r.referenceController->storedStateAtBypass, std::vector<bool> { *row.bypassCall })
                << "the state is stored before the bypass is switched";
            EXPECT_EQ (r.rig.controller->isBassManagementBypassActive(), *row.bypassCall);
            EXPECT_EQ (r.rig.setup().subwooferBypass, *row.bypassCall);
        }
        else
        {
            // A reported mode is stored and announced, but nothing is sent back for it.
            EXPECT_TRUE (r.bypassFramesAndMessages().empty());
        }
    }
}

// The reported state is stored and broadcast as on, and the "audio" message that follows returns
// it to off. The adapter's record therefore ends at its defaults, while the controller's own
// bypass flag stays on.
TEST (ControllerReferenceController, AReportedBypassWithoutBassManagementIsSentBackOff)
{
    ReferenceControllerRig r;
    ASSERT_TRUE (r.start());
    ASSERT_FALSE (r.rig.setup().hasBassManagedSubwoofer());
    r.referenceController->rawReplies["audio"] = R"({"audio": {"mode": "NORMAL", "bm": {"enabled": false, "state": true}}})";
    r.clearRecords();

    EXPECT_TRUE (r.rig.adapter().queryAudio());
    EXPECT_EQ (r.referenceController->storedStateAtBypass, std::vector<bool> { true }) << "state true stored first";
    EXPECT_EQ (r.bypassFramesAndMessages(), (Texts { "FF 2D 01", "FF 3D 00 01", kRefOnly, kRefOnly,
                                                     R"({"audio": {"bm": {"enabled": false, "state": false}}})" }));
    EXPECT_EQ (describe (r.rig.adapter().audioSettings()), describe (Z120AudioSettings {}));
    EXPECT_TRUE (r.rig.controller->isBassManagementBypassActive());
    r.dispatch();
    EXPECT_GT (r.stateChanges.count, 0);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
