/*
 * Drives the controller's polling pass by pass against a simulated network and checks the frames
 * sent, the nodes, the engine's address table and the notifications. Passes run in cycles of five:
 * four short ones that only ping the adapter, then a full one that also discovers devices and
 * pings the nodes, with pollPassCounter going 1, 2, 3, 4, 0. A pending networkChanged is worked
 * off by a refresh, which takes devices into the setup and sends settings again. Tests clear the
 * frame log or a count just before the step they measure, and call dispatch so that queued
 * notifications arrive. The last test runs the real controller thread instead.
 */
#include "ControllerTestSupport.h"
#include "sim/SimLegacyAdapter.h"

#include <functional>
#include <utility>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using Frames = std::vector<std::string>;

namespace
{
// The second byte of a ping frame, after the address: "28 08" pings address 40.
constexpr int kPing = 0x08;

// Compares whole frames, so "01 51" would not match a logged "01 51 82".
bool contains (const Frames& frames, const std::string& frame)
{
    return std::find (frames.begin(), frames.end(), frame) != frames.end();
}

// ---- linking the adapter ----

TEST (ControllerPoll, WithoutAnAdapterPassesEndAtOnce)
{
    ControllerRig rig;
    rig.addDevice (0x100001, "V810A");
    ASSERT_TRUE (rig.start());
    rig.network().clearLog();

    // Seven passes are more than a full cycle, yet the counter must stay at 0: a pass that finds
    // no adapter ends before it is counted, and the device on the network stays undiscovered.
    rig.passes (7);
    rig.dispatch();
    EXPECT_EQ (pollPassCounter.load(), 0);
    EXPECT_FALSE (rig.controller->adapterLinked.load());
    EXPECT_EQ (rig.adapterConnected.count, 0);
    EXPECT_TRUE (rig.nodes().empty());
    for (const auto& frame : rig.frames())
        EXPECT_EQ (frame, "01 08") << "only the probe of address 1 goes out";
}

TEST (ControllerPoll, TheFirstPassLinksTheAdapter)
{
    struct Row
    {
        const char* what;
        int generation;
        // Power goes from 0 to 1 in the linking pass only where this is set; the third row has it
        // off and stays at 0.
        bool automaticPowerUp;
        int powerStatus;
        const char* kind;
        bool readsMicrophoneSerial;
        int powerAfter;
    };
    const Row rows[] = {
        { "USB adapter, automatic power-up", 5, true, 0, "adapter", true, 1 },
        { "USB adapter of generation 4, powered up", 4, false, 1, "adapter", true, 1 },
        { "USB adapter, powered off, no automatic power-up", 5, false, 0, "adapter", true, 0 },
        { "reference controller", 6, false, 1, "Z120", false, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ControllerRig rig;
        rig.addAdapter (row.generation);
        ASSERT_TRUE (rig.start());
        EXPECT_FALSE (rig.adapter().online.load()) << "initialise leaves the adapter offline";
        // Written after start and before the first pass, since the linking pass is what acts on
        // these two values.
        rig.setup().automaticPowerUp = row.automaticPowerUp;
        rig.setup().systemPowerStatus = row.powerStatus;
        rig.network().clearLog();

        rig.passes (1);
        rig.dispatch();
        EXPECT_TRUE (rig.controller->adapterLinked.load());
        EXPECT_TRUE (rig.adapter().online.load());
        EXPECT_EQ (rig.adapter().kind.get(), row.kind);
        EXPECT_EQ (rig.setup().systemPowerStatus, row.powerAfter);
        EXPECT_EQ (contains (rig.frames(), "01 51 82"), row.readsMicrophoneSerial);
        EXPECT_EQ (rig.adapterConnected.count, 1);
        EXPECT_EQ (pollPassCounter.load(), 1) << "the linking pass is counted";

        // Passes two to four of the cycle find the adapter already linked and must not announce it
        // again.
        rig.passes (3);
        rig.dispatch();
        EXPECT_EQ (rig.adapterConnected.count, 1) << "linked once";
    }
}

TEST (ControllerPoll, FourShortPassesThenAFullOne)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x100001, "V810A");
    rig.addDevice (0x100002, "V810A");
    ASSERT_TRUE (rig.start());

