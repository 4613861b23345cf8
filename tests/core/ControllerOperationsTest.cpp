/*
 * Drives a controller through a test rig and checks two areas: the silence detection that powers
 * the system off, and single operations such as factory reset, network reset and the listing of
 * firmware updates. Each test adds an adapter and, where needed, devices before start(), then runs
 * passes so that the devices appear as nodes before they are looked up. Results are read from node
 * state, the setup, the rig's power-off counter or the log of frames sent. Tables whose rows would
 * disturb each other build a new rig per row; the others share one rig and put the state back
 * themselves.
 */
#include "ControllerTestSupport.h"
#include "support/LevelsOnTheWire.h"
#include "support/RecordingUpdaters.h"

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using controllertest::SwitchesOff;
using Frames = std::vector<std::string>;

namespace
{
// ---- signal sensing ----

TEST (ControllerSignalSensing, SensitivityGivesTheThreshold)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x200001, "V810A");
    rig.addDevice (0x200002, "U730A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    ASSERT_EQ (rig.nodes().size(), 2u);
    auto sensing = rig.node (0x200001);
    auto firstGeneration = rig.node (0x200002);

    // The threshold starts at -75 and rises by 7 per step of sensitivity, so 1 gives -75 + 7 = -68
    // and 2 gives -61. It stops there: 5 would come to -40 by the same rule but still gives -61.
    const struct
    {
        float sensitivity;
        int threshold;
    } rows[] = { { 0, -75 }, { 1, -68 }, { 2, -61 }, { 5, -61 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sensitivity);
        rig.setup().setZpsSensitivity (row.sensitivity);
        rig.setup().setZpsDelay (3);
        // Both values are set to the opposite of what the reset must leave. Without this, a reset
        // that does nothing could still pass on values left by the previous row.
        sensing->setSignalPresent (false);
        sensing->setSilenceCount (17);
        rig.controller->resetSignalDetection();
        EXPECT_EQ (sensing->zpsThreshold(), row.threshold);
        EXPECT_EQ (sensing->zpsDelay(), 3);
        EXPECT_TRUE (sensing->signalPresent());
        EXPECT_EQ (sensing->silenceCount(), 0);
        EXPECT_EQ (firstGeneration->zpsDelay(), 0) << "a class that cannot report its signal is left alone";
    }
}

TEST (ControllerSignalSensing, ArmingFollowsTheSetup)
{
    const struct
    {
        bool enabled;
        int powerStatus;
        // True only when sensing is enabled and the power status is 1; the other two rows each
        // take away one of these conditions.
        bool armed;
    } rows[] = { { true, 1, true }, { false, 1, false }, { true, 0, false } };
    ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    for (const auto& row : rows)
    {
        rig.setup().signalDetectionEnabled = row.enabled;
        rig.setup().systemPowerStatus = row.powerStatus;
        rig.controller->armSignalDetection();
        EXPECT_EQ (rig.controller->signalDetectionArmed.load(), row.armed) << row.enabled << " " << row.powerStatus;
        // The rig is shared by the rows, so disarming here also makes sure that the next row
        // starts disarmed and its armed flag comes from its own arming.
        rig.controller->disarmSignalDetection();
        EXPECT_FALSE (rig.controller->signalDetectionArmed.load());
    }
}

