/*
 * Takes the woofer-extension measurement on a progress window's thread and decides afterwards
 * whether an optimisation follows. run() leaves the work to pass, and threadComplete() opens the
 * optimisation window only if the run was not cancelled, its group is still active and the takes
 * succeeded.
 */
#include "RiVozMeasurementProgressWindow.h"

#include "RiVozOptimizationProgressWindow.h"
#include "ui/common/Prompts.h"

RiVozMeasurementProgressWindow::RiVozMeasurementProgressWindow (MainController& mainController,
                                                                calibration::CalibrationOwner& calibrationOwner, int position,
                                                                bool localEngine)
    : uicommon::ReportingProgressWindow ("ZudovaVuz - Measuring", true, true, kStopTimeoutMs,
                                         calibrationOwner.getOwnerComponent()),
      controller (mainController),
      owner (calibrationOwner),
      useLocalEngine (localEngine),
      pass (mainController, *this, position)
{
    setStatusMessage (TRANS ("Preparing..."));
}

RiVozMeasurementProgressWindow::~RiVozMeasurementProgressWindow() = default;

void RiVozMeasurementProgressWindow::run()
{
    pass.run();
}

void RiVozMeasurementProgressWindow::threadComplete (bool userPressedCancel)
{
    const auto warn = [this] (const juce::String& title, const juce::String& text) {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text,
                                                 owner.getOwnerComponent());
    };

    // The order picks the message: a cancelled pass is not reported as failed, and a changed group
    // is named before a failed measurement.
    if (userPressedCancel)
        warn (TRANS ("Progress Window"), TRANS ("You pressed cancel!"));
    else if (pass.groupChanged() || ! pass.measuredGroup().isActive())
        warn (TRANS ("Progress window"), TRANS ("The group ") + pass.measuredGroup().name()
                                             + TRANS (" is no longer active: the measurement was discarded."));
    else if (pass.measurementFailed())
        warn (TRANS ("Progress window"), TRANS ("Failed to measure the system, please try again!"));
    else
        openOptimisation (pass.pairTakeCount(), pass.wooferModeIndex());

    delete this;
}

// The empty client maker selects the optimisation window's default one. The group pointer leads
// into pass, which dies with this window right afterwards; that is sound because the new window's
// constructor builds its own MeasuredGroup from it. The later checks therefore concern the group
// that was measured.
void RiVozMeasurementProgressWindow::openOptimisation (int pairTakeCount, int wooferModeIndex)
{
    (new RiVozOptimizationProgressWindow (controller, owner, pairTakeCount, wooferModeIndex, useLocalEngine, {},
                                          &pass.measuredGroup()))
        ->launchThread();
}