    // Linking pass, three short passes, the full pass: the devices are found and added.
    rig.network().clearLog();
    // This pass links the adapter and counts as the first of the cycle, so three short ones remain
    // before the full pass.
    rig.passes (1);
    for (int pass = 2; pass <= 4; ++pass)
    {
        SCOPED_TRACE ("pass " + std::to_string (pass));
        rig.network().clearLog();
        rig.passes (1);
        const auto sent = rig.frames();
        EXPECT_GE (sent.size(), 2u) << "the adapter's ping and the probe of its reply";
        for (const auto& frame : sent)
            EXPECT_EQ (frame, "01 08");
    }
    rig.untilFullPass();
    ASSERT_EQ (rig.nodes().size(), 2u);
    // The addresses are read back rather than assumed, because the expected ping frames below are
    // built from them.
    const int first = rig.node (0x100001)->address();
    const int second = rig.node (0x100002)->address();

    // A settled cycle: the full pass is discovery, the remembered master level and one ping per node.
    rig.untilFullPass();
    // The full pass just before this loop goes unchecked: it leaves the traffic of adding the
    // devices behind, so the cycle measured from here is a settled one.
    for (int pass = 1; pass <= 4; ++pass)
    {
        rig.network().clearLog();
        rig.passes (1);
        for (const auto& frame : rig.frames())
            EXPECT_EQ (frame, "01 08") << "short pass " << pass;
    }
    rig.network().clearLog();
    rig.passes (1);
    // The counter wraps: after 1, 2, 3 and 4 the fifth pass leaves it at 0.
    EXPECT_EQ (pollPassCounter.load(), 0);
    // The remembered level is the one the start-up's new setup sent: -100 dB, off (-120 dB) with this adapter.
    EXPECT_EQ (rig.frames(), (Frames { "01 08", "01 08", "FF FE", "FF 1F 00 00 08", sim::toHex ({ (uint8_t) first, 0x08 }),
                                       sim::toHex ({ (uint8_t) second, 0x08 }) }));
}

// A USB adapter that runs a test's step when it is pinged: what happens on the message thread
// while a pass is under way.
class InterruptingAdapter : public sim::SimLegacyAdapter
{
public:
    InterruptingAdapter() : SimLegacyAdapter (sim::makeAdapterState (5)) {}

    void handleCommand (const sim::SimRequest& request, sim::SimReply& reply) override
    {
        // The base class answers first, so the reply is complete before the step changes anything.
        SimLegacyAdapter::handleCommand (request, reply);
        if (request.command() == 0x08 && onPing)
            std::exchange (onPing, nullptr)();
    }

    // Empty means that the adapter behaves like a plain one; a test sets it anew for each
    // interruption.
    std::function<void()> onPing;
};

