#pragma once

#include "calibration/ReferenceLevelRun.h"
#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;
class RefCalComponent;

// A reference-level calibration (calibration::ReferenceLevelRun) behind a modal progress window
// with a Cancel button. The page makes it with new and launches it at once; once the run has
// ended it tells the outcome, stores a success as the group's Level Preset 1 and lets the page
// confirm, and deletes itself.
class ReferenceLevelProgressWindow : public uicommon::ReportingProgressWindow
{
public:
    ReferenceLevelProgressWindow (MainController& controller, RefCalComponent& owner, int signalLevel, int targetLevel);
    ~ReferenceLevelProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // The framework kills a worker that has not stopped this long after Cancel.
    static constexpr int kStopTimeoutMs = 10000;

    // The standard the run was started with.
    const int signalLevel;
    const int targetLevel;

protected:
    const calibration::ReferenceLevelRun& stepping() const { return run_; }

private:
    MainController& controller;
    juce::Component::SafePointer<RefCalComponent> owner;
    calibration::ReferenceLevelRun run_;

    JUCE_DECLARE_NON_COPYABLE (ReferenceLevelProgressWindow)
};
