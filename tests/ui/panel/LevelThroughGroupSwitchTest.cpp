// The level the studio plays through a group switch, with the monitor control panel open and the
// reference controller at address 1. The switch runs on a thread of its own, as the poll runs the
// controller's group key, and waits in its silence while the user acts on the message thread: on
// the panel, with the wired knob, or on the controller (its reports come with a poll pass). The
// studio stays silent until the switch ends, and then plays the level the user asked for.
#include "support/LevelsOnTheWire.h"
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"
#include "sim/SimReferenceController.h"
#include "ui/panel/MonitorControllerComponent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using controllertest::SwitchesOff;

constexpr int kGroupSwitchSilenceMs = 150;
constexpr float kPresetLevel = -40.0f;   // both groups' first preset, which the controller shows
constexpr double kOffDb = -120.0;
constexpr double kDimOffsetDb = -20.0;
constexpr uint32_t kLeft = 0x8B0001, kRight = 0x8B0002;

struct Side
{
    double level = 0.0;
    bool mute = false;
    bool dim = false;
};

// Two groups with the panel open; group 2 is active at the row's level.
class SwitchStudio
{
public:
    ::testing::AssertionResult start (const juce::String& output, float userLevel)
    {
        if (auto started = rig.start (uitest::PageRig::AddressOne::referenceController,
                                      { { kLeft, "V830A", 1, 0, true }, { kRight, "V830A", 1, 1, true } });
            ! started)
            return started;
        {
            const Lock lock (controller().nodeListMutex);
            rig.setup().addGroup();   // the second group, active
            for (int n = 1; n <= 2; ++n)
            {
                GroupRecord& group = *rig.setup().groupRecord (n);
                group.setPresetLevel (1, kPresetLevel);
                auto connectors = group.connector.get();
                connectors.out = output;
                group.connector.set (connectors);
            }
        }
        controller().activateGroup (2);
        page = std::make_unique<MonitorControllerComponent> (controller());
        controller().setVolume (userLevel, "tav");
        uitest::pump (30);
        if (adapter().connectorSettings().out != output)
            return ::testing::AssertionFailure() << "the controller's output is not " << output;
        return ::testing::AssertionSuccess();
    }

    // Switches to the other group on a thread of its own, holds the switch in its silence while
    // `meanwhile` runs here (the messages it posts are delivered there too), reads what plays,
    // then lets the switch end and delivers its messages.
    void switchHolding (const std::function<void()>& meanwhile)
    {
        const int target = rig.setup().getActiveGroupIndex() == 1 ? 2 : 1;
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<std::thread::id> switcher;
        bool held = false;
        bool goOn = false;
        platform::setPauseObserver ([&] (int ms) {
            std::unique_lock<std::mutex> lock (mutex);
            if (ms != kGroupSwitchSilenceMs || switcher != std::this_thread::get_id() || held)
                return;
            held = true;
            changed.notify_all();
            changed.wait (lock, [&] { return goOn; });
        });
        std::thread switching ([&] {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                switcher = std::this_thread::get_id();
            }
            controller().activateGroup (target);
        });
        {
            std::unique_lock<std::mutex> lock (mutex);
            inSilence = changed.wait_for (lock, std::chrono::seconds (30), [&] { return held; });
        }
        if (inSilence)
        {
            if (meanwhile)
                meanwhile();
            uitest::pump (30);
            heard = { networkDb(), onTheController().level };
        }
        {
            const std::lock_guard<std::mutex> lock (mutex);
            goOn = true;
        }
        changed.notify_all();
        switching.join();
        platform::setPauseObserver (nullptr);
        uitest::pump (30);
    }

    // A switch to the other group, ended before its messages reach the panel.
    void switchWithoutItsMessages()
    {
        const int target = rig.setup().getActiveGroupIndex() == 1 ? 2 : 1;
        std::thread switching ([&] { controller().activateGroup (target); });
        switching.join();
    }

    void withTheController (const std::function<void (sim::SimReferenceController&)>& use)
    {
        rig.controllerRig.network().withDevice (sim::makeAdapterState (6).uniqueId, [&] (sim::SimDevice& device) {
            use (dynamic_cast<sim::SimReferenceController&> (device));
        });
    }

    // One poll pass takes the controller's report.
    void onTheControllerItself (const std::function<void (sim::SimReferenceController&)>& action)
    {
        withTheController (action);
        rig.controllerRig.passes (1);
    }

    // Its messages are left for the next pump.
    void pressPreset()
    {
        onTheControllerItself ([] (sim::SimReferenceController& c) { c.pressPreset(); });
    }

    void turnTheControllersKnob (double dB)
    {
        onTheControllerItself ([dB] (sim::SimReferenceController& c) { c.turnLevel (c.volume.level + dB); });
    }

    Side onTheController()
    {
        Side side;
        withTheController ([&side] (sim::SimReferenceController& c) { side = { c.volume.level, c.volume.mute, c.volume.dim }; });
        return side;
    }

    bool presetOnTheController()
    {
        bool on = false;
        withTheController ([&on] (sim::SimReferenceController& c) { on = c.volume.presetState; });
        return on;
    }

    double networkDb() { return 20.0 * std::log10 (rig.controllerRig.network().masterGain()); }

    MainController& controller() { return rig.controller(); }
    Adapter& adapter() { return rig.controllerRig.adapter(); }

    uitest::PageRig rig;
    std::unique_ptr<MonitorControllerComponent> page;
    bool inSilence = false;
    // Read in the silence, after the action.
    struct
    {
        double networkDb = 0.0;
        double controllerDb = 0.0;
    } heard;
};

