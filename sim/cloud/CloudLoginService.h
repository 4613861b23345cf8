#pragma once

#include "CloudServer.h"

#include <memory>
#include <string>
#include <vector>

namespace sim
{
// The cloud's account service on the stand-in: one account that logs in with its e-mail address
// and password, its login info and organizations, the token test and refresh, and the record of
// users who are not logged in. Tokens are random and live until a refresh replaces them or a
// test revokes them. Its routes keep their state alive, so the service may go before the server.
class CloudLoginService
{
public:
    static constexpr const char* kLoginRootPath = "/HovrinCloud/CloudServices/v1/prod/Login/";
    static constexpr const char* kApiRootPath = "/hovrin/api/v1/";
    static constexpr const char* kUserInfoPath = "/auth/realms/hovrin-customers/protocol/openid-connect/userinfo";
    static constexpr const char* kRefreshPath = "/account-token-refresh";
    static constexpr int kNonLoggedUserId = 42;
    static constexpr int kRefreshLifetimeSeconds = 2592000;

    struct Organization
    {
        long long id = 0;   // sent as a JSON number
        std::string name;
    };

    struct Account
    {
        std::string emailAddress = "user@localhost";
        std::string password;                 // empty: a random one is made
        std::string oneTimeCode;              // set: a login whose "totp" differs is refused (401)
        long long loginId = 5001;             // sent as a JSON number
        std::string screenName = "standin";
        std::string keycloakId = "0b6e1c9a-4f1d-4c2e-9a57-3d1f2e8b7c10";   // empty: no organizations route
        std::string userId = "1207";
        std::string firstName = "Stand";
        std::string lastName = "In";
        std::vector<Organization> organizations { { 301, "Stand-in Studio" } };
    };

    CloudLoginService (CloudServer& server, Account account);
    explicit CloudLoginService (CloudServer& server);

    [[nodiscard]] Account account() const;

    // A status other than 0 answers every login with it (401, 404, 409, 500 ...).
    void scriptLoginStatus (int status);
    void setOrganizations (std::vector<Organization> organizations);
    // Every access token issued so far is refused from now on.
    void revokeAccessTokens();
    // Every refresh from now on is answered 400.
    void refuseRefresh();
    // Every token issued, in order.
    [[nodiscard]] std::vector<std::string> issuedTokens() const;
    // True when the request's bearer token is a live access token, for the other services.
    [[nodiscard]] bool acceptsAccessToken (const CloudRequestRecord& request) const;

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
