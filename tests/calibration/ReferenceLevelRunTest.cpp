/*
 * Runs ReferenceLevelRun on a simulated network and checks the volume steps, the monitor that
 * plays, the outcome and the stored level. The pause observer is what drives a run: at each settle
 * wait it notes the master volume and hands the adapter the next scripted reading, all on the
 * test's own thread. The fixture's run() sets the levels, installs the observer, runs and removes
 * it again; afterwards the tests read what it left in `volumes`, `passes` and the devices. A
 * derived fixture repeats this with a USB adapter, whose raw microphone value is set directly.
 */
#include "adapter/Adapter.h"
#include "calibration/ReferenceLevelRun.h"
#include "core/GroupRecord.h"
#include "core/SetupModel.h"
#include "sim/SimReferenceController.h"
#include "sim/SimTwowayGen2.h"
#include "support/ScopedPauseScale.h"
#include "support/core/ControllerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <sstream>

namespace TAV_FILE_ID
{
namespace
{
using calibration::ReferenceLevelRun;
using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Outcome = ReferenceLevelRun::Outcome;

constexpr uint32_t kMonitorA = 0x20A001, kMonitorB = 0x20A002, kSubwoofer = 0x20B003;
// Compared as a whole, both with a device's operating mode and with the bytes that follow the
// first two of a received frame.
const std::vector<uint8_t> kCalibrationSignalMode { 0x04, 0x80, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA };

class FakeReporter : public platform::ProgressReporter
{
public:
    void setProgress (double p) override { progress = p; }
    void setStatusMessage (const juce::String& m) override { status = m; }
    bool exitRequested() const override { return stop.load(); }

    std::atomic<double> progress { 0.0 };
    juce::String status;
    // Nothing here resets this, so a reporter that was stopped stays stopped; that suits one run
    // per test.
    std::atomic<bool> stop { false };
};

std::string joined (const std::vector<float>& values)
{
    // A stream prints -30.0f as "-30", so a row can state its volumes as one short text.
    std::ostringstream s;
    for (size_t i = 0; i < values.size(); ++i)
        s << (i > 0 ? " " : "") << values[i];
    return s.str();
}

// Two monitors and a subwoofer of the active group behind a reference controller whose
// microphone reads a script: each 1000 ms wait of the run answers one "mon" with the next value
// (the last one repeats), as the controller thread's polling would meanwhile.
class ReferenceLevelStepping : public ::testing::Test
{
protected:
    void SetUp() override { startWith (6); }

    void startWith (int adapterGeneration, const char* monitorModel = "V830A")
    {
        rig.addAdapter (adapterGeneration);
        rig.addDevice (kMonitorA, monitorModel);
        rig.addDevice (kMonitorB, monitorModel);
        rig.addDevice (kSubwoofer, "T630A");
        // Other generations have no simulated reference controller, so controller() returns null
        // for them and must not be followed.
        if (adapterGeneration == 6)
        {
            controller()->monitor.micPlugged = true;
            controller()->connectors.out = "ANALOG";   // an output that takes the network level
            controller()->connectors.adjA = false;
        }
        ASSERT_TRUE (rig.start());
        // The devices become nodes through the polling, so a full pass has to end before they can
        // be counted and joined to the group.
        rig.untilFullPass();
        ASSERT_EQ (rig.nodes().size(), 3u);
        const Lock lock (rig.controller->nodeListMutex);
        ASSERT_TRUE (rig.joinGroup (*rig.node (kSubwoofer), 1));
        ASSERT_TRUE (rig.joinGroup (*rig.node (kMonitorA), 2));
        ASSERT_TRUE (rig.joinGroup (*rig.node (kMonitorB), 3));
    }

    sim::SimReferenceController* controller() { return dynamic_cast<sim::SimReferenceController*> (&rig.network().device (0)); }

    // Repeats the clearing done in run(), because the observer points into this fixture and must
    // not outlive it.
    void TearDown() override { platform::setPauseObserver ({}); }

    // Runs with the script; the master volume of every 1000 ms wait is noted in `volumes`.
    Outcome run (const std::vector<double>& script, int signalLevel = -23, int targetLevel = 73)
    {
        // -120 dB marks the level as not calibrated; a run that fails or is stopped has to leave
        // this value in place.
        rig.controller->setGroupReferenceLevel (signalLevel, targetLevel, -120.0f);
        volumes.clear();
        std::deque<double> readings (script.begin(), script.end());
        // The lambda owns its copy of the script and uses it up from call to call, hence
        // `mutable`. The script needs at least one value, since front() is read without a check.
        platform::setPauseObserver ([this, readings] (int ms) mutable {
            if (ms != ReferenceLevelRun::kSettleMs)
                return;
            // Noted before the new reading is supplied, so volumes[i] is the volume at which
            // reading i is heard.
            volumes.push_back ((float) rig.adapter().volumeSettings().level);
            if (auto* simulated = controller())
            {
                simulated->monitor.micRms = readings.front();
                (void) rig.adapter().queryMonitor();
            }
            if (readings.size() > 1)
                readings.pop_front();
            // The size is at least 1 here, so a stopAtWait of 0 never stops the run.
            if (volumes.size() == stopAtWait)
                reporter.stop = true;
        });
        // The table tests call run() again and again, and frames of an earlier row must not count
        // for the next.
        rig.network().clearLog();
        ReferenceLevelRun stepping (*rig.controller, reporter);
        stepping.run();
        platform::setPauseObserver ({});
        passes = stepping.passes();
        return stepping.outcome();
    }

