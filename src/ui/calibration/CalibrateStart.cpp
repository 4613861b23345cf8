// Start Calibration: the pre-checks of the calibration page, in their fixed order, and the
// set-up dialog they open. Every box goes through the prompts; the non-modal ones end the click
// behind them.
#include "CalibrateComponent.h"

#include "CalibrationPageControls.h"
#include "CalibrationStartChecks.h"
#include "CloudMicrophoneFiles.h"
#include "FitOraDefinition.h"
#include "adapter/Adapter.h"
#include "core/CloudHook.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/MicrophoneSerial.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/SafeName.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"
#include "ui/common/ShellHost.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace
{
using Icon = juce::MessageBoxIconType;

constexpr int kDialogWidth = 600;
constexpr int kDialogHeight = 700;

// Counts the first-generation index as a cloud method although the combo does not offer it. An
// index of -1, which the combo gives when nothing is selected, is not a cloud method.
bool isCloudMethod (int index)
{
    return index == CalibrateComponent::kCloudFitOra || index == CalibrateComponent::kFirstGenerationCloud;
}

using calibrationpage::checkMicFileInCloud;
using calibrationpage::downloadMicFileFromCloud;
} // namespace

// The serial and the method are read once here and passed by value through every later step, so
// editing the controls while a progress window is up does not alter the run being prepared. A
// cloud method must reach the cloud before the local checks run; other methods go straight to
// those checks.
void CalibrateComponent::startCalibration()
{
    if (startStepRunning)
        return;
    const juce::String serial = serialEditor.getText();
    const int method = methodCombo.getSelectedItemIndex();
    if (! isCloudMethod (method))
    {
        continueStart (serial, method);
        return;
    }

    // Shared by the worker's lambda and the follow-up, so the result stays valid even if the page
    // is deleted while the request runs.
    auto reachable = std::make_shared<bool> (false);
    MainController* const mainController = &controller;   // outlives every page
    runStartStep ([mainController, reachable] (std::shared_ptr<platform::HttpCancelToken> token) {
                      *reachable = mainController->canConnectToCloud (std::move (token));
                  },
                  [reachable, serial, method] (CalibrateComponent& page) {
                      if (*reachable)
                          page.continueStart (serial, method);
                      else
                          page.showCloudConnectionError();
                  });
}

// The two callbacks split the work by thread: `stepWork` gets no page and must report through
// shared state it captures, while `afterStep` receives the page and may touch its controls. Steps
// can be chained, because `afterStep` may start another one.
void CalibrateComponent::runStartStep (std::function<void (std::shared_ptr<platform::HttpCancelToken>)> stepWork,
                                       std::function<void (CalibrateComponent&)> afterStep)
{
    startStepRunning = true;
    // The page can be deleted while the worker runs. The safe pointer then reads as null and the
    // completion returns without touching the page.
    juce::Component::SafePointer<CalibrateComponent> page (this);
    uicommon::runWithProgress (
        TRANS ("Start Calibration"), true,
        [work = std::move (stepWork)] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            work (std::move (token));
        },
        [page, after = std::move (afterStep)] (bool cancelled) {
            if (page == nullptr)
                return;
            // Cleared before `after` runs, because `after` may start a second step that sets the
            // flag again: the cloud path goes from the reachability test to continueStart and on
            // to prepareCloudMethod. Clearing it afterwards would let a click through during that
            // second step.
            page->startStepRunning = false;
            if (! cancelled)
                after (*page);
        });
}

void CalibrateComponent::continueStart (const juce::String& serial, int method)
{
    if (! passesLocalChecks())
        return;
    // Stored only once the checks have passed, so a click that fails one leaves the previous
    // method in place. An index other than 0, 1 or 2 opens the dialog with no preparation.
    methodIndex = method;
    if (methodIndex == kLocalFitOra)
        prepareLocalMethod (serial);
    else if (isCloudMethod (methodIndex))
        prepareCloudMethod (serial);
    else
        openSetUpDialog();
}

