/*
 * Answers whether a calibration may start and shows the user a box when something stands in the
 * way. The node checks copy the controller's node list, look at the nodes under the node list lock
 * and release it before a box appears, so an open box doesn't hold up other users of the lock. The
 * microphone check works from a level state that the caller passes in.
 */
#include "CalibrationStartChecks.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/PartnerChecks.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/common/Prompts.h"

#include <memory>
#include <mutex>
#include <vector>

namespace calibrationpage
{
bool wooferSystemsCompleteOrAsk (MainController& controller)
{
    bool pairsComplete = false;
    {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        controller.copyNodeList (nodes);
        // The copied shared pointers keep the nodes alive, while the lock guards what is read
        // inside them.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        pairsComplete = areWooferSystemsComplete (nodes);
    }
    if (pairsComplete)
        return true;
    // Either answer ends the click.
    (void) uicommon::prompts().askQuestion (
        juce::MessageBoxIconType::InfoIcon, TRANS ("Select the woofer extension and monitor pair(s)"),
        TRANS ("Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again."),
        TRANS ("OK"), TRANS ("Cancel"));
    return false;
}

// The lock is taken anew for each node and ends with the inner block, also on `continue`. A group
// without members passes.
bool groupMembersOnlineOrTell (MainController& controller)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);
    for (const auto& node : nodes)
    {
        {
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            const DeviceModel* model = node->model();
            if (model == nullptr || ! model->getGroupOn())
                continue;
            // Set before the online test, so the offline member that ends the loop has been given
            // the state too.
            node->setState ("layout");
            if (node->online())
                continue;
        }
        uicommon::prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, TRANS ("Loudspeakers Offline"),
            TRANS ("One (or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try."));
        return false;
    }
    return true;
}

void tellMicrophoneNotConnected()
{
    uicommon::prompts().showMessageBoxAsync (
        juce::MessageBoxIconType::InfoIcon, TRANS ("Microphone not connected"),
        TRANS ("The calibration microphone is not connected, please check the connection and re-try."));
}

bool microphoneLevelAccepted (int levelState)
{
    auto& prompts = uicommon::prompts();
    if (levelState == MainController::kMicrophoneLevelTooLow)
    {
        prompts.showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, TRANS ("Microphone level problem"),
            TRANS ("The microphone level is too low! There may be a connection issue, or the microphone may be faulty."));
        return false;
    }
    // The question is asked only for high noise, and Yes lets the start go on; the remaining
    // states pass without a box.
    return levelState != MainController::kBackgroundNoiseHigh
           || prompts.askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("High background noise level"),
                                   TRANS ("The background noise measured by the microphone is high. Continue anyway?"),
                                   TRANS ("Yes"), TRANS ("No"));
}
} // namespace calibrationpage
