/*
 * Runs one calibration pass at one microphone position: each measurable member of the group plays
 * in turn, its capture is judged, and the take is repeated at an adapted level until it is kept or
 * five attempts are spent. At position 0 the upper units of two-box loudspeakers then get a take
 * with factory settings. The failed, stopped and groupLeft flags carry the reason for an early end
 * from the innermost step out to run. The node-list lock is held here for short node and device
 * steps, not across a capture.
 */
#include "MeasurementPass.h"

#include "PassSupport.h"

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
using Lock = std::lock_guard<NodeListLock>;

constexpr double kOtherDevicesOffDb = -120.0;
constexpr int kAfterFactoryTakeMs = 300;
constexpr int kPassMessageSeconds = 3;
constexpr int kLoudspeakerMessageSeconds = 10;
// The factory settings: the device's own crossover and bass extension, the upper unit's mode on.
constexpr int kFactoryCrossover = 1;
constexpr int kUpperUnitBassExtensionMode = 1;
constexpr int kLowerUnitBassExtensionMode = -1;
constexpr int kFactoryBassExtensionXO = 1;

// Interfaces and extensions play no measurement signal of their own; unknown devices none at all.
bool isMeasuredClass (const juce::String& className)
{
    // A class name that is not in this list counts as measured, so a new device class without a
    // signal of its own has to be added here.
    for (const char* skipped : { ModelCatalogue::kAesEbuDev, ModelCatalogue::kAesEbuDevGen2,
                                 ModelCatalogue::kWooferExtensionGen2, ModelCatalogue::kUnKnowDevice })
        if (className == skipped)
            return false;
    return true;
}
} // namespace

juce::String lowerUnitSerialNumber (const juce::String& upperSerialNumber)
{
    // Testing for TOP first keeps other letters intact: T1TOP5 becomes T1BTM5, while T105 takes
    // the second path and becomes B105. A serial with no T at all comes back unchanged.
    if (upperSerialNumber.contains ("TOP"))
        return upperSerialNumber.replace ("TOP", "BTM");
    return upperSerialNumber.replace ("T", "B");
}

MeasurementPass::MeasurementPass (MainController& mainController, platform::ProgressReporter& progressReporter,
                                  int position, int fitOraMethod)
    : MeasurementPass (mainController, progressReporter, position, fitOraMethod, OpenedGroup (mainController))
{
}

MeasurementPass::MeasurementPass (MainController& mainController, platform::ProgressReporter& progressReporter,
                                  int position, int fitOraMethod, const OpenedGroup& measuredFor)
    : controller (mainController), reporter (progressReporter), positionIndex (position), method (fitOraMethod),
      group (measuredFor)
{
}

void MeasurementPass::run()
{
    // Stays true for the whole pass and is cleared on the last line, so run has no early return;
    // one added in between would leave the controller marked as measuring.
    controller.measurementRunning.store (true);
    showOnReferenceController (passes::kCalibratingMessage, kPassMessageSeconds);
    measured.store (0);
    failed.store (false);
    stopped.store (false);
    groupLeft.store (false);
    NodeList nodes;
    controller.copyNodeList (nodes);

    if (positionIndex == 0)
    {
        // Only the primary position empties the stores, and it does so before its first take.
        // Optional positions add to what it left, so clearing there would lose the earlier
        // results.
        controller.clearResultFiles();
        controller.clearMeasurementFolder();
    }

    const NodeList selected = selectLoudspeakers (nodes);
    loudspeakers.store ((int) selected.size());

    // The group test comes first so that no countdown runs for a group that has left. With nothing
    // selected the countdown is skipped and the measuring loop runs zero times, which still lets
    // the factory step follow.
    if (groupStillPlays() && (selected.empty() || countDown ((int) selected.size())))
        measureLoudspeakers (selected);

    if (positionIndex == 0 && ! stopped.load() && ! groupLeft.load())
        measureTwoBoxWithFactorySettings();

    controller.measurementRunning.store (false);
}

MeasurementPass::NodeList MeasurementPass::selectLoudspeakers (const NodeList& nodes)
{
    NodeList selected;
    for (const auto& node : nodes)
    {
        const Lock lock (controller.nodeListMutex);
        if (! passes::isGroupMember (*node))
            continue;
        // Set before the class test, so members that play nothing, such as interfaces, get the
        // layout state too.
        node->setState (passes::kLayoutState);
        if (isMeasuredClass (node->className()))
            selected.push_back (node);
    }
    return selected;
}

bool MeasurementPass::countDown (int loudspeakerTotal)
{
    if (loudspeakerTotal <= 0)
        return true;
    for (int k = passes::kCountdownSeconds; k >= 1; --k)
    {
        reporter.setStatusMessage (TRANS ("Measurement starts in ") + juce::String (k) + TRANS (" Seconds"));
        showOnReferenceController ("Measurement starts in " + juce::String (k) + "s", passes::kCountdownMessageSeconds);
        if (! waitUnlessStopped (passes::kCountdownStepMs))
            return false;
    }
    return true;
}