// Stops at the first check that fails, so later ones are neither evaluated nor shown. The order
// matters for the adapter: the microphone test dereferences the pointer that the USB link test has
// already found non-null.
bool CalibrateComponent::passesLocalChecks()
{
    auto& prompts = uicommon::prompts();

    if (! calibrationpage::wooferSystemsCompleteOrAsk (controller))
        return false;

    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isUsbLinkUp())
    {
        prompts.showMessageBoxAsync (Icon::InfoIcon, TRANS ("HNet adapter offline"),
                                     TRANS ("The HNet adapter is offline, please check the USB connection and re-try."));
        return false;
    }

    if (! calibrationpage::groupMembersOnlineOrTell (controller))
        return false;

    if (! adapter->isMicrophonePresent())
    {
        calibrationpage::tellMicrophoneNotConnected();
        return false;
    }

    // Being logged out does not block the calibration by itself: Yes goes on to the level check
    // and No ends the click. A logged-in user is not asked.
    if (! controller.loggedIn.load()
        && ! prompts.askQuestion (
            Icon::QuestionIcon, TRANS ("Not logged in to the MyHovrin"),
            TRANS ("Some services are not available because you are not logged in to your MyHovrin account. For example, ordering a KORVE report is not possible after calibration. Continue anyway?"),
            TRANS ("Yes"), TRANS ("No")))
        return false;

    return calibrationpage::microphoneLevelAccepted (controller.getMeasurementLevelState());
}

void CalibrateComponent::prepareLocalMethod (const juce::String& serial)
{
    // Set before the look-up, so the group stays marked as not cloud-calibrated even when the
    // download below fails or is cancelled.
    calibrationpage::setGroupCloudCalibration (controller, false);
    const juce::String status = controller.findMicrophoneCalibration ("local", serial);
    // A correction file already present locally opens the dialog at once, with no progress window
    // and no download.
    if (status.contains ("MicFoundLocally"))
    {
        openSetUpDialog();
        return;
    }

    auto downloaded = std::make_shared<bool> (false);
    runStartStep ([serial, downloaded] (std::shared_ptr<platform::HttpCancelToken> token) {
                      *downloaded = downloadMicFileFromCloud (serial, "correction", token);
                      // Only the correction file decides whether the run goes on. The filter is
                      // requested after it has arrived, and a failed filter download is
                      // deliberately ignored.
                      if (*downloaded)
                          (void) downloadMicFileFromCloud (serial, "filter", token);
                  },
                  [serial, downloaded] (CalibrateComponent& page) {
                      if (! *downloaded)
                      {
                          uicommon::prompts().showMessageBoxAsync (
                              Icon::WarningIcon, TRANS ("Error"),
                              TRANS ("Microphone correction file could not be downloaded. You can also get the microphone correction file from the Hovrin website. You can also use the default correction file (serial 000001) as a workaround."));
                          return;
                      }
                      // The calibration names the microphone whose correction was just downloaded.
                      page.controller.calibrationMicSerial.set (microphoneserial::workingForm (serial));
                      page.openSetUpDialog();
                  });
}

