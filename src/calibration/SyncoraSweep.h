#pragma once

#include "adapter/Z120Records.h"
#include "core/OpenedGroup.h"
#include "platform/ProgressReporter.h"

#include <atomic>
#include <vector>

class MainController;

namespace calibration
{
// The phase alignment (Syncora) of every subwoofer of the active group with its partner monitor:
// per subwoofer the pair plays the alignment tone while the subwoofer's trial phase steps from
// -180 to 180 degrees; the microphone's level after each step decides, and the offset of the
// first lowest level is prepared (turned by half a cycle) as the subwoofer's phase.
//
// The sweep aligns the group active when it is made. Once another group plays, the subwoofer
// being swept gets its phase in the sweep's group only, with nothing sent, the pair goes back to
// the playing group's settings, and no further subwoofer is swept.
//
// Runs on the calling (worker) thread and reports only to its ProgressReporter. A stop request
// ends the countdown and the settle waits at once and starts no further step; the pair then
// goes back to normal playback with the group's settings, and the end steps (measurement flag
// cleared, master off, every member normal) run however the sweep ends.
class SyncoraSweep
{
public:
    // `savedDose`: the reference controller's dose settings when the window was made; the sweep
    // meters C-weighted with a copy of them.
    SyncoraSweep (MainController& controller, platform::ProgressReporter& reporter, Z120DoseSettings savedDose);

    void run();

    enum class Outcome
    {
        completed,
        stopped,
        phaseNotFound,   // a subwoofer's readings were all equal: nothing was heard
        groupChanged,    // another group became active: the sweep ended early
    };
    // Read once run has returned.
    Outcome outcome() const { return result.load(); }
    // The number (1-based) of the first subwoofer whose phase was not found; 0 for none.
    int silentSubwoofer() const { return firstSilent.load(); }
    int subwooferCount() const { return count.load(); }
    // The group the sweep aligns.
    const OpenedGroup& alignedGroup() const { return group; }

    static constexpr int kFirstOffset = -180;
    static constexpr int kLastOffset = 180;
    static constexpr int kOffsetStep = 15;
    static constexpr int kStepCount = (kLastOffset - kFirstOffset) / kOffsetStep + 1;
    static constexpr int kCountdownSeconds = 5;
    static constexpr int kCountdownStepMs = 1000;
    static constexpr int kSettleMs = 2500;
    static constexpr float kPairVolumeDb = 0.0f;
    static constexpr float kOffVolumeDb = -130.0f;

    // The minimum a reading has to go below: sound-pressure levels from the reference
    // controller stay below 150, dBFS levels of a USB adapter below 0.
    static int startValueFor (int adapterGeneration);

    struct Decision
    {
        int keptOffset = kFirstOffset;
        bool heard = false;   // false when every reading was the same
    };
    // The offset of the first reading strictly below both `startValue` and every earlier one
    // (readings in offset order from kFirstOffset), kFirstOffset when none is.
    static Decision decide (const std::vector<int>& readings, int startValue);

private:
    // One subwoofer's pass; false when a stop cut it short or the group no longer plays.
    bool alignSubwoofer (int number);
    bool countDown();
    void putPairBack();
    void end();
    int reading();
    bool waitUnlessStopped (int milliseconds);
    void showOnDisplay (const juce::String& text, int seconds);

    MainController& controller;
    platform::ProgressReporter& reporter;
    const Z120DoseSettings savedDose;
    const OpenedGroup group;
    std::atomic<bool> groupLeft { false };
    std::atomic<bool> stopped { false };
    std::atomic<Outcome> result { Outcome::completed };
    std::atomic<int> firstSilent { 0 };
    std::atomic<int> count { 0 };
};
} // namespace calibration
