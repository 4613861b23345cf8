/*
 * Runs a reference-level calibration on a progress window's thread and settles the result once
 * that thread has ended. run() hands the thread to run_, and threadComplete() then reads the level
 * held in the calibrated group's record for this signal and target. That level, together with the
 * cancel flag, decides between cancel, failure and success. The window deletes itself at the end,
 * so it must live on the heap.
 */
#include "ReferenceLevelProgressWindow.h"

#include "RefCalComponent.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "ui/common/Prompts.h"

namespace
{
using Lock = std::lock_guard<NodeListLock>;
} // namespace

ReferenceLevelProgressWindow::ReferenceLevelProgressWindow (MainController& mainController, RefCalComponent& page,
                                                            int signal, int target)
    : uicommon::ReportingProgressWindow ("Measuring", true, true, kStopTimeoutMs, &page),
      signalLevel (signal),
      targetLevel (target),
      controller (mainController),
      owner (&page),
      run_ (mainController, *this)
{
    setStatusMessage (TRANS ("Preparing..."));
}

ReferenceLevelProgressWindow::~ReferenceLevelProgressWindow() = default;

void ReferenceLevelProgressWindow::run()
{
    run_.run();
}

void ReferenceLevelProgressWindow::threadComplete (bool userPressedCancel)
{
    auto& prompts = uicommon::prompts();
    const juce::String title = TRANS ("Reference Level Calibration");
    // The group the run calibrated, whichever plays now: its values are data only.
    const OpenedGroup& group = run_.calibratedGroup();
    int signal = signalLevel, target = targetLevel;
    // Starts at the no-result value, so a level that is never filled in counts as a failure below.
    float calibrated = GroupRecord::kNoCalibratedLevel;
    group.with ([&] (GroupRecord& calibrating) { calibrating.getLoudness (signal, target, calibrated); });

    if (userPressedCancel)
    {
        // The nodes keep their states: the monitor stays soloed.
        group.with ([&] (GroupRecord& calibrating) {
            // Overwrites the level for this signal and target, so that a cancelled run leaves none
            // behind that reads as calibrated.
            calibrating.setLoudness (signal, target, GroupRecord::kNoCalibratedLevel);
        });
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, TRANS ("Operation Canceled!"), owner);
    }
    else
    {
        if (calibrated <= GroupRecord::kNoCalibratedLevel)
        {
            prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, TRANS ("Failed to calibrate!"), owner);
        }
        else
        {
            prompts.showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title,
                                         TRANS ("Reference level calibration was successfully completed."), owner);
            group.with ([calibrated] (GroupRecord& calibrating) {
                calibrating.setPresetLevel (1, calibrated);
                calibrating.setReferenceLevelActive (true);
            });
            // owner is a SafePointer and turns null if the page was deleted meanwhile.
            if (owner != nullptr)
                owner->allowConfirm();
        }
        {
            // Reached after success and failure alike, but not after a cancel.
            const Lock lock (controller.nodeListMutex);
            if (SetupModel* setup = controller.getSetupModel())
                setup->setAllNormal();
        }
        controller.systemChanged.sendChangeMessage();
    }

    delete this;
}