TEST (ControllerPoll, ASetupLoadDuringAPassSilencesAndEndsIt)
{
    ControllerRig rig;
    auto interrupting = std::make_unique<InterruptingAdapter>();
    // The network takes ownership below, so this reference is the test's only way to set onPing
    // later.
    InterruptingAdapter& adapter = *interrupting;
    ASSERT_TRUE (rig.network().addDevice (std::move (interrupting)));
    rig.addDevice (0x100050, "V810A");
    ASSERT_TRUE (rig.start());
    // Just the flag is cleared here, which is how a pass learns that it has to stop; no setup is
    // read in this test.
    const auto stopPolling = [&rig] { rig.controller->pollingEnabled.store (false); };

    // The linking pass, stopped after the probe: no refresh follows.
    adapter.onPing = stopPolling;
    rig.network().clearLog();
    rig.passes (1);
    EXPECT_TRUE (rig.controller->adapterLinked.load());
    ASSERT_FALSE (rig.frames().empty());
    // As the last frame in the log, this broadcast shows that the pass sent nothing after
    // silencing the devices.
    EXPECT_EQ (rig.frames().back(), "FF 1F 00 00 02");
    EXPECT_TRUE (rig.broadcasts (0x2D).empty());
    EXPECT_TRUE (rig.controller->networkChanged.load()) << "the refresh is still pending";

    rig.controller->pollingEnabled.store (true);
    // The interrupted linking pass was counted, so four more passes complete the cycle and the
    // last of them is the full one that adds the device.
    rig.passes (4);
    ASSERT_EQ (rig.nodes().size(), 1u);

    // The full pass, stopped at the adapter's ping: no discovery, no device pinged.
    rig.passes (4);
    adapter.onPing = stopPolling;
    rig.network().clearLog();
    rig.passes (1);
    // A full pass that is cut short still ends its cycle, so the counter is back at 0.
    EXPECT_EQ (pollPassCounter.load(), 0);
    EXPECT_EQ (rig.frames().back(), "FF 1F 00 00 02");
    EXPECT_TRUE (rig.frames (0xFE).empty());
    EXPECT_EQ (rig.frames (0x08), (Frames { "01 08", "01 08" })) << "the adapter's ping and the probe of its reply";

    rig.network().clearLog();
    // Five passes would include a full one, so an empty log rules out both kinds.
    rig.passes (5);
    EXPECT_TRUE (rig.frames().empty()) << "no pass runs while polling is off";
}

// ---- devices that come and go ----

TEST (ControllerPoll, ADeviceThatRestartsIsFollowedToItsNewAddress)
{
    ControllerRig rig;
    rig.addAdapter (6);
    // Address 1 belongs to the adapter, so five devices fill 2 to 6. That makes 7 the next free
    // address when one of them comes back while its old entry is still in the table.
    for (uint32_t id = 0x100002; id <= 0x100006; ++id)
        rig.addDevice (id, id == 0x100005 ? "T630A" : "V810A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    auto mover = rig.node (0x100005);
    ASSERT_NE (mover, nullptr);
    ASSERT_EQ (mover->address(), 5);

    // It restarts: unaddressed, the next discovery gives it 7.
    rig.network().leave (0x100005);
    rig.network().rejoin (0x100005);
    rig.network().clearLog();
    rig.untilFullPass();

    // The old entry has to be emptied, or the table would hold the same id at both 5 and 7.
    EXPECT_EQ (rig.engine().getUniqueId (5), 0u);
    EXPECT_EQ (rig.engine().getUniqueId (7), 0x100005u);
    EXPECT_EQ (mover->address(), 7);
    EXPECT_TRUE (mover->model()->isOnline()) << "the model follows to 7";
    EXPECT_TRUE (contains (rig.frames(), "07 39")) << "its identity is read again at 7";
    EXPECT_TRUE (mover->online()) << "the refresh brought it back";
    // Still five: the existing node moved to the new address and no second one was made for the
    // same id.
    EXPECT_EQ (rig.nodes().size(), 5u);
}

TEST (ControllerPoll, AnOfflineDeviceIsFoundAgainWithItsSettings)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x700300, "V830A");
    rig.addDevice (0x700301, "TE615A");
    rig.addDevice (0x700302, "T610A");
    // Has to come before the passes that create the models, as the calls of the T610A are
    // inspected further down.
    rig.recordedClasses.alsoRecord ("SubwooferGen1");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    ASSERT_EQ (rig.nodes().size(), 11u) << "two devices and the subwoofer with its eight channels";
    auto node = rig.node (0x700300);
    auto subwoofer = rig.node (0x700301);
    // Kept for the checks after the device has left, when the node's own address is 0.
    const int address = node->address();
    ASSERT_NE (address, 0);

    // They leave: the full pass pings each four times and takes them offline.
    for (uint32_t id : { 0x700300u, 0x700301u, 0x700302u })
        rig.network().leave (id);
    rig.network().clearLog();
    rig.systemChanged.count = 0;
    rig.untilFullPass();
    rig.dispatch();
    const auto pings = rig.frames (kPing);
    EXPECT_EQ (std::count (pings.begin(), pings.end(), sim::toHex ({ (uint8_t) address, 0x08 })), 4);
    // Three devices times four tries leaves no room for a ping of address 1, which a generation-5
    // adapter does get in its full pass.
    EXPECT_EQ (pings.size(), 12u) << "four tries for each of the three devices";
    EXPECT_FALSE (node->online());
    EXPECT_EQ (node->address(), 0);
    EXPECT_EQ (node->statusMode(), 0);
    EXPECT_EQ (rig.engine().getUniqueId (address), 0u);
    for (const auto& each : rig.nodes())
        EXPECT_FALSE (each->online()) << each->name() << ": the channels go with their subwoofer";
    // Eleven nodes go offline in this pass, but listeners hear of it once.
    EXPECT_EQ (rig.systemChanged.count, 1);

    // They come back unaddressed: discovered, matched by unique id, re-tied and sent their settings.
    for (uint32_t id : { 0x700300u, 0x700301u, 0x700302u })
        rig.network().rejoin (id);
    // Drops the calls from the first identification, so the single sendAllSettings below can only
    // come from the return.
    rig.recordedModel (0x700302)->calls.clear();
    rig.untilFullPass();
    EXPECT_EQ (rig.nodes().size(), 11u) << "known devices are not added again";
    for (const auto& each : rig.nodes())
    {
        SCOPED_TRACE (each->name().toStdString());
        EXPECT_TRUE (each->online());
        EXPECT_NE (each->address(), 0);
        // Node and engine table must agree on the address, for the subwoofer's channels too, since
        // discovery may hand out addresses other than the earlier ones.
        EXPECT_EQ (each->address(), rig.engine().findAddress ((uint32_t) each->uniqueId()));
    }
    EXPECT_TRUE (subwoofer->online());
    EXPECT_EQ (rig.recordedModel (0x700302)->callsStartingWith ("sendAllSettings").size(), 1u);
    EXPECT_TRUE (node->ping());
}

