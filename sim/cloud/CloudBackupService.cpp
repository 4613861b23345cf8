/*
 * Serves the backup scripts from a single State that holds the setups as name and archive pairs.
 * The constructor binds each path to a State handler. Each handler first asks refusal() whether
 * the request belongs to the account, and only then locks the mutex and touches the list. The
 * mutex guards the list alone; the copy of the login service is const and is used without it.
 */
#include "CloudBackupService.h"
#include "CloudJson.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace sim
{
namespace
{
// Returns the text as a JSON string with its surrounding quotes, escaping what JSON requires: a
// name such as My "A" room becomes "My \"A\" room". Callers add no quotes of their own.
std::string quoted (const std::string& text)
{
    return juce::JSON::toString (juce::var (juce::String::fromUTF8 (text.c_str()))).toStdString();
}
} // namespace

struct CloudBackupService::State
{
    explicit State (CloudLoginService accountService) : accounts (std::move (accountService)) {}

    const CloudLoginService accounts;
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> setups;

    // The refusal of a request that is not the account's own, else nothing.
    std::optional<CloudRoute> refusal (const CloudRequestRecord& request) const
    {
        // The token is checked before the ids, so a request that is wrong in both gets 401, not
        // 400.
        if (! accounts.acceptsAccessToken (request))
            return cloudjson::jsonReply (401, R"({"status_code":401})");
        const CloudLoginService::Account account = accounts.account();
        // The numeric login id is compared as decimal text, so "007" does not match 7. A missing
        // field has to differ from the account's value to be refused.
        if (request.field ("user_id") != account.userId || request.field ("login_id") != std::to_string (account.loginId))
            return cloudjson::jsonReply (400, R"({"status_code":400})");
        return std::nullopt;
    }

    // With the lock held.
    std::vector<std::pair<std::string, std::string>>::iterator find (const std::string& name)
    {
        // The iterator is valid only until the list changes, so it must be used under the same
        // lock. Names match exactly, and end() means there is no such setup.
        return std::find_if (setups.begin(), setups.end(), [&] (const auto& setup) { return setup.first == name; });
    }

    CloudRoute checkUserSpace (const CloudRequestRecord& request)
    {
        if (auto refused = refusal (request))
            return *refused;
        const std::lock_guard<std::mutex> lock (mutex);
        // Full whenever three are stored, the setup's own name among them or not.
        const bool full = (int) setups.size() >= kMaxSetups;
        return cloudjson::jsonReply (200, std::string (R"({"status_code":200,"space_status":")") + (full ? "Full" : "NotFull") + "\"}");
    }

    CloudRoute listSetups (const CloudRequestRecord& request)
    {
        if (auto refused = refusal (request))
            return *refused;
        const std::lock_guard<std::mutex> lock (mutex);
        std::string files;
        // The comma goes before each item but the first, so setups A and B give
        // {"file":"A.rux"},{"file":"B.rux"}. The suffix exists only in this reply: setups are
        // stored, and looked up by the other scripts, without it.
        for (const auto& setup : setups)
            files += (files.empty() ? "" : ",") + std::string (R"({"file":)") + quoted (setup.first + ".rux") + "}";
        return cloudjson::jsonReply (200, R"({"status_code":200,"number_of_setups":)" + std::to_string (setups.size())
                                   + R"(,"setups":[)" + files + "]}");
    }

    CloudRoute uploadSetup (const CloudRequestRecord& request)
    {
        if (auto refused = refusal (request))
            return *refused;
        const std::string name = request.field ("setup_name");
        // Only a part named "file" that also carries a file name counts as the archive; the first
        // such part is taken.
        const auto file = std::find_if (request.parts.begin(), request.parts.end(),
                                        [] (const CloudRequestRecord::Part& part) { return part.name == "file" && ! part.fileName.empty(); });
        if (name.empty() || file == request.parts.end())
            return cloudjson::jsonReply (400, R"({"status_code":400})");
        const std::lock_guard<std::mutex> lock (mutex);
        // The name is looked up before the limit is tested, so a stored setup can still be
        // replaced when three are held. A replacement keeps its place in the upload order; a new
        // name goes to the end, or gets 409 when the list is full.
        if (const auto stored = find (name); stored != setups.end())
            stored->second = file->data;
        else if ((int) setups.size() >= kMaxSetups)
            return cloudjson::jsonReply (409, R"({"status":"SpaceFull"})");
        else
            setups.emplace_back (name, file->data);
        return cloudjson::jsonReply (200, R"({"status":"success"})");
    }

    CloudRoute downloadSetup (const CloudRequestRecord& request)
    {
        if (auto refused = refusal (request))
            return *refused;
        const std::lock_guard<std::mutex> lock (mutex);
        const auto stored = find (request.field ("setup_name"));
        if (stored == setups.end())
            return cloudjson::jsonReply (404, R"({"status":"NotFound"})");
        // The helper is used for its status and body; the body is the raw archive, so the content
        // type must be changed afterwards.
        CloudRoute route = cloudjson::jsonReply (200, stored->second);
        route.contentType = "application/zip";
        return route;
    }

    CloudRoute deleteSetup (const CloudRequestRecord& request)
    {
        if (auto refused = refusal (request))
            return *refused;
        const std::lock_guard<std::mutex> lock (mutex);
        const auto stored = find (request.field ("setup_name"));
        if (stored == setups.end())
            return cloudjson::jsonReply (404, R"({"status":"NotFound"})");
        // Erasing keeps the order of the remaining setups and frees a place for a new name.
        // Deleting the same name again gets 404.
        setups.erase (stored);
        return cloudjson::jsonReply (200, R"({"status":"success"})");
    }
};

CloudBackupService::CloudBackupService (CloudServer& server, const CloudLoginService& accounts)
    : state (std::make_shared<State> (accounts))
{
    // Wraps a State member function as a route's answer. The lambda captures the shared pointer by
    // value, not the service, so a request can still be answered after the service is destroyed.
    const auto routeTo = [shared = state] (CloudRoute (State::*handler) (const CloudRequestRecord&)) {
        CloudRoute route;
        route.answer = [shared, handler] (const CloudRequestRecord& request) { return ((*shared).*handler) (request); };
        return route;
    };
    const std::string root = kBackupRootPath;
    server.setRoute ("GET", root + "check-user-space.php", routeTo (&State::checkUserSpace));
    server.setRoute ("GET", root + "list-setups.php", routeTo (&State::listSetups));
    server.setRoute ("POST", root + "upload-setup.php", routeTo (&State::uploadSetup));
    server.setRoute ("GET", root + "download-setup.php", routeTo (&State::downloadSetup));
    server.setRoute ("DELETE", root + "delete-setup.php", routeTo (&State::deleteSetup));
}

std::vector<std::pair<std::string, std::string>> CloudBackupService::storedSetups() const
{
    // The list is copied while the lock is held, so the caller's copy does not change with later
    // uploads.
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->setups;
}
} // namespace sim
