/*
 * Makes the takes of one microphone position: for each online woofer extension its own drivers,
 * then its main loudspeaker, each repeated at an adapted level until it is good. run() prepares
 * the group, counts down and walks the nodes; measureExtension() chooses the takes, makeTake()
 * repeats attempt(), and attempt() plays and reads one capture. sweepLevel is the state they
 * share: the level found by one attempt is where the next begins. A failure, a stop and a group
 * change each set their own flag, and hasEnded() is asked between the steps so that the pass winds
 * down to the closing steps in run().
 */
#include "WooferExtensionPass.h"

#include "PassSupport.h"

#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"

#include <mutex>

namespace calibration
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kAfterExtensionMs = 300;
constexpr int kComplementaryMode = 0;
// An extension's take is stored 6 dB above the level it was played at.
constexpr double kExtensionLevelOffsetDb = 6.0;
constexpr int kCalibratingMessageSeconds = 10;
// Line feed, then carriage return, between the status line and the device's name.
constexpr const char* kStatusLineBreak = "\n\r";

// The driver-mute flags (woofer, middle, tweeter) of an extension's take: the front driver is
// the middle one, the back driver the woofer.
struct MuteFlags
{
    bool woofer, middle, tweeter;
};

MuteFlags muteFlagsOf (bool front, bool back)
{
    // True mutes a driver, so the front take leaves just the middle one playing. A combined take
    // passes false twice and mutes none.
    if (front)
        return { true, false, true };
    if (back)
        return { false, true, true };
    return { false, false, false };
}
} // namespace

WooferExtensionPass::WooferExtensionPass (MainController& mainController, platform::ProgressReporter& progressReporter,
                                          int measurementPosition)
    : controller (mainController), reporter (progressReporter), position (measurementPosition), group (mainController)
{
}

void WooferExtensionPass::run()
{
    controller.measurementRunning.store (true);
    // Counters, flags and level start afresh, so that a second run of the same object does not end
    // at once on an old flag.
    takes.store (0);
    pairTakes.store (0);
    failed.store (false);
    stopped.store (false);
    groupLeft.store (false);
    sweepLevel = 0.0;

    // Cleared at position 0 alone: the later positions add their takes to the ones made there.
    if (position == 0)
    {
        controller.clearResultFiles();
        controller.clearMeasurementFolder();
    }
    prepareGroup();

    NodeList nodes;
    // Copied even when the group has already left, because the closing step below needs the nodes
    // to return them to the layout.
    controller.copyNodeList (nodes);
    if (! hasEnded() && countDown())
    {
        for (const auto& node : nodes)
        {
            bool isOnlineExtension = false;
            {
                // The lock covers the test and is released before the measurement, which waits and
                // captures for a long time.
                const Lock lock (controller.nodeListMutex);
                isOnlineExtension = passes::isGroupMember (*node) && node->online()
                                    && node->className() == ModelCatalogue::kWooferExtensionGen2;
            }
            if (! isOnlineExtension)
                continue;
            measureExtension (*node, nodes);
            if (hasEnded())
                break;
        }
    }

    // Reached on every path, after a failure, a stop or a group change too.
    controller.measurementRunning.store (false);
    controller.applyVolume (passes::kSilenceDb);
    returnMembersToLayout (nodes);
}

void WooferExtensionPass::prepareGroup()
{
    const Lock lock (controller.nodeListMutex);
    // The check and the change of the group share one hold of the lock, so that the group cannot
    // change in between.
    if (! groupStillPlays())
        return;
    group.with ([this] (GroupRecord& measured) {
        measured.setRoomResponse (passes::kFlatRoomResponse);
        int mode = 0, lowest = 0, highest = 0;
        // The mode decides later between two takes and one and becomes part of the file name; the
        // two ends of the range are not used.
        measured.getBassExtensionRange (mode, lowest, highest);
        wooferMode.store (mode);
    });
}

bool WooferExtensionPass::groupStillPlays()
{
    if (group.isActive())
        return true;
    // The mark stays for the rest of the run: if the group becomes active again, hasEnded() still
    // ends the pass.
    groupLeft.store (true);
    return false;
}