// A device whose identification failed stays on the table without a node: the full pass finds
// it answering and the refresh tries it again.
TEST (ControllerPoll, ADeviceWhoseIdentificationFailedIsTriedAgain)
{
    constexpr uint32_t kId = 0x100031;
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (kId, "T630A");
    // Silences only command 0x22: the device still answers discovery and gets an address, but
    // reading its identity fails.
    rig.network().setFault (kId, 0x22, sim::SimFault::silence());
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    const int address = rig.engine().findAddress (kId);
    ASSERT_NE (address, 0) << "discovered";
    ASSERT_EQ (rig.node (kId), nullptr) << "its identity could not be read";
    // No refresh is pending any more, so the retry has to be set off by the next full pass and not
    // by a leftover change.
    ASSERT_FALSE (rig.controller->networkChanged.load());

    rig.network().clearFaults();
    rig.untilFullPass();
    // The full pass notices that the device answers; a whole further cycle leaves room for the
    // refresh that then identifies it.
    rig.passes (5);
    ASSERT_NE (rig.node (kId), nullptr);
    EXPECT_EQ (rig.node (kId)->address(), address);
}

// Entries no node stands for are pinged after the node steps: four tries, and a silent one is
// released.
TEST (ControllerPoll, AnEntryWithoutANodeIsPingedAndReleasedWhenSilent)
{
    constexpr uint32_t kGone = 0x1000AA;
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x100032, "T630A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    const int kept = rig.engine().findAddress (0x100032);
    ASSERT_NE (rig.node (0x100032), nullptr);
    // The entry is written straight into the engine's table. No simulated device has this id or
    // address, so nothing will answer at 40.
    rig.engine().setUniqueId (40, kGone);

    rig.network().clearLog();
    rig.untilFullPass();
    const auto pings = rig.frames (kPing);
    // 40 is 0x28 in the frame.
    EXPECT_EQ (std::count (pings.begin(), pings.end(), "28 08"), 4);
    EXPECT_EQ (rig.engine().getUniqueId (40), 0u) << "released";
    EXPECT_EQ (rig.engine().getUniqueId (kept), 0x100032u) << "the node's entry stays";
}

