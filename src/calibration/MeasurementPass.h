#pragma once

#include "MeasurementTakeRules.h"
#include "core/OpenedGroup.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

class MainController;
class NodeRecord;

namespace calibration
{
// The optimiser a calibration uses.
enum FitOraMethod : int
{
    kCloudFitOra2 = 0,
    kLocalEngine = 1,
    kFirstGenerationCloud = 2,
};

// One measurement pass at one microphone position: every loudspeaker of the active group plays
// its measurement signal in turn while the microphone is captured into the working folder, the
// level adapted until a take is usable; each good take extends the optimiser input of the
// method. At the primary position the working folder is emptied first and the two-box
// loudspeakers get their factory-settings take afterwards.
//
// The pass measures one group: the group active when it is made, or at an optional position the
// group the primary position measured. Once another group plays it makes no further take (the
// devices now play that group's settings) and ends as discarded.
//
// Runs on the calling (worker) thread and reports only to its ProgressReporter; a cancel is
// honoured between two attempts and in every wait, a capture under way ends first. Device and
// node calls take the controller's node-list lock one at a time.
class MeasurementPass
{
public:
    MeasurementPass (MainController& controller, platform::ProgressReporter& reporter, int positionIndex, int method);
    // `measuredFor`: the group an earlier position of the same calibration measured (copied).
    MeasurementPass (MainController& controller, platform::ProgressReporter& reporter, int positionIndex, int method,
                     const OpenedGroup& measuredFor);

    void run();
    // The factory-settings take of every two-box loudspeaker of the group; run calls it at the
    // primary position.
    void measureTwoBoxWithFactorySettings();

    // Read once the pass has ended.
    int loudspeakerCount() const { return loudspeakers.load(); }
    int measuredCount() const { return measured.load(); }
    bool measurementFailed() const { return failed.load(); }
    // The pass ended early because it was asked to stop.
    bool wasStopped() const { return stopped.load(); }
    // Another group became active during the pass: its takes are not to be used.
    bool groupChanged() const { return groupLeft.load(); }
    // The group the pass measures.
    const OpenedGroup& measuredGroup() const { return group; }

    static constexpr int kAttempts = 5;

private:
    using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

    // The group's members to measure; every member is put into the layout state.
    NodeList selectLoudspeakers (const NodeList& nodes);
    // False when a stop came during the countdown.
    bool countDown (int loudspeakerTotal);
    void measureLoudspeakers (const NodeList& selected);
    // Takes until one is good, the fifth fails (the pass fails) or a stop comes.
    void measureLoudspeaker (NodeRecord& node);
    TakeReading takeOnce (NodeRecord& node, double sweepLevel);
    TakeReading readCapture (bool accepted);
    void writeOptimiserInput (NodeRecord& node, double sweepLevel);
    // One two-box loudspeaker's factory take; false when the factory step ends here.
    bool factoryTake (NodeRecord& top, const NodeList& nodes);
    void prepareFactorySettings (NodeRecord& top, const NodeList& nodes);
    void silenceEveryDevice (const NodeList& nodes);
    void returnMembersToLayout (const NodeList& nodes);

    // A wait that a stop request ends; false (and the pass marked stopped) when one came.
    bool waitUnlessStopped (int milliseconds);
    bool stopRequested();
    // False (and the pass marked so) once the measured group no longer plays.
    bool groupStillPlays();
    void showOnReferenceController (const juce::String& text, int seconds);
    juce::String takeFileName (NodeRecord& node);

    MainController& controller;
    platform::ProgressReporter& reporter;
    const int positionIndex;
    const int method;
    const OpenedGroup group;
    std::atomic<int> loudspeakers { 0 };
    std::atomic<int> measured { 0 };
    std::atomic<bool> failed { false };
    std::atomic<bool> stopped { false };
    std::atomic<bool> groupLeft { false };
};

// The printed serial number of a two-box loudspeaker's lower unit for its upper unit's: "TOP"
// becomes "BTM", or, in a serial without "TOP", every "T" a "B".
juce::String lowerUnitSerialNumber (const juce::String& upperSerialNumber);
} // namespace calibration
