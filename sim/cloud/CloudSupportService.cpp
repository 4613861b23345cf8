/*
 * Answers the two support POST routes on the local cloud server and records what it accepts. A
 * request arrives through its route's answer callback, passes the token and account check that
 * both handlers share, then the handler's own check of its fields, and only then is stored. The
 * records sit in one State, guarded by its mutex.
 */
#include "CloudSupportService.h"
#include "CloudJson.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

namespace sim
{
namespace
{
bool hasFilePart (const CloudRequestRecord& request, const std::string& name)
{
    // A text part of the same name does not count: a file part must carry a file name.
    return std::any_of (request.parts.begin(), request.parts.end(),
                        [&name] (const CloudRequestRecord::Part& part) { return part.name == name && ! part.fileName.empty(); });
}

bool hasField (const CloudRequestRecord& request, const std::string& name)
{
    // Presence is enough, so a field sent with an empty value passes.
    return std::any_of (request.fields.begin(), request.fields.end(), [&name] (const auto& field) { return field.first == name; });
}

constexpr std::array<const char*, 12> kSupportRequestFields {
    "user_id", "login_id", "email_address", "user_message", "is_setup_attached", "is_image_attached",
    "tav_version", "cloud_version", "user_location", "fitora_method", "user_os", "devices_info"
};
} // namespace

struct CloudSupportService::State
{
    explicit State (CloudLoginService accountService) : accounts (std::move (accountService)) {}

    const CloudLoginService accounts;
    mutable std::mutex mutex;
    std::vector<CloudRequestRecord> uploads;
    std::vector<CloudRequestRecord> requests;

    // An empty result lets the request go on. The token is checked first, so a bad one gets 401
    // even when the ids are wrong too.
    std::optional<CloudRoute> refusal (const CloudRequestRecord& request) const
    {
        if (! accounts.acceptsAccessToken (request))
            return cloudjson::jsonReply (401, R"({"status_code":401})");
        const CloudLoginService::Account account = accounts.account();
        if (request.field ("user_id") != account.userId || request.field ("login_id") != std::to_string (account.loginId))
            return cloudjson::jsonReply (400, R"({"status_code":400})");
        return std::nullopt;
    }

    CloudRoute uploadAttachment (const CloudRequestRecord& request)
    {
        if (auto refused = refusal (request))
            return *refused;
        // Flag and file must agree both ways: a setupfile part with is_setup_attached "false"
        // compares true with false and gets 400, as does "true" without the file. Any value other
        // than "true" counts as not attached.
        const bool setupMatches = hasFilePart (request, "setupfile") == (request.field ("is_setup_attached") == "true");
        const bool imageMatches = hasFilePart (request, "imagefile") == (request.field ("is_image_attached") == "true");
        if (! setupMatches || ! imageMatches)
            return cloudjson::jsonReply (400, R"({"status_code":400})");
        // Taken after the checks, so a refused request never touches the list.
        const std::lock_guard<std::mutex> lock (mutex);
        uploads.push_back (request);
        return cloudjson::jsonReply (200, R"({"message":"Uploaded"})");
    }

    CloudRoute sendRequest (const CloudRequestRecord& request)
    {
        if (auto refused = refusal (request))
            return *refused;
        for (const char* name : kSupportRequestFields)
            if (! hasField (request, name))
                return cloudjson::jsonReply (400, R"({"status_code":400})");
        const std::lock_guard<std::mutex> lock (mutex);
        requests.push_back (request);
        return cloudjson::jsonReply (200, R"({"message":"RequestSent"})");
    }
};

CloudSupportService::CloudSupportService (CloudServer& server, const CloudLoginService& accounts)
    : state (std::make_shared<State> (accounts))
{
    // Both routes bind the same State and differ only in the member function called.
    const auto routeTo = [shared = state] (CloudRoute (State::*handler) (const CloudRequestRecord&)) {
        CloudRoute route;
        route.answer = [shared, handler] (const CloudRequestRecord& request) { return ((*shared).*handler) (request); };
        return route;
    };
    const std::string root = kSupportRootPath;
    server.setRoute ("POST", root + "upload-attachment.php", routeTo (&State::uploadAttachment));
    server.setRoute ("POST", root + "send-request.php", routeTo (&State::sendRequest));
}

std::vector<CloudRequestRecord> CloudSupportService::uploads() const
{
    // The copy is made under the lock, so the caller can read it while handlers go on storing.
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->uploads;
}

std::vector<CloudRequestRecord> CloudSupportService::supportRequests() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->requests;
}
} // namespace sim
