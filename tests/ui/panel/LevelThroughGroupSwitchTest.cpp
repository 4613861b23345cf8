// The level the studio plays through a group switch, with the monitor control panel open and the
// reference controller at address 1. A switch is asked as a click asks it (on a thread of its own,
// the poll running meanwhile) or by the controller's own group key (a poll pass reads it and hands
// it to the controller's switch worker). Either waits in its silence while the user acts on the
// message thread: on the panel, with the wired knob, on the controller's popup or on the
// controller itself (its reports come with a poll pass). The studio stays silent until the switch
// ends, and then plays the level the user asked for, which every side shows.
#include "support/LevelsOnTheWire.h"
#include "support/SwitchSilenceHold.h"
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
#include "ui/refcontroller/PopupZ120Info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using controllertest::SwitchesOff;

constexpr float kPresetLevel = -40.0f;   // both groups' first preset, which the controller shows
constexpr double kOffDb = -120.0;
constexpr double kDimOffsetDb = -20.0;
// The silence: the lowest volume or below (-130 dB while the devices change).
constexpr double kSilentAtMostDb = -100.0;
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
    ::testing::AssertionResult start (const juce::String& output, float userLevel, float presetLevel = kPresetLevel)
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
                group.setPresetLevel (1, presetLevel);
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

    // Switches to the other group on a thread of its own, as a click asks it, holds the switch in
    // its silence while `meanwhile` runs here (the messages it posts are delivered there too),
    // reads what plays, then lets the switch end and delivers its messages.
    void switchHolding (const std::function<void()>& meanwhile)
    {
        const int target = otherGroup();
        testsupport::SwitchSilenceHold hold;
        std::thread switching ([&] { controller().activateGroup (target); });
        inSilence = hold.reached();
        if (inSilence)
        {
            if (meanwhile)
                meanwhile();
            uitest::pump (30);
            heard = { networkDb(), onTheController().level };
        }
        hold.release();
        switching.join();
        uitest::pump (30);
    }

    // The controller's group key as the program runs it: a poll pass here reads the report and
    // hands the switch to the controller's switch worker. The switch is held in its silence while
    // `meanwhile` runs here; after a pass in the silence what plays is read, then the switch is
    // let go, waited for, and its messages delivered.
    // `unread`, done after that pass, is read by nothing before the switch's end.
    ::testing::AssertionResult switchByGroupKey (const std::function<void()>& meanwhile,
                                                 const std::function<void()>& unread = nullptr)
    {
        const int target = otherGroup();
        testsupport::SwitchSilenceHold hold;
        withTheController ([target] (sim::SimReferenceController& c) { c.pickGroup (target); });
        readingPass();
        if (activeGroup() == target)
            return ::testing::AssertionFailure() << "the switch ran inside the poll pass, not off it";
        if (! hold.reached())
            return ::testing::AssertionFailure() << "the switch never reached its silence";
        if (meanwhile)
            meanwhile();
        readingPass();
        uitest::pump (30);
        heard = { networkDb(), onTheController().level };
        if (unread)
            unread();
        hold.release();
        if (! uitest::pumpUntil ([this] { return ! controller().groupSwitchPending(); }, 30000))
            return ::testing::AssertionFailure() << "the switch did not end";
        uitest::pump (30);
        if (activeGroup() != target)
            return ::testing::AssertionFailure() << "the switch did not reach group " << target;
        return ::testing::AssertionSuccess();
    }

    int activeGroup()
    {
        const Lock lock (controller().nodeListMutex);
        return rig.setup().getActiveGroupIndex();
    }

    int otherGroup() { return activeGroup() == 1 ? 2 : 1; }

    // A short pass: the one that reads the controller's reports (every fifth pass is a full one).
    void readingPass()
    {
        for (int i = 0; i < 2; ++i)
        {
            rig.controllerRig.passes (1);
            if (pollPassCounter.load() != 0)
                return;
        }
    }

    // A switch to the other group, ended before its messages reach the panel.
    void switchWithoutItsMessages()
    {
        const int target = otherGroup();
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
        readingPass();
    }

    // The controller's PRESET pressed as the first query of `section` reaches it, before it answers.
    void pressPresetAtQuery (const std::string& section)
    {
        withTheController ([section] (sim::SimReferenceController& c) {
            c.onQuery = [&c, section, pressed = false] (const std::string& asked) mutable {
                if (pressed || asked != section)
                    return;
                pressed = true;
                c.pressPreset();
            };
        });
    }

    // The controller's PRESET pressed as the first "vol" message setting `level` reaches it,
    // before it applies the message, which writes over the level the key went to.
    void pressPresetAtLevelMessage (double level)
    {
        withTheController ([level] (sim::SimReferenceController& c) {
            c.onMessage = [&c, level, pressed = false] (const std::string& text) mutable {
                const juce::var vol = juce::JSON::parse (juce::String (text))["vol"];
                if (pressed || ! vol.hasProperty ("level") || (double) vol["level"] != level)
                    return;
                pressed = true;
                c.pressPreset();
            };
        });
    }

    void openThePopup() { popup = std::make_unique<PopupZ120Info> (adapter(), controller(), nullptr); }

    // Its messages are left for the next pump.
    void pressPreset()
    {
        onTheControllerItself ([] (sim::SimReferenceController& c) { c.pressPreset(); });
    }

    void turnTheControllersKnob (double dB)
    {
        onTheControllerItself ([dB] (sim::SimReferenceController& c) { c.turnLevel (c.volume.level + dB); });
    }

    // On the controller, with no pass to read it.
    void turnTheKnobUnread (double dB)
    {
        withTheController ([dB] (sim::SimReferenceController& c) { c.turnLevel (c.volume.level + dB); });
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
    std::unique_ptr<PopupZ120Info> popup;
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


// Every side shows what plays: the reference controller (its level and preset lamp), its popup's
// PRESET, the panel (slider, first preset, Mute All, Dim All), the adapter's record, the setup, the
// user's level and the network (off when the controller plays the level itself).
void expectEverySideAgrees (SwitchStudio& studio, const Side& want, bool presetOn, bool controllerPlaysItself)
{
    const Side controller = studio.onTheController();
    EXPECT_EQ (controller.level, want.level) << "the reference controller";
    EXPECT_EQ (controller.mute, want.mute) << "the reference controller's mute";
    EXPECT_EQ (controller.dim, want.dim) << "the reference controller's dim";
    EXPECT_EQ (studio.presetOnTheController(), presetOn) << "the reference controller's preset lamp";
    EXPECT_EQ (studio.popup->button (PopupZ120Info::presetButton).getToggleState(), presetOn) << "the popup's PRESET";

    const auto record = studio.adapter().volumeSettings();
    EXPECT_EQ (record.level, want.level) << "the record";
    EXPECT_EQ (record.mute, want.mute) << "the record's mute";
    EXPECT_EQ (record.dim, want.dim) << "the record's dim";
    EXPECT_EQ (record.presetState, presetOn) << "the record's preset";
    EXPECT_EQ (studio.controller().getUserLevel(), (float) want.level) << "the user's level";
    {
        const Lock lock (studio.controller().nodeListMutex);
        const SetupModel& setup = studio.rig.setup();
        EXPECT_EQ (setup.getVolumeLevel(), (float) want.level) << "the setup";
        EXPECT_EQ (setup.volumeMute, want.mute) << "the setup's mute";
        EXPECT_EQ (setup.volumeDim, want.dim) << "the setup's dim";
    }

    EXPECT_EQ (studio.page->volumeSlider.getValue(), want.level) << "the panel's slider";
    EXPECT_EQ (studio.page->presetLevel1Button.getToggleState(), presetOn) << "the panel's first preset";
    EXPECT_EQ (studio.page->muteAllButton.getToggleState(), want.mute) << "the panel's Mute All";
    EXPECT_EQ (studio.page->dimAllButton.getToggleState(), want.dim) << "the panel's Dim All";

    const double network = testsupport::masterGainOf (controllerPlaysItself ? kOffDb : want.level + (want.dim ? kDimOffsetDb : 0.0));
    EXPECT_EQ (studio.rig.controllerRig.network().masterGain(), network) << "the network";
}


TEST (LevelThroughGroupSwitch, WhatTheUserDoesInTheSilencePlaysOnlyOnceTheSwitchEndsAndAsTheyAsked)
{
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

// The controller's keys pressed at any moment of a switch asked by its own group key are taken
// whole and end where they end outside a switch, at -55 dB with both groups' first preset at
// -40 dB: PRESET on at the preset's level, lit everywhere; PRESET off back at the level from
// before the preset; a knob turn moves the level by as much; MUTE and DIM at the user's level.
TEST (LevelThroughGroupSwitch, TheControllersKeysInASwitchByItsGroupKeyEndAsOutsideASwitch)
{
    using Action = std::function<void (SwitchStudio&)>;
    struct Row
    {
        const char* name;
        const char* output;   // NONE: the network plays the level; HEADPHONE: the controller itself
        Action before;
        std::vector<Action> silences;   // a switch for each, this done in its silence
        Action after;
        Side expected;
        bool presetOn;
        float presetLevel = kPresetLevel;
        Action unread = nullptr;   // after the last silence's passes: only the switch's end reads it
    };
    const Action preset = [] (SwitchStudio& s) { s.pressPreset(); };
    const Action turnUp3dB = [] (SwitchStudio& s) { s.turnTheControllersKnob (3.0); };
    const Action nothing = nullptr;
    const Action presetUnread = [] (SwitchStudio& s) {
        s.withTheController ([] (sim::SimReferenceController& c) { c.pressPreset(); });
    };
    const Action turnUp3dBUnread = [] (SwitchStudio& s) { s.turnTheKnobUnread (3.0); };
    const Row rows[] = {
        { "PRESET on", "NONE", nullptr, { preset }, nullptr, { -40.0 }, true },
        { "PRESET on, its headphones playing", "HEADPHONE", nullptr, { preset }, nullptr, { -40.0 }, true },
        { "PRESET on in the silence, off after the switch", "NONE", nullptr, { preset }, preset, { -55.0 }, false },
        { "PRESET off in the silence, on before the switch", "NONE", preset, { preset }, nullptr, { -55.0 }, false },
        { "the knob turned 3 dB", "NONE", nullptr, { turnUp3dB }, nullptr, { -52.0 }, false },
        { "the knob turned 3 dB, its headphones playing", "HEADPHONE", nullptr, { turnUp3dB }, nullptr, { -52.0 }, false },
        { "MUTE", "NONE", nullptr,
          { [] (SwitchStudio& s) { s.onTheControllerItself ([] (sim::SimReferenceController& c) { c.pressMute(); }); } },
          nullptr, { -55.0, true }, false },
        { "DIM", "NONE", nullptr,
          { [] (SwitchStudio& s) { s.onTheControllerItself ([] (sim::SimReferenceController& c) { c.pressDim(); }); } },
          nullptr, { -55.0, false, true }, false },
        // Pressed with no pass between the press and the switch: as the switch's start reads the
        // controller, and just after, as the silence reaches the controller and writes over its level.
        { "PRESET pressed as the switch's start reads the controller", "NONE",
          [] (SwitchStudio& s) { s.pressPresetAtQuery ("vol"); }, { nothing }, nullptr, { -40.0 }, true },
        { "PRESET pressed as the switch's silence reaches the controller", "NONE",
          [] (SwitchStudio& s) { s.pressPresetAtLevelMessage (-100.0); }, { nothing }, nullptr, { -40.0 }, true },
        // Its report is read after the switch gave the level back.
        { "PRESET pressed as the switch's end gives the level back", "NONE",
          [] (SwitchStudio& s) { s.pressPresetAtLevelMessage (-55.0); }, { nothing },
          [] (SwitchStudio& s) { s.readingPass(); }, { -40.0 }, true },
        { "PRESET on at a preset level of -100 dB", "NONE", nullptr, { preset }, nullptr, { -100.0 }, true, -100.0f },
        { "PRESET on in one switch's silence, off in the next one's", "NONE", nullptr, { preset, preset }, nullptr,
          { -55.0 }, false },
        // Read by nothing but the switch's end, which reads the controller before it gives the
        // level back.
        { "the knob turned 3 dB, read only by the switch's end", "NONE", nullptr, { nothing }, nullptr, { -52.0 }, false,
          kPresetLevel, turnUp3dBUnread },
        { "the knob turned 3 dB, its headphones playing, read only by the switch's end", "HEADPHONE", nullptr, { nothing },
          nullptr, { -52.0 }, false, kPresetLevel, turnUp3dBUnread },
        { "PRESET on, read only by the switch's end", "NONE", nullptr, { nothing }, nullptr, { -40.0 }, true, kPresetLevel,
          presetUnread },
        // PRESET off pressed just before a write of the silence lands, which writes over the level
        // it went to: it still goes back to the level from before the preset.
        { "PRESET on before the switch, off as the switch's silence reaches the controller", "NONE",
          [] (SwitchStudio& s) {
              s.pressPreset();
              s.pressPresetAtLevelMessage (-100.0);
          },
          { nothing }, nullptr, { -55.0 }, false },
        { "PRESET on before the switch, its headphones playing, off as the silence is given back after a turn",
          "HEADPHONE", preset,
          { [] (SwitchStudio& s) {
              s.pressPresetAtLevelMessage (-100.0);   // the start's silence went out before
              s.turnTheControllersKnob (3.0);
          } },
          nullptr, { -55.0 }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const SwitchesOff switchesOff;
        SwitchStudio studio;
        ASSERT_TRUE (studio.start (row.output, -55.0f, row.presetLevel));
        studio.openThePopup();
        if (row.before)
            row.before (studio);
        uitest::pump (30);

        const bool controllerPlaysItself = juce::String (row.output) == "HEADPHONE";
        bool switched = true;
        for (const auto& inTheSilence : row.silences)
        {
            const bool last = &inTheSilence == &row.silences.back();
            const auto result = studio.switchByGroupKey (
                [&] {
                    if (inTheSilence)
                        inTheSilence (studio);
                },
                [&] {
                    if (last && row.unread)
                        row.unread (studio);
                });
            EXPECT_TRUE (result);
            switched = result;
            if (! switched)
                break;
            EXPECT_LE (studio.heard.networkDb, kSilentAtMostDb) << "the network in the silence";
            if (controllerPlaysItself)
            {
                EXPECT_LE (studio.heard.controllerDb, kSilentAtMostDb) << "the controller's own level in the silence";
            }
        }
        if (! switched)
            continue;   // the next rows still run
        if (row.after)
            row.after (studio);
        uitest::pump (30);

        expectEverySideAgrees (studio, row.expected, row.presetOn, controllerPlaysItself);
    }
}

// The popup's PRESET, clicked outside any switch or in the silence of a switch asked by a click,
// takes the studio to the preset's level (-40 dB, from -55 dB), which every side shows then and
// through the panel's Dim All clicked on and off.
TEST (LevelThroughGroupSwitch, ThePopupsPresetInAndOutOfASwitchPlaysWhatEverySideShows)
{
    for (const char* output : { "NONE", "HEADPHONE" })
    {
        for (const bool inASwitch : { false, true })
        {
            SCOPED_TRACE (juce::String (output) + (inASwitch ? ", in a switch's silence" : ", outside a switch"));
            const SwitchesOff switchesOff;
            SwitchStudio studio;
            ASSERT_TRUE (studio.start (output, -55.0f));
            studio.openThePopup();
            const auto pressPreset = [&studio] { click (studio.popup->button (PopupZ120Info::presetButton)); };

            const bool controllerPlaysItself = juce::String (output) == "HEADPHONE";
            if (inASwitch)
            {
                studio.switchHolding ([&] {
                    pressPreset();
                    studio.readingPass();
                });
                ASSERT_TRUE (studio.inSilence) << "the switch never reached its silence";
                EXPECT_LE (studio.heard.networkDb, kSilentAtMostDb) << "the network in the silence";
                if (controllerPlaysItself)
                {
                    EXPECT_LE (studio.heard.controllerDb, kSilentAtMostDb) << "the controller's own level in the silence";
                }
            }
            else
            {
                pressPreset();
            }
            {
                SCOPED_TRACE ("PRESET");
                expectEverySideAgrees (studio, { -40.0 }, true, controllerPlaysItself);
            }
            click (studio.page->dimAllButton);
            {
                SCOPED_TRACE ("Dim All on");
                expectEverySideAgrees (studio, { -40.0, false, true }, true, controllerPlaysItself);
            }
            click (studio.page->dimAllButton);
            {
                SCOPED_TRACE ("Dim All off");
                expectEverySideAgrees (studio, { -40.0 }, true, controllerPlaysItself);
            }
        }
    }
}

// The popup's PRESET acts on what the controller holds: its keys are read first, so a press on
// the controller that no pass read yet is taken, not written over; turned off, the preset goes
// back to the level from before it, as the controller's own key does, and stays off through the
// panel's refreshes. Outside a switch and in the silence of one asked by the controller's group
// key, with the network or the controller's headphones playing; from -55 dB, both groups' first
// preset at -40 dB.
TEST (LevelThroughGroupSwitch, ThePopupsPresetTakesTheControllersKeysFirstAndOffGoesBackToTheLevelBefore)
{
    using Action = std::function<void (SwitchStudio&)>;
    const Action popupPreset = [] (SwitchStudio& s) { click (s.popup->button (PopupZ120Info::presetButton)); };
    const Action controllersPresetUnread = [] (SwitchStudio& s) {
        s.withTheController ([] (sim::SimReferenceController& c) { c.pressPreset(); });
    };
    struct Row
    {
        const char* name;
        std::vector<Action> actions;
        double level;
        bool presetOn;
    };
    const Row rows[] = {
        { "the controller's PRESET, unread, then the popup's", { controllersPresetUnread, popupPreset }, -40.0, true },
        { "the popup's PRESET on, then off", { popupPreset, popupPreset }, -55.0, false },
        { "the controller's PRESET on, then the popup's off",
          { [] (SwitchStudio& s) { s.pressPreset(); }, popupPreset }, -55.0, false },
        { "the panel's first preset, then the popup's PRESET off",
          { [] (SwitchStudio& s) { click (s.page->presetLevel1Button); }, popupPreset }, -55.0, false },
    };
    for (const char* output : { "NONE", "HEADPHONE" })
    {
        for (const bool inASwitch : { false, true })
        {
            for (const auto& row : rows)
            {
                SCOPED_TRACE (juce::String (row.name) + ", " + output + (inASwitch ? ", in a switch's silence" : ""));
                const SwitchesOff switchesOff;
                SwitchStudio studio;
                ASSERT_TRUE (studio.start (output, -55.0f));
                studio.openThePopup();
                const auto act = [&] {
                    for (const auto& action : row.actions)
                    {
                        action (studio);
                        uitest::pump (30);
                    }
                };
                const bool controllerPlaysItself = juce::String (output) == "HEADPHONE";
                if (inASwitch)
                {
                    ASSERT_TRUE (studio.switchByGroupKey (act));
                    EXPECT_LE (studio.heard.networkDb, kSilentAtMostDb) << "the network in the silence";
                    if (controllerPlaysItself)
                    {
                        EXPECT_LE (studio.heard.controllerDb, kSilentAtMostDb) << "the controller's own level in the silence";
                    }
                }
                else
                {
                    act();
                }
                // What the panel's refreshes and the next passes make of it.
                for (int pass = 0; pass < 2; ++pass)
                {
                    studio.page->updateFromSystemState();
                    studio.readingPass();
                    uitest::pump (30);
                }
                expectEverySideAgrees (studio, { row.level }, row.presetOn, controllerPlaysItself);
            }
        }
    }
}
} // namespace
} // namespace TAV_FILE_ID