TEST (ControllerSignalSensing, SilentGroupPowersOffOnceAfterTheDelay)
{
    struct Row
    {
        const char* what;
        float delay;
        bool enabled;
        bool withFirstGeneration;
        bool powersOff;
    };
    // The first row meets every condition for powering off. Each later row changes one of them, so
    // a failure points at the condition that was ignored.
    const Row rows[] = {
        { "two silent second-generation devices", 1, true, false, true },
        { "delay 0", 0, true, false, false },
        { "sensing disabled", 1, false, false, false },
        { "a first-generation device in the group", 1, true, true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ControllerRig rig;
        rig.addAdapter (6);
        rig.addDevice (0x200011, "V810A");
        rig.addDevice (0x200012, "V810A");
        if (row.withFirstGeneration)
            rig.addDevice (0x200013, "U730A");
        ASSERT_TRUE (rig.start());
        rig.passes (5);
        int index = 0;
        // Every node joins, each at its own index, including the first-generation device when the
        // row has one. That device has to be in the group for its row to mean anything.
        for (const auto& node : rig.nodes())
            ASSERT_TRUE (rig.joinGroup (*node, index++));
        // Sensitivity 0 puts the threshold at -75, so both devices count as silent: -90 is well
        // below it and -76 only just. Raising either level to -75 or more would change what the
        // rows test.
        rig.device (0x200011).state.nodeStatus.inputLevel = -90;
        rig.device (0x200012).state.nodeStatus.inputLevel = -76;
        rig.setup().setZpsDelay (row.delay);
        rig.setup().setZpsSensitivity (0);
        rig.setup().signalDetectionEnabled = row.enabled;
        // Arming comes after the setup is filled in because it reads the enabled flag and the
        // power status at the moment of the call.
        rig.controller->armSignalDetection();

        // Delay 1: sixty status replies, one per full pass.
        for (int cycle = 1; cycle < 60; ++cycle)
            rig.passes (5);
        // The loop ran 59 times 5 passes, 295 in all, one full pass short of the delay.
        // Dispatching before the check lets a power-off that came too early show up in the
        // counter.
        rig.dispatch();
        EXPECT_EQ (rig.setup().systemPowerStatus, 1) << "after 59 full passes";
        EXPECT_EQ (rig.powerOff.count, 0);

        // This is the sixtieth full pass, the first at which the silence has lasted long enough.
        rig.passes (5);
        rig.dispatch();
        EXPECT_EQ (rig.setup().systemPowerStatus, row.powersOff ? 0 : 1);
        EXPECT_EQ (rig.powerOff.count, row.powersOff ? 1 : 0);
        if (row.powersOff)
        {
            EXPECT_FALSE (rig.controller->signalDetectionArmed.load()) << "disarmed";
        }

        // Two more full passes with the devices still silent: the counter must stay where it was,
        // not grow with each further silent reply.
        rig.passes (10);
        rig.dispatch();
        EXPECT_EQ (rig.powerOff.count, row.powersOff ? 1 : 0) << "once";
    }
}

TEST (ControllerSignalSensing, NothingOnlineInTheGroupKeepsThePowerOn)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x200021, "V810A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    auto node = rig.node (0x200021);
    rig.setup().setZpsDelay (1);
    rig.setup().signalDetectionEnabled = true;
    rig.controller->resetSignalDetection();
    // The node is marked silent but has not joined the group, so its silence must not count. The
    // check returns false and, as a side effect, sets the signal back to present.
    node->setSignalPresent (false);

    EXPECT_FALSE (rig.controller->checkSignalDetection()) << "out of the group";
    EXPECT_TRUE (node->signalPresent()) << "the sensing starts again";

    ASSERT_TRUE (rig.joinGroup (*node, 0));
    // The failed check above restored the signal, so it has to be cleared again before the second
    // half.
    node->setSignalPresent (false);
    rig.setup().systemPowerStatus = 0;
    // The return value reports silence only; it does not say that a power-off took place. With the
    // power status already 0 the result is true while the power-off counter stays at 0.
    EXPECT_TRUE (rig.controller->checkSignalDetection()) << "silent, but already powered off";
    rig.dispatch();
    EXPECT_EQ (rig.powerOff.count, 0);
}

// ---- small operations ----

TEST (ControllerOperations, FactoryResetSilencesResetsAndRestoresTheLevel)
{
    ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    rig.passes (1);
    // Drops the frames of the start-up, so that the exact comparison below sees only what the
    // reset sends, in order.
    rig.network().clearLog();
    EXPECT_TRUE (rig.controller->factoryReset()) << "no device to fail it";
    // Back to the adapter's level: -100 dB, where the new setup of the start-up put it.
    EXPECT_EQ (rig.frames(), (Frames { "FF 1F 00 00 02", "FF 04", "FF 1F 00 00 53" }));
}