// Tests the cloud again although startCalibration already did, since the user may have spent time
// on the prompts in between. Only an unreachable cloud stops the run here; an unknown serial or a
// failed filter download still leads to the dialog.
void CalibrateComponent::prepareCloudMethod (const juce::String& serial)
{
    juce::Logger::writeToLog ("Start Cloud Calibration:");
    calibrationpage::setGroupCloudCalibration (controller, true);

    // The reference controller takes the microphone's filter when it lacks it. The serial may be
    // the adapter's as read: a name it cannot make is not looked up.
    std::optional<juce::File> missingFilter;
    if (Adapter* adapter = controller.getAdapter(); adapter != nullptr && adapter->generation() == AdapterReferenceController)
    {
        const juce::String name = microphoneserial::filterFileName (serial);
        // The name is built from typed text, so it is checked before it becomes a path. The filter
        // counts as missing only if the path resolves inside the microphones folder and no file
        // exists there.
        if (platform::isSafeFileName (name.toStdString()))
            if (const auto file = platform::childInside (controller.microphonesFolder, name); file.has_value() && ! file->existsAsFile())
                missingFilter = file;
    }

    // Filled by the worker and read after it has returned. The defaults stand for failure, so a
    // request that was not made counts as unsuccessful.
    struct CloudStep
    {
        bool reachable = false;
        juce::String status;
        bool filterDownloaded = false;
    };
    auto step = std::make_shared<CloudStep>();
    MainController* const mainController = &controller;   // outlives every page
    runStartStep (
        [mainController, serial, step, wantsFilter = missingFilter.has_value()] (std::shared_ptr<platform::HttpCancelToken> token) {
            step->reachable = mainController->canConnectToCloud (token);
            // Keeps a cancelled step from starting the look-up after the reachability request.
            if (! step->reachable || token->tripped())
                return;
            step->status = mainController->findMicrophoneCalibration ("cloud", serial, token);
            const bool found = step->status == "MicFoundLocally" || step->status == "MicFoundInCloud";
            // The conditions short-circuit in order: an unknown serial or an unwanted filter sends
            // no filter request, and the download is tried only after the cloud reports that it
            // has the file.
            step->filterDownloaded = found && wantsFilter && checkMicFileInCloud (serial, "filter", token) == "MicFoundInCloud"
                                     && downloadMicFileFromCloud (serial, "filter", token);
        },
        [step, serial, missingFilter] (CalibrateComponent& page) {
            if (! step->reachable)
            {
                page.showCloudConnectionError();
                return;
            }
            juce::Logger::writeToLog ("\tConnection to cloud server OK.");
            if (step->status != "MicFoundLocally" && step->status != "MicFoundInCloud")
            {
                // The look-up has already chosen the default serial.
                uicommon::prompts().showMessageBox (
                    Icon::InfoIcon, TRANS ("Invalid Mic Serial"),
                    TRANS ("Your microphone serial number is not valid, a default serial number will be used for the calibration."));
            }
            else if (step->filterDownloaded && missingFilter.has_value())
            {
                page.handOverMicrophoneFilter (serial, *missingFilter);
            }
            page.openSetUpDialog();
        });
}

// The file is accepted only if the adapter then reports exactly the requested serial. For example,
// if "1234" was requested but the loaded file yields "1235", the adapter gets its earlier settings
// back and the editor shows their serial.
void CalibrateComponent::handOverMicrophoneFilter (const juce::String& serial, const juce::File& filterFile)
{
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr)
        return;
    // A copy taken before loading, since loading can replace the adapter's settings and this is
    // what restores them.
    const Z120MicrophoneSettings kept = adapter->microphoneSettings();
    adapter->loadMicrophoneFile (filterFile);
    if (adapter->microphoneSettings().sn != serial)
    {
        adapter->setMicrophone (kept);
        // Passing false changes the text without sending a text-change message to the editor's
        // listeners.
        serialEditor.setText (kept.sn, false);
    }
}

// Shown from a step's follow-up, when startStepRunning is already false, so Start Calibration can
// be pressed again.
void CalibrateComponent::showCloudConnectionError()
{
    uicommon::prompts().showMessageBox (Icon::WarningIcon, TRANS ("Cloud connection error"),
                                        TRANS ("Please check your Internet connection and then press Start Calibration!"));
}

// Every successful path ends here, after the group's cloud flag and any microphone files have been
// dealt with. Opening the dialog does not itself start a measurement.
void CalibrateComponent::openSetUpDialog()
{
    showDialog (new FitOraDefinition (controller), TRANS ("Preparations for Measurements"), kDialogWidth, kDialogHeight);
}
