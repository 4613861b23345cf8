/*
 * Finds the volume at which a monitor's calibration signal reads the group's target level at the
 * microphone, then stores the resulting calibrated level in the group. run picks one monitor,
 * solos it, turns its signal on, lets step close in on the target and turns the signal off again
 * whatever the outcome of step. step repeats setting the volume, waiting, reading and correcting
 * until two readings in a row match the target, the volume range is used up or a stop comes.
 */
#include "ReferenceLevelRun.h"

#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/DeviceWord.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <algorithm>
#include <vector>

namespace calibration
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kMicrophoneReferenceDb = 114;
constexpr float kEbuLoudness = -23.0f;
constexpr float kMonitorHeadroomDb = 8.0f;   // the signal plays this far above programme loudness

// The monitor classes that play the level-calibration signal.
bool playsCalibrationSignal (const juce::String& className)
{
    for (const char* name : { ModelCatalogue::kTwowayGen2, ModelCatalogue::kTwowayGen1, ModelCatalogue::kThreewayGen2,
                              ModelCatalogue::kThreewayGen1, ModelCatalogue::kThreewayGen1_1, ModelCatalogue::kTEMonitorGen1 })
        if (className == name)
            return true;
    return false;
}

// The whole part of a dB value from a settings file; one that is no usable number counts 0.
int wholePart (double dB)
{
    // The range is checked while the value is still 64 bits wide, so narrowing to int cannot
    // overflow: 999 is kept, 1000 becomes 0.
    const int64_t word = hnet::toDeviceWordTruncated (dB);
    return word > -1000 && word < 1000 ? (int) word : 0;
}
} // namespace

ReferenceLevelRun::ReferenceLevelRun (MainController& c, platform::ProgressReporter& r)
    : controller (c), reporter (r), group (c)
{
}

float ReferenceLevelRun::calibratedLevel (int signalLevel, float volumeDb, bool teMonitor)
{
    // With signal level -20 and volume -10 this gives (-23 + 20) - 10 - 8 = -21, or -13 for a TE
    // monitor, which has no headroom taken off.
    return (kEbuLoudness - (float) signalLevel) + volumeDb - (teMonitor ? 0.0f : kMonitorHeadroomDb);
}

void ReferenceLevelRun::run()
{
    reporter.setStatusMessage (TRANS ("Calibrating, please wait..."));
    reporter.setProgress (0.5);
    int signalLevel = -23, targetLevel = 73;
    float calibrated = kOffDb;
    group.with ([&] (GroupRecord& calibrating) { calibrating.getLoudness (signalLevel, targetLevel, calibrated); });
    controller.pollNetwork();

    const Node monitor = chooseMonitor();
    if (monitor == nullptr)
    {
        end (Outcome::noMonitor);
        reporter.setProgress (1.0);
        return;
    }

    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            setup->setDeviceSoloed (*monitor, true, false);
    }
    controller.markNetworkChanged();
    volume.store (kStartVolumeDb);
    // The start volume is applied before the signal goes on, so the signal does not begin at
    // whatever volume was set before.
    controller.applyVolume (kStartVolumeDb);
    setSignal (*monitor, true);

    if (targetLevel == 0)
        result.store (Outcome::skipped);
    else
        step (*monitor, signalLevel, targetLevel);

    setSignal (*monitor, false);
    reporter.setProgress (1.0);
}

ReferenceLevelRun::Node ReferenceLevelRun::chooseMonitor()
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);
    const auto candidate = [this] (NodeRecord& node, bool soloedOnly) {
        const Lock lock (controller.nodeListMutex);
        return playsCalibrationSignal (node.className()) && node.inGroup() && node.online()
               && (! soloedOnly || node.state() == "soloed");
    };
    // The first round accepts only soloed monitors, the second any candidate, so a soloed one wins
    // even when it stands later in the list.
    for (const bool soloedOnly : { true, false })
        for (const auto& node : nodes)
            if (candidate (*node, soloedOnly))
                return node;
    return nullptr;
}

void ReferenceLevelRun::step (NodeRecord& monitor, int signalLevel, int targetLevel)
{
    double u = kStartVolumeDb;
    for (;;)
    {
        if (reporter.exitRequested())
            return end (Outcome::stopped);
        ++passCount;

        controller.pollNetwork();
        controller.applyVolume ((float) u);
        if (! waitUnlessStopped (kSettleMs))
            return end (Outcome::stopped);
        controller.pollNetwork();

        int level = reading();
        // One matching reading is not enough: a second one after another settle time must match
        // too. If it differs, the correction below works with the newer value.
        if (level == targetLevel)
        {
            if (! waitUnlessStopped (kSettleMs))
                return end (Outcome::stopped);
            level = reading();
            if (level == targetLevel)
            {
                controller.applyVolume (kOffDb);
                bool teMonitor = false;
                {
                    const Lock lock (controller.nodeListMutex);
                    teMonitor = monitor.className() == ModelCatalogue::kTEMonitorGen1;
                }
                storeLoudness (signalLevel, targetLevel, calibratedLevel (signalLevel, (float) u, teMonitor));
                return end (Outcome::calibrated);
            }
        }

        // In double: a wild reading cannot overflow the step.
        const double difference = (double) targetLevel - (double) level;
        if (difference > 0.0)
        {
            // At 0 dB and still too quiet there is no room left. Below that, a rise is capped by
            // kLargestRiseDb and by 0 dB, so a low reading cannot bring a sudden jump.
            if (u >= 0.0)
                break;
            u = std::min (0.0, u + std::min ((double) kLargestRiseDb, difference));
        }
        else if (difference < 0.0)
        {
            if (u <= kLowestVolumeDb)
                break;
            // A drop takes the full difference at once: a reading of 80 against a target of 73
            // moves u from -20 to -27.
            u += difference;
        }
        volume.store ((float) u);

        // By the next reading the new volume has been applied three times, twice here and once at
        // the top of the loop, with two tail waits and one settle wait behind it.
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            controller.applyVolume ((float) u);
            if (! waitUnlessStopped (kTailMs))
                return end (Outcome::stopped);
            controller.pollNetwork();
        }
    }

    // Reached only through the two breaks; kOffDb is stored in place of a calibrated level.
    storeLoudness (signalLevel, targetLevel, kOffDb);
    controller.applyVolume (kOffDb);
    end (Outcome::outOfReach);
}

int ReferenceLevelRun::reading()
{
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr)
        return 0;
    const int rms = adapter->microphoneRmsDb();
    if (adapter->generation() == AdapterReferenceController)
        return rms;
    // An rms of -50 with sensitivity -12 and correction 1 reads -50 - 12 + 1 + 114 = 53.
    return rms + wholePart (adapter->microphoneSensitivity()) + wholePart (adapter->microphoneSensitivityCorrection())
           + kMicrophoneReferenceDb;
}

bool ReferenceLevelRun::waitUnlessStopped (int milliseconds)
{
    return ! reporter.exitRequested() && platform::pauseInterruptible (milliseconds) && ! reporter.exitRequested();
}

void ReferenceLevelRun::setSignal (NodeRecord& monitor, bool on)
{
    const Lock lock (controller.nodeListMutex);
    if (DeviceModel* model = monitor.model())
        (void) model->setLevelCalibrationSignal (on);
}

void ReferenceLevelRun::storeLoudness (int signalLevel, int targetLevel, float calibrated)
{
    group.with ([&] (GroupRecord& calibrating) { calibrating.setLoudness (signalLevel, targetLevel, calibrated); });
}

void ReferenceLevelRun::end (Outcome outcome)
{
    result.store (outcome);
}
} // namespace calibration
