#include "OptimizationProgressWindow.h"

#include "ResultConfirmation.h"
#include "calibration/EngineRunner.h"
#include "calibration/LocalResults.h"
#include "core/MainController.h"
#include "ui/common/Prompts.h"

namespace
{
constexpr const char* kEngineName = "duet.exe";
} // namespace

OptimizationProgressWindow::OptimizationProgressWindow (MainController& mainController,
                                                        calibration::CalibrationOwner& calibrationOwner,
                                                        int positions, int loudspeakers, int fitOraMethod)
    : juce::ThreadWithProgressWindow ("Optimizing", true, true, kCancelTimeoutMs, "Cancel",
                                      calibrationOwner.getOwnerComponent()),
      controller (mainController),
      owner (calibrationOwner),
      positionCount (positions),
      loudspeakerCount (loudspeakers),
      method (fitOraMethod),
      workingFolder (mainController.workingFolder),
      measuredGroup (mainController)
{
    jassert (method == kLocalMethod);
    setStatusMessage (TRANS ("Preparing..."));
    getAlertWindow()->addCustomComponent (&graph);
}

OptimizationProgressWindow::~OptimizationProgressWindow()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kCancelTimeoutMs);
    juce::MultiTimer::stopTimer (calibration::kProgressTimerId);
    getAlertWindow()->removeCustomComponent (0);
}

void OptimizationProgressWindow::run()
{
    runLocalOptimisation (*this);
}

void OptimizationProgressWindow::runLocalOptimisation (platform::ProgressReporter& reporter)
{
    reporter.setStatusMessage ("Optimizing... ");
    if (reporter.exitRequested())
        return;

    const calibration::EngineRun engineRun { workingFolder,
                                             kEngineName,
                                             { loudspeakerCount, positionCount },
                                             [this] { juce::MultiTimer::startTimer (calibration::kProgressTimerId, calibration::kProgressTimerMs); },
                                             [this] { juce::MultiTimer::stopTimer (calibration::kProgressTimerId); } };
    if (calibration::runEngine (engineRun).kind == calibration::EngineOutcome::Kind::succeeded)
        calibration::reportMissingLocalResults (controller, workingFolder);
}

void OptimizationProgressWindow::timerCallback (int)
{
    updateProgress();
}

void OptimizationProgressWindow::updateProgress()
{
    const juce::ScopedLock lock (progressLock);
    juce::String title;
    auto points = controller.readFitOraTextCurves (nullptr, title, true);
    if (points.empty())
    {
        setStatusMessage (TRANS ("Initializing optimization algorithm..."));
        return;
    }
    setStatusMessage (TRANS ("Optimizing") + " " + title);
    graph.setMeasurement (std::move (points));
}

void OptimizationProgressWindow::threadComplete (bool userPressedCancel)
{
    complete (userPressedCancel);
    delete this;
}

void OptimizationProgressWindow::complete (bool cancelled)
{
    auto& prompts = uicommon::prompts();
    juce::Component* const over = owner.getOwnerComponent();
    if (cancelled)
    {
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Progress"),
                                     TRANS ("Optimization Aborted!"), over);
        return;
    }

    const auto outcome = calibration::readEngineOutcome (workingFolder);
    if (outcome.kind == calibration::EngineOutcome::Kind::failed)
    {
        prompts.showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Local calibration failed"),
                                outcome.message.upToFirstOccurrenceOf ("\n", false, false).trimCharactersAtEnd ("\r"),
                                over, TRANS ("Ok"));
        return;
    }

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

void OptimizationProgressWindow::setStatusMessage (const juce::String& newMessage)
{
    {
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