    float calibratedLevel()
    {
        int signal = 0, target = 0;
        float level = 0;
        rig.controller->getActiveGroupLoudness (signal, target, level);
        return level;
    }

    std::vector<uint8_t> operatingMode (uint32_t id) { return dynamic_cast<sim::SimTwowayGen2&> (rig.device (id)).settings.operatingMode; }

    testsupport::ScopedPauseScale noPauses;
    ControllerRig rig;
    FakeReporter reporter;
    std::vector<float> volumes;
    size_t stopAtWait = 0;
    int passes = 0;
};

TEST_F (ReferenceLevelStepping, StepsTheVolumeUntilTwoReadingsMeetTheTarget)
{
    struct Row
    {
        const char* name;
        std::vector<double> readings;
        const char* volumes;   // the master volume at each 1000 ms wait
        Outcome outcome;
        float calibrated;
    };
    // The step is 73 minus the reading, at most 6 dB up, and the result is capped at 0 dB. In the
    // first row 40 at -30 asks for 33 and gets 6, giving -24; later 70 at -12 gives -9. Two equal
    // readings must follow each other: in the "one equal reading" row the 70 between them starts
    // the count again. Too loud at -50 dB or below ends the run, yet a step may pass that mark, as
    // -47 to -54 does. The calibrated level at -23 LUFS is the final volume less 8.
    const Row rows[] = {
        { "too quiet: at most 6 dB a pass", { 40, 50, 60, 70, 72, 73, 73 }, "-30 -24 -18 -12 -9 -8 -8", Outcome::calibrated, -16 },
        { "never above 0 dB", { 10, 10, 10, 10, 70, 60, 73, 73 }, "-30 -24 -18 -12 -6 -3 0 0", Outcome::calibrated, -8 },
        { "0 dB still too quiet", { 10 }, "-30 -24 -18 -12 -6 0", Outcome::outOfReach, -120 },
        { "too loud: the whole difference", { 90, 80, 80 }, "-30 -47 -54", Outcome::outOfReach, -120 },
        { "-50 dB still too loud", { 93, 74 }, "-30 -50", Outcome::outOfReach, -120 },
        { "one equal reading, then another", { 73, 70, 73, 73 }, "-30 -30 -27 -27", Outcome::calibrated, -35 },
        { "-23 LUFS at -20 dB", { 63, 69, 73, 73 }, "-30 -24 -20 -20", Outcome::calibrated, -28 },
    };
    // The rows share one fixture, so a run has to begin at -30 dB wherever the row before left the
    // volume.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (run (row.readings), row.outcome);
        EXPECT_EQ (joined (volumes), row.volumes);
        EXPECT_EQ (calibratedLevel(), row.calibrated);
        EXPECT_NE (operatingMode (kMonitorA), kCalibrationSignalMode) << "the signal ends with the run";
        EXPECT_EQ (reporter.progress.load(), 1.0);
        if (row.outcome == Outcome::outOfReach)
        {
            // The controller holds -100 although -120 was asked for, so the broadcast is checked
            // as well.
            EXPECT_EQ (controller()->volume.level, -100.0) << "the closing -120 dB";
            const auto masters = rig.broadcasts (0x1F);
            ASSERT_FALSE (masters.empty());
            EXPECT_EQ (masters.back(), "FF 1F 00 00 53");
        }
    }
}
} // namespace

