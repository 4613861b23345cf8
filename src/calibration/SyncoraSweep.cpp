/*
 * Finds, for one subwoofer after another, the trial phase at which the microphone reads lowest,
 * and hands that offset to the setup. run() sets metering and volume, counts the subwoofers,
 * counts down and calls alignSubwoofer() with the numbers from 1 up; end() follows however that
 * loop was left. The steps report through the flags stopped, groupLeft and firstSilent, which
 * end() turns into one outcome. Setup calls go through onSetup() and its node-list lock, while the
 * settle waits run outside that lock.
 */
#include "SyncoraSweep.h"

#include "PassSupport.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <mutex>

namespace calibration
{
namespace
{
using SyncoraLock = std::lock_guard<NodeListLock>;

constexpr int kSyncoraReferenceControllerStart = 150;
constexpr int kSyncoraAdapterStart = 0;
constexpr int kSyncoraCountdownDisplaySeconds = 3;
constexpr int kSyncoraStepDisplaySeconds = 5;
constexpr float kSyncoraRampVolumeDb = -10.0f;
constexpr const char* kSyncoraMeterWeighting = "C";

bool isAlignedSubwooferClass (const juce::String& className)
{
    return className == ModelCatalogue::kSubwooferGen2 || className == ModelCatalogue::kSubwooferGen1
           || className == ModelCatalogue::kTESubwooferGen1;
}

// Runs `step` on the open setup under the node-list lock; the setup's own operations let the
// lock go for their pauses.
template <typename Step>
void onSetup (MainController& controller, Step&& step)
{
    // The setup is fetched and used under the same hold of the lock. With no setup open the step
    // is skipped without a sign, so a caller that needs a result has to give it a starting value
    // first.
    const SyncoraLock lock (controller.nodeListMutex);
    if (SetupModel* setup = controller.getSetupModel())
        step (*setup);
}
} // namespace

SyncoraSweep::SyncoraSweep (MainController& c, platform::ProgressReporter& r, Z120DoseSettings dose)
    : controller (c), reporter (r), savedDose (std::move (dose)), group (c)
{
}

int SyncoraSweep::startValueFor (int adapterGeneration)
{
    // Any generation but the reference controller's, AdapterNone included, starts at 0.
    return adapterGeneration == AdapterReferenceController ? kSyncoraReferenceControllerStart : kSyncoraAdapterStart;
}

SyncoraSweep::Decision SyncoraSweep::decide (const std::vector<int>& readings, int startValue)
{
    Decision decision;
    int minimum = startValue;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        // Strictly below, so the earlier of two equal lows is kept. From a start of 150, the
        // readings 72, 68, 68, 70 lower the minimum at index 0 and again at index 1, which keeps
        // -180 + 1 * 15 = -165.
        if (readings[i] < minimum)
        {
            minimum = readings[i];
            decision.keptOffset = kFirstOffset + (int) i * kOffsetStep;
        }
        // Compared with the first reading, not with the minimum, so levels that just rise count as
        // heard too. With no readings the loop is not entered and heard stays false.
        if (readings[i] != readings.front())
            decision.heard = true;
    }
    return decision;
}

void SyncoraSweep::run()
{
    // 1. C-weighted metering while the pair plays.
    if (Adapter* adapter = controller.getAdapter())
    {
        Z120DoseSettings weighted = savedDose;
        weighted.weight = kSyncoraMeterWeighting;
        adapter->setDose (weighted, false);
    }

    // 2. The master to 0 dB, whatever the reference controller's output selection.
    controller.measurementRunning.store (true);
    controller.applyVolume (kSyncoraRampVolumeDb);
    controller.applyVolume (kPairVolumeDb);

    // 3. and 4.
    passes::NodeList nodes;
    controller.copyNodeList (nodes);
    passes::returnMembersToLayout (controller, nodes);
    int subwoofers = 0;
    for (const auto& node : nodes)
    {
        // Locked per node, so that others can get the lock during the walk. The count is taken
        // once: a subwoofer that comes online later is not swept.
        const SyncoraLock lock (controller.nodeListMutex);
        if (passes::isGroupMember (*node) && node->online() && isAlignedSubwooferClass (node->model()->getClassName()))
            ++subwoofers;
    }
    count.store (subwoofers);

    // 5. and 6.
    if (countDown())
        for (int number = 1; number <= subwoofers; ++number)
            if (! alignSubwoofer (number))
                break;

    end();
}

bool SyncoraSweep::countDown()
{
    for (int n = kCountdownSeconds; n >= 1; --n)
    {
        reporter.setStatusMessage (TRANS ("Measurement starts in ") + juce::String (n) + TRANS (" Seconds"));
        showOnDisplay ("Measurement starts in " + juce::String (n) + "s", kSyncoraCountdownDisplaySeconds);
        if (! waitUnlessStopped (kCountdownStepMs))
            return false;
    }
    return true;
}

