#pragma once

#include "calibration/CalibrationOwner.h"
#include "calibration/MeasuredGroup.h"
#include "cloud/ZudovaVuzJobDriver.h"
#include "ui/common/ProgressWindowList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// Has the woofer-extension filters computed after the woofer-extension takes, by the local
// engine "wext_cal.exe" or the cloud, shows the engine's progress file, and on completion offers
// to save the result into the group preset: applies the result files, copies the calibration
// files into the group folder and confirms the page the run started from.
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// its completion step. The worker only runs the engine and starts and stops the progress timer;
// the ticks, the completion and every box run on the message thread. The cloud method runs
// cloud::ZudovaVuzJobDriver on the worker; a Cancel trips the job's cancel token as soon as the
// framework asks the worker to stop, and the completion ends the cancelled job's session.
class RiVozOptimizationProgressWindow : public juce::Component,
                                        public juce::ThreadWithProgressWindow,
                                        public juce::MultiTimer,
                                        public uicommon::StoppedRunEnding,
                                        public CloudZudovaVuzOwner,
                                        private juce::Thread::Listener
{
public:
    static constexpr int kCancelTimeoutMs = 1000;
    static constexpr const char* kEngineName = "wext_cal.exe";
    static constexpr const char* kProgressFileName = "wext_cal_progress.txt";
    // A progress file larger than this is no progress file.
    static constexpr juce::int64 kLargestProgressFileBytes = 64 * 1024;
    // The cloud job's progress reaches the bar on the message thread, read on this timer.
    static constexpr int kProgressRelayTimerId = 2;
    static constexpr int kProgressRelayMs = 100;

    // `owner` outlives the window. `pairTakeCount` and `wooferModeIndex` are what the cloud job
    // is started with.
    // Makes the cloud job's client on the worker; the program's makes a CloudZudovaVuz owned by
    // the window.
    using ClientMaker = std::function<std::unique_ptr<CloudZudovaVuz> (RiVozOptimizationProgressWindow&)>;

    // `measured`: the group the takes were made for (copied); without one, the active group now.
    RiVozOptimizationProgressWindow (MainController& controller, calibration::CalibrationOwner& owner, int pairTakeCount,
                                     int wooferModeIndex, bool useLocalEngine, ClientMaker makeClient = {},
                                     const OpenedGroup* measured = nullptr);
    ~RiVozOptimizationProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    // A quit stopped the run: a cloud job's service is told, as after a Cancel.
    void endStoppedRun() override;
    // The multi-timer's callback; the progress window's own timer callback stays as it is.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Woverloaded-virtual")
    void timerCallback (int timerId) override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // The engine's progress file as status text and bar; "Initializing..." without one.
    void readProgressFile() override;

    // What the window shows.
    [[nodiscard]] juce::String getStatusText() const;
    [[nodiscard]] double getProgressValue() const;

private:
    void runLocalZudovaVuz();
    void runCloudZudovaVuz();
    void setStatus (const juce::String& text);
    void exitSignalSent() override;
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

    // The cloud job's reports, shown by this window; the worker's stop request is the cancel.
    struct CloudJobReporter : platform::ProgressReporter
    {
        explicit CloudJobReporter (RiVozOptimizationProgressWindow& progressWindow) : window (progressWindow) {}
        void setProgress (double progress) override;
        void setStatusMessage (const juce::String& message) override { window.setStatus (message); }
        bool exitRequested() const override { return window.threadShouldExit(); }
        RiVozOptimizationProgressWindow& window;
    };
    CloudJobReporter cloudReporter { *this };
    cloud::ZudovaVuzJobDriver cloudDriver;
    std::unique_ptr<CloudZudovaVuz> endedClient;   // a component: deleted on the message thread
    uicommon::ListedProgressWindow listed { *this };   // so that a shut-down can stop the worker

    JUCE_DECLARE_NON_COPYABLE (RiVozOptimizationProgressWindow)
};