void click (juce::Button& button)
{
    button.triggerClick();
    uitest::pump (30);
}


TEST (LevelThroughGroupSwitch, WhatTheUserDoesInTheSilencePlaysOnlyOnceTheSwitchEndsAndAsTheyAsked)
{
    // The silence: the lowest volume or below (-130 dB while the devices change).
    constexpr double kSilentAtMostDb = -100.0;
    struct Row
    {
        const char* name;
        const char* output;   // NONE: the network plays the level; HEADPHONE: the controller itself
        float userLevel;
        std::function<void (SwitchStudio&)> before, meanwhile, after;
        Side expected;
        std::optional<bool> presetOn {};   // on the controller and on the panel's first preset
    };
    const auto press = [] (SwitchStudio& s) {
        s.pressPreset();
        uitest::pump (30);
    };
    const Row rows[] = {
        { "the controller's PRESET on", "NONE", -55.0f, nullptr, press, nullptr, { -40.0 }, true },
        { "the controller's PRESET on, its headphones playing", "HEADPHONE", -55.0f, nullptr, press, nullptr, { -40.0 },
          true },
        { "the controller's PRESET off", "NONE", -55.0f, press, press, nullptr, { -55.0 }, false },
        { "the controller's PRESET on in the silence, off after the switch", "NONE", -55.0f, nullptr, press, press,
          { -55.0 }, false },
        { "the controller's knob turned 3 dB", "NONE", -60.0f, nullptr,
          [] (SwitchStudio& s) { s.turnTheControllersKnob (3.0); }, nullptr, { -57.0 } },
        { "the controller's knob turned 3 dB, its headphones playing", "HEADPHONE", -60.0f, nullptr,
          [] (SwitchStudio& s) { s.turnTheControllersKnob (3.0); }, nullptr, { -57.0 } },
        { "the controller's knob, then an unmute on the panel", "NONE", -60.0f,
          [] (SwitchStudio& s) { click (s.page->muteAllButton); },
          [] (SwitchStudio& s) {
              s.turnTheControllersKnob (3.0);
              click (s.page->muteAllButton);
          },
          nullptr, { -57.0 } },
        { "the controller's MUTE", "NONE", -30.0f, nullptr,
          [] (SwitchStudio& s) { s.onTheControllerItself ([] (sim::SimReferenceController& c) { c.pressMute(); }); },
          nullptr, { -30.0, true } },
        { "the controller's DIM", "NONE", -30.0f, nullptr,
          [] (SwitchStudio& s) { s.onTheControllerItself ([] (sim::SimReferenceController& c) { c.pressDim(); }); },
          nullptr, { -30.0, false, true } },
        { "the panel's refresh", "NONE", -30.0f, nullptr, [] (SwitchStudio& s) { s.page->updateFromSystemState(); },
          nullptr, { -30.0 } },
        { "Dim clicked on the panel", "NONE", -30.0f, nullptr, [] (SwitchStudio& s) { click (s.page->dimAllButton); },
          nullptr, { -30.0, false, true } },
        { "the wired knob's change", "NONE", -30.0f,
          [] (SwitchStudio& s) {
              s.controller().changeListenerCallback (&s.adapter().potentiometerChanged);   // the first one
              uitest::pump (30);
          },
          [] (SwitchStudio& s) {
              s.adapter().potentiometerLevel.store (-200);   // tenths of a dB
              s.controller().changeListenerCallback (&s.adapter().potentiometerChanged);
          },
          nullptr, { -20.0 } },
        { "a volume step (Ctrl+Up), then the panel's refresh", "NONE", -30.0f, nullptr,
          [] (SwitchStudio& s) {
              s.controller().volumeUp();
              s.page->updateFromSystemState();
          },
          nullptr, { -29.5 } },
        // The first switch's end message reaches the panel in the second one's silence.
        { "two switches back to back", "NONE", -30.0f, [] (SwitchStudio& s) { s.switchWithoutItsMessages(); }, nullptr,
          nullptr, { -30.0 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const SwitchesOff switchesOff;
        SwitchStudio studio;
        ASSERT_TRUE (studio.start (row.output, row.userLevel));
        if (row.before)
            row.before (studio);   // its messages delivered, or left for the switch's silence

        studio.switchHolding ([&] {
            if (row.meanwhile)
                row.meanwhile (studio);
        });
        ASSERT_TRUE (studio.inSilence) << "the switch never reached its silence";
        const bool controllerPlaysItself = juce::String (row.output) == "HEADPHONE";
        EXPECT_LE (studio.heard.networkDb, kSilentAtMostDb) << "the network in the silence";
        if (controllerPlaysItself)
        {
            EXPECT_LE (studio.heard.controllerDb, kSilentAtMostDb) << "the controller's own level in the silence";
        }

        if (row.after)
            row.after (studio);
        uitest::pump (30);

        const Side& want = row.expected;
        const auto record = studio.adapter().volumeSettings();
        EXPECT_EQ (record.level, want.level) << "the record";
        EXPECT_EQ (record.mute, want.mute) << "the record's mute";
        EXPECT_EQ (record.dim, want.dim) << "the record's dim";
        const Side controller = studio.onTheController();
        EXPECT_EQ (controller.level, want.level) << "the reference controller";
        EXPECT_EQ (controller.mute, want.mute) << "the reference controller's mute";
        EXPECT_EQ (controller.dim, want.dim) << "the reference controller's dim";
        {
            const Lock lock (studio.controller().nodeListMutex);
            const SetupModel& setup = studio.rig.setup();
            EXPECT_EQ (setup.getVolumeLevel(), (float) want.level) << "the setup";
            EXPECT_EQ (setup.volumeMute, want.mute) << "the setup's mute";
            EXPECT_EQ (setup.volumeDim, want.dim) << "the setup's dim";
        }
        const double network = testsupport::masterGainOf (controllerPlaysItself ? kOffDb
                                                                                : want.level + (want.dim ? kDimOffsetDb : 0.0));
        EXPECT_EQ (studio.rig.controllerRig.network().masterGain(), network) << "the network";
        EXPECT_EQ (studio.page->volumeSlider.getValue(), want.level) << "the panel's slider";
        EXPECT_EQ (studio.page->muteAllButton.getToggleState(), want.mute) << "the panel's Mute All";
        EXPECT_EQ (studio.page->dimAllButton.getToggleState(), want.dim) << "the panel's Dim All";
        if (row.presetOn.has_value())
        {
            EXPECT_EQ (studio.presetOnTheController(), *row.presetOn) << "the controller's preset";
            EXPECT_EQ (record.presetState, *row.presetOn) << "the record's preset";
            EXPECT_EQ (studio.page->presetLevel1Button.getToggleState(), *row.presetOn) << "the panel's first preset";
        }
        studio.page.reset();
    }
}
} // namespace
} // namespace TAV_FILE_ID
