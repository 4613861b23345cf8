#pragma once

#include "calibration/SyncoraSweep.h"
#include "ui/common/ReportingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;
class SyncoraComponent;

// The Syncora phase sweep (calibration::SyncoraSweep) behind a modal progress window with a
// Cancel button. It keeps the reference controller's dose settings from its construction and
// sends them back when it goes, so the meter's weighting returns after the C-weighted sweep.
// The page makes it with new and launches it at once; once the sweep has ended it tells the
// outcome over the page, lets a completed sweep confirm the page, and deletes itself.
class SyncoraProgressWindow : public uicommon::ReportingProgressWindow
{
public:
    SyncoraProgressWindow (MainController& controller, SyncoraComponent& owner);
    ~SyncoraProgressWindow() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // The framework kills a worker that has not stopped this long after Cancel.
    static constexpr int kStopTimeoutMs = 10000;

protected:
    const calibration::SyncoraSweep& sweep() const { return sweep_; }

private:
    MainController& controller;
    juce::Component::SafePointer<SyncoraComponent> owner;
    const Z120DoseSettings savedDose;
    calibration::SyncoraSweep sweep_;

    JUCE_DECLARE_NON_COPYABLE (SyncoraProgressWindow)
};
