/*
 * Measures one microphone position in a progress window with its own thread and then decides what
 * follows. run() does the pass; threadComplete() judges it and either tells the user why it ends
 * or goes on to the next position or the optimisation. A further position gets a new window that
 * is handed this one's group, so a series stays with the group it began with. A window deletes
 * itself at the end, so it must be created with new.
 */
#include "MeasurementProgressWindow.h"

#include "calibration/OptimisationLaunchers.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/common/Prompts.h"

#include <memory>
#include <mutex>
#include <vector>

// With `measured` null the group is taken from the controller; otherwise the pass is handed a copy
// of it, made before the earlier window deletes itself.
MeasurementProgressWindow::MeasurementProgressWindow (MainController& mainController, calibration::CalibrationOwner& calibrationOwner,
                                                      int position, int calibrationMode, int fitOraMethod,
                                                      const OpenedGroup* measured)
    : uicommon::ReportingProgressWindow ("FitOra - Measuring", true, true, kStopTimeoutMs, calibrationOwner.getOwnerComponent()),
      controller (mainController),
      owner (calibrationOwner),
      positionIndex (position),
      multiPoint (calibrationMode),
      method (fitOraMethod),
      pass (mainController, *this, position, fitOraMethod, measured != nullptr ? *measured : OpenedGroup (mainController))
{
    setStatusMessage (TRANS ("Preparing..."));
}

MeasurementProgressWindow::~MeasurementProgressWindow() = default;

void MeasurementProgressWindow::run()
{
    pass.run();
}

void MeasurementProgressWindow::threadComplete (bool userPressedCancel)
{
    auto& prompts = uicommon::prompts();
    juce::Component* over = owner.getOwnerComponent();
    const auto warn = [&] (const juce::String& title, const juce::String& text) {
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, over);
    };

    // The first matching case wins. A cancel is tested first because a stopped pass may also lack
    // measurements, which would read as a failure. An empty system needs its own case, since 0
    // measured of 0 would otherwise count as complete.
    if (userPressedCancel)
        warn (TRANS ("Progress Window"), TRANS ("Measurement canceled!"));
    else if (pass.groupChanged() || ! pass.measuredGroup().isCurrent())
        tellDiscarded();
    else if (pass.loudspeakerCount() == 0)
        warn (TRANS ("Progress window"), TRANS ("There is no monitor/subwoofer in the system to be measured!"));
    else if (pass.measuredCount() != pass.loudspeakerCount() || pass.measurementFailed())
        warn (TRANS ("Progress window"), TRANS ("Failed to measure the system, please try again!"));
    else
        continueAfterPass (positionIndex + 1);

    // Must stay the last statement: the calls above still use `pass` and `owner`.
    delete this;
}

// `positionCount` includes the pass just done. Position 0 gives 1 and the primary title; position
// 1 gives 2 and the title for optional position 1.
void MeasurementProgressWindow::continueAfterPass (int positionCount)
{
    if (multiPoint < 1)
    {
        openOptimisation (positionCount);
        return;
    }

    const juce::String title = positionCount == 1 ? TRANS ("Primary position measurement completed.")
                                                  : TRANS ("Optional position") + " " + juce::String (positionCount - 1) + " "
                                                        + TRANS ("measurement completed");
    const bool measureAgain = uicommon::prompts().askQuestion (
        juce::MessageBoxIconType::QuestionIcon, title,
        TRANS ("Do you want to make optional measurements around the Primary listening position, or start optimizing?"),
        TRANS ("Measure"), TRANS ("Start Optimization"), owner.getOwnerComponent());
    if (! measureAgain)
    {
        openOptimisation (positionCount);
        return;
    }
    // The count doubles as the zero-based index of the next position, so after one pass the new
    // window measures position 1. If a check fails, no window is opened.
    if (readyForNextPosition())
        (new MeasurementProgressWindow (controller, owner, positionCount, multiPoint, method, &pass.measuredGroup()))
            ->launchThread();
}

void MeasurementProgressWindow::tellDiscarded()
{
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Progress window"),
                                             TRANS ("The group ") + pass.measuredGroup().name()
                                                 + TRANS (" is no longer active: the measurement was discarded."),
                                             owner.getOwnerComponent());
}

void MeasurementProgressWindow::openOptimisation (int positionCount)
{
    // The group may have changed while the user was asked whether to measure further.
    if (! pass.measuredGroup().isCurrent())
    {
        tellDiscarded();
        return;
    }
    // Two methods share the local launcher, which is therefore given `method`; any other value
    // goes to the cloud launcher, which isn't told it.
    if (method == calibration::kLocalEngine || method == calibration::kFirstGenerationCloud)
        calibration::launchLocalOptimisation (owner, positionCount, pass.measuredCount(), method, pass.measuredGroup());
    else
        calibration::launchCloudOptimisation (owner, positionCount, pass.measuredCount(), pass.measuredGroup());
}

// The conditions are tested before each further position, as links and levels may have changed
// since the last pass. The adapter comes first because the microphone test below needs it.
bool MeasurementProgressWindow::readyForNextPosition()
{
    auto& prompts = uicommon::prompts();
    juce::Component* over = owner.getOwnerComponent();
    // Returns false so that a failed check can show its box and leave in one statement.
    const auto inform = [&] (const juce::String& title, const juce::String& text) {
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text, over);
        return false;
    };

    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isUsbLinkUp())
        return inform (TRANS ("HNet adapter offline"),
                       TRANS ("The HNet adapter is offline, please check the USB connection and re-try."));

    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& node : controller.copyNodeList (nodes))
    {
        bool offlineMember = false;
        {
            // Held for this node's test only and released before a box is shown.
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            offlineMember = node->model() != nullptr && node->model()->getGroupOn() && ! node->online();
        }
        if (offlineMember)
            return inform (TRANS ("Loudspeakers Offline"),
                           TRANS ("One (or more) loudspeakers are offline and calibration cannot be started, please check "
                                  "the connections, power and re - try."));
    }

    // Fetched before the presence test but judged after it, so a missing microphone isn't reported
    // as a low level.
    const int levelState = controller.getMeasurementLevelState();
    if (! adapter->isMicrophonePresent())
        return inform (TRANS ("Microphone not connected"),
                       TRANS ("The calibration microphone is not connected, please check the connection and re-try."));
    if (levelState == MainController::kMicrophoneLevelTooLow)
        return inform (TRANS ("Microphone level problem"),
                       TRANS ("The microphone level is too low! There may be a connection issue, or the microphone may be "
                              "faulty."));
    if (levelState == MainController::kBackgroundNoiseHigh)
        return prompts.askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("High background noise level"),
                                    TRANS ("The background noise measured by the microphone is high. Continue anyway?"),
                                    TRANS ("Yes"), TRANS ("No"), over);
    return true;
}
