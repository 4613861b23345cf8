#pragma once

#include "core/OpenedGroup.h"
#include "platform/ProgressReporter.h"

#include <atomic>
#include <memory>

class MainController;
class NodeRecord;

namespace calibration
{
// The stepping of a reference-level calibration: one monitor of the active group plays its
// level-calibration signal while the master volume u is stepped until the measurement
// microphone reads the group's target level twice, 1000 ms apart. The calibrated level
// (-23 - LUFS) + u - 8 dB (no -8 for a TE monitor) is stored in the group; a target out of
// reach between -50 and 0 dB stores -120 (not calibrated).
//
// The group is the one active when the run is made: its values are read from it and the result
// stored in it, whichever group plays by then (the values are data only, nothing is sent).
//
// Runs on the calling (worker) thread and reports only to its ProgressReporter. A stop request
// is looked for at the top of each pass and ends every wait; it leaves the monitor soloed and
// the master at u. The signal is switched off however the run ends.
class ReferenceLevelRun
{
public:
    ReferenceLevelRun (MainController& controller, platform::ProgressReporter& reporter);

    void run();

    enum class Outcome
    {
        noMonitor,   // no monitor of the group online: nothing was done
        skipped,     // a target of 0: the signal played, nothing stepped
        calibrated,
        outOfReach,
        stopped,
    };
    // Read once run has returned.
    Outcome outcome() const { return result.load(); }
    int passes() const { return passCount.load(); }
    float volumeDb() const { return volume.load(); }   // u where the stepping ended
    // The group the run calibrates.
    const OpenedGroup& calibratedGroup() const { return group; }

    static constexpr float kStartVolumeDb = -30.0f;
    static constexpr float kLowestVolumeDb = -50.0f;
    static constexpr float kOffDb = -120.0f;
    static constexpr int kSettleMs = 1000;
    static constexpr int kTailMs = 200;
    static constexpr int kLargestRiseDb = 6;

    // The calibrated level of a run that reached its target at master volume u.
    static float calibratedLevel (int signalLevel, float volumeDb, bool teMonitor);

private:
    using Node = std::shared_ptr<NodeRecord>;

    // The group's monitor that plays: a soloed one first, else the first online.
    Node chooseMonitor();
    // The microphone's level in whole dB SPL.
    int reading();
    // False when a stop came before or during the wait.
    bool waitUnlessStopped (int milliseconds);
    void step (NodeRecord& monitor, int signalLevel, int targetLevel);
    void setSignal (NodeRecord& monitor, bool on);
    void end (Outcome outcome);
    void storeLoudness (int signalLevel, int targetLevel, float calibrated);

    MainController& controller;
    platform::ProgressReporter& reporter;
    const OpenedGroup group;
    std::atomic<Outcome> result { Outcome::noMonitor };
    std::atomic<int> passCount { 0 };
    std::atomic<float> volume { kStartVolumeDb };
};
} // namespace calibration
