// Start Calibration of the woofer-extension page: the checks in their fixed order, the cloud's
// reachability and the microphone's correction file, then the measurement window. Every box goes
// through the prompts; the non-modal ones end the click behind them.
#include "RiVozComponent.h"

#include "CalibrationPageControls.h"
#include "CalibrationStartChecks.h"
#include "CloudMicrophoneFiles.h"
#include "RiVozMeasurementProgressWindow.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/MicrophoneSerial.h"
#include "core/NodeListLock.h"
#include "node/NodeRecord.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
using WooferStartIcon = juce::MessageBoxIconType;

void openWooferExtensionMeasurementWindow (MainController& controller, calibration::CalibrationOwner& owner, int position,
                                           bool local)
{
    // The window deletes itself once its takes and what follows them have ended.
    (new RiVozMeasurementProgressWindow (controller, owner, position, local))->launchThread();
}

RiVozComponent::MeasurementLauncher& wooferExtensionMeasurementLauncher()
{
    static RiVozComponent::MeasurementLauncher launcher = openWooferExtensionMeasurementWindow;
    return launcher;
}
} // namespace

void RiVozComponent::setMeasurementLauncher (MeasurementLauncher launcher)
{
    wooferExtensionMeasurementLauncher() = launcher ? std::move (launcher) : MeasurementLauncher (openWooferExtensionMeasurementWindow);
}

void RiVozComponent::startCalibration()
{
    if (startStepRunning)
        return;
    measurementStarted = 0;
    if (! passesPairAndDeviceChecks())
        return;
    if (! uicommon::prompts().askQuestion (
            WooferStartIcon::QuestionIcon, TRANS ("Start ZudovaVuz"),
            TRANS ("System will sweep through all monitors. Place your microphone to the Primary listening position at ear height and make sure room is quiet when measuring."),
            TRANS ("Start"), TRANS ("Cancel"), this))
        return;

    juce::String serial;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
            serial = group->microphoneSerial();
    }
    askCloudAndMicrophoneFile (methodCombo.getSelectedItemIndex(), serial);
}

bool RiVozComponent::passesPairAndDeviceChecks()
{
    auto& prompts = uicommon::prompts();
    if (! calibrationpage::wooferSystemsCompleteOrAsk (controller))
        return false;

    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isUsbLinkUp())
    {
        prompts.showMessageBoxAsync (WooferStartIcon::InfoIcon, TRANS ("HNet adapter offline"),
                                     TRANS ("The Hnet adapter is offline, please check the USB connection and re-try."));
        return false;
    }
    return calibrationpage::groupMembersOnlineOrTell (controller) && microphoneReady();
}

bool RiVozComponent::microphoneReady()
{
    // The level is read before the microphone's presence is known.
    const int level = controller.getMeasurementLevelState();
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isMicrophonePresent())
    {
        calibrationpage::tellMicrophoneNotConnected();
        return false;
    }
    return calibrationpage::microphoneLevelAccepted (level);
}

void RiVozComponent::askCloudAndMicrophoneFile (int method, const juce::String& serial)
{
    // What the worker found out; read on the message thread once it has returned.
    struct WooferStartFindings
    {
        bool reachable = false;
        bool needsDownload = false;
        bool downloaded = false;
    };
    auto findings = std::make_shared<WooferStartFindings>();
    const bool local = method != kCloudZudovaVuz;
    MainController* const mainController = &controller;   // outlives every page

    startStepRunning = true;
    juce::Component::SafePointer<RiVozComponent> page (this);
    uicommon::runWithProgress (
        TRANS ("Start ZudovaVuz"), true,
        [mainController, findings, local, serial] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            // Asked whatever the method; only the cloud method needs the answer.
            findings->reachable = mainController->canConnectToCloud (token);
            if (! local || token->tripped())
                return;
            findings->needsDownload = ! mainController->findMicrophoneCalibration ("local", serial, token).contains ("MicFoundLocally");
            if (findings->needsDownload)
                findings->downloaded = calibrationpage::downloadMicFileFromCloud (serial, "correction", token);
        },
        [page, findings, local, serial] (bool cancelled) {
            if (page == nullptr)
                return;
            page->startStepRunning = false;
            if (cancelled)
                return;
            calibrationpage::setGroupCloudCalibration (page->controller, ! local);
            if (! local && ! findings->reachable)
            {
                uicommon::prompts().showMessageBox (WooferStartIcon::WarningIcon, TRANS ("Cloud connection error"),
                                                    TRANS ("Please check your Internet connection and then press Start Calibration!"),
                                                    nullptr, TRANS ("OK"));
                return;
            }
            if (local && findings->needsDownload)
            {
                if (! findings->downloaded)
                {
                    uicommon::prompts().showMessageBoxAsync (
                        WooferStartIcon::WarningIcon, TRANS ("Error"),
                        TRANS ("Microphone correction file could not be downloaded. You can also get the microphone correction file from the Hovrin website. You can also use the default correction file (serial 000001) as a workaround."));
                    return;
                }
                // The calibration names the microphone whose correction was just downloaded.
                page->controller.calibrationMicSerial.set (microphoneserial::workingForm (serial));
            }
            page->launchMeasurementWindow (local);
        });
}

void RiVozComponent::launchMeasurementWindow (bool local)
{
    juce::Logger::writeToLog ("ZudovaVuz measurement: position 0, " + juce::String (local ? "local" : "cloud"));
    wooferExtensionMeasurementLauncher() (controller, *this, 0, local);
    measurementStarted = 1;
}
