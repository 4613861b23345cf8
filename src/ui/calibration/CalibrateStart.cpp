// Start Calibration: the pre-checks of the calibration page, in their fixed order, and the
// set-up dialog they open. Every box goes through the prompts; the non-modal ones end the click
// behind them.
#include "CalibrateComponent.h"

#include "FitOraDefinition.h"
#include "MicrophoneSerial.h"
#include "adapter/Adapter.h"
#include "cloud/Utils.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/PartnerChecks.h"
#include "devices/DeviceModel.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/SafeName.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

#include <mutex>
#include <vector>

namespace
{
using Lock = std::lock_guard<NodeListLock>;
using NodeList = std::vector<std::shared_ptr<NodeRecord>>;
using Icon = juce::MessageBoxIconType;

constexpr int kDialogWidth = 600;
constexpr int kDialogHeight = 700;

bool isCloudMethod (int index)
{
    return index == CalibrateComponent::kCloudFitOra || index == CalibrateComponent::kFirstGenerationCloud;
}

void setCloudCalibration (MainController& controller, bool inCloud)
{
    const Lock lock (controller.nodeListMutex);
    if (GroupRecord* group = controller.getActiveGroup())
        group->setCloudCalibration (inCloud);
}
} // namespace

void CalibrateComponent::startCalibration()
{
    if (! passesCommonChecks())
        return;

    const juce::String serial = serialEditor.getText();
    methodIndex = methodCombo.getSelectedItemIndex();
    if (methodIndex == kLocalFitOra && ! prepareLocalMethod (serial))
        return;
    if (isCloudMethod (methodIndex) && ! prepareCloudMethod (serial))
        return;
    openSetUpDialog();
}

bool CalibrateComponent::passesCommonChecks()
{
    auto& prompts = uicommon::prompts();

    if (isCloudMethod (methodCombo.getSelectedItemIndex()) && ! controller.canConnectToCloud())
    {
        showCloudConnectionError();
        return false;
    }

    bool pairsComplete = false;
    {
        NodeList nodes;
        controller.copyNodeList (nodes);
        const Lock lock (controller.nodeListMutex);
        pairsComplete = areWooferSystemsComplete (nodes);
    }
    if (! pairsComplete)
    {
        // Either answer ends the click.
        (void) prompts.askQuestion (
            Icon::InfoIcon, TRANS ("Select the woofer extension and monitor pair(s)"),
            TRANS ("Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again."),
            TRANS ("OK"), TRANS ("Cancel"));
        return false;
    }

    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isUsbLinkUp())
    {
        prompts.showMessageBoxAsync (Icon::InfoIcon, TRANS ("HNet adapter offline"),
                                     TRANS ("The HNet adapter is offline, please check the USB connection and re-try."));
        return false;
    }

    if (! membersOnline())
        return false;

    if (! adapter->isMicrophonePresent())
    {
        prompts.showMessageBoxAsync (Icon::InfoIcon, TRANS ("Microphone not connected"),
                                     TRANS ("The calibration microphone is not connected, please check the connection and re-try."));
        return false;
    }

    if (! controller.loggedIn.load()
        && ! prompts.askQuestion (
            Icon::QuestionIcon, TRANS ("Not logged in to the MyHovrin"),
            TRANS ("Some services are not available because you are not logged in to your MyHovrin account. For example, ordering a KORVE report is not possible after calibration. Continue anyway?"),
            TRANS ("Yes"), TRANS ("No")))
        return false;

    return microphoneLevelAccepted();
}

bool CalibrateComponent::membersOnline()
{
    NodeList nodes;
    controller.copyNodeList (nodes);
    for (const auto& node : nodes)
    {
        {
            const Lock lock (controller.nodeListMutex);
            const DeviceModel* model = node->model();
            if (model == nullptr || ! model->getGroupOn())
                continue;
            node->setState ("layout");
            if (node->online())
                continue;
        }
        // The members visited so far keep their layout state.
        uicommon::prompts().showMessageBoxAsync (
            Icon::InfoIcon, TRANS ("Loudspeakers Offline"),
            TRANS ("One (or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try."));
        return false;
    }
    return true;
}

