/*
 * Builds the backup service's requests from the controller's address and login state, and sends
 * them over its transport. The access token is read when the request is built, so a request kept
 * across a new login still carries the old one.
 */
#include "CloudBackupRequest.h"

#include "CloudRequest.h"
#include "MainController.h"

namespace cloudbackup
{
platform::HttpRequest request (MainController& controller, const juce::String& method, const juce::String& script,
                               Fields fields, int timeoutMs, std::shared_ptr<platform::HttpCancelToken> cancel)
{
    platform::HttpRequest http;
    http.method = method;
    http.address = controller.cloudBackupUrl + script;
    http.fields = std::move (fields);
    http.headerLines.add ("Authorization: Bearer " + controller.cloudUser.get().accessToken);
    http.timeoutMs = timeoutMs;
    http.cancel = std::move (cancel);
    return http;
}

Fields sessionFields (const MainController& controller)
{
    // Both ids come from one copy of the state, so they belong together even if the login changes
    // meanwhile.
    const CloudUserState user = controller.cloudUser.get();
    return { { "user_id", user.userId }, { "login_id", user.loginId } };
}

juce::String wholeReply (MainController& controller, const platform::HttpRequest& request)
{
    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), request);
    if (reply.opened)
        return reply.text;
    juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
    return {};
}
} // namespace cloudbackup
