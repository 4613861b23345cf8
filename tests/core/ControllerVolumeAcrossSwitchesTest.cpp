// Level, mute and dim across what replaces the studio's settings: a new setup, a saved setup
// opened again, a group switch. The adapter's record, the reference controller, the setup, the
// devices and the network end agreeing, with the level the user set last.
#include "ControllerTestSupport.h"
#include "support/LevelsOnTheWire.h"
#include "platform/Pause.h"
#include "sim/SimReferenceController.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using controllertest::SwitchesOff;
using Lock = std::lock_guard<NodeListLock>;

namespace
{
constexpr double kDimOffsetDb = -20.0;
constexpr int kGroupSwitchSilenceMs = 150;
const uint32_t kDevices[] = { 0x300051, 0x300052, 0x300053 };

struct Side
{
    double level = 0.0;
    bool mute = false;
    bool dim = false;

    bool operator== (const Side& other) const { return level == other.level && mute == other.mute && dim == other.dim; }
};

std::ostream& operator<< (std::ostream& out, const Side& side)
{
    return out << side.level << " dB" << (side.mute ? " muted" : "") << (side.dim ? " dimmed" : "");
}

// A reference controller whose output leaves the level to the network, and three devices.
class Studio
{
public:
    ::testing::AssertionResult start()
    {
        rig.addAdapter (6);
        for (const auto id : kDevices)
            rig.addDevice (id, "U730A");
        auto started = rig.start();
        if (! started)
            return started;
        rig.untilFullPass();
        if (! rig.adapter().online.load() || rig.nodes().size() != std::size (kDevices))
            return ::testing::AssertionFailure() << "the controller was not linked or the devices not found";
        auto connectors = rig.adapter().connectorSettings();
        connectors.out = "NONE";
        rig.adapter().setConnectors (connectors, false);
        return placeTheDevices();
    }

    // As the layout page does: every device placed and in the active group, then the group applied.
    ::testing::AssertionResult placeTheDevices()
    {
        int index = 0;
        for (const auto id : kDevices)
        {
            auto node = rig.node (id);
            if (node == nullptr || ! rig.joinGroup (*node, index++))
                return ::testing::AssertionFailure() << "device " << id << " could not join the group";
        }
        rig.controller->activateGroup (1);
        return ::testing::AssertionSuccess();
    }

    void muteAndDimAt (float level)
    {
        rig.controller->setVolume (level, "tav");
        rig.controller->setDim (true, "tav");
        rig.controller->setMute (true, "tav");
    }

    Side record()
    {
        const auto v = rig.adapter().volumeSettings();
        return { v.level, v.mute, v.dim };
    }

    Side onTheController()
    {
        Side side;
        rig.network().withDevice (sim::makeAdapterState (6).uniqueId, [&] (sim::SimDevice& device) {
            const auto& v = dynamic_cast<sim::SimReferenceController&> (device).volume;
            side = { v.level, v.mute, v.dim };
        });
        return side;
    }

    Side inTheSetup()
    {
        const Lock lock (rig.controller->nodeListMutex);
        return { rig.setup().getVolumeLevel(), rig.setup().volumeMute, rig.setup().volumeDim };
    }

    bool deviceMuted (uint32_t id)
    {
        bool muted = false;
        rig.network().withDevice (id, [&] (sim::SimDevice& device) { muted = device.state.nodeStatus.muted(); });
        return muted;
    }

    // The network's master level as a gain (and in dB), and the gain the level and dim give.
    double networkGain() { return rig.network().masterGain(); }
    double networkDb() { return 20.0 * std::log10 (networkGain()); }
    static double gainOf (const Side& side)
    {
        return testsupport::masterGainOf (side.level + (side.dim ? kDimOffsetDb : 0.0));
    }

