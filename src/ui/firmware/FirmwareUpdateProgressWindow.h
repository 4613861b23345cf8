#pragma once

#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class Adapter;
class MainController;
class NodeRecord;

// Runs the firmware update of one device on its own worker thread behind a modal progress
// dialog without a cancel button; the updater reports into it. The creator calls launchThread
// and forgets it: the window deletes itself once the thread has finished. While it runs, the
// adapter's busy flag keeps polling and adapter traffic off the link.
//
// The shut-down waits for a running upload to end as a stop request ends it (between frames; a
// device flashes only after its last one), and the log says so.
class FirmwareUpdateProgressWindow : public uicommon::ReportingProgressWindow, public uicommon::AwaitedAtShutDown
{
public:
    // Told on the message thread, just before the window deletes itself, whether the device
    // took its update (false after the window was closed from outside).
    using Completion = std::function<void (bool updated)>;

    // Updates a node of the open setup (held for the whole update, so a setup replaced
    // meanwhile cannot free it).
    FirmwareUpdateProgressWindow (NodeRecord* nodeToUpdate, MainController& controller, Completion completion = {});
    // Updates the device at address 1: the controller's adapter, whichever adapter is passed.
    FirmwareUpdateProgressWindow (Adapter* ignored, MainController& controller);
    ~FirmwareUpdateProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;
    juce::String shutDownWaitLine() const override { return "Shut-down waits for the firmware upload to finish."; }

    static constexpr int kStopTimeoutMs = 10000;

private:
    MainController& controller;
    std::shared_ptr<NodeRecord> node;   // node variant only
    Adapter* adapter = nullptr;         // adapter variant only
    Completion completion;              // node variant only
    std::atomic<bool> updated { false };

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdateProgressWindow)
};
