/*
 * Puts a progress window around the job driver. The worker thread runs the driver and stores
 * whether a result was extracted; threadComplete() reads that flag once the worker has ended, runs
 * the completion and deletes the window. The driver's callbacks capture the window, so it has to
 * outlive the worker.
 */
#include "FitOra2ProgressWindow.h"

#include "FitOra2Completion.h"
#include "FitOra2StatusFile.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"

namespace
{
// The program's job client. Until the cloud job client is built no job runs: the window then
// reports that no calibration data came.
std::unique_ptr<cloud::FitOra2JobClient> makeProgramClient (FitOra2ProgressWindow&)
{
    return nullptr;
}
} // namespace

// `positions` comes before `measured` here but after it in the driver's constructor; both are int,
// so a swap would compile unnoticed. An empty `makeClient` falls back to makeProgramClient.
FitOra2ProgressWindow::FitOra2ProgressWindow (MainController& mainController, calibration::CalibrationOwner& ownerPage,
                                              int positions, int measured, ClientMaker makeClient)
    : uicommon::ReportingProgressWindow ("FitOra - Optimizing", true, true, kCancelTimeoutMs, ownerPage.getOwnerComponent()),
      controller (mainController),
      owner (ownerPage),
      positionCount (positions),
      workingFolder (mainController.workingFolder),
      driver (*this, [this] (const juce::String& text, int seconds) { showOnReferenceController (text, seconds); },
              [this, maker = makeClient ? std::move (makeClient) : ClientMaker (makeProgramClient)] { return maker (*this); },
              measured, positions)
{
    setStatusMessage (TRANS ("Preparing..."));
    addListener (this);
}

FitOra2ProgressWindow::~FitOra2ProgressWindow()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
    removeListener (this);
}

void FitOra2ProgressWindow::run()
{
    resultExtracted.store (driver.run().resultExtracted);
}

void FitOra2ProgressWindow::exitSignalSent()
{
    // Ends the request in flight. Without this the worker would notice the exit only after that
    // request returned, perhaps later than kCancelTimeoutMs.
    driver.cancel();
}

void FitOra2ProgressWindow::threadComplete (bool userPressedCancel)
{
    {
        // The inner scope destroys the completion and its target, which were given this window's
        // members and a callback capturing `this`, before the window goes.
        cloud::ControllerResultTarget target (controller);
        cloud::FitOra2Completion completion (target, owner, workingFolder, positionCount,
                                             [this] (const juce::String& text, int seconds) { showOnReferenceController (text, seconds); });
        completion.complete (userPressedCancel, resultExtracted.load());
    }
    // The window must therefore be created with new, and nothing may touch it after this line.
    delete this;
}

void FitOra2ProgressWindow::updateProgressFromStatusFile()
{
    cloud::showFitOra2Status (workingFolder.getChildFile ("totav.json"), *this);
}

void FitOra2ProgressWindow::reportTransfer (int64_t done, int64_t total)
{
    driver.reportTransfer (done, total);
}

void FitOra2ProgressWindow::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void FitOra2ProgressWindow::showOnReferenceController (const juce::String& text, int seconds)
{
    // Without an adapter the text is dropped and the job carries on.
    if (Adapter* adapter = controller.getAdapter())
        adapter->showMessage (text, seconds);
}
