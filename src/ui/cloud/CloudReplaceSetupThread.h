#pragma once

#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// Gives up one cloud backup for the current setup behind a modal progress window without
// Cancel (a stop between the delete and the upload would lose the backup given up), then tells
// the outcome, with a line on a copy put beside a local setup of its name or on a setup too
// large for the Cloud, and shows a new monitor control panel when the current setup is stored.
//
// Only the program's shut-down stops it: its request in flight ends at once (an upload the
// cloud no longer answers is not waited out), no further one goes, and the log says the backup
// was not finished; the local setups stay as they are.
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// threadComplete.
class CloudReplaceSetupThread : public uicommon::CancelTokenProgressWindow, public uicommon::StoppedRunEnding
{
public:
    static constexpr int kStopTimeoutMs = 1000;

    // `setupFileName`: the listed file name (with ".rux"); `copyFirst`: copy that backup here
    // before it is deleted in the cloud.
    CloudReplaceSetupThread (MainController& controller, const juce::String& setupFileName, bool copyFirst);
    ~CloudReplaceSetupThread() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    void endStoppedRun() override;

    // "success", "Success", "DownloadFailed", "UnzipFailed" or empty once the worker has ended.
    juce::String result() const { return outcome; }

private:
    MainController& controller;
    const juce::String setupFileName;
    const bool copyFirst;
    juce::String outcome;   // written by the worker, read after it has been joined
    juce::String notice;    // the same

    JUCE_DECLARE_NON_COPYABLE (CloudReplaceSetupThread)
};