// The reset silences the network while the devices reset; afterwards the network plays what it
// played before: the user's level as dim and the reference controller's output let it play, not
// the level in the record.
TEST (ControllerOperations, FactoryResetGivesTheNetworkBackWhatItPlayedBefore)
{
    constexpr float kUserDb = -55.0f;
    const struct
    {
        const char* name;
        const char* output;   // the reference controller's selected output
        bool dim;
        // The level expected on the network, not the user's level. Dim takes 20 dB off, -55 to
        // -75, while the headphone output holds the network at -120 whatever the user's level is.
        double networkDb;
    } cases[] {
        { "dim on, a network output", "NONE", true, -75.0 },
        { "headphones: the loudspeakers off", "HEADPHONE", false, -120.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the rig, so it is in place before the rig is built and is destroyed
        // after it.
        const SwitchesOff switchesOff;
        ControllerRig rig;
        rig.addAdapter (6);
        ASSERT_TRUE (rig.start());
        rig.untilFullPass();
        ASSERT_TRUE (rig.adapter().online.load());
        auto connectors = rig.adapter().connectorSettings();
        connectors.out = c.output;
        rig.adapter().setConnectors (connectors, false);
        rig.controller->setDim (c.dim, "tav");
        rig.controller->setVolume (kUserDb, "tav");
        rig.untilFullPass();
        // Asserted before the reset because the same value is expected afterwards; if the network
        // never reached it, the later comparison would prove nothing about restoring.
        ASSERT_EQ (rig.network().masterGain(), testsupport::masterGainOf (c.networkDb)) << "before the reset";

        EXPECT_TRUE (rig.controller->factoryReset()) << "no device to fail it";

        EXPECT_EQ (rig.network().masterGain(), testsupport::masterGainOf (c.networkDb)) << "after the reset";
        // The user's level stays at -55 in both cases, although the network plays -75 or -120: dim
        // and output selection do not alter the stored level.
        EXPECT_EQ (rig.controller->getUserLevel(), kUserDb);
    }
}

TEST (ControllerOperations, ResetNetworkClearsTheTableAndAllowsPolling)
{
    ControllerRig rig;
    rig.addAdapter (6);
    rig.addDevice (0x200031, "V810A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    // Address 0 stands for "not found", so the device must have a real address here for the lookup
    // after the reset to show that the table was cleared.
    ASSERT_NE (rig.engine().findAddress (0x200031), 0);
    // Polling is blocked by hand so that the true value checked below can only come from
    // resetNetwork().
    rig.controller->networkPollAllowed.store (false);
    rig.network().clearLog();

    rig.controller->resetNetwork();
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
    EXPECT_EQ (rig.engine().findAddress (0x200031), 0);
    EXPECT_EQ (rig.engine().getLastAssignedAddress(), 0);
    EXPECT_EQ (rig.frames(), (Frames { "FF 03", "FF 03" }));
}

TEST (ControllerOperations, FirmwareUpdatesAreListedByName)
{
    struct Row
    {
        const char* what;
        const char* state;
        bool listed;
    };
    const Row rows[] = {
        { "updates for the adapter and the devices", "Update available.", true },
        { "everything up to date", "Up-to-date.", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        RecordingFactory factory;
        factory.configureGen2 = [&row] (RecordingGen2Updater& updater) { updater.stateText = row.state; };
        // The factory is installed by pointer and must outlive its use. The inner block destroys
        // the rig first, then the factory is taken out again before it goes out of scope at the
        // end of the row.
        FirmwareUpdaterFactory::install (&factory);
        {
            ControllerRig rig;
            rig.addAdapter (5);
            rig.addDevice (0x200041, "V810A");
            rig.addDevice (0x200042, "V810A");
            rig.addDevice (0x200043, "V810A");
            ASSERT_TRUE (rig.start());
            rig.passes (5);
            ASSERT_EQ (rig.nodes().size(), 3u);
            rig.node (0x200041)->placeInLayout (1, 0, 1, false);
            rig.node (0x200042)->placeInLayout (1, 1, 1, false);
            // The third stays unplaced and is not listed.

            juce::String names ("unchanged");
            EXPECT_EQ (rig.controller->listFirmwareUpdates (names), row.listed);
            // The adapter comes first, then the placed devices, joined by a comma and a space with
            // none at the end. When nothing is listed the string keeps its old content, which is
            // why it starts as "unchanged" and not empty.
            const juce::String expected = row.listed ? "TAV Adapter, " + rig.node (0x200041)->name() + ", "
                                                           + rig.node (0x200042)->name()
                                                     : juce::String ("unchanged");
            EXPECT_EQ (names, expected);
        }
        FirmwareUpdaterFactory::install (nullptr);
    }
}

TEST (ControllerOperations, WithoutAnUpdaterNothingIsListed)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (0x200051, "V810A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    // The device is placed in the layout, so being unplaced cannot be the reason that it is
    // missing from the list; only the lack of an installed factory is left.
    rig.node (0x200051)->placeInLayout (1, 0, 1, false);
    juce::String names ("unchanged");
    EXPECT_FALSE (rig.controller->listFirmwareUpdates (names));
    EXPECT_EQ (names, "unchanged");
}

TEST (ControllerOperations, InitialiseLeavesAFreshSetup)
{
    ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    EXPECT_EQ (rig.setup().groupCount(), 1) << "a new setup holds its first group";
    EXPECT_EQ (rig.controller->cloudEnvironment, "prod");
    EXPECT_EQ (rig.controller->appVersion, "5.1.1");
    EXPECT_EQ (pathSeparator, "/");
    EXPECT_EQ (rig.controller->recentFiles.size(), 10);
    EXPECT_TRUE (rig.controller->pollingEnabled.load());
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
    EXPECT_EQ (rig.controller->getReferenceLevelResult(), 0);
    // start() leaves the controller's thread stopped, so polling is allowed by the flags above but
    // does not run by itself in the background.
    EXPECT_FALSE (rig.controller->isThreadRunning());

}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
