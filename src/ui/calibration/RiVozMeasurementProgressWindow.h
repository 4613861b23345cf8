#pragma once

#include "calibration/CalibrationOwner.h"
#include "calibration/WooferExtensionPass.h"
#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The woofer-extension takes behind a modal progress window with a Cancel button. The creator
// makes it with new and launches its thread at once; once the takes have ended it shows the
// outcome over the owner's component or opens the woofer-extension optimisation window, and
// deletes itself. The pass reports into the window; the bar does not move.
class RiVozMeasurementProgressWindow : public uicommon::ReportingProgressWindow
{
public:
    // `owner` (the woofer-extension page, or the calibration page after a cloud result) outlives
    // the window and is handed on to the optimisation window. position: the microphone position,
    // 0 from both pages; useLocalEngine: the optimisation runs "wext_cal.exe" (true) or in the
    // cloud (false).
    RiVozMeasurementProgressWindow (MainController& controller, calibration::CalibrationOwner& owner, int position,
                                    bool useLocalEngine);
    ~RiVozMeasurementProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // The framework kills a worker that has not stopped this long after Cancel.
    static constexpr int kStopTimeoutMs = 10000;

private:
    // The optimisation that follows good takes; a self-deleting window.
    void openOptimisation (int pairTakeCount, int wooferModeIndex);

    MainController& controller;
    calibration::CalibrationOwner& owner;
    const bool useLocalEngine;
    calibration::WooferExtensionPass pass;

    JUCE_DECLARE_NON_COPYABLE (RiVozMeasurementProgressWindow)
};
