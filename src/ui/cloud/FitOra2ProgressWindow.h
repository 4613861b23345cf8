#pragma once

#include "cloud/CloudFitOra2.h"
#include "cloud/FitOra2JobClient.h"
#include "cloud/FitOra2JobDriver.h"
#include "calibration/CalibrationOwner.h"
#include "calibration/MeasuredGroup.h"
#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class MainController;

// Runs one cloud FitOra 2 optimisation behind a modal progress window, then reports the
// outcome and applies a received result to the setup (FitOra2Completion).
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// threadComplete. The worker drives the job client through FitOra2JobDriver; a Cancel trips the
// client's cancel token as soon as the framework asks the worker to stop, so the request in
// flight ends well within the cancel time-out.
class FitOra2ProgressWindow : public uicommon::ReportingProgressWindow,
                              public uicommon::StoppedRunEnding,
                              public CloudFitOra2Owner,
                              private juce::Thread::Listener
{
public:
    static constexpr int kCancelTimeoutMs = 1000;
    // The job's client, made on the worker with this window as its owner.
    using ClientMaker = std::function<std::unique_ptr<cloud::FitOra2JobClient> (FitOra2ProgressWindow& owner)>;

    // `owner` outlives the window. Without a client maker the program's own client runs the job.
    // `measured`: the group the takes were made for (copied); without one, the active group now.
    FitOra2ProgressWindow (MainController& controller, calibration::CalibrationOwner& owner, int positionCount,
                           int measuredCount, ClientMaker makeClient = {}, const OpenedGroup* measured = nullptr);
    ~FitOra2ProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    // A quit stopped the job: the service is told, as after a Cancel.
    void endStoppedRun() override;

    // From the client: the status file it just stored (message thread, inside the client's
    // progress fetch: shows it without waiting for the worker), and the bytes the upload or
    // download in flight moved (worker).
    void updateProgressFromStatusFile() override;
    void transferProgress (int64_t done, int64_t total) override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    void exitSignalSent() override;
    // The reference controller's display, when there is one.
    void showOnReferenceController (const juce::String& text, int seconds);

    MainController& controller;
    calibration::CalibrationOwner& owner;
    const int positionCount;
    const juce::File workingFolder;
    const calibration::MeasuredGroup measuredGroup;   // the run's result belongs to it only
    // The client of an ended job until the message thread deletes it (it is a component).
    std::unique_ptr<cloud::FitOra2JobClient> endedClient;
    cloud::FitOra2JobDriver driver;
    std::atomic<bool> resultExtracted { false };

    JUCE_DECLARE_NON_COPYABLE (FitOra2ProgressWindow)
};