namespace
{
bool playedSignal (ControllerRig& rig, uint32_t id)
{
    // The size is tested first because the second byte is read and the comparison starts at the
    // third.
    for (const auto& frame : rig.device (id).state.received)
        if (frame.size() > 2 && frame[1] == 0x05 && std::vector<uint8_t> (frame.begin() + 2, frame.end()) == kCalibrationSignalMode)
            return true;
    return false;
}

TEST_F (ReferenceLevelStepping, ThePlayingMonitorIsASoloedMemberOrElseTheFirstOnline)
{
    struct Row
    {
        const char* name;
        std::function<void (ControllerRig&)> prepare;
        uint32_t chosen;   // 0: none
    };
    const Row rows[] = {
        { "the first member online", [] (ControllerRig&) {}, kMonitorA },
        { "a soloed member first",
          [] (ControllerRig& r) { r.setup().setDeviceSoloed (*r.node (kMonitorB), true, false); }, kMonitorB },
        { "an offline monitor is passed over", [] (ControllerRig& r) { r.node (kMonitorA)->setOnline (false); }, kMonitorB },
        { "so is one outside the group", [] (ControllerRig& r) { r.node (kMonitorA)->setInGroup (false); }, kMonitorB },
        { "a subwoofer never plays it",
          [] (ControllerRig& r) {
              r.node (kMonitorA)->setOnline (false);
              r.node (kMonitorB)->setOnline (false);
          },
          0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        {
            const Lock lock (rig.controller->nodeListMutex);
            // The row before left its monitor soloed and perhaps a node offline or out of the
            // group, so everything is put back before this row's own change.
            rig.setup().setAllNormal();
            for (const uint32_t id : { kMonitorA, kMonitorB })
            {
                rig.node (id)->setOnline (true);
                rig.node (id)->setInGroup (true);
            }
            row.prepare (rig);
        }
        const float volumeBefore = (float) rig.adapter().volumeSettings().level;
        // The single reading repeats and meets the target at once, so the volume needs no step and
        // only the choice of monitor matters.
        const Outcome outcome = run ({ 73 });

        EXPECT_EQ (outcome, row.chosen == 0 ? Outcome::noMonitor : Outcome::calibrated);
        EXPECT_EQ (reporter.progress.load(), 1.0);
        for (const uint32_t id : { kMonitorA, kMonitorB })
        {
            // Checked both ways: the chosen monitor got the signal and the other one did not.
            EXPECT_EQ (playedSignal (rig, id), id == row.chosen) << std::hex << id;
            if (id == row.chosen)
            {
                EXPECT_EQ (rig.node (id)->state(), "soloed");
            }
        }
        if (row.chosen == 0)
        {
            EXPECT_EQ ((float) rig.adapter().volumeSettings().level, volumeBefore) << "nothing was done";
        }
    }
}

TEST_F (ReferenceLevelStepping, CancelLeavesTheMonitorSoloedAndTheVolumeWhereItWas)
{
    // The stop comes during the second wait, at -24 dB. The reading of 50 given there would have
    // led to -18, but it is no longer acted on.
    stopAtWait = 2;
    EXPECT_EQ (run ({ 40, 50, 60 }), Outcome::stopped);
    EXPECT_EQ (passes, 2);
    EXPECT_EQ (rig.adapter().volumeSettings().level, -24.0);
    EXPECT_EQ (rig.node (kMonitorA)->state(), "soloed");
    EXPECT_NE (operatingMode (kMonitorA), kCalibrationSignalMode) << "the signal still goes off";
    EXPECT_EQ (calibratedLevel(), -120.0f);
}

TEST_F (ReferenceLevelStepping, ATargetOfZeroPlaysTheSignalAndStepsNothing)
{
    EXPECT_EQ (run ({ 40 }, -23, 0), Outcome::skipped);
    EXPECT_TRUE (playedSignal (rig, kMonitorA));
    EXPECT_TRUE (volumes.empty());
}

TEST (ReferenceLevelResult, TheCalibratedLevelFollowsTheStandardAndTheMonitor)
{
    // -20 - 8 = -28 at -23 LUFS. With the flag set the volume is returned unchanged, and a signal
    // 3 dB higher, at -20 LUFS, lowers the result by 3 more to -31.
    EXPECT_EQ (ReferenceLevelRun::calibratedLevel (-23, -20.0f, false), -28.0f);
    EXPECT_EQ (ReferenceLevelRun::calibratedLevel (-23, -20.0f, true), -20.0f);
    EXPECT_EQ (ReferenceLevelRun::calibratedLevel (-20, -20.0f, false), -31.0f);
}

// A USB adapter reports its microphone raw; its sensitivity and correction are added whole.
class ReferenceLevelWithUsbAdapter : public ReferenceLevelStepping
{
protected:
    void SetUp() override { startWith (5); }
};

TEST_F (ReferenceLevelWithUsbAdapter, TheReadingAddsTheWholeSensitivityAndCorrection)
{
    // 2^24 of 2^31: -42.1 dB, read as -42; with 1.7 and -0.4: -42 + 1 + 0 + 114 = 73.
    rig.adapter().microphoneRmsRaw.store (1 << 24);
    rig.adapter().setMicrophoneSensitivity (1.7);
    rig.adapter().setMicrophoneSensitivityCorrection (-0.4);
    // There is no simulated controller here, so the scripted 0 is never used. One pass shows that
    // the first reading already met the target.
    EXPECT_EQ (run ({ 0 }, -23, 73), Outcome::calibrated);
    EXPECT_EQ (passes, 1);

    // 0.9 counts as 0, so the reading is -42 + 0 + 0 + 114 = 72; rounding it up to 1 would give 73
    // and miss this target.
    rig.adapter().setMicrophoneSensitivity (0.9);
    EXPECT_EQ (run ({ 0 }, -23, 72), Outcome::calibrated);
    EXPECT_EQ (passes, 1);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