void MeasurementPass::measureLoudspeakers (const NodeList& selected)
{
    const int total = (int) selected.size();
    for (int i = 0; i < total; ++i)
    {
        NodeRecord& node = *selected[(size_t) i];
        showOnReferenceController (passes::kCalibratingMessage, kLoudspeakerMessageSeconds);
        reporter.setProgress ((double) i / total);
        if (stopRequested())
            return;

        const juce::String counter = " (" + juce::String (i + 1) + "/" + juce::String (total) + ")";
        reporter.setStatusMessage (positionIndex == 0
                                       ? TRANS ("Measuring Primary Position:") + node.name() + counter
                                       : TRANS ("Measuring Optional Position ") + juce::String (positionIndex) + " "
                                             + node.name() + counter);
        measureLoudspeaker (node);
        controller.applyVolume (passes::kSilenceDb);
        if (failed.load() || stopped.load() || groupLeft.load())
            return;
    }
}

void MeasurementPass::measureLoudspeaker (NodeRecord& node)
{
    // 0 dB is the ceiling as well as the start. A first take peaking at -3 dBFS is too loud and
    // moves the level to -5; if the second take then peaks at -8 it is kept and written with -5.
    double sweepLevel = 0.0;
    for (int attempt = 1; attempt <= kAttempts; ++attempt)
    {
        // The stop test is left to later attempts because measureLoudspeakers has just made it
        // before the first one.
        if (failed.load() || (attempt > 1 && stopRequested()) || ! groupStillPlays())
            return;

        const TakeReading take = takeOnce (node, sweepLevel);
        // A take that another group's settings played in is no take of this group.
        if (! groupStillPlays())
            return;
        if (isGoodTake (take))
        {
            ++measured;
            // Uses the level before nextSweepLevel could alter it, so the optimiser input carries
            // the level the kept take was played at.
            writeOptimiserInput (node, sweepLevel);
            return;
        }
        sweepLevel = nextSweepLevel (sweepLevel, take);
        if (attempt == kAttempts)
        {
            failed.store (true);
            return;
        }
        if (! waitUnlessStopped (passes::kBetweenAttemptsMs))
            return;
    }
}

TakeReading MeasurementPass::takeOnce (NodeRecord& node, double sweepLevel)
{
    {
        // The lock covers only the state change and is released before the capture, which would
        // otherwise block the list for its whole length.
        const Lock lock (controller.nodeListMutex);
        node.setState (passes::kFlashingState);
    }
    controller.setMeasurementFile (takeFileName (node));
    const bool twoBox = ModelCatalogue::isTwoBoxSystem (node.modelCode());
    const bool accepted = controller.prepareDeviceForMeasurement ((float) sweepLevel, node, true, twoBox);
    {
        const Lock lock (controller.nodeListMutex);
        node.storeState (passes::kLayoutState);
        node.updateState();
    }
    controller.applyVolume (passes::kSilenceDb);
    return readCapture (accepted);
}

TakeReading MeasurementPass::readCapture (bool accepted)
{
    // Without an engine the sample count stays 0, which isGoodTake rejects as too short and
    // nextSweepLevel answers with an unchanged level.
    TakeReading take;
    take.accepted = accepted;
    if (hovHNetEngine* engine = controller.getEngine())
    {
        take.sampleCount = engine->getCaptureSampleCount();
        engine->getCaptureLevels (take.peakDb, take.meanDb);
    }
    return take;
}

void MeasurementPass::writeOptimiserInput (NodeRecord& node, double sweepLevel)
{
    if (method == kCloudFitOra2 || method == kLocalEngine || method == kFirstGenerationCloud)
        controller.writeFitOraInput (node, positionIndex, sweepLevel, method == kCloudFitOra2);
}

juce::String MeasurementPass::takeFileName (NodeRecord& node)
{
    // Serial S1 gives S1.wav at position 0 and S1_2.wav at position 2, so the positions do not
    // overwrite each other.
    const juce::String serial = node.serialText();
    return positionIndex == 0 ? serial + ".wav" : serial + "_" + juce::String (positionIndex) + ".wav";
}

// ---- the factory-settings take ----

void MeasurementPass::measureTwoBoxWithFactorySettings()
{
    failed.store (false);
    if (! groupStillPlays())
        return;
    group.with ([] (GroupRecord& measuring) { measuring.setRoomResponse (passes::kFlatRoomResponse); });
    showOnReferenceController (passes::kCalibratingMessage, kPassMessageSeconds);

    NodeList nodes;
    controller.copyNodeList (nodes);
    if (nodes.empty())
    {
        controller.applyVolume (passes::kSilenceDb);
        return;
    }

    for (const auto& node : nodes)
    {
        // Repeated for each node in the list, so every factory take is prepared with all devices
        // muted, including the one measured before.
        silenceEveryDevice (nodes);
        bool isUpperUnit = false;
        {
            // Only upper halves lead to a take; prepareFactorySettings finds the lower half by its
            // serial number, so a pair is measured once. The answer is copied out so that this
            // lock is free during the take.
            const Lock lock (controller.nodeListMutex);
            isUpperUnit = passes::isGroupMember (*node) && node->online() && node->modelCode() == ModelCatalogue::kTwoBoxUpperHalf;
        }
        if (! isUpperUnit)
            continue;

        reporter.setStatusMessage (TRANS ("Measuring V870A with factory settings...") + "\n\r" + node->name());
        // False stands for a fifth bad attempt, a stop or a group change, and ends the step for
        // the remaining upper units as well.
        if (! factoryTake (*node, nodes))
            return;
        platform::pause (kAfterFactoryTakeMs);
        controller.applyVolume (passes::kSilenceDb);
    }

    controller.applyVolume (passes::kSilenceDb);
    returnMembersToLayout (nodes);
}