// A device that leaves and comes back at another address while a document is opened: the table
// keeps one entry per device and the device is taken in again.
TEST (ControllerPoll, ADeviceBackAtANewAddressIsTakenInAgain)
{
    constexpr uint32_t kX = 0x100041;
    constexpr uint32_t kY = 0x100042;
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (kX, "T630A");
    rig.addDevice (kY, "T630A");
    // X is taken off the network before the start, so the first setup, and the document saved from
    // it, hold Y alone.
    rig.network().leave (kX);
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    ASSERT_EQ (rig.nodes().size(), 1u) << "a setup of Y alone";
    const juce::String document = rig.folders.at ("S/Y.rux").getFullPathName();
    ASSERT_TRUE (rig.folders.at ("S").createDirectory().wasOk());
    ASSERT_TRUE (rig.controller->WriteSetup (document, false));

    // X returns and is addressed.
    rig.network().rejoin (kX);
    rig.untilFullPass();
    const int first = rig.engine().findAddress (kX);
    ASSERT_NE (first, 0);
    ASSERT_NE (rig.node (kX), nullptr);

    // X leaves again; the saved document is opened, whose refresh cannot identify X.
    rig.network().leave (kX);
    // Opening the document drops X's node, because the document does not list it, while X is away
    // and cannot be identified.
    ASSERT_TRUE (rig.controller->ReadSetup (document));
    ASSERT_EQ (rig.node (kX), nullptr);

    // X returns unaddressed.
    rig.network().rejoin (kX);
    // Allows two full passes and stops as soon as X has a node: the first may be spent on sorting
    // out the stale entry.
    for (int full = 0; full < 2 && rig.node (kX) == nullptr; ++full)
        rig.untilFullPass();

    ASSERT_NE (rig.node (kX), nullptr) << "taken in again";
    const int second = rig.network().stateOfId (kX).address;
    EXPECT_NE (second, first);
    EXPECT_EQ (rig.node (kX)->address(), second);
    int entries = 0;
    // Counts entries across the device addresses instead of asking findAddress, which gives a
    // single address and would not show a duplicate.
    for (int address = 2; address <= 124; ++address)
        entries += rig.engine().getUniqueId (address) == kX ? 1 : 0;
    EXPECT_EQ (entries, 1) << "the table holds X once";
    EXPECT_EQ (rig.engine().getUniqueId (first), 0u) << "its old address is free";
}

TEST (ControllerPoll, ChangesWaitForPowerUp)
{
    ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    rig.passes (1);
    // Power goes off after the adapter is linked and before the device exists, so discovery meets
    // a new device in a powered-off system.
    rig.controller->setPower (false, "tav");
    rig.addDevice (0x100010, "V810A");

    rig.network().clearLog();
    rig.dispatch();
    rig.systemChanged.count = 0;
    rig.untilFullPass();
    // Four more passes give the refresh further chances to run, which it must not take while power
    // is off.
    rig.passes (4);
    rig.dispatch();
    EXPECT_NE (rig.engine().findAddress (0x100010), 0) << "discovered";
    EXPECT_TRUE (rig.nodes().empty()) << "not taken into the setup while powered off";
    EXPECT_TRUE (rig.broadcasts (0x2D).empty());
    EXPECT_EQ (rig.systemChanged.count, 0);
    EXPECT_TRUE (rig.controller->networkChanged.load()) << "the change stays pending";

    rig.controller->setPower (true, "tav");
    rig.network().clearLog();
    // One pass is enough, because the change was kept pending; nothing has to be discovered again.
    rig.passes (1);
    rig.dispatch();
    EXPECT_EQ (rig.nodes().size(), 1u);
    EXPECT_EQ (rig.broadcasts (0x2D), Frames { "FF 2D 00" });
    EXPECT_EQ (rig.broadcasts (0x3D), Frames { "FF 3D 00 00" });
    EXPECT_EQ (rig.systemChanged.count, 1);
    EXPECT_FALSE (rig.controller->networkChanged.load());
}

