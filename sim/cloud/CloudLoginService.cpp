#include "CloudLoginService.h"
#include "CloudJson.h"

#include <juce_core/juce_core.h>
#include <openssl/rand.h>

#include <mutex>
#include <set>
#include <stdexcept>

namespace sim
{
namespace
{
// Turns 24 random bytes into 48 hex digits; the group size 0 keeps spaces out of the text.
std::string randomToken()
{
    unsigned char bytes[24] {};
    // RAND_bytes reports success with 1 only. Throwing here keeps the zeroed buffer from being
    // handed out as a token.
    if (RAND_bytes (bytes, (int) sizeof (bytes)) != 1)
        throw std::runtime_error ("no random bytes for a token");
    return juce::String::toHexString (bytes, (int) sizeof (bytes), 0).toStdString();
}

// Gives the text after "Bearer " in the first Authorization header. A missing header or another
// scheme gives an empty string, which is never in a live set because each token has 48 digits, so
// callers need no separate test for it.
std::string bearerOf (const CloudRequestRecord& request)
{
    const auto values = request.headerValues ("Authorization");
    const std::string prefix = "Bearer ";
    // rfind with position 0 matches at the start only, and the comparison is case-sensitive:
    // "Bearer abc" gives "abc", "bearer abc" gives nothing.
    if (values.empty() || values.front().rfind (prefix, 0) != 0)
        return {};
    return values.front().substr (prefix.size());
}

// The flag true makes JUCE write the JSON on one line. The content type stays at the default of
// CloudRoute.
CloudRoute jsonRoute (int status, const juce::var& body)
{
    CloudRoute route;
    route.status = status;
    route.body = juce::JSON::toString (body, true).toStdString();
    return route;
}

using cloudjson::object;

// Reads the bytes as UTF-8, so names with non-ASCII letters reach the JSON intact. The text ends
// at the first null byte.
juce::String fromUtf8 (const std::string& value)
{
    return juce::String::fromUTF8 (value.c_str());
}
} // namespace

// Shared by the service and its route handlers through a shared_ptr. Each handler takes the mutex
// itself, so none may be called with it held.
struct CloudLoginService::State
{
    mutable std::mutex mutex;
    Account account;
    // 0 means that no status is scripted and the credentials decide.
    int scriptedLoginStatus = 0;
    bool refusingRefresh = false;
    std::set<std::string> liveAccessTokens;
    std::set<std::string> liveRefreshTokens;
    // Keeps revoked and used tokens too; nothing removes an entry.
    std::vector<std::string> issued;

    // A new token pair, both live; with the lock held.
    std::pair<std::string, std::string> issuePair()
    {
        std::pair<std::string, std::string> pair { randomToken(), randomToken() };
        liveAccessTokens.insert (pair.first);
        liveRefreshTokens.insert (pair.second);
        issued.push_back (pair.first);
        issued.push_back (pair.second);
        return pair;
    }

    CloudRoute login (const CloudRequestRecord& request)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The scripted status comes before the credentials, so even a correct login gets it and no
        // tokens are issued. That holds for a scripted 200 as well.
        if (scriptedLoginStatus != 0)
            return jsonRoute (scriptedLoginStatus, object ({ { "message", "scripted" } }));
        // An empty code in the account switches this test off. With a code set, a request without
        // "totp" reads as empty and fails.
        const bool codeMatches = account.oneTimeCode.empty() || request.field ("totp") == account.oneTimeCode;
        if (request.field ("email_address") != account.emailAddress || request.field ("password") != account.password || ! codeMatches)
            return jsonRoute (401, object ({ { "message", "Unauthorized" } }));
        const auto [accessToken, refreshToken] = issuePair();
        const juce::var user = object ({ { "loginId", (juce::int64) account.loginId },
                                         { "emailAddress", fromUtf8 (account.emailAddress) },
                                         { "screenName", fromUtf8 (account.screenName) },
                                         { "keycloakId", fromUtf8 (account.keycloakId) } });
        // The session id is random but enters neither a live set nor the issued list, so it does
        // not work as a bearer token.
        return jsonRoute (200, object ({ { "sessionId", fromUtf8 (randomToken()) },
                                    { "access_token", fromUtf8 (accessToken) },
                                    { "refresh_token", fromUtf8 (refreshToken) },
                                    { "user", user } }));
    }

