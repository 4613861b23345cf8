/*
 * Carries an optimisation from launch to applied results over two threads. The worker runs the
 * local engine or the cloud driver and leaves its outcome as files in the working folder; it
 * passes on no result directly. Two timers bring progress to the message thread: one redraws the
 * curve from the engine's text file, the other copies an atomic value to the bar. When the worker
 * has ended, threadComplete reads the outcome back from the folder, and the results are applied
 * only if the run was neither cancelled nor failed and the user agreed.
 */
#include "OptimizationProgressWindow.h"

#include "ResultConfirmation.h"
#include "calibration/EngineRunner.h"
#include "calibration/LocalResults.h"
#include "core/MainController.h"
#include "platform/TextDecoding.h"
#include "ui/common/Prompts.h"

namespace
{
constexpr const char* kEngineName = "duet.exe";
} // namespace

OptimizationProgressWindow::OptimizationProgressWindow (MainController& mainController,
                                                        calibration::CalibrationOwner& calibrationOwner,
                                                        int positions, int loudspeakers, int fitOraMethod,
                                                        const OpenedGroup* measured)
    : juce::ThreadWithProgressWindow ("Optimizing", true, true, kCancelTimeoutMs, "Cancel",
                                      calibrationOwner.getOwnerComponent()),
      controller (mainController),
      owner (calibrationOwner),
      positionCount (positions),
      loudspeakerCount (loudspeakers),
      method (fitOraMethod),
      workingFolder (mainController.workingFolder),
      measuredGroup (measured != nullptr ? calibration::MeasuredGroup (*measured) : calibration::MeasuredGroup (mainController))
{
    // The driver exists for this method alone, so exitSignalSent tests it for null while the cloud
    // run uses it directly. Its first callback makes the client; its last one hands the ended
    // client back to be kept in endedCloudClient.
    if (method == kCloudLegacyMethod)
    {
        cloudDriver = std::make_unique<cloud::LegacyJobDriver> (
            *this, [this] { return std::make_unique<CloudFitora> (this, controller); }, loudspeakerCount, positionCount,
            [this] (std::unique_ptr<CloudFitora> client) { endedCloudClient = std::move (client); });
        juce::MultiTimer::startTimer (kProgressRelayTimerId, kProgressRelayMs);
    }
    setStatusMessage (TRANS ("Preparing..."));
    getAlertWindow()->addCustomComponent (&graph);
    // Registers for exitSignalSent, through which a Cancel reaches the cloud driver while the
    // worker is still busy in it.
    addListener (this);
}

OptimizationProgressWindow::~OptimizationProgressWindow()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
    removeListener (this);
    juce::MultiTimer::stopTimer (calibration::kProgressTimerId);
    juce::MultiTimer::stopTimer (kProgressRelayTimerId);
    // The graph is a member of this object and the alert window only refers to it, so it is taken
    // out before the members are destroyed. It is the one custom component added here, hence index
    // 0.
    getAlertWindow()->removeCustomComponent (0);
}

void OptimizationProgressWindow::run()
{
    if (method == kCloudLegacyMethod)
        runCloudLegacyOptimisation (*this);
    else
        runLocalOptimisation (*this);
}

void OptimizationProgressWindow::runCloudLegacyOptimisation (platform::ProgressReporter& reporter)
{
    const bool resultExtracted = cloudDriver->run().resultExtracted;
    // After a cancel the missing results are expected, so no failure is reported for them.
    if (! reporter.exitRequested())
        calibration::reportMissingCloudResults (controller, workingFolder, resultExtracted);
}

void OptimizationProgressWindow::exitSignalSent()
{
    if (cloudDriver != nullptr)
        cloudDriver->cancel();
}

void OptimizationProgressWindow::runLocalOptimisation (platform::ProgressReporter& reporter)
{
    reporter.setStatusMessage ("Optimizing... ");
    if (reporter.exitRequested())
        return;

    // The engine takes the loudspeakers first and the positions second, the reverse of the
    // constructor's order: 3 positions and 8 loudspeakers give { 8, 3 }. The two callbacks start
    // and stop the curve timer around the engine's run.
    const calibration::EngineRun engineRun { workingFolder,
                                             kEngineName,
                                             { loudspeakerCount, positionCount },
                                             [this] { juce::MultiTimer::startTimer (calibration::kProgressTimerId, calibration::kProgressTimerMs); },
                                             [this] { juce::MultiTimer::stopTimer (calibration::kProgressTimerId); } };
    // Only a run that counts as succeeded is checked for missing results. Any other outcome is
    // left for showFailure, which reads it from the folder again.
    if (calibration::runEngine (engineRun).kind == calibration::EngineOutcome::Kind::succeeded)
        calibration::reportMissingLocalResults (controller, workingFolder);
}

// Both timers arrive here and are told apart by ID. The relay touches the bar alone; any other
// tick redraws the curve and replaces the status text.
void OptimizationProgressWindow::timerCallback (int timerId)
{
    if (timerId == kProgressRelayTimerId)
        juce::ThreadWithProgressWindow::setProgress (latestProgress.load());
    else
        setStatusMessage (readProgressCurve());
}