TEST (ControllerPoll, TheRefreshResendsTheBypasses)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x100020, "T610A");
    rig.addDevice (0x100021, "T610A");
    rig.recordedClasses.alsoRecord ("SubwooferGen1");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    ASSERT_EQ (rig.nodes().size(), 2u);
    // Only the first subwoofer joins group 0; the second stays outside to show that the group
    // bypass does not reach it.
    ASSERT_TRUE (rig.joinGroup (*rig.node (0x100020), 0));
    rig.recordedModel (0x100020)->calls.clear();
    rig.recordedModel (0x100021)->calls.clear();

    bassManagementBypassActive.store (true);
    calibrationBypassActive.store (true);
    // Requests a refresh without any change on the network, so the next pass sends the bypasses
    // again.
    rig.controller->markNetworkChanged();
    rig.network().clearLog();
    rig.passes (1);
    // Both flags are globals that outlive the rig. They are cleared right after the pass and ahead
    // of the checks, so later tests start with them off.
    bassManagementBypassActive.store (false);
    calibrationBypassActive.store (false);

    Frames bypassFrames = rig.broadcasts (0x2D);
    // The 2D frames are collected before the 3D ones, so the comparison covers content and number
    // but not the order in which the two kinds were sent.
    for (const auto& frame : rig.broadcasts (0x3D))
        bypassFrames.push_back (frame);
    EXPECT_EQ (bypassFrames, (Frames { "FF 2D 01", "FF 3D 00 01" }));
    EXPECT_EQ (rig.recordedModel (0x100020)->callsStartingWith ("setBypass"), std::vector<std::string> { "setBypass(0)" });
    EXPECT_TRUE (rig.recordedModel (0x100021)->callsStartingWith ("setBypass").empty()) << "not in the group";
}

TEST (ControllerPoll, UnpluggingTakesEveryNodeOffline)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x100030, "V810A");
    rig.addDevice (0x100031, "TE615A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    // One monitor, one subwoofer and its eight channels.
    ASSERT_EQ (rig.nodes().size(), 10u);

    rig.hid->unplug (sim::kSimAdapterPath);
    rig.network().clearLog();
    rig.dispatch();
    // Zeroed after the dispatch, so notifications queued by the discovery do not count towards the
    // one expected for the unplugging.
    rig.systemChanged.count = 0;
    // Losing the link may take more than one pass; the loop ends at the first pass that notices it
    // and gives up after five.
    for (int i = 0; i < 5 && rig.controller->adapterLinked.load(); ++i)
        rig.passes (1);
    rig.dispatch();

    EXPECT_FALSE (rig.controller->adapterLinked.load());
    for (const auto& each : rig.nodes())
    {
        SCOPED_TRACE (each->name().toStdString());
        EXPECT_EQ (each->address(), 0);
        EXPECT_FALSE (each->online());
        EXPECT_FALSE (each->seen());
    }
    for (int address = 2; address <= 124; ++address)
        EXPECT_EQ (rig.engine().getUniqueId (address), 0u) << address;
    EXPECT_EQ (rig.systemChanged.count, 1);
    // With the adapter gone nothing goes out, so the nodes are taken offline without the four
    // pings a silent device would get.
    EXPECT_TRUE (rig.frames().empty());

    const int counter = pollPassCounter.load();
    rig.passes (5);
    rig.dispatch();
    EXPECT_EQ (rig.systemChanged.count, 1) << "later passes find nothing at address 1 and stop";
    EXPECT_EQ (pollPassCounter.load(), counter) << "the counter stands while the adapter is away";
}

