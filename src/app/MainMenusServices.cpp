// What the Services menu's report order does: the status check, then its boxes or question.

#include "MainMenus.h"

#include "MainComponent.h"
#include "cloud/FreshenAccessToken.h"
#include "cloud/ServiceRequests.h"
#include "core/MainController.h"
#include "ui/cloud/CloudKORVEThread.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"

// Starts the order: the worker fills a shared reply and the callback reads it once the work is
// over. The shared pointer keeps the reply alive for both lambdas, since this method may return
// before either of them has run.
void MainMenus::checkKorveStatus()
{
    // The token check and the status request run on a worker, so the window stays alive and the
    // user may cancel.
    const auto answer = std::make_shared<cloudrequest::Reply>();
    MainController* const session = &controller;
    uicommon::runWithProgress (
        TRANS ("KORVE Order"), true,
        [session, answer] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            // The token is renewed before the request that depends on it. The cancel token is
            // copied into this first call, because the second call takes it by move.
            cloud::freshenAccessToken (*session, token);
            *answer = cloud::checkKorveStatus (*session, std::move (token));
        },
        [window = juce::Component::SafePointer<MainComponent> (&main), this, answer] (bool cancelled) {
            // A cancelled check ends without a message. The safe pointer turns null when the main
            // component is deleted, so an answer that arrives after that is dropped.
            if (! cancelled && window != nullptr)
                korveStatusAnswered (*answer);
        });
}

// Only status 200 gets past the switch; every other status shows its own box and returns, so no
// question is asked and the stored order item stays as it was.
void MainMenus::korveStatusAnswered (const cloudrequest::Reply& reply)
{
    const auto warn = [] (const juce::String& text) {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("KORVE Order"), text);
    };
    switch (reply.status)
    {
        case 200:
            break;
        case 401:
            (void) main.showDialog (new CloudLogin (controller), TRANS ("Hovrin Cloud Login"), 800, 650);
            warn (TRANS ("Unauthorized access to the cloud. Please re-login to TAV and try again!"));
            return;
        case 404:
            warn (TRANS ("Failed to get your latest calibration details from the cloud. Please re-calibrate your system and try again!"));
            return;
        case 409:
            warn (TRANS ("Failed to get your KORVE status from cloud. Please update TAV and try again!"));
            return;
        case 503:
            warn (TRANS ("Currently, you have another KORVE report in process, please try again later!"));
            return;
        default:
            warn (TRANS ("Failed to get your KORVE status from cloud! Error code: " + juce::String (reply.status)));
            return;
    }

    // A 200 whose body is not a JSON object stops here, before any field of it is read.
    if (! reply.isObject())
    {
        warn (TRANS ("Failed to get your KORVE status from cloud! Could not parse the data."));
        return;
    }
    const juce::String itemId = reply.value ("order_item_id");
    // Stored before the question is asked, so the id stays in the user state even when the answer
    // is No.
    controller.cloudUser.update ([&itemId] (CloudUserState& user) { user.reportOrderItemId = itemId; });
    const juce::var lastCalibration = reply.json.getProperty ("last_cal", {});
    // Outside text: a line break in a name would pass for a line of the question.
    const auto calibrationText = [&lastCalibration] (const char* key) {
        return cloudrequest::oneLine (cloudrequest::valueOf (lastCalibration, key));
    };
    const juce::String question = TRANS ("Do you want to order a KORVE report for your latest calibration?") + "\r\n"
                                  + TRANS ("Calibration Date: ") + calibrationText ("cal_date") + TRANS (" at ")
                                  + calibrationText ("cal_time") + "\r\n" + TRANS ("Setup: ") + calibrationText ("setup_name")
                                  + "\r\n" + TRANS ("Group Preset: ") + calibrationText ("group_name");
    if (! uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("KORVE Order"), question,
                                           TRANS ("Yes"), TRANS ("No")))
        return;
    // One copy of the state is taken after the answer, so the user id and the login id handed to
    // the thread belong together.
    const CloudUserState user = controller.cloudUser.get();
    (new CloudKORVEThread (controller, user.userId, user.loginId))->launchThread();
}