bool SyncoraSweep::alignSubwoofer (int number)
{
    // Asked before anything is routed for this subwoofer, so there is no pair to put back here.
    if (! group.isActive())
    {
        groupLeft.store (true);
        return false;
    }
    // Without an adapter the start value is 0 and reading() gives 0 each time, so the readings
    // come out equal and the subwoofer is reported as silent.
    const int startValue = startValueFor (controller.getAdapter() != nullptr ? controller.getAdapter()->generation()
                                                                              : AdapterNone);
    controller.applyGroupSettings();
    // The selection has to come first: the later setup calls take no number and work on the pair
    // selected here.
    onSetup (controller, [number] (SetupModel& setup) {
        setup.selectSyncoraPair (number);
        setup.routeSyncoraPair();
    });

    std::vector<int> readings;
    // 25 steps when none is cut off. decide() works the offset out from a reading's index, so a
    // step may end the loop but must not be skipped, or the later readings would count for the
    // wrong offset.
    for (int offset = kFirstOffset; offset <= kLastOffset; offset += kOffsetStep)
    {
        if (passes::stopRequested (reporter, stopped))
            break;
        reporter.setStatusMessage (TRANS ("Calibrating subwoofer ") + juce::String (number) + " / "
                                   + juce::String (count.load()) + TRANS (", please wait..."));
        showOnDisplay ("Calibrating, please wait...", kSyncoraStepDisplaySeconds);
        // Runs from 0 to 1 for each subwoofer anew; offset 0 gives 180 / 360 = 0.5.
        reporter.setProgress ((offset - kFirstOffset) / double (kLastOffset - kFirstOffset));
        onSetup (controller, [offset] (SetupModel& setup) { setup.measureSyncoraPhase (offset); });
        // The level is read after the settle time; a stop during the wait drops this step's
        // reading.
        if (! waitUnlessStopped (kSettleMs))
            break;
        readings.push_back (reading());
    }

    const Decision decision = decide (readings, startValue);
    if (stopped.load() || ! decision.heard)
    {
        // Left as it is, the subwoofer would keep its trial phase and play the tone.
        putPairBack();
        // A silent subwoofer does not end the sweep: the first one's number is kept and the next
        // is tried. After a stop the equal readings may just be too few, so no number is noted.
        if (! stopped.load() && firstSilent.load() == 0)
            firstSilent.store (number);
        return ! stopped.load();
    }
    // Decided and stored under one hold of the lock, so that the group cannot change in between.
    bool stillPlaying = false;
    onSetup (controller, [this, &decision, &stillPlaying] (SetupModel& setup) {
        stillPlaying = group.isActive();
        if (stillPlaying)
            setup.prepareSyncoraPair (decision.keptOffset);
        else
            group.with ([&setup, &decision] (GroupRecord& aligned) {
                (void) setup.storeSyncoraPhaseIn (aligned, decision.keptOffset);
            });
    });
    if (stillPlaying)
        return true;
    putPairBack();
    groupLeft.store (true);
    return false;
}

void SyncoraSweep::putPairBack()
{
    // The pair is released before the group's settings are applied again, and the lock is let go
    // between the two.
    onSetup (controller, [] (SetupModel& setup) { setup.releaseSyncoraPair(); });
    controller.applyGroupSettings();
}

void SyncoraSweep::end()
{
    // 7.
    controller.measurementRunning.store (false);
    // The master goes off before the members return to normal, so they change state at -130 dB.
    controller.applyVolume (kOffVolumeDb);
    onSetup (controller, [] (SetupModel& setup) { setup.setAllNormal(); });

    // The order ranks the causes: a stop hides a group change, and both hide a silent subwoofer,
    // whose number silentSubwoofer() still gives. A group without subwoofers ends as completed.
    if (stopped.load())
        result.store (Outcome::stopped);
    else if (groupLeft.load())
        result.store (Outcome::groupChanged);
    else if (firstSilent.load() != 0)
        result.store (Outcome::phaseNotFound);
    else
        result.store (Outcome::completed);
    reporter.setProgress (1.0);
}

int SyncoraSweep::reading()
{
    const Adapter* adapter = controller.getAdapter();
    return adapter != nullptr ? adapter->microphoneRmsDb() : 0;
}

bool SyncoraSweep::waitUnlessStopped (int milliseconds)
{
    return passes::waitUnlessStopped (reporter, stopped, milliseconds);
}

void SyncoraSweep::showOnDisplay (const juce::String& text, int seconds)
{
    passes::showOnReferenceController (controller, text, seconds);
}
} // namespace calibration