    // The record, the controller and the network hold `expected`, the setup its mute and dim
    // (its level is the one the user last set, which a new setup's silence does not change); the
    // devices are muted exactly when it is.
    void expectEverySideHolds (const Side& expected)
    {
        EXPECT_EQ (record(), expected) << "the record (the panel's and the controller popup's mute and dim)";
        EXPECT_EQ (onTheController(), expected) << "the reference controller";
        const auto setup = inTheSetup();
        EXPECT_EQ (setup.mute, expected.mute) << "the setup";
        EXPECT_EQ (setup.dim, expected.dim) << "the setup";
        EXPECT_EQ (networkGain(), gainOf (expected)) << "the network's master level";
        for (const auto id : kDevices)
            EXPECT_EQ (deviceMuted (id), expected.mute) << "device " << id;
    }

    ControllerRig rig;
};

// ---- a new setup, and a saved one opened again ----

// A new setup plays unmuted and undimmed at the lowest level, and the controller's keys go out
// with it; a muted and dimmed studio whose setup is opened again stays muted and dimmed
// everywhere, at the opened setup's start-up level.
TEST (VolumeAcrossSetups, NewAndOpenedSetupsAgreeOnMuteAndDimEverywhere)
{
    const SwitchesOff switchesOff;
    Studio studio;
    ASSERT_TRUE (studio.start());
    auto& rig = studio.rig;

    studio.muteAndDimAt (-30.0f);
    studio.expectEverySideHolds ({ -30.0, true, true });

    rig.controller->newSetup();
    rig.untilFullPass();   // links the controller again and finds the devices
    ASSERT_EQ (rig.nodes().size(), std::size (kDevices));
    ASSERT_TRUE (studio.placeTheDevices());
    rig.passes (5);
    {
        SCOPED_TRACE ("after File > New");
        studio.expectEverySideHolds ({ -100.0, false, false });
    }

    studio.muteAndDimAt (-30.0f);
    const juce::String path = rig.controller->getSetupFilesFolder() + "/Studio.rux";
    ASSERT_TRUE (rig.controller->WriteSetup (path, false));
    float startupLevel = 0.0f;
    {
        const Lock lock (rig.controller->nodeListMutex);
        startupLevel = rig.setup().startupLevel;
    }
    ASSERT_TRUE (rig.controller->ReadSetup (path));
    rig.passes (5);
    {
        SCOPED_TRACE ("after File > Open");
        studio.expectEverySideHolds ({ startupLevel, true, true });
    }
}

// ---- a group switch ----

// What the user does from another thread while a switch from group 2 to group 1 waits in its
// silence, at -30 dB. The silence is the switch's own, never the user's level: a step goes from
// -30 dB, a level set (-100 dB too) is the one the switch ends with, and a second switch ends at
// the level from before the first. What the user did reaches the studio only with the switch's
// end: until then the network and the reference controller stay silent.
class DuringTheSilence
{
public:
    explicit DuringTheSilence (ControllerRig& r) : rig (r) {}

    // Read in the silence, after the action and before the switch changes a device.
    struct Heard
    {
        double networkDb = 0.0;      // the network's master level
        double controllerDb = 0.0;   // the reference controller's own level (what plays on its own outputs)
    };
    Heard inTheSilence;

    void stepUp() { rig.controller->volumeUp(); }
    void stepDown() { rig.controller->volumeDown(); }
    void setLevel (float dB) { rig.controller->setVolume (dB, "midi"); }

    // One detent of the RF remote's volume key, read after a poll pass.
    void remoteStepUp()
    {
        rig.adapter().volumeStep.store (1);
        rig.adapter().keyPending.store (true);
        rig.controller->handleRemoteControlEvents();
    }

    // One detent of the USB knob (half a dB), read after a poll pass.
    void knobStepUp()
    {
        usbKnob->knob.turn (1);
        knobReader->pollReports();
        rig.controller->handlePowerMateEvents();
    }

    // The reference controller's own knob one step (1 dB) up from the level it shows, passed on
    // by a poll pass.
    void controllerKnobStepUp()
    {
        rig.network().withDevice (sim::makeAdapterState (6).uniqueId, [] (sim::SimDevice& device) {
            auto& controller = dynamic_cast<sim::SimReferenceController&> (device);
            controller.turnLevel (controller.volume.level + 1.0);
        });
        rig.passes (1);
    }

