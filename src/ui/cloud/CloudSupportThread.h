#pragma once

#include "cloud/CloudSupportRun.h"
#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// Sends one support request behind a modal progress window that shows only its step texts, then
// tells the outcome; after a sent request the main window shows a fresh monitor control panel.
//
// Created with new and launched at once (launchThread); it deletes itself at the end of
// threadComplete. A stop request (the program closing) trips the requests' token, so the run
// ends well within the cancelling time-out.
class CloudSupportThread : public uicommon::CancelTokenProgressWindow
{
public:
    static constexpr int kCancelTimeoutMs = 10000;

    CloudSupportThread (MainController& controller, cloud::SupportRequest request);
    ~CloudSupportThread() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    MainController& controller;
    cloud::SupportRun supportRun;   // run by the worker, read after it has been joined

    JUCE_DECLARE_NON_COPYABLE (CloudSupportThread)
};
