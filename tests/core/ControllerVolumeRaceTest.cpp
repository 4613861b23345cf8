// The reference controller's volume stored from every side at once: MIDI-like level, mute and
// dim changes and group switches, a worker pushing the active group, the windows' stores,
// connector changes and the controller's own keys, knob and group key, while the controller's
// thread polls. Once they stop, the adapter's record, the controller, the setup and the network
// agree, and the last stores won. Group switches alone, from MIDI and the controller's group key
// at once, end on every side at the level, mute and dim from before them. A closing burst races
// the controller's keys against the program's stores made just after them: the program's stores
// win, field by field.
#include "ControllerTestSupport.h"
#include "support/LevelsOnTheWire.h"
#include "sim/SimReferenceController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;
using controllertest::SwitchesOff;
using Clock = std::chrono::steady_clock;
using Lock = std::lock_guard<NodeListLock>;

namespace
{
constexpr double kDimOffsetDb = -20.0;
constexpr int kReportLatencyMicros = 300;   // every report takes this long, so exchanges overlap
// Short rounds, each ending while every side is busy: a state lost in the last moments stays.
constexpr int kRounds = 8;
constexpr int kRaceMs = 300;
constexpr int kLastStoresMs = 150;
// Each attempt of the closing burst: the controller's keys, then the program's stores after the
// poll asked for the change flags and a pause of up to this long, which lands them before, during
// or after its reading of the keys.
constexpr int kBurstAttempts = 12;
constexpr int kBurstLatestStoreMicros = 3000;
constexpr int kGroups = 2;
constexpr int kSwitchesMs = 150;

// Level, mute and dim as each side holds them.
struct Volume
{
    float level = 0.0f;
    bool mute = false;
    bool dim = false;
    double masterGain = 0.0;   // the network's only

    bool sameAs (const Volume& other) const { return level == other.level && mute == other.mute && dim == other.dim; }
    std::string text() const
    {
        std::ostringstream s;
        s << level << (mute ? " muted" : "") << (dim ? " dimmed" : "");
        return s.str();
    }
};

// Threads that repeat an action with a short random pause until stopped, then do their last one.
class Racers
{
public:
    ~Racers() { stop(); }

    void add (std::function<void (std::minstd_rand&)> action, std::function<void()> last = {})
    {
        const auto seed = (unsigned) threads.size() + 1;
        threads.emplace_back ([this, action, last, seed] {
            std::minstd_rand dice (seed);
            while (! stopping.load())
            {
                action (dice);
                std::this_thread::sleep_for (std::chrono::microseconds (200 + dice() % 1500));
            }
            if (last)
                last();
        });
    }

    void stop()
    {
        stopping.store (true);
        for (auto& thread : threads)
            thread.join();
        threads.clear();
        stopping.store (false);
    }

private:
    std::atomic<bool> stopping { false };
    std::vector<std::thread> threads;
};

class VolumeRace
{
public:
    ::testing::AssertionResult start()
    {
        rig.addAdapter (6);
        controllerId = sim::makeAdapterState (6).uniqueId;
        auto started = rig.start (MainController::ThreadStart::start, kReportLatencyMicros);
        if (! started)
            return started;
        if (! waitFor ([this] { return rig.adapter().online.load(); }))
            return ::testing::AssertionFailure() << "the reference controller was not linked";
        // No output of the controller's own: the network plays the level.
        auto connectors = rig.adapter().connectorSettings();
        connectors.out = "NONE";
        rig.adapter().setConnectors (connectors, false);
        if (! controllerHolds ([] (auto& c) { return c.connectors.out == "NONE"; }))
            return ::testing::AssertionFailure() << "the output was not set";
        rig.setup().addGroup();   // a second group to switch to
        return ::testing::AssertionSuccess();
    }