void OptimizationProgressWindow::updateProgress()
{
    (void) readProgressCurve();
}

juce::String OptimizationProgressWindow::readProgressCurve()
{
    const juce::ScopedLock lock (progressLock);
    juce::String title;
    // While there are no points yet, the graph keeps what it shows and only the status text says
    // that the engine is starting.
    auto points = controller.readFitOraTextCurves (nullptr, title, true);
    if (points.empty())
        return TRANS ("Initializing optimization algorithm...");
    graph.setMeasurement (std::move (points));
    return TRANS ("Optimizing") + " " + title;
}

// Called by the worker, so it only stores the value; the relay timer, which runs for the cloud
// method alone, puts it on the bar.
void OptimizationProgressWindow::setProgress (double newProgress)
{
    latestProgress.store (newProgress);
}

// The order matters: complete still uses the members and may open boxes, and nothing may follow
// the delete.
void OptimizationProgressWindow::threadComplete (bool userPressedCancel)
{
    complete (userPressedCancel);
    endedCloudClient.reset();
    delete this;
}

void OptimizationProgressWindow::endStoppedRun()
{
    endCancelledCloudJob();
    endedCloudClient.reset();
}

// Each early return skips the steps below it, so the files are copied and the page confirmed only
// after the results have been applied.
void OptimizationProgressWindow::complete (bool cancelled)
{
    auto& prompts = uicommon::prompts();
    juce::Component* const over = owner.getOwnerComponent();
    if (cancelled)
    {
        endCancelledCloudJob();
        // The box does not block, and the window deletes itself while it may still be open; it is
        // therefore placed over the owner's component and not over this window.
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Progress"),
                                     TRANS ("Optimization Aborted!"), over);
        return;
    }
    if (showFailure())
        return;

    if (! resultconfirmation::confirmApplying (controller, measuredGroup, over))
        return;
    // A result for no member would otherwise replace the group's last good calibration files.
    if (! controller.applyLocalFitOraResults())
    {
        prompts.showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Local calibration failed"),
                                TRANS (MainController::kResultForNoMemberText), over, TRANS ("Ok"));
        return;
    }
    controller.CopyFitOraFiles();
    owner.confirmFitOra();
}

void OptimizationProgressWindow::endCancelledCloudJob()
{
    if (method != kCloudLegacyMethod)
        return;
    // The exchange takes the client out of the shared pointer in one step, so a second call finds
    // null and sends nothing. The client is deleted when this function returns.
    std::unique_ptr<CloudFitora> client (cloud::cloudFitoraInstance.exchange (nullptr));
    if (client == nullptr)
        return;
    // The worker's token was tripped by the cancel; these last requests need one of their own.
    client->renewCancelToken();
    // The status goes out before the session it belongs to is ended, and tells a job still waiting
    // for its turn from one already started.
    client->UpdateStatus (client->waitingForTurn ? "WaitingCanceled" : "CalCanceled");
    client->StopAndDestroySession();
}

// For the cloud method the mere presence of the error file means failure; the local method goes by
// the outcome read from the folder.
bool OptimizationProgressWindow::showFailure()
{
    auto& prompts = uicommon::prompts();
    juce::Component* const over = owner.getOwnerComponent();
    if (method == kCloudLegacyMethod)
    {
        const juce::File errorFile = workingFolder.getChildFile ("error.txt");
        if (! errorFile.existsAsFile())
            return false;
        juce::MemoryBlock bytes;
        (void) errorFile.loadFileAsData (bytes);
        prompts.showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Cloud calibration failed"),
                                platform::decodeExternalText (static_cast<const char*> (bytes.getData()), bytes.getSize()).trimEnd(),
                                over, TRANS ("OK"));
        return true;
    }

    const auto outcome = calibration::readEngineOutcome (workingFolder);
    if (outcome.kind != calibration::EngineOutcome::Kind::failed)
        return false;
    // Only the first line of the message is shown, without its line ending: "A\r\nB" is cut to
    // "A\r" and then to "A".
    prompts.showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Local calibration failed"),
                            outcome.message.upToFirstOccurrenceOf ("\n", false, false).trimCharactersAtEnd ("\r"),
                            over, TRANS ("Ok"));
    return true;
}

void OptimizationProgressWindow::setStatusMessage (const juce::String& newMessage)
{
    {
        // The text is kept here as well, so that getStatusText can return it on any thread. The
        // lock covers the copy only and is released before the framework is called.
        const juce::ScopedLock lock (statusLock);
        statusText = newMessage;
    }
    juce::ThreadWithProgressWindow::setStatusMessage (newMessage);
    // A tick's text shows at once; the worker's waits for the framework's next refresh.
    if (juce::MessageManager::existsAndIsCurrentThread())
        getAlertWindow()->setMessage (newMessage);
}

bool OptimizationProgressWindow::exitRequested() const
{
    return threadShouldExit();
}

juce::String OptimizationProgressWindow::getStatusText() const
{
    const juce::ScopedLock lock (statusLock);
    return statusText;
}