    CloudRoute loginInfo (const CloudRequestRecord& request)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The ids are compared as text: for 5001 only "5001" matches, not "05001". A mismatch is
        // told in the body, under status 200.
        if (request.field ("login_id") != std::to_string (account.loginId))
            return jsonRoute (200, object ({ { "status", "error" } }));
        return jsonRoute (200, object ({ { "status", "success" },
                                    { "user_id", fromUtf8 (account.userId) },
                                    { "user_name", fromUtf8 (account.screenName) },
                                    { "email_address", fromUtf8 (account.emailAddress) },
                                    { "first_name", fromUtf8 (account.firstName) },
                                    { "last_name", fromUtf8 (account.lastName) },
                                    { "keycloak_id", fromUtf8 (account.keycloakId) } }));
    }

    CloudRoute organizations (const CloudRequestRecord& request)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (liveAccessTokens.count (bearerOf (request)) == 0)
            return jsonRoute (401, object ({ { "message", "Unauthorized" } }));
        juce::Array<juce::var> content;
        for (const auto& organization : account.organizations)
            content.add (object ({ { "id", (juce::int64) organization.id }, { "name", fromUtf8 (organization.name) } }));
        return jsonRoute (200, object ({ { "content", content } }));
    }

    CloudRoute userInfo (const CloudRequestRecord& request)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (liveAccessTokens.count (bearerOf (request)) == 0)
            return jsonRoute (401, object ({ { "error", "invalid_token" } }));
        return jsonRoute (200, object ({ { "sub", fromUtf8 (account.keycloakId) }, { "email", fromUtf8 (account.emailAddress) } }));
    }

    CloudRoute refresh (const CloudRequestRecord& request)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const std::string presented = request.field ("refresh_token");
        // The erase stands last on purpose: it runs only when refreshing is allowed and the grant
        // type fits, so a request refused for those reasons leaves its token live. Erasing also
        // makes each refresh token work once; presenting it again finds nothing and gets 400.
        if (refusingRefresh || request.field ("grant_type") != "refresh_token" || liveRefreshTokens.erase (presented) == 0)
            return jsonRoute (400, object ({ { "error", "invalid_grant" } }));
        const auto [accessToken, refreshToken] = issuePair();
        return jsonRoute (200, object ({ { "access_token", fromUtf8 (accessToken) },
                                    { "refresh_token", fromUtf8 (refreshToken) },
                                    { "refresh_expires_in", kRefreshLifetimeSeconds } }));
    }
};

CloudLoginService::CloudLoginService (CloudServer& server) : CloudLoginService (server, Account {})
{
}

CloudLoginService::CloudLoginService (CloudServer& server, Account account) : state (std::make_shared<State>())
{
    // Must happen before the account moves into the state, so that account() can tell the caller
    // the password that was made.
    if (account.password.empty())
        account.password = randomToken();
    state->account = std::move (account);

    // Wraps a State member function into a route. The lambda holds its own shared_ptr, so the
    // State lives as long as the server keeps the route.
    const auto routeTo = [shared = state] (CloudRoute (State::*handler) (const CloudRequestRecord&)) {
        CloudRoute route;
        route.answer = [shared, handler] (const CloudRequestRecord& request) { return ((*shared).*handler) (request); };
        return route;
    };
    // The root ends with a slash and the script names begin with one, so the registered paths
    // contain "Login//user-login.php". The server compares paths exactly, so a client has to send
    // both slashes.
    const std::string loginRoot = kLoginRootPath;
    server.setRoute ("POST", loginRoot + "/user-login.php", routeTo (&State::login));
    server.setRoute ("GET", loginRoot + "/user-login-info.php", routeTo (&State::loginInfo));
    // The id is built into the path once, here. An account without one gets no such route, and the
    // server answers 404.
    if (! state->account.keycloakId.empty())
        server.setRoute ("GET", std::string (kApiRootPath) + "user-registry/users/" + state->account.keycloakId + "/organizations",
                         routeTo (&State::organizations));
    server.setRoute ("GET", kUserInfoPath, routeTo (&State::userInfo));
    server.setRoute ("POST", kRefreshPath, routeTo (&State::refresh));

    CloudRoute nonLoggedUser;
    nonLoggedUser.body = R"({"status":"success","user_id":)" + std::to_string (kNonLoggedUserId) + "}";
    server.setRoute ("POST", std::string (CloudServer::kFitoraRootPath) + "db-insert-nonlogged-user.php", nonLoggedUser);
}

CloudLoginService::Account CloudLoginService::account() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->account;
}

void CloudLoginService::scriptLoginStatus (int status)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->scriptedLoginStatus = status;
}

void CloudLoginService::setOrganizations (std::vector<Organization> organizations)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->account.organizations = std::move (organizations);
}

// Leaves the refresh tokens alone, so a client refused with 401 can still refresh its way to a new
// pair.
void CloudLoginService::revokeAccessTokens()
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->liveAccessTokens.clear();
}

// Stays in force for the life of the State; nothing sets the flag back.
void CloudLoginService::refuseRefresh()
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->refusingRefresh = true;
}

// Each pair is listed access token first, so a login followed by one refresh gives four entries:
// access, refresh, access, refresh.
std::vector<std::string> CloudLoginService::issuedTokens() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->issued;
}

bool CloudLoginService::acceptsAccessToken (const CloudRequestRecord& request) const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->liveAccessTokens.count (bearerOf (request)) != 0;
}
} // namespace sim