// The devices keep the addresses they had while the adapter is out, and the reset of the
// network could not reach them then: once the adapter is back every device is found again,
// matched by its unique id and online, also in a setup made while the adapter was out.
TEST (ControllerPoll, ReplugBringsEveryDeviceBackOnline)
{
    const std::vector<uint32_t> devices { 0x100050, 0x100051, 0x100052 };
    // Each variant gets a fresh rig. In the first, the existing nodes must come back online; in
    // the second, the setup is empty and the same devices must be taken in as new.
    for (const bool newSetupWhileOut : { false, true })
    {
        SCOPED_TRACE (newSetupWhileOut ? "a new setup made while the adapter is out" : "the setup kept");
        ControllerRig rig;
        rig.addAdapter (5);
        for (const uint32_t id : devices)
            rig.addDevice (id, "V810A");
        ASSERT_TRUE (rig.start());
        rig.passes (5);
        ASSERT_EQ (rig.nodes().size(), devices.size());

        rig.hid->unplug (sim::kSimAdapterPath);
        for (int i = 0; i < 5 && rig.controller->adapterLinked.load(); ++i)
            rig.passes (1);
        ASSERT_FALSE (rig.controller->adapterLinked.load());
        if (newSetupWhileOut)
        {
            rig.controller->newSetup();
            ASSERT_TRUE (rig.nodes().empty());
        }

        ASSERT_TRUE (rig.hid->replug (sim::kSimAdapterPath));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        // The engine reopens the adapter in its own time, so the test waits in real time. The
        // deadline turns a connection that never returns into a failed assertion instead of a
        // hang.
        while (! rig.engine().isUsbConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_TRUE (rig.engine().isUsbConnected());
        rig.passes (10);   // two full passes

        EXPECT_TRUE (rig.controller->adapterLinked.load());
        ASSERT_EQ (rig.nodes().size(), devices.size());
        for (const uint32_t id : devices)
        {
            SCOPED_TRACE (id);
            const auto node = rig.node (id);
            ASSERT_NE (node, nullptr);
            EXPECT_TRUE (node->online());
            EXPECT_NE (node->address(), 0);
            // Compares with the address in the simulated device itself, and the next check with
            // the engine's table, so node, device and table must all agree.
            EXPECT_EQ (node->address(), rig.network().stateOfId (id).address) << "the address the device holds";
            EXPECT_EQ (rig.engine().getUniqueId (node->address()), id);
        }
    }
}

// ---- the thread ----

TEST (ControllerThread, DestroyingTheControllerEndsItsPolling)
{
    // Counts the pings of address 1, which the controller thread sends inside its passes.
    class CountingAdapter : public sim::SimLegacyAdapter
    {
    public:
        CountingAdapter() : SimLegacyAdapter (sim::makeAdapterState (5)) {}
        void handleCommand (const sim::SimRequest& request, sim::SimReply& reply) override
        {
            SimLegacyAdapter::handleCommand (request, reply);
            if (request.command() == 0x08)
                ++pings;
        }
        // Atomic, because the controller thread counts while the test thread reads.
        std::atomic<int> pings { 0 };
    };

    auto rig = std::make_unique<ControllerRig>();
    auto counting = std::make_unique<CountingAdapter>();
    CountingAdapter& adapter = *counting;
    ASSERT_TRUE (rig->network().addDevice (std::move (counting)));
    for (uint32_t id = 0x100040; id < 0x100048; ++id)
        rig->addDevice (id, "V810A");
    // Unlike the tests above, this one starts the thread, so passes run by themselves and the test
    // has to wait for their effects.
    ASSERT_TRUE (rig->start (MainController::ThreadStart::start, 500));

    // Wait until the thread has taken the devices in, then until it is inside a pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (rig->nodes().size() < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_EQ (rig->nodes().size(), 8u);
    // A count above this baseline means that the thread has pinged the adapter since, which it
    // does inside a pass; the controller is then destroyed as close to that moment as possible.
    const int pingsBefore = adapter.pings.load();
    while (adapter.pings.load() == pingsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE (rig->controller->isThreadRunning());

    // Nothing is checked afterwards: the test passes if destroying the controller returns while
    // its thread is busy. The rig, and with it the network and the counting adapter, stays alive
    // until after this call.
    rig->controller.reset();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