bool WooferExtensionPass::countDown()
{
    for (int k = passes::kCountdownSeconds; k >= 1; --k)
    {
        reporter.setStatusMessage (TRANS ("Measurement starts in ") + juce::String (k) + TRANS (" Seconds"));
        showOnReferenceController ("Measurement starts in " + juce::String (k) + "s", passes::kCountdownMessageSeconds);
        if (! waitUnlessStopped (passes::kCountdownStepMs))
            return false;
    }
    return true;
}

void WooferExtensionPass::measureExtension (NodeRecord& extension, const NodeList& nodes)
{
    showOnReferenceController (passes::kCalibratingMessage, kCalibratingMessageSeconds);
    // The complementary mode needs two takes, and the back one starts at the level the front one
    // ended with.
    if (wooferMode.load() == kComplementaryMode)
    {
        reporter.setStatusMessage (TRANS ("Measuring the front woofer...") + kStatusLineBreak + extension.name());
        makeTake (extension, TakeKind::front);
        if (hasEnded())
            return;
        reporter.setStatusMessage (TRANS ("Measuring the back woofer...") + kStatusLineBreak + " " + extension.name());
        makeTake (extension, TakeKind::back);
    }
    else
    {
        showOnReferenceController (passes::kCalibratingMessage, kCalibratingMessageSeconds);
        makeTake (extension, TakeKind::combined);
    }
    if (hasEnded())
        return;

    // The main loudspeaker is another device, so its level search starts from 0 again. The next
    // extension then begins at the level found here.
    sweepLevel = 0.0;
    // An extension without a main loudspeaker in the snapshot keeps its own takes, and the pass
    // goes on without counting a failure.
    if (const auto main = mainLoudspeakerOf (extension, nodes))
        makeTake (*main, TakeKind::main);
    if (hasEnded())
        return;
    // After a stop the volume is left to run(), which silences it on its way out.
    if (waitUnlessStopped (kAfterExtensionMs))
        controller.applyVolume (passes::kSilenceDb);
}

std::shared_ptr<NodeRecord> WooferExtensionPass::mainLoudspeakerOf (NodeRecord& extension, const NodeList& nodes)
{
    juce::String partnerSerial;
    {
        const Lock lock (controller.nodeListMutex);
        if (const DeviceModel* model = extension.model())
            partnerSerial = model->getWooferSystemSerial();
    }
    // An empty serial would match a node whose own serial text is empty, so the search is not
    // started.
    if (partnerSerial.isEmpty())
        return {};
    for (const auto& node : nodes)
        if (node->serialText() == partnerSerial)
            return node;
    return {};
}

void WooferExtensionPass::makeTake (NodeRecord& node, TakeKind kind)
{
    for (int attemptNumber = 1; attemptNumber <= kAttempts; ++attemptNumber)
    {
        // These checks set the stop and group marks themselves. The return tells the caller
        // nothing; it has to ask hasEnded().
        if (failed.load() || stopRequested() || ! groupStillPlays())
            return;
        if (kind == TakeKind::back)
            showOnReferenceController (passes::kCalibratingMessage, kCalibratingMessageSeconds);

        const TakeReading take = attempt (node, kind);
        // A take that another group's settings played in is no take of this group.
        if (! groupStillPlays())
            return;
        if (isGoodTake (take))
        {
            countGoodTake (kind);
            controller.writeZudovaVuzConfig (node, position, sweepLevel);
            controller.writeZudovaVuzInput (node, position, sweepLevel);
            return;
        }
        // The level follows from the capture just read, and on a good take it is left alone for
        // the next one. Five attempts have four waits between them.
        sweepLevel = nextSweepLevel (sweepLevel, take);
        if (attemptNumber == kAttempts)
        {
            // One take that fails five times ends the whole pass, not just this extension.
            failed.store (true);
            return;
        }
        if (! waitUnlessStopped (passes::kBetweenAttemptsMs))
            return;
    }
}

