#pragma once

#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// Downloads a cloud backup into the Setup Files folder behind a modal progress window, then
// tells the outcome and, when it is in place, opens it on a new monitor control panel.
//
// Created with new and launched at once (launchThread); the window deletes itself at the end of
// threadComplete. Cancel trips the download's token as soon as the framework asks the worker to
// stop, and the unpacking stops between blocks: the download then counts as failed and nothing
// local changes.
class CloudOpenThread : public uicommon::CancelTokenProgressWindow
{
public:
    static constexpr int kCancelTimeoutMs = 1000;

    // `setupName`: the listed file name without ".rux".
    CloudOpenThread (MainController& controller, const juce::String& setupName);
    ~CloudOpenThread() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // "Success", "DownloadFailed", "NoSetupFile" or "UnzipFailed" once the worker has ended;
    // empty until then.
    juce::String result() const { return outcome; }

private:
    MainController& controller;
    const juce::String setupName;
    juce::String outcome;   // written by the worker, read after it has been joined

    JUCE_DECLARE_NON_COPYABLE (CloudOpenThread)
};
