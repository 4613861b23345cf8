#pragma once

#include "calibration/CalibrationOwner.h"
#include "calibration/MeasuredGroup.h"
#include "cloud/CloudFitora.h"
#include "cloud/LegacyJobDriver.h"
#include "platform/ProgressReporter.h"
#include "ui/device/FrequencyGraphComponent.h"
#include "ui/common/ProgressWindowList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class MainController;

// Runs a FitOra optimisation after the last take of a calibration, showing which loudspeaker
// it works on and that loudspeaker's response, and on completion names the setup if needed,
// applies the results to the group, copies the files into the group folder and confirms the
// page the run started from. Method 1 runs the local engine; method 2 runs the job with the
// first-generation cloud service (no page offers it).
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// its completion step. The worker thread only reports to the window as a ProgressReporter and
// starts and stops the progress timer; the ticks, the completion and every box run on the
// message thread. A Cancel trips the cloud client's requests as soon as the framework asks the
// worker to stop.
class OptimizationProgressWindow : public juce::Component,
                                   public juce::ThreadWithProgressWindow,
                                   public juce::MultiTimer,
                                   public platform::ProgressReporter,
                                   public uicommon::StoppedRunEnding,
                                   public CloudFitoraOwner,
                                   private juce::Thread::Listener
{
public:
    static constexpr int kLocalMethod = 1;
    static constexpr int kCloudLegacyMethod = 2;
    static constexpr int kCancelTimeoutMs = 1000;
    // Copies the worker's progress to the bar on the message thread.
    static constexpr int kProgressRelayTimerId = 2;
    static constexpr int kProgressRelayMs = 30;

    // `owner` outlives the window. `loudspeakerCount` and `positionCount` are the engine's two
    // numbers, and the cloud job's param1 and param2. `measured`: the group the takes were made
    // for (copied); without one, the active group now.
    OptimizationProgressWindow (MainController& controller, calibration::CalibrationOwner& owner, int positionCount,
                                int loudspeakerCount, int method, const OpenedGroup* measured = nullptr);
    ~OptimizationProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    // A quit stopped the run: a cloud job's service is told, as after a Cancel.
    void endStoppedRun() override;
    // The multi-timer's callback; the progress window's own timer callback stays as it is.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Woverloaded-virtual")
    void timerCallback (int timerId) override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // The local run never advances the bar; the cloud job does.
    void setProgress (double newProgress) override;
    void setStatusMessage (const juce::String& newMessage) override;
    [[nodiscard]] bool exitRequested() const override;

    // From the cloud client's progress timer (message thread): draws the curve of "fitora.txt";
    // the status text stays the job's.
    void updateProgress() override;

    // What the window shows.
    [[nodiscard]] juce::String getStatusText() const;
    FrequencyGraphComponent& getGraph() { return graph; }

private:
    // Starts "duet.exe" in the working folder and waits for it; a run that left no result for
    // any member leaves "error.txt" saying so.
    void runLocalOptimisation (platform::ProgressReporter& reporter);
    // Runs the first-generation cloud job; a job that brought no member's result leaves
    // "error.txt" saying so.
    void runCloudLegacyOptimisation (platform::ProgressReporter& reporter);
    void exitSignalSent() override;
    // The engine's progress file as curve; the status text it gives.
    juce::String readProgressCurve();
    // The completion steps before the window goes.
    void complete (bool cancelled);
    // A cancelled cloud job: its status, then the end of its session, on requests of their own.
    void endCancelledCloudJob();
    // Shows the message a failed run left in a box of its method's own; false when it did not fail.
    [[nodiscard]] bool showFailure();

    MainController& controller;
    calibration::CalibrationOwner& owner;
    const int positionCount;
    const int loudspeakerCount;
    const int method;
    const juce::File workingFolder;
    const calibration::MeasuredGroup measuredGroup;   // the run's result belongs to it only
    FrequencyGraphComponent graph;
    juce::CriticalSection progressLock;   // one progress tick at a time
    mutable juce::CriticalSection statusLock;
    juce::String statusText;
    std::atomic<double> latestProgress { 0.0 };
    // The client of an ended cloud job until the message thread deletes it (it is a component).
    std::unique_ptr<CloudFitora> endedCloudClient;
    std::unique_ptr<cloud::LegacyJobDriver> cloudDriver;   // method 2 only
    uicommon::ListedProgressWindow listed { *this };   // so that a shut-down can stop the worker

    JUCE_DECLARE_NON_COPYABLE (OptimizationProgressWindow)
};
