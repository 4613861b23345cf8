#pragma once

#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// Saves the current setup to the cloud behind a modal progress window, then tells the outcome.
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// threadComplete. Cancel trips the upload's token as soon as the framework asks the worker to
// stop, so the packing or the request in flight ends well within the cancel time-out and counts
// as failed. A setup too large for Open from Cloud to take back is refused with its sizes.
class CloudSaveThread : public uicommon::CancelTokenProgressWindow
{
public:
    static constexpr int kCancelTimeoutMs = 1000;

    explicit CloudSaveThread (MainController& controller);
    ~CloudSaveThread() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // "success" once the cloud has stored the archive; empty until then.
    juce::String result() const { return outcome; }

private:
    MainController& controller;
    juce::String outcome;   // written by the worker, read after it has been joined
    juce::String refusal;   // the same

    JUCE_DECLARE_NON_COPYABLE (CloudSaveThread)
};
