#pragma once

#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

class MainController;

// The requests of the cloud's backup service, shared by the controller's listing and the cloud
// utilities' other four.
namespace cloudbackup
{
using Fields = std::vector<std::pair<juce::String, juce::String>>;

// A request to a script of the backup service with the session's access token as its bearer.
[[nodiscard]] platform::HttpRequest request (MainController& controller, const juce::String& method,
                                             const juce::String& script, Fields fields, int timeoutMs,
                                             std::shared_ptr<platform::HttpCancelToken> cancel);

// "user_id" and "login_id" of the session, in that order.
[[nodiscard]] Fields sessionFields (const MainController& controller);

// Sends it and gives the whole body whatever the status; "" after the failed-request log line
// when no reply came.
[[nodiscard]] juce::String wholeReply (MainController& controller, const platform::HttpRequest& request);
} // namespace cloudbackup
