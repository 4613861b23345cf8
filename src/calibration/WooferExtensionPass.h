#pragma once

#include "MeasurementTakeRules.h"
#include "core/OpenedGroup.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class MainController;
class NodeRecord;

namespace calibration
{
// The woofer-extension takes of the active group at one microphone position: every online
// woofer extension of the group is measured with the drivers its group's mode asks for (the
// front and the back driver alone in the complementary mode, both together in the others),
// then its main loudspeaker; each good take rewrites the woofer-extension optimiser input.
// The level of a take is adapted until it is usable and carries over to the next take.
//
// The pass measures the group active when it is made. Once another group plays it makes no
// further take (the devices now play that group's settings) and ends as discarded.
//
// Runs on the calling (worker) thread and reports only to its ProgressReporter, status texts
// only. A stop is honoured before every attempt and in every wait; a capture under way ends
// first, and the end steps (network silenced, members back in the layout state) still run. It
// walks a snapshot of the node list and takes the node-list lock per device step.
class WooferExtensionPass
{
public:
    WooferExtensionPass (MainController& controller, platform::ProgressReporter& reporter, int measurementPosition);

    void run();

    // Read once the pass has ended.
    int takeCount() const { return takes.load(); }
    int pairTakeCount() const { return pairTakes.load(); }
    int wooferModeIndex() const { return wooferMode.load(); }
    bool measurementFailed() const { return failed.load(); }
    bool wasStopped() const { return stopped.load(); }
    // Another group became active during the pass: its takes are not to be used.
    bool groupChanged() const { return groupLeft.load(); }
    // The group the pass measures.
    const OpenedGroup& measuredGroup() const { return group; }

    // How an attempt's capture is read, given whether the device accepted the request; the
    // engine's capture counts and levels unless set (tests script the readings with it).
    using CaptureReading = std::function<TakeReading (bool accepted)>;
    void setCaptureReading (CaptureReading reading) { captureReading = std::move (reading); }

    static constexpr int kAttempts = 5;

private:
    using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

    enum class TakeKind
    {
        front,
        back,
        combined,
        main
    };

    void prepareGroup();
    // False when a stop came during the countdown.
    bool countDown();
    void measureExtension (NodeRecord& extension, const NodeList& nodes);
    // Attempts until one is good, the fifth fails (the pass fails) or a stop comes.
    void makeTake (NodeRecord& node, TakeKind kind);
    TakeReading attempt (NodeRecord& node, TakeKind kind);
    TakeReading readCapture (bool accepted);
    void countGoodTake (TakeKind kind);
    std::shared_ptr<NodeRecord> mainLoudspeakerOf (NodeRecord& extension, const NodeList& nodes);
    void returnMembersToLayout (const NodeList& nodes);

    juce::String takeFileName (NodeRecord& node, TakeKind kind) const;
    // A wait that a stop request ends; false (and the pass marked stopped) when one came.
    bool waitUnlessStopped (int milliseconds);
    bool stopRequested();
    // A take failed, a stop came or the group no longer plays: no further take is made.
    bool hasEnded() const { return failed.load() || stopped.load() || groupLeft.load(); }
    // False (and the pass marked so) once the measured group no longer plays.
    bool groupStillPlays();
    void showOnReferenceController (const juce::String& text, int seconds);

    MainController& controller;
    platform::ProgressReporter& reporter;
    const int position;
    const OpenedGroup group;
    CaptureReading captureReading;
    double sweepLevel = 0.0;   // the worker's own: the level of the next attempt
    std::atomic<int> takes { 0 };
    std::atomic<int> pairTakes { 0 };
    std::atomic<int> wooferMode { 0 };
    std::atomic<bool> failed { false };
    std::atomic<bool> stopped { false };
    std::atomic<bool> groupLeft { false };
};
} // namespace calibration