    // Waits, bounded, for the state: the poll runs on the controller's thread.
    static bool waitFor (const std::function<bool()>& state)
    {
        const auto deadline = Clock::now() + std::chrono::seconds (10);
        while (! state())
        {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    // Waits, bounded and without a pause, until the controller was asked for the section at or
    // after its query numbered `from`.
    bool waitForQuery (size_t from, const std::string& section)
    {
        const auto deadline = Clock::now() + std::chrono::seconds (10);
        for (;;)
        {
            bool asked = false;
            onController ([&] (sim::SimReferenceController& c) {
                asked = c.queries.size() > from
                        && std::find (c.queries.begin() + (std::ptrdiff_t) from, c.queries.end(), section) != c.queries.end();
            });
            if (asked)
                return true;
            if (Clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
    }

    // The poll has read what the controller changed from the query numbered `from` on: a change-flag
    // query, the volume query it led to and the start of the next pass (so the volume query's
    // pass-ons are done). The controller's thread is woken rather than waited out.
    bool controllerChangesRead (size_t from)
    {
        return waitFor ([this, from] {
            rig.controller->notify();
            bool read = false;
            onController ([&] (sim::SimReferenceController& c) {
                const auto begin = c.queries.begin() + (std::ptrdiff_t) std::min (from, c.queries.size());
                const auto flags = std::find (begin, c.queries.end(), "upd");
                const auto volume = std::find (flags, c.queries.end(), "vol");
                read = volume != c.queries.end() && volume + 1 != c.queries.end();
            });
            return read;
        });
    }

    // Every switch the racers started has ended: the poll has begun two passes since the racers
    // stopped (they were joined before), so the pass that read the controller's last group key,
    // and the switch it made, are over.
    bool switchesSettled()
    {
        size_t from = 0;
        onController ([&] (sim::SimReferenceController& c) { from = c.queries.size(); });
        return waitFor ([this, from] {
            rig.controller->notify();
            size_t passes = 0;
            onController ([&] (sim::SimReferenceController& c) {
                passes = (size_t) std::count (c.queries.begin() + (std::ptrdiff_t) std::min (from, c.queries.size()),
                                              c.queries.end(), std::string ("upd"));
            });
            return passes >= 2;
        });
    }

    template <class Use>
    bool controllerHolds (Use&& use)
    {
        bool result = false;
        rig.network().withDevice (controllerId, [&] (sim::SimDevice& device) {
            result = use (dynamic_cast<sim::SimReferenceController&> (device));
        });
        return result;
    }

    // A key or the knob on the controller itself.
    void onController (const std::function<void (sim::SimReferenceController&)>& action)
    {
        rig.network().withDevice (controllerId,
                                  [&] (sim::SimDevice& device) { action (dynamic_cast<sim::SimReferenceController&> (device)); });
    }

    Volume record()
    {
        const auto v = rig.adapter().volumeSettings();
        return { (float) v.level, v.mute, v.dim };
    }

    Volume onTheController()
    {
        Volume v;
        onController ([&] (sim::SimReferenceController& c) { v = { (float) c.volume.level, c.volume.mute, c.volume.dim }; });
        return v;
    }

    Volume inTheSetup()
    {
        const Lock lock (rig.controller->nodeListMutex);
        return { rig.setup().getVolumeLevel(), rig.setup().volumeMute, rig.setup().volumeDim, rig.network().masterGain() };
    }

    // The setup's level, with dim, is what the network plays (the output leaves the level to it).
    static double masterGainOf (const Volume& v)
    {
        return testsupport::masterGainOf ((double) v.level + (v.dim ? kDimOffsetDb : 0.0));
    }

    bool agree()
    {
        const auto r = record();
        const auto setup = inTheSetup();
        return r.sameAs (onTheController()) && r.sameAs (setup) && setup.masterGain == masterGainOf (setup);
    }

    std::string sides()
    {
        const auto setup = inTheSetup();
        return "record " + record().text() + ", controller " + onTheController().text() + ", setup " + setup.text()
               + ", network gain " + std::to_string (setup.masterGain) + " for " + std::to_string (masterGainOf (setup));
    }

    ControllerRig rig;
    uint32_t controllerId = 0;
};

float levelFrom (std::minstd_rand& dice)
{
    return -50.0f + (float) (dice() % 61) * 0.5f;   // -50 to -20 dB in half dB
}

// A MIDI program change switching the group.
void addMidiGroupSwitches (Racers& racers, MainController& controller)
{
    racers.add ([&controller] (std::minstd_rand& dice) {
        controller.activateGroup (1 + (int) (dice() % kGroups));
        std::this_thread::sleep_for (std::chrono::milliseconds (dice() % 20));
    });
}

// The controller's group key, which the poll passes on as a switch of its own.
void pickGroupOnController (VolumeRace& race, std::minstd_rand& dice)
{
    const int group = 1 + (int) (dice() % kGroups);
    race.onController ([group] (sim::SimReferenceController& c) { c.pickGroup (group); });
}

// The sides that store from the program: MIDI, a worker, the windows, the connectors. Each ends
// with its last store when stopped.
void addProgramSides (Racers& racers, VolumeRace& race, float lastLevel, bool lastMute, bool lastDim)
{
    MainController& controller = *race.rig.controller;
    Adapter& adapter = race.rig.adapter();
    racers.add ([&controller] (std::minstd_rand& dice) { controller.setVolume (levelFrom (dice), "midi"); },
                [&controller, lastLevel] { controller.setVolume (lastLevel, "midi"); });
    racers.add (
        [&controller] (std::minstd_rand& dice) {
            if (dice() % 2 == 0)
                controller.setMute (dice() % 2 == 0, "midi");
            else
                controller.setDim (dice() % 2 == 0, "midi");
        },
        [&controller, lastMute, lastDim] {
            controller.setMute (lastMute, "midi");
            controller.setDim (lastDim, "midi");
        });
    // A worker pushing the active group, which sends a forced copy of the volume and reads it back.
    racers.add ([&adapter] (std::minstd_rand& dice) {
        (void) adapter.pushGroupSettings();
        std::this_thread::sleep_for (std::chrono::milliseconds (dice() % 20));
    });
    // The windows: the keyboard's mute key, the settings page's forced copy, the panel's reference.
    racers.add ([&controller, &adapter] (std::minstd_rand& dice) {
        switch (dice() % 3)
        {
            case 0: controller.setMute (! adapter.volumeSettings().mute, ""); break;
            case 1: adapter.setVolume (adapter.volumeSettings(), true); break;
            default:
            {
                const Lock lock (controller.nodeListMutex);
                auto record = adapter.volumeSettings();
                record.ref = (double) (dice() % 3);
                adapter.setVolume (record, false);
            }
        }
    }, [&adapter] { adapter.setVolume (adapter.volumeSettings(), true); });
    racers.add ([&adapter] (std::minstd_rand& dice) {
        auto connectors = adapter.connectorSettings();
        connectors.ainTrim = (double) (dice() % 4);
        adapter.setConnectors (connectors, false);
    });
    addMidiGroupSwitches (racers, controller);
}

// The controller's keys and knob take it away from `wanted`; then, while the poll reads them, the
// program stores `wanted`: MIDI its level, mute and dim, the panel its reference. The program's
// stores come last and win, and the record and the controller agree field by field. Each store is
// a change (a store of what the record holds sends nothing, and the controller's key is then
// rightly the last change): mute and dim are switched over and back.
void closingBurst (VolumeRace& race, std::minstd_rand& dice)
{
    MainController& controller = *race.rig.controller;
    Adapter& adapter = race.rig.adapter();
    for (int attempt = 0; attempt < kBurstAttempts; ++attempt)
    {
        SCOPED_TRACE (testing::Message() << "burst attempt " << attempt);
        const auto held = adapter.volumeSettings();
        float level = levelFrom (dice);
        while ((double) level == held.level)
            level = levelFrom (dice);
        const Volume wanted { level, held.mute, held.dim };
        const double wantedRef = std::fmod (held.ref + 1.0 + (double) (dice() % 2), 3.0);
        size_t from = 0;
        size_t messagesFrom = 0;
        race.onController ([&] (sim::SimReferenceController& c) {
            from = c.queries.size();
            messagesFrom = c.messages.size();
            c.turnLevel (wanted.level + 5.0f);
            c.pressMute();
            c.pressDim();
        });
        // The poll woken to read the keys: the stores land before, during or after its reading.
        race.rig.controller->notify();
        ASSERT_TRUE (race.waitForQuery (from, "upd"));
        const auto panelPause = std::chrono::microseconds (dice() % kBurstLatestStoreMicros);
        std::thread panel ([&adapter, panelPause, wantedRef] {
            std::this_thread::sleep_for (panelPause);
            auto record = adapter.volumeSettings();
            record.ref = wantedRef;
            adapter.setVolume (record, false);
        });
        std::this_thread::sleep_for (std::chrono::microseconds (dice() % kBurstLatestStoreMicros));
        controller.setVolume (wanted.level, "midi");
        controller.setMute (! wanted.mute, "midi");
        controller.setMute (wanted.mute, "midi");
        controller.setDim (! wanted.dim, "midi");
        controller.setDim (wanted.dim, "midi");
        panel.join();

        ASSERT_TRUE (race.controllerChangesRead (from)) << "the poll did not read the controller's keys";
        EXPECT_TRUE (race.waitFor ([&race] { return race.agree(); })) << race.sides();
        const auto record = adapter.volumeSettings();
        sim::SimVolumeSection onController;
        race.onController ([&] (sim::SimReferenceController& c) { onController = c.volume; });
        std::string exchanges;
        race.onController ([&] (sim::SimReferenceController& c) {
            for (size_t i = from; i < c.queries.size(); ++i)
                exchanges += " ?" + c.queries[i];
            for (size_t i = messagesFrom; i < c.messages.size(); ++i)
                exchanges += " " + c.messages[i];
        });
        SCOPED_TRACE ("queries, then set messages, since the keys:" + exchanges);
        EXPECT_EQ (record.level, wanted.level);
        EXPECT_EQ (record.mute, wanted.mute);
        EXPECT_EQ (record.dim, wanted.dim);
        EXPECT_EQ (record.ref, wantedRef);
        EXPECT_EQ (onController.ref, record.ref);
        EXPECT_EQ (onController.max, record.max);
        EXPECT_EQ (onController.start, record.start);
        EXPECT_EQ (onController.presetLevel, record.presetLevel);
        EXPECT_EQ (onController.presetState, record.presetState);
    }
}

TEST (ReferenceControllerVolumeRace, RecordControllerSetupAndNetworkAgreeAndTheLastStoresWin)
{
    const SwitchesOff switchesOff;
    VolumeRace race;
    ASSERT_TRUE (race.start());

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        const float lastLevel = -24.0f - (float) round * 5.0f;
        const bool lastMute = round % 2 == 0;
        const bool lastDim = round % 2 == 1;

        // Every side at once, the controller's own keys and knob too, stopped together.
        {
            Racers keys;
            keys.add ([&race] (std::minstd_rand& dice) {
                const auto key = dice() % 4;
                if (key == 2)
                    pickGroupOnController (race, dice);
                else
                {
                    const float level = levelFrom (dice);
                    race.onController ([&] (sim::SimReferenceController& c) {
                        if (key == 0)
                            c.pressMute();
                        else if (key == 1)
                            c.pressDim();
                        else
                            c.turnLevel (level);
                    });
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (dice() % 10));
            });
            Racers program;
            addProgramSides (program, race, lastLevel, lastMute, lastDim);
            std::this_thread::sleep_for (std::chrono::milliseconds (kRaceMs));
            keys.stop();
            program.stop();
        }
        ASSERT_TRUE (race.switchesSettled()) << "the poll did not go on";
        EXPECT_TRUE (race.waitFor ([&race] { return race.agree(); })) << "after the race: " << race.sides();

        // Switches alone, from MIDI and the controller's group key at once, overlapping: once they
        // have settled, every side holds the level, mute and dim it held before them.
        {
            const auto before = race.record();
            Racers switches;
            addMidiGroupSwitches (switches, *race.rig.controller);
            switches.add ([&race] (std::minstd_rand& dice) {
                pickGroupOnController (race, dice);
                race.rig.controller->notify();
                std::this_thread::sleep_for (std::chrono::milliseconds (dice() % 10));
            });
            std::this_thread::sleep_for (std::chrono::milliseconds (kSwitchesMs));
            switches.stop();
            ASSERT_TRUE (race.switchesSettled()) << "the poll did not go on";
            EXPECT_TRUE (race.waitFor ([&race] { return race.agree(); })) << "after the switches: " << race.sides();
            // The network plays the setup's level (agree).
            for (const auto& side : { race.record(), race.onTheController(), race.inTheSetup() })
                EXPECT_TRUE (side.sameAs (before)) << "before the switches " << before.text() << ", after them: " << race.sides();
        }

        // The program's sides alone, each ending with its last store: those win.
        {
            Racers program;
            addProgramSides (program, race, lastLevel, lastMute, lastDim);
            std::this_thread::sleep_for (std::chrono::milliseconds (kLastStoresMs));
            program.stop();
        }
        EXPECT_TRUE (race.waitFor ([&race] { return race.agree(); })) << "after the last stores: " << race.sides();
        const auto record = race.record();
        EXPECT_EQ (record.level, lastLevel);
        EXPECT_EQ (record.mute, lastMute);
        EXPECT_EQ (record.dim, lastDim);

        std::minstd_rand dice ((unsigned) round + 1);
        closingBurst (race, dice);
    }
    race.rig.controller->stopThread (-1);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
