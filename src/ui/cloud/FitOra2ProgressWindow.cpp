/*
 * Runs a cloud optimisation on a worker thread and finishes it on the message thread. run() lets
 * the driver do the job and leaves one atomic flag, which threadComplete passes to
 * FitOra2Completion along with the user's cancel. A client that has ended is parked in
 * endedClient, so that it is deleted on the message thread. After a normal end the window deletes
 * itself; endStoppedRun is the shorter ending for a job stopped by a quit.
 */
#include "FitOra2ProgressWindow.h"

#include "FitOra2CompletionBoxes.h"
#include "cloud/FitOra2Completion.h"
#include "cloud/FitOra2StatusFile.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"

namespace
{
// The default maker, used when the constructor gets none. It captures the controller by reference,
// so the controller must outlive the window.
FitOra2ProgressWindow::ClientMaker programClientMaker (MainController& controller)
{
    return [&controller] (FitOra2ProgressWindow& window) -> std::unique_ptr<cloud::FitOra2JobClient> {
        return std::make_unique<CloudFitOra2> (&window, controller);
    };
}
} // namespace

// The driver's callbacks capture this and write to endedClient, which is declared before driver
// and so outlives it; keep that order. The measured group is fixed here, so a later switch of the
// active group does not redirect the result.
FitOra2ProgressWindow::FitOra2ProgressWindow (MainController& mainController, calibration::CalibrationOwner& ownerPage,
                                              int positions, int measured, ClientMaker makeClient,
                                              const OpenedGroup* measuredFor)
    : uicommon::ReportingProgressWindow ("FitOra - Optimizing", true, true, kCancelTimeoutMs, ownerPage.getOwnerComponent()),
      controller (mainController),
      owner (ownerPage),
      positionCount (positions),
      workingFolder (mainController.workingFolder),
      measuredGroup (measuredFor != nullptr ? calibration::MeasuredGroup (*measuredFor)
                                            : calibration::MeasuredGroup (mainController)),
      driver (*this, [this] (const juce::String& text, int seconds) { showOnReferenceController (text, seconds); },
              [this, maker = makeClient ? std::move (makeClient) : programClientMaker (mainController)] { return maker (*this); },
              measured, positions,
              [this] (std::unique_ptr<cloud::FitOra2JobClient> client) { endedClient = std::move (client); })
{
    setStatusMessage (TRANS ("Preparing..."));
    addListener (this);
}

FitOra2ProgressWindow::~FitOra2ProgressWindow()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
    // Removed after stopThread, because stopping signals the thread to exit and that signal
    // reaches the driver through this listener. Removed earlier, the driver would not be cancelled
    // and the request in flight could use up the time-out.
    removeListener (this);
}

void FitOra2ProgressWindow::run()
{
    resultExtracted.store (driver.run().resultExtracted);
}

// JUCE calls this on the thread that asks for the stop, so driver.cancel() can run while the
// worker is still inside driver.run().
void FitOra2ProgressWindow::exitSignalSent()
{
    driver.cancel();
}

void FitOra2ProgressWindow::threadComplete (bool userPressedCancel)
{
    {
        // The inner block makes these three objects end before the window is deleted, as they
        // refer to its members.
        cloud::ControllerResultTarget target (controller, measuredGroup);
        cloud::FitOra2CompletionBoxes boxes (owner);
        cloud::FitOra2Completion completion (target, boxes, owner, workingFolder, positionCount,
                                             [this] (const juce::String& text, int seconds) { showOnReferenceController (text, seconds); });
        completion.complete (userPressedCancel, resultExtracted.load());
    }
    endedClient.reset();
    // Nothing may touch a member after this; it has to stay the last statement.
    delete this;
}

// Unlike threadComplete, this builds no FitOra2Completion and does not delete the window.
void FitOra2ProgressWindow::endStoppedRun()
{
    cloud::FitOra2Completion::endCancelledJob();
    endedClient.reset();
}

void FitOra2ProgressWindow::updateProgressFromStatusFile()
{
    cloud::showFitOra2Status (workingFolder.getChildFile ("totav.json"), *this);
}

void FitOra2ProgressWindow::transferProgress (int64_t done, int64_t total)
{
    driver.reportTransfer (done, total);
}

void FitOra2ProgressWindow::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void FitOra2ProgressWindow::showOnReferenceController (const juce::String& text, int seconds)
{
    // Without an adapter the text is dropped.
    if (Adapter* adapter = controller.getAdapter())
        adapter->showMessage (text, seconds);
}
