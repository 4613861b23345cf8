#pragma once

#include "calibration/CalibrationOwner.h"
#include "calibration/MeasuredGroup.h"
#include "platform/ProgressReporter.h"
#include "ui/device/FrequencyGraphComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// Runs the local room-calibration engine after the last take of a calibration, showing which
// loudspeaker it works on and that loudspeaker's response, and on completion names the setup if
// needed, applies the results to the group, copies the files into the group folder and confirms
// the page the run started from.
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// its completion step. The worker thread only reports to the window as a ProgressReporter and
// starts and stops the progress timer; the ticks, the completion and every box run on the
// message thread.
class OptimizationProgressWindow : public juce::Component,
                                   public juce::ThreadWithProgressWindow,
                                   public juce::MultiTimer,
                                   public platform::ProgressReporter
{
public:
    static constexpr int kLocalMethod = 1;
    static constexpr int kCancelTimeoutMs = 1000;

    // `owner` outlives the window; `method` is always kLocalMethod here.
    OptimizationProgressWindow (MainController& controller, calibration::CalibrationOwner& owner, int positionCount,
                                int loudspeakerCount, int method);
    ~OptimizationProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    void timerCallback (int timerId) override;

    // The local run never advances the bar.
    void setProgress (double) override {}
    void setStatusMessage (const juce::String& newMessage) override;
    [[nodiscard]] bool exitRequested() const override;

    // What the window shows.
    [[nodiscard]] juce::String getStatusText() const;
    FrequencyGraphComponent& getGraph() { return graph; }

private:
    // Starts "duet.exe" in the working folder and waits for it; a run that left no result for
    // any member leaves "error.txt" saying so.
    void runLocalOptimisation (platform::ProgressReporter& reporter);
    // One progress tick: the engine's progress file as status text and curve.
    void updateProgress();
    // The completion steps before the window goes.
    void complete (bool cancelled);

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

    JUCE_DECLARE_NON_COPYABLE (OptimizationProgressWindow)
};