bool CalibrateComponent::microphoneLevelAccepted()
{
    const int level = controller.getMeasurementLevelState();
    if (level == MainController::kMicrophoneLevelTooLow)
    {
        uicommon::prompts().showMessageBoxAsync (
            Icon::InfoIcon, TRANS ("Microphone level problem"),
            TRANS ("The microphone level is too low! There may be a connection issue, or the microphone may be faulty."));
        return false;
    }
    return level != MainController::kBackgroundNoiseHigh
           || uicommon::prompts().askQuestion (Icon::QuestionIcon, TRANS ("High background noise level"),
                                               TRANS ("The background noise measured by the microphone is high. Continue anyway?"),
                                               TRANS ("Yes"), TRANS ("No"));
}

bool CalibrateComponent::prepareLocalMethod (const juce::String& serial)
{
    setCloudCalibration (controller, false);
    const juce::String status = controller.findMicrophoneCalibration ("local", serial);
    if (status.contains ("MicFoundLocally"))
        return true;

    if (! Utils::DownloadMicFileFromCloud (serial, "correction"))
    {
        uicommon::prompts().showMessageBoxAsync (
            Icon::WarningIcon, TRANS ("Error"),
            TRANS ("Microphone correction file could not be downloaded. You can also get the microphone correction file from the Hovrin website. You can also use the default correction file (serial 000001) as a workaround."));
        return false;
    }
    // The calibration names the microphone whose correction was just downloaded.
    controller.calibrationMicSerial.set (microphoneserial::workingForm (serial));
    (void) Utils::DownloadMicFileFromCloud (serial, "filter");
    return true;
}

bool CalibrateComponent::prepareCloudMethod (const juce::String& serial)
{
    juce::Logger::writeToLog ("Start Cloud Calibration:");
    setCloudCalibration (controller, true);
    if (! controller.canConnectToCloud())
    {
        showCloudConnectionError();
        return false;
    }
    juce::Logger::writeToLog ("\tConnection to cloud server OK.");

    const juce::String status = controller.findMicrophoneCalibration ("cloud", serial);
    if (status != "MicFoundLocally" && status != "MicFoundInCloud")
    {
        // The look-up has already chosen the default serial.
        uicommon::prompts().showMessageBox (
            Icon::InfoIcon, TRANS ("Invalid Mic Serial"),
            TRANS ("Your microphone serial number is not valid, a default serial number will be used for the calibration."));
        return true;
    }

    Adapter* adapter = controller.getAdapter();
    if (adapter != nullptr && adapter->generation() == AdapterReferenceController)
        handOverMicrophoneFilter (serial);
    return true;
}

void CalibrateComponent::handOverMicrophoneFilter (const juce::String& serial)
{
    // The serial may be the adapter's as read: a name it cannot make is not looked up.
    const juce::String name = microphoneserial::filterFilePrefix (serial) + serial + "_filter.json";
    if (! platform::isSafeFileName (name.toStdString()))
        return;
    const auto file = platform::childInside (controller.microphonesFolder, name);
    if (! file.has_value() || file->existsAsFile())
        return;
    if (Utils::CheckMicFileInCloud (serial, "filter") != "MicFoundInCloud" || ! Utils::DownloadMicFileFromCloud (serial, "filter"))
        return;

    Adapter* adapter = controller.getAdapter();
    const Z120MicrophoneSettings kept = adapter->microphoneSettings();
    adapter->loadMicrophoneFile (*file);
    if (adapter->microphoneSettings().sn != serial)
    {
        adapter->setMicrophone (kept);
        serialEditor.setText (kept.sn, false);
    }
}

void CalibrateComponent::showCloudConnectionError()
{
    uicommon::prompts().showMessageBox (Icon::WarningIcon, TRANS ("Cloud connection error"),
                                        TRANS ("Please check your Internet connection and then press Start Calibration!"));
}

void CalibrateComponent::openSetUpDialog()
{
    showDialog (new FitOraDefinition (controller), TRANS ("Preparations for Measurements"), kDialogWidth, kDialogHeight);
}
