#pragma once

#include "calibration/CalibrationOwner.h"
#include "calibration/MeasurementPass.h"
#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// One measurement pass behind a modal progress window with a Cancel button. The creator makes
// it with new and launches its thread at once; once the pass has ended it shows the outcome
// over the owner's component, opens the next position's window or the optimisation window of
// the method, and deletes itself. The pass reports into the window. Takes of a group that is no
// longer active are discarded with one box: nothing further is measured or optimised.
class MeasurementProgressWindow : public uicommon::ReportingProgressWindow
{
public:
    // positionIndex: 0 the primary position, 1, 2, ... the optional ones; multiPoint: 0 one
    // position, 1 several; method: a calibration::FitOraMethod. `measured`: the group the
    // earlier positions measured (copied); without one, the active group now.
    MeasurementProgressWindow (MainController& controller, calibration::CalibrationOwner& owner, int positionIndex,
                               int multiPoint, int method, const OpenedGroup* measured = nullptr);
    ~MeasurementProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // The framework kills a worker that has not stopped this long after Cancel.
    static constexpr int kStopTimeoutMs = 10000;

private:
    // After a good pass: the next position or the optimisation, as the calibration mode asks.
    void continueAfterPass (int positionCount);
    // Its takes go to the optimisation only while the measured group is still the active one.
    void openOptimisation (int positionCount);
    // The one box of takes that belong to a group no longer active.
    void tellDiscarded();
    // The checks before another position is measured; each failure shows its box. False when
    // the chain ends here.
    bool readyForNextPosition();

    MainController& controller;
    calibration::CalibrationOwner& owner;
    const int positionIndex;
    const int multiPoint;
    const int method;
    calibration::MeasurementPass pass;

    JUCE_DECLARE_NON_COPYABLE (MeasurementProgressWindow)
};
