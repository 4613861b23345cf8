#pragma once

#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// Places one room-report order with the cloud behind a modal progress window (no Cancel), then
// tells the outcome. Created with new and launched at once (launchThread); the window deletes
// itself at the end of threadComplete. A stop request trips the order's token, so the window
// never outlives its request for long.
class CloudKORVEThread : public uicommon::CancelTokenProgressWindow
{
public:
    static constexpr int kStopTimeoutMs = 1000;

    CloudKORVEThread (MainController& controller, const juce::String& userId, const juce::String& loginId);
    ~CloudKORVEThread() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // The refusal's status and message: 0 and empty while the order counts as placed.
    int refusalStatus() const { return refusal; }
    juce::String refusalMessage() const { return message; }

private:
    MainController& controller;
    const juce::String userId;
    const juce::String loginId;
    // Written by the worker, read after it has been joined.
    int refusal = 0;
    juce::String message;
    bool answered = false;

    JUCE_DECLARE_NON_COPYABLE (CloudKORVEThread)
};
