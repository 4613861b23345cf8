#pragma once

#include "core/CloudRequest.h"
#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>

#include <memory>

class MainController;

// The requests of the report order and the product registry. Each blocks for at most its
// time-out, less when `cancel` trips.
namespace cloud
{
// The session user's KORVE status: GET "check-korve-status.php" of the KORVE root with the
// session's user, login and organization and its bearer. Unopened: the log line
// "Using URL <address> failed!".
[[nodiscard]] cloudrequest::Reply checkKorveStatus (MainController& controller, std::shared_ptr<platform::HttpCancelToken> cancel);

// Orders a report for the session's report order item id, read as the request is built; the
// reply's status, 0 without a reply. Nothing is logged.
[[nodiscard]] int orderKorveReport (MainController& controller, const juce::String& userId, const juce::String& loginId,
                                    std::shared_ptr<platform::HttpCancelToken> cancel);

// The registry's body: {"email", "serial_numbers"} in the multi-line layout, CR LF.
[[nodiscard]] juce::String productRegistrationBody (const juce::String& emailAddress, const juce::StringArray& serials);

// Pre-registers the serials under the session's e-mail address (no bearer). Nothing is logged.
[[nodiscard]] cloudrequest::Reply preRegisterProducts (MainController& controller, const juce::StringArray& serials,
                                                       std::shared_ptr<platform::HttpCancelToken> cancel);
} // namespace cloud
