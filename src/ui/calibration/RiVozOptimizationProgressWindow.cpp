/*
 * Optimises the woofer-extension takes with a local engine or a cloud job and applies the results
 * if the user agrees. run() picks the route on the worker thread, while timer ticks bring the
 * progress to the window, from the engine's progress file or from the value the cloud reporter
 * stored. Status text and progress are shared between threads and guarded by statusLock. After the
 * worker has ended, threadComplete() lets complete() handle the outcome, then frees the cloud
 * client and the window.
 */
#include "RiVozOptimizationProgressWindow.h"

#include "ResultConfirmation.h"
#include "adapter/Adapter.h"
#include "calibration/EngineRunner.h"
#include "calibration/LocalResults.h"
#include "core/MainController.h"
#include "platform/JsonText.h"
#include "ui/common/Prompts.h"

#include <cmath>

namespace
{
constexpr int kFinishedSeconds = 2;
constexpr const char* kUnreadableTitle = "Woofer system calibration";
constexpr const char* kUnreadableText = "These result files could not be read: ";
} // namespace

namespace
{
RiVozOptimizationProgressWindow::ClientMaker wooferClientMaker (MainController& controller)
{
    // Holds the controller by reference, so the controller must outlive the maker; the window is
    // passed in on each call.
    return [&controller] (RiVozOptimizationProgressWindow& window) { return std::make_unique<CloudZudovaVuz> (&window, controller); };
}
} // namespace

RiVozOptimizationProgressWindow::RiVozOptimizationProgressWindow (MainController& mainController,
                                                                  calibration::CalibrationOwner& calibrationOwner,
                                                                  int pairTakes, int wooferMode, bool localEngine, ClientMaker makeClient,
                                                                  const OpenedGroup* measured)
    : juce::ThreadWithProgressWindow ("ZudovaVuz - Optimizing", true, true, kCancelTimeoutMs, "Cancel",
                                      calibrationOwner.getOwnerComponent()),
      controller (mainController),
      owner (calibrationOwner),
      pairTakeCount (pairTakes),
      wooferModeIndex (wooferMode),
      useLocalEngine (localEngine),
      workingFolder (mainController.workingFolder),
      measuredGroup (measured != nullptr ? calibration::MeasuredGroup (*measured) : calibration::MeasuredGroup (mainController)),
      cloudDriver (
          cloudReporter,
          [this] (const juce::String& text, int seconds) {
              // There may be no adapter, in which case the message is dropped.
              if (Adapter* adapter = controller.getAdapter())
                  adapter->showMessage (text, seconds);
          },
          [this, maker = makeClient ? std::move (makeClient) : wooferClientMaker (mainController)] { return maker (*this); },
          pairTakes, wooferMode, [this] (std::unique_ptr<CloudZudovaVuz> client) { endedClient = std::move (client); })
{
    setStatus (TRANS ("Preparing..."));
    // Registers for the thread's exit signal, which is how Cancel reaches exitSignalSent().
    addListener (this);
}

RiVozOptimizationProgressWindow::~RiVozOptimizationProgressWindow()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
    // Removed only after stopThread(), whose exit signal still has to reach exitSignalSent() to
    // cancel a running cloud job.
    removeListener (this);
    // Qualified because ThreadWithProgressWindow has a Timer base of its own with a stopTimer().
    juce::MultiTimer::stopTimer (calibration::kProgressTimerId);
}

void RiVozOptimizationProgressWindow::run()
{
    if (useLocalEngine)
    {
        setStatus (TRANS ("Optimizing... "));
        runLocalZudovaVuz();
    }
    else
    {
        runCloudZudovaVuz();
    }
    // A stopped run is expected to lack results, so missing ones are reported only when nobody
    // asked the thread to exit.
    if (! threadShouldExit())
        calibration::reportMissingWooferResults (controller, workingFolder);
}

void RiVozOptimizationProgressWindow::runLocalZudovaVuz()
{
    if (threadShouldExit())
        return;
    // The two callbacks start and stop the timer whose ticks read the progress file. The engine's
    // return value is dropped because complete() reads the outcome from the working folder.
    const calibration::EngineRun engineRun {
        workingFolder,
        kEngineName,
        {},
        [this] { juce::MultiTimer::startTimer (calibration::kProgressTimerId, calibration::kProgressTimerMs); },
        [this] { juce::MultiTimer::stopTimer (calibration::kProgressTimerId); },
    };
    (void) calibration::runEngine (engineRun);
}

void RiVozOptimizationProgressWindow::runCloudZudovaVuz()
{
    juce::Logger::writeToLog ("Cloud ZudovaVuz started (" + juce::String (pairTakeCount) + " paired takes, mode "
                              + juce::String (wooferModeIndex) + ")");
    // Started before the driver's run, which occupies this worker thread; the ticks meanwhile copy
    // the stored progress to the bar.
    juce::MultiTimer::startTimer (kProgressRelayTimerId, kProgressRelayMs);
    (void) cloudDriver.run();
    juce::MultiTimer::stopTimer (kProgressRelayTimerId);
}

void RiVozOptimizationProgressWindow::exitSignalSent()
{
    // Runs on the thread that asks for the stop, so the driver hears of it without waiting for the
    // worker. A local run comes through here too, although its driver was never started.
    cloudDriver.cancel();
}

void RiVozOptimizationProgressWindow::timerCallback (int timerId)
{
    // The relay timer belongs to the cloud route; the other one belongs to the local engine and
    // has to read the file first.
    if (timerId == kProgressRelayTimerId)
        juce::ThreadWithProgressWindow::setProgress (getProgressValue());
    else
        readProgressFile();
}