bool MeasurementPass::factoryTake (NodeRecord& top, const NodeList& nodes)
{
    for (int attempt = 1; attempt <= kAttempts; ++attempt)
    {
        if (failed.load() || (attempt > 1 && stopRequested()) || ! groupStillPlays())
            return false;

        showOnReferenceController (passes::kCalibratingMessage, kPassMessageSeconds);
        prepareFactorySettings (top, nodes);
        {
            const Lock lock (controller.nodeListMutex);
            if (SetupModel* setup = controller.getSetupModel())
                setup->setDeviceSoloed (top, true, false);
        }
        controller.setMeasurementFile (top.serialText() + "_factory.wav");
        controller.sendMeasurementModeCommand();
        {
            const Lock lock (controller.nodeListMutex);
            top.storeState (passes::kLayoutState);
            top.updateState();
        }
        controller.applyVolume (passes::kSilenceDb);

        // The measurement mode command gives no answer that is used here, so being online stands
        // in for acceptance; sample count and peak are judged by the same rule as in the ordinary
        // takes.
        if (isGoodTake (readCapture (top.online())))
            return true;
        if (attempt == kAttempts)
        {
            failed.store (true);
            return false;
        }
        if (! waitUnlessStopped (passes::kBetweenAttemptsMs))
            return false;
    }
    return false;
}

// Nothing of it is stored: the models keep the group's settings. One hold of the node-list lock
// for the upper unit, one for the lower unit with the upper unit's crossover again.
void MeasurementPass::prepareFactorySettings (NodeRecord& top, const NodeList& nodes)
{
    {
        const Lock lock (controller.nodeListMutex);
        DeviceModel* upper = top.model();
        if (upper == nullptr)
            return;
        upper->setBypass (true);
        (void) upper->setCrossoverFrequency (kFactoryCrossover, true);
        (void) upper->setBassExtensionMode (kUpperUnitBassExtensionMode, true);
        (void) upper->setBassExtensionXO (kFactoryBassExtensionXO, true);
    }

    const juce::String lowerSerial = lowerUnitSerialNumber (top.serialNumber());
    for (const auto& node : nodes)
    {
        // An upper unit whose lower half is not in the list gets its own settings only, and the
        // loop ends without effect.
        if (node->serialNumber() != lowerSerial || ! ModelCatalogue::isTwoBoxLowerHalf (node->modelCode()))
            continue;
        const Lock lock (controller.nodeListMutex);
        // Fetched again because the lock was released after the first block, so the earlier
        // pointer may no longer be valid.
        DeviceModel* upper = top.model();
        DeviceModel* lower = node->model();
        if (upper == nullptr || lower == nullptr)
            return;
        lower->setBypass (true);
        (void) lower->setBassExtensionMode (kLowerUnitBassExtensionMode, true);
        (void) lower->setCrossoverFrequency (kFactoryCrossover, true);
        (void) upper->setBassExtensionXO (kFactoryBassExtensionXO, true);
        return;
    }
}

// Every device of the setup is muted through its level (not stored), as for a TE subwoofer.
void MeasurementPass::silenceEveryDevice (const NodeList& nodes)
{
    for (const auto& node : nodes)
    {
        const Lock lock (controller.nodeListMutex);
        if (DeviceModel* model = node->model())
            model->setLevelSensitivity (kOtherDevicesOffDb, true);
    }
}

void MeasurementPass::returnMembersToLayout (const NodeList& nodes)
{
    // The passes:: qualifier is required here and in the wrappers below: inside the class the
    // plain name finds the member function, not the shared one.
    passes::returnMembersToLayout (controller, nodes);
}

// ---- waits, stops and messages ----

bool MeasurementPass::stopRequested()
{
    return passes::stopRequested (reporter, stopped);
}

bool MeasurementPass::groupStillPlays()
{
    // Still the group the pass was made for (or still none, as then).
    if (group.isCurrent())
        return true;
    // Only run clears this flag, so a group that is found to have left and then comes back during
    // the pass still counts as having left.
    groupLeft.store (true);
    return false;
}

bool MeasurementPass::waitUnlessStopped (int milliseconds)
{
    return passes::waitUnlessStopped (reporter, stopped, milliseconds);
}

void MeasurementPass::showOnReferenceController (const juce::String& text, int seconds)
{
    passes::showOnReferenceController (controller, text, seconds);
}
} // namespace calibration