    // A second switch, to group 2, as a MIDI program change makes it: its silence begins in the
    // first one's, and it asks for the lock only after the first has made its group active, so
    // its own group becomes active while the first goes on (which then stops) and it ends last.
    void secondSwitch()
    {
        secondStarted.store (true);
        second = std::thread ([this] { rig.controller->activateGroup (2); });
        std::unique_lock<std::mutex> lock (secondMutex);
        if (! secondChanged.wait_for (lock, std::chrono::seconds (30), [this] { return secondSilenced; }))
            ADD_FAILURE() << "the second switch did not come to its silence";
    }

    // Runs `action` in the first switch's silence: from another thread, as the keys, MIDI, the
    // poll or the remote would.
    void run (const std::function<void (DuringTheSilence&)>& action)
    {
        prepareKnob();
        const auto testThread = std::this_thread::get_id();
        bool heard = false;
        platform::setPauseObserver ([&] (int ms) {
            if (ms != kGroupSwitchSilenceMs)
                return;
            if (std::this_thread::get_id() != testThread)
            {
                if (secondStarted.load())
                    secondInItsSilence();
                return;
            }
            if (heard)
                return;
            heard = true;
            if (action)
            {
                std::thread other ([&] { action (*this); });
                other.join();
            }
            inTheSilence = { 20.0 * std::log10 (rig.network().masterGain()), controllerLevel() };
        });
        rig.controller->activateGroup (1);
        if (second.joinable())
            second.join();
        platform::setPauseObserver (nullptr);
        EXPECT_TRUE (heard) << "the action came in the silence";
    }

private:
    double controllerLevel()
    {
        double level = 0.0;
        rig.network().withDevice (sim::makeAdapterState (6).uniqueId, [&] (sim::SimDevice& device) {
            level = dynamic_cast<sim::SimReferenceController&> (device).volume.level;
        });
        return level;
    }

    // The second switch holds the lock in its silence, so the first asks for it on coming out of
    // its own silence, and lets the first in until it has made its group active (which stays so
    // until the second makes its own active).
    void secondInItsSilence()
    {
        auto& lock = rig.controller->nodeListMutex;
        const std::lock_guard<NodeListLock> held (lock);
        {
            const std::lock_guard<std::mutex> signal (secondMutex);
            secondSilenced = true;
        }
        secondChanged.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (rig.setup().getActiveGroupIndex() != 1)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the first switch did not make group 1 active while the second waited in its "
                                 "silence; active group "
                              << rig.setup().getActiveGroupIndex();
                return;
            }
            lock.letWaitersIn();
            std::this_thread::yield();
        }
    }

    // The USB knob, enabled in every case.
    void prepareKnob()
    {
        usbKnob = std::make_unique<controllertest::InstalledSimKnob>();
        ASSERT_EQ (rig.setup().setPowerMateEnabled (true), nullptr);
        const Lock lock (rig.controller->nodeListMutex);
        knobReader = rig.setup().getPowerMate();
        ASSERT_NE (knobReader, nullptr);
        knobReader->pollReports();   // opens it
    }

    ControllerRig& rig;
    std::unique_ptr<controllertest::InstalledSimKnob> usbKnob;
    hovPowerMateUSB* knobReader = nullptr;
    std::thread second;
    std::atomic<bool> secondStarted { false };
    std::mutex secondMutex;
    std::condition_variable secondChanged;
    bool secondSilenced = false;
};

