/*
 * Sends one report order to the cloud on a worker thread and then tells the user how it went. The
 * worker reduces the reply's status to three members, refusal, message and answered, which the
 * completion step reads to choose one of three boxes. The object must live on the heap, because
 * the completion step ends by deleting it.
 */
#include "CloudKORVEThread.h"

#include "cloud/CloudSteps.h"
#include "cloud/ServiceRequests.h"
#include "core/MainController.h"
#include "ui/common/Prompts.h"

namespace
{
// The refusal message of an order status; empty for a status that counts as placed.
const char* korveRefusalText (int status)
{
    // The caller takes nullptr to mean no refusal, so a status added here also turns the final box
    // into a warning.
    switch (status)
    {
        case 400: return "Bad request to the cloud. Please re-login to TAV and try again!";
        case 401: return "Unauthorized access to the cloud. Please re-login to TAV and try again!";
        case 404: return "Some of your last calibration files are missing in the cloud, please re-calibrate your system and try again!";
        case 409: return "Failed to order KORVE. Please update TAV and try again!";
        default:  return nullptr;
    }
}
} // namespace

CloudKORVEThread::CloudKORVEThread (MainController& controllerToUse, const juce::String& user, const juce::String& login)
    : uicommon::CancelTokenProgressWindow (TRANS ("KORVE Report Order"), true, false, kStopTimeoutMs),
      controller (controllerToUse),
      userId (user),
      loginId (login)
{
}

CloudKORVEThread::~CloudKORVEThread()
{
    // The worker uses this object: it ends before any member goes.
    (void) stopThread (kStopTimeoutMs);
}

void CloudKORVEThread::run()
{
    cloud::showCloudStep (*this, TRANS ("Creating your KORVE report in Hovrin Cloud..."));
    const int status = cloud::orderKorveReport (controller, userId, loginId, cancel);
    // Status 0 stands for no reply. It has no refusal text either, so only this flag keeps it
    // apart from a placed order.
    answered = status != 0;
    // A 409, for example, leaves refusal at 409 with its text in message, while a status without
    // text leaves refusal at 0.
    if (const char* text = korveRefusalText (status))
    {
        refusal = status;
        message = text;
    }
}

void CloudKORVEThread::threadComplete (bool)
{
    // The refusal is tested first, then the missing reply, and what remains is reported as
    // ordered.
    auto& prompts = uicommon::prompts();
    if (refusal != 0)
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("KORVE Order"), message);
    else if (! answered)
        // Without any reply nothing was ordered: saying a report is on its way would be false.
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("KORVE Order"),
                                     TRANS ("Cannot connect to the Hovrin Cloud, please check your Internet connection and try again!"));
    else
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("KORVE order"),
                                     TRANS ("In few minutes your KORVE report will be sent to this email address:") + "\r\n"
                                         + controller.cloudUser.get().emailAddress + "\r\n\r\n"
                                         + TRANS ("Your KORVE reports will be available also in your account in ")
                                         + controller.cloudPortalHost);
    // No member may be touched after this, so it stays the last statement.
    delete this;
}
