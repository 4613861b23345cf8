#pragma once

#include "calibration/CalibrationOwner.h"
#include "calibration/MeasuredGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// Has the woofer-extension filters computed after the woofer-extension takes, by the local
// engine "wext_cal.exe" or the cloud, shows the engine's progress file, and on completion offers
// to save the result into the group preset: applies the result files, copies the calibration
// files into the group folder and confirms the page the run started from.
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// its completion step. The worker only runs the engine and starts and stops the progress timer;
// the ticks, the completion and every box run on the message thread.
class RiVozOptimizationProgressWindow : public juce::Component,
                                        public juce::ThreadWithProgressWindow,
                                        public juce::MultiTimer
{
public:
    static constexpr int kCancelTimeoutMs = 1000;
    static constexpr const char* kEngineName = "wext_cal.exe";
    static constexpr const char* kProgressFileName = "wext_cal_progress.txt";
    // A progress file larger than this is no progress file.
    static constexpr juce::int64 kLargestProgressFileBytes = 64 * 1024;

    // `owner` outlives the window. `pairTakeCount` and `wooferModeIndex` are what the cloud job
    // is started with.
    RiVozOptimizationProgressWindow (MainController& controller, calibration::CalibrationOwner& owner, int pairTakeCount,
                                     int wooferModeIndex, bool useLocalEngine);
    ~RiVozOptimizationProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    void timerCallback (int timerId) override;

    // The engine's progress file as status text and bar; "Initializing..." without one.
    void readProgressFile();

    // What the window shows.
    [[nodiscard]] juce::String getStatusText() const;
    [[nodiscard]] double getProgressValue() const;

private:
    void runLocalZudovaVuz();
    void runCloudZudovaVuz();
    void setStatus (const juce::String& text);
    // The completion steps before the window goes.
    void complete (bool cancelled);
    void applyResults();

    MainController& controller;
    calibration::CalibrationOwner& owner;
    const int pairTakeCount;
    const int wooferModeIndex;
    const bool useLocalEngine;
    const juce::File workingFolder;
    const calibration::MeasuredGroup measuredGroup;   // the run's result belongs to it only
    mutable juce::CriticalSection statusLock;
    juce::String statusText;
    double progressValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE (RiVozOptimizationProgressWindow)
};