TEST (VolumeAcrossGroupSwitch, WhatTheUserDoesDuringTheSilenceEndsAsTheyAskedOnEverySide)
{
    // The silence: the lowest volume or below (-130 dB while the devices change).
    constexpr double kSilentAtMostDb = -100.0;
    struct Case
    {
        const char* name;
        std::function<void (DuringTheSilence&)> meanwhile;
        double expected;        // the record, the reference controller and the network
        double expectedSetup;   // the setup's level (the keyboard's steps leave it)
        int expectedGroup;
        // The reference controller's own level in the silence: the silence it shows, or the level
        // its own knob turned it to.
        double controllerInTheSilence = -100.0;
    };
    const Case cases[] = {
        { "nothing done meanwhile", nullptr, -30.0, -30.0, 1 },
        { "a fader moved meanwhile", [] (DuringTheSilence& d) { d.setLevel (-25.0f); }, -25.0, -25.0, 1 },
        { "a fader moved down meanwhile", [] (DuringTheSilence& d) { d.setLevel (-42.5f); }, -42.5, -42.5, 1 },
        { "a MIDI fader at its bottom", [] (DuringTheSilence& d) { d.setLevel (-100.0f); }, -100.0, -100.0, 1 },
        { "one volume step up (Ctrl+Up)", [] (DuringTheSilence& d) { d.stepUp(); }, -29.5, -30.0, 1 },
        { "one volume step down (Ctrl+Down)", [] (DuringTheSilence& d) { d.stepDown(); }, -30.5, -30.0, 1 },
        { "the RF remote's volume key", [] (DuringTheSilence& d) { d.remoteStepUp(); }, -29.5, -29.5, 1 },
        { "the USB knob one detent", [] (DuringTheSilence& d) { d.knobStepUp(); }, -29.5, -29.5, 1 },
        { "the reference controller's knob one step", [] (DuringTheSilence& d) { d.controllerKnobStepUp(); }, -29.0,
          -29.0, 1, -99.0 },
        { "a second switch (a MIDI program change)", [] (DuringTheSilence& d) { d.secondSwitch(); }, -30.0, -30.0, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const SwitchesOff switchesOff;
        Studio studio;
        ASSERT_TRUE (studio.start());
        auto& rig = studio.rig;
        rig.setup().addGroup();   // the second group, active
        ASSERT_EQ (rig.setup().getActiveGroupIndex(), 2);
        rig.controller->setVolume (-30.0f, "tav");

        DuringTheSilence during (rig);
        during.run (c.meanwhile);
        EXPECT_LE (during.inTheSilence.networkDb, kSilentAtMostDb) << "the network in the silence";
        EXPECT_EQ (during.inTheSilence.controllerDb, c.controllerInTheSilence) << "the reference controller in the silence";

        EXPECT_EQ (rig.setup().getActiveGroupIndex(), c.expectedGroup);
        studio.expectEverySideHolds ({ c.expected, false, false });
        EXPECT_EQ (studio.inTheSetup().level, c.expectedSetup) << "the setup's level";
    }
}

// ---- a group switch on a setup that replaced one whose switch still stands ----

// A group switch on a thread of its own, held in its silence pause until the test lets it go.
class HeldSwitch
{
public:
    HeldSwitch() = default;
    ~HeldSwitch() { letGo(); }

    HeldSwitch (const HeldSwitch&) = delete;
    HeldSwitch& operator= (const HeldSwitch&) = delete;

    // Starts the switch to `group` and waits until it stands in its silence.
    ::testing::AssertionResult start (MainController& controller, int group)
    {
        thread = std::thread ([this, &controller, group] {
            onThisThread = this;
            controller.activateGroup (group);
            const std::lock_guard<std::mutex> lock (mutex);
            ended = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return held || ended; });
        return held ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the switch ended without its silence";
    }

    // Lets the switch go on and waits for its end.
    void letGo()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // The pause observer's part: the first silence pause of a held switch's thread waits.
    static void pause (int ms)
    {
        if (ms == kGroupSwitchSilenceMs && onThisThread != nullptr)
            onThisThread->holdOnce();
    }

private:
    void holdOnce()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (held)
            return;
        held = true;
        changed.notify_all();
        changed.wait (lock, [this] { return released; });
    }

    static inline thread_local HeldSwitch* onThisThread = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    bool ended = false;
    std::thread thread;
};