TakeReading WooferExtensionPass::attempt (NodeRecord& node, TakeKind kind)
{
    {
        const Lock lock (controller.nodeListMutex);
        node.setState (passes::kFlashingState);
        node.setState (passes::kFlashingState);
    }
    controller.setMeasurementFile (takeFileName (node, kind));
    {
        const Lock lock (controller.nodeListMutex);
        if (DeviceModel* model = node.model())
        {
            // The back driver has a level field of its own; the other kinds share one. At a
            // sweepLevel of -12 an extension's take stores -12 + 6 = -6 and a main take -12, while
            // the device is asked to play at -12 in each case.
            if (kind == TakeKind::main)
                model->sweepLevelDb = sweepLevel;
            else if (kind == TakeKind::back)
                model->backSweepLevelDb = sweepLevel + kExtensionLevelOffsetDb;
            else
                model->sweepLevelDb = sweepLevel + kExtensionLevelOffsetDb;
        }
    }

    bool accepted = false;
    if (kind == TakeKind::main)
    {
        accepted = controller.prepareDeviceForMeasurement ((float) sweepLevel, node, false, true);
    }
    else
    {
        const MuteFlags mute = muteFlagsOf (kind == TakeKind::front, kind == TakeKind::back);
        accepted = controller.prepareZudovaVuzMeasurement ((float) sweepLevel, node, mute.woofer, mute.middle, mute.tweeter);
    }

    bool extensionOffline = false;
    {
        const Lock lock (controller.nodeListMutex);
        node.storeState (passes::kLayoutState);
        node.updateState();
        // Looked at after the state update: an extension that dropped out makes the take count as
        // refused, even if the request was accepted. For a main loudspeaker the request's answer
        // alone decides.
        extensionOffline = kind != TakeKind::main && ! node.online();
    }
    controller.applyVolume (passes::kSilenceDb);
    return readCapture (accepted && ! extensionOffline);
}

TakeReading WooferExtensionPass::readCapture (bool accepted)
{
    // A scripted reading replaces the whole result, the accepted flag included.
    if (captureReading)
        return captureReading (accepted);
    TakeReading take;
    take.accepted = accepted;
    if (hovHNetEngine* engine = controller.getEngine())
    {
        take.sampleCount = engine->getCaptureSampleCount();
        engine->getCaptureLevels (take.peakDb, take.meanDb);
    }
    return take;
}

void WooferExtensionPass::countGoodTake (TakeKind kind)
{
    // Main takes count at every position, extension takes at position 0 alone. One extension in
    // the complementary mode with its main loudspeaker gives 3 takes and 2 pair takes at position
    // 0, since the front take adds no pair take, and 1 of each at a later position.
    if (kind == TakeKind::main)
    {
        ++takes;
        ++pairTakes;
        return;
    }
    if (position != 0)
        return;
    ++takes;
    if (kind != TakeKind::front)
        ++pairTakes;
}

juce::String WooferExtensionPass::takeFileName (NodeRecord& node, TakeKind kind) const
{
    // For serial 123 at position 2 a front take is named 123_0F2.wav and a combined one in mode 1
    // 123_1W2.wav. Attempts of the same take share one name.
    juce::String middle;
    switch (kind)
    {
        case TakeKind::front: middle = "_0F"; break;
        case TakeKind::back: middle = "_0B"; break;
        case TakeKind::combined: middle = "_" + juce::String (wooferMode.load()) + "W"; break;
        case TakeKind::main: middle = "_0X"; break;
    }
    return node.serialText() + middle + juce::String (position) + ".wav";
}

void WooferExtensionPass::returnMembersToLayout (const NodeList& nodes)
{
    passes::returnMembersToLayout (controller, nodes);
}

// ---- waits, stops and messages ----

bool WooferExtensionPass::stopRequested()
{
    return passes::stopRequested (reporter, stopped);
}

bool WooferExtensionPass::waitUnlessStopped (int milliseconds)
{
    return passes::waitUnlessStopped (reporter, stopped, milliseconds);
}

void WooferExtensionPass::showOnReferenceController (const juce::String& text, int seconds)
{
    passes::showOnReferenceController (controller, text, seconds);
}
} // namespace calibration