void RiVozOptimizationProgressWindow::readProgressFile()
{
    // Stays the status while the file is missing, too large, not a JSON object or without a
    // CurrentStep; the progress then keeps its last value.
    juce::String status = TRANS ("Initializing...");
    const juce::File file = workingFolder.getChildFile (kProgressFileName);
    juce::var document;
    if (file.existsAsFile() && file.getSize() <= kLargestProgressFileBytes
        && platform::parseExternalJsonFile (file, document).wasOk() && document.getDynamicObject() != nullptr)
    {
        const juce::String step = document.getProperty ("CurrentStep", {}).toString();
        if (step.isNotEmpty())
        {
            // CurrentStep 2, TotalSteps 5 and StepString "Fit" give "Step  2/5 : Fit".
            status = TRANS ("Step  ") + step + "/" + document.getProperty ("TotalSteps", {}).toString() + " : "
                     + document.getProperty ("StepString", {}).toString();
            const juce::var percent = document.getProperty ("StepPercent", {});
            // Only real numbers count: a percentage written as text, or one that is not finite,
            // leaves the bar where it is.
            if ((percent.isInt() || percent.isInt64() || percent.isDouble()) && std::isfinite ((double) percent))
            {
                // The file counts to 100 and the bar to 1, so 40 becomes 0.4 in float precision.
                const double value = (double) (float) ((double) percent / 100.0);
                {
                    const juce::ScopedLock lock (statusLock);
                    progressValue = value;
                }
                setProgress (value);
            }
        }
    }
    setStatus (status);
}

void RiVozOptimizationProgressWindow::setStatus (const juce::String& text)
{
    {
        // run() calls this on the worker and the timer ticks on the message thread, hence the
        // lock; it is released before the framework is called.
        const juce::ScopedLock lock (statusLock);
        statusText = text;
    }
    setStatusMessage (text);
    // A tick's text shows at once; the worker's waits for the framework's next refresh.
    if (juce::MessageManager::existsAndIsCurrentThread())
        getAlertWindow()->setMessage (text);
}

void RiVozOptimizationProgressWindow::CloudJobReporter::setProgress (double progress)
{
    {
        // Only stores the value; the bar moves at the next relay tick in timerCallback().
        const juce::ScopedLock lock (window.statusLock);
        window.progressValue = progress;
    }
}

juce::String RiVozOptimizationProgressWindow::getStatusText() const
{
    const juce::ScopedLock lock (statusLock);
    return statusText;
}

double RiVozOptimizationProgressWindow::getProgressValue() const
{
    const juce::ScopedLock lock (statusLock);
    return progressValue;
}

void RiVozOptimizationProgressWindow::threadComplete (bool userPressedCancel)
{
    // complete() returns early on several paths, so the clean-up stands here, where all of them
    // pass.
    complete (userPressedCancel);
    // The client was made with a pointer to this window, so it goes while the window is still
    // whole.
    endedClient.reset();
    delete this;
}

void RiVozOptimizationProgressWindow::endStoppedRun()
{
    // Ends a cancelled job as complete() does, but shows no box and leaves the window alive.
    cloud::ZudovaVuzJobDriver::endCancelledJob();
    endedClient.reset();
}

void RiVozOptimizationProgressWindow::complete (bool cancelled)
{
    if (Adapter* adapter = controller.getAdapter())
        adapter->showMessage ("Finished!", kFinishedSeconds);

    auto& prompts = uicommon::prompts();
    juce::Component* const over = owner.getOwnerComponent();
    if (cancelled)
    {
        // The client is parked in endedClient and lives until threadComplete() releases it.
        cloud::ZudovaVuzJobDriver::endCancelledJob ([this] (std::unique_ptr<CloudZudovaVuz> client) { endedClient = std::move (client); });
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Progress Window"),
                                     TRANS ("You pressed cancel!"), over);
        return;
    }

    const auto outcome = calibration::readEngineOutcome (workingFolder);
    if (outcome.kind == calibration::EngineOutcome::Kind::failed)
    {
        // Shows only the first line of the message: "No licence\r\nCode 7" is cut to "No
        // licence\r" and then loses the "\r".
        prompts.showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Cloud calibration failed"),
                                outcome.message.upToFirstOccurrenceOf ("\n", false, false).trimCharactersAtEnd ("\r"),
                                over, TRANS ("OK"));
        return;
    }

    // A refusal has already been told to the user, so this returns without another box.
    if (! resultconfirmation::confirmApplying (controller, measuredGroup, over))
        return;
    applyResults();
}

void RiVozOptimizationProgressWindow::applyResults()
{
    const MainController::WooferResultsApplied applied = controller.applyZudovaVuzResults();
    if (! applied.completed)
    {
        // The group changed while the results were applied: what was taken stays, nothing more.
        (void) resultconfirmation::measuredGroupStillActive (measuredGroup, owner.getOwnerComponent());
        return;
    }
    // Unreadable files do not undo the rest: after the warning the files are copied and the page
    // is confirmed all the same.
    if (! applied.unreadableFiles.isEmpty())
        uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS (kUnreadableTitle),
                                            TRANS (kUnreadableText) + applied.unreadableFiles.joinIntoString (", "),
                                            owner.getOwnerComponent());
    // Copied before the page is confirmed, because its Confirm button finishes the wizard counting
    // on these copies.
    controller.CopyFitOraFiles();
    owner.confirmZudovaVuz();
}