// Holds the switches started while it lives in their silence pause.
struct SwitchesHeldInTheirSilence
{
    SwitchesHeldInTheirSilence() { platform::setPauseObserver ([] (int ms) { HeldSwitch::pause (ms); }); }
    ~SwitchesHeldInTheirSilence() { platform::setPauseObserver (nullptr); }
};

// Setup A at -35 dB switches groups; File > New opens setup B meanwhile, which gets two groups
// and -35 dB, and switches too while A's switch still stands. Each switch holds its own setup's
// silence: B's keeps B's network silent whatever A's does, a level set in it waits for its end,
// and it ends at B's user level, in either order of letting go; A's, on a setup no longer open,
// gives nothing back.
TEST (VolumeAcrossGroupSwitch, ASwitchOnANewSetupHoldsItsOwnSilenceWhileTheReplacedSetupsSwitchStands)
{
    constexpr float kUserDb = -35.0f;
    constexpr double kSilentAtMostDb = -100.0;
    struct Case
    {
        const char* name;
        bool bLetGoFirst;
        std::optional<float> setInBsSilence;
        double expected;
    };
    const Case cases[] = {
        { "A let go first, nothing set meanwhile", false, std::nullopt, -35.0 },
        { "B let go first, nothing set meanwhile", true, std::nullopt, -35.0 },
        { "A let go first, -25 dB set in B's silence", false, -25.0f, -25.0 },
        { "B let go first, -25 dB set in B's silence", true, -25.0f, -25.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const SwitchesOff switchesOff;
        Studio studio;
        ASSERT_TRUE (studio.start());
        auto& rig = studio.rig;
        auto& controller = *rig.controller;
        rig.setup().addGroup();   // setup A's second group, active
        ASSERT_EQ (rig.setup().getActiveGroupIndex(), 2);
        controller.setVolume (kUserDb, "tav");

        const SwitchesHeldInTheirSilence holding;
        HeldSwitch onA;
        ASSERT_TRUE (onA.start (controller, 1));

        controller.newSetup();
        rig.untilFullPass();   // links the controller again
        rig.setup().addGroup();   // setup B's second group, active
        ASSERT_EQ (rig.setup().getActiveGroupIndex(), 2);
        controller.setVolume (kUserDb, "tav");
        ASSERT_EQ (studio.networkGain(), testsupport::masterGainOf (kUserDb)) << "setup B plays its level";

        HeldSwitch onB;
        ASSERT_TRUE (onB.start (controller, 1));
        if (c.setInBsSilence)
            controller.setVolume (*c.setInBsSilence, "tav");
        EXPECT_LE (studio.networkDb(), kSilentAtMostDb) << "the network in B's silence";
        EXPECT_EQ (controller.getUserLevel(), c.expected) << "in B's silence, the level its switch ends with";

        (c.bLetGoFirst ? onB : onA).letGo();
        if (c.bLetGoFirst)
        {
            EXPECT_EQ (studio.networkGain(), testsupport::masterGainOf (c.expected)) << "B's end, with A's switch standing";
        }
        else
        {
            EXPECT_LE (studio.networkDb(), kSilentAtMostDb) << "B's silence after A's end";
        }
        (c.bLetGoFirst ? onA : onB).letGo();

        // B's devices were never placed: their mute is not the switch's to give.
        const Side expected { c.expected, false, false };
        EXPECT_EQ (studio.record(), expected) << "the record";
        EXPECT_EQ (studio.onTheController(), expected) << "the reference controller";
        EXPECT_EQ (studio.networkGain(), Studio::gainOf (expected)) << "the network's master level";
        EXPECT_EQ (studio.inTheSetup().level, c.expected) << "setup B's level";
        EXPECT_EQ (controller.getUserLevel(), c.expected) << "the user's level";
        EXPECT_EQ (rig.setup().getActiveGroupIndex(), 1) << "B's switch took effect";
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
