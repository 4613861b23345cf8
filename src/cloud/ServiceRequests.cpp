/*
 * Builds the report and product registration requests and sends them through the controller's
 * cloud transport. Each function works on a copy of the user state taken at its start, so a login
 * change during the request does not alter what is sent. The report requests carry the access
 * token as it stands, without testing it first, while the registration sends only an e-mail
 * address and serial numbers.
 */
#include "ServiceRequests.h"

#include "core/MainController.h"
#include "platform/JsonWriter.h"

namespace cloud
{
namespace
{
constexpr int kKorveStatusTimeoutMs = 10000;
constexpr int kKorveOrderTimeoutMs = 7000;
constexpr int kRegistrationTimeoutMs = 10000;
} // namespace

cloudrequest::Reply checkKorveStatus (MainController& controller, std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const CloudUserState user = controller.cloudUser.get();
    platform::HttpRequest request;
    request.method = "GET";
    request.address = controller.cloudKorveUrl + "check-korve-status.php";
    request.fields = { { "user_id", user.userId }, { "login_id", user.loginId }, { "organization", user.organizationId } };
    request.headerLines.add ("Authorization: Bearer " + user.accessToken);
    request.timeoutMs = kKorveStatusTimeoutMs;
    request.cancel = std::move (cancel);
    cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), request);
    // An unopened request is logged and still returned, so the caller has to look at `opened`
    // itself. The line is made from the address alone, without the user fields or the token.
    if (! reply.opened)
        juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
    return reply;
}

// The two ids come from the caller, but the order item and the token come from the session, so a
// login change between the two reads would mix two users. Only the status is returned; the rest of
// the reply is dropped.
int orderKorveReport (MainController& controller, const juce::String& userId, const juce::String& loginId,
                      std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const CloudUserState user = controller.cloudUser.get();
    platform::HttpRequest request;
    request.method = "POST";
    request.address = controller.cloudKorveUrl + "order-korve.php";
    request.fields = { { "user_id", userId }, { "login_id", loginId }, { "order_item_id", user.reportOrderItemId } };
    request.headerLines.add ("Authorization: Bearer " + user.accessToken);
    request.timeoutMs = kKorveOrderTimeoutMs;
    request.cancel = std::move (cancel);
    return cloudrequest::send (controller.cloudTransport(), request).status;
}

// Serials "A1" and "B2" become the array ["A1", "B2"] under "serial_numbers"; an empty list gives
// an empty array, not a missing property.
juce::String productRegistrationBody (const juce::String& emailAddress, const juce::StringArray& serials)
{
    juce::Array<juce::var> serialList;
    for (const auto& serial : serials)
        serialList.add (serial);
    // Reference-counted: the juce::var made in the return statement takes ownership and frees it,
    // so no delete is needed.
    auto* body = new juce::DynamicObject();
    body->setProperty ("email", emailAddress);
    body->setProperty ("serial_numbers", serialList);
    return platform::formatJson (juce::var (body));
}

cloudrequest::Reply preRegisterProducts (MainController& controller, const juce::StringArray& serials,
                                         std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const juce::String body = productRegistrationBody (controller.cloudUser.get().emailAddress, serials);
    platform::HttpRequest request;
    request.method = "POST";
    request.address = controller.cloudApiUrl + "product-registry/pre-register-products";
    request.headerLines.add ("Content-Type: application/json");
    // The size is in UTF-8 bytes without the closing zero, not in characters: "é" counts as 2, and
    // a character count would cut the body short. The block copies the bytes, so it does not
    // depend on `body` afterwards.
    request.body = juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8());
    request.timeoutMs = kRegistrationTimeoutMs;
    request.cancel = std::move (cancel);
    return cloudrequest::send (controller.cloudTransport(), request);
}
} // namespace cloud
