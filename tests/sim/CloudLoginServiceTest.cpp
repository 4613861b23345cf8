/*
 * Runs the simulated cloud login service behind a local HTTPS server and follows tokens through
 * login, use, renewal and revocation. The fixture starts the server, attaches the service to it
 * and gives the client the server's own CA file, so requests take the real network path. Most
 * checks compare the HTTP status that send hands back next to the parsed reply. The second test
 * also asks the service directly whether it accepts a request, without going through HTTP.
 */
#include "platform/HttpClient.h"
#include "platform/JsonText.h"
#include "sim/cloud/CloudLoginService.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
struct StandInAccounts : ::testing::Test
{
    void SetUp() override
    {
        // Must be set before the server is built from the options. The temporary root keeps the
        // certificate files of one test apart from those of another.
        options.caFolder = root.at ("ca");
        server = std::make_unique<sim::CloudServer> (options);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a service or client that was never made.
        ASSERT_TRUE (server->start());
        service = std::make_unique<sim::CloudLoginService> (*server);
        client = std::make_unique<platform::HttpClient> (server->caFile());
    }

    // Gives the reply's JSON as the result and the HTTP status through the last parameter. An
    // empty bearer leaves the Authorization header out altogether.
    juce::var send (const juce::String& method, const std::string& path, std::vector<std::pair<juce::String, juce::String>> fields,
                    const std::string& bearer, int& status)
    {
        platform::HttpRequest request;
        request.method = method;
        request.address = "https://" + juce::String (server->tlsHost()) + path;
        request.fields = std::move (fields);
        if (! bearer.empty())
            request.headerLines.add ("Authorization: Bearer " + juce::String (bearer));
        const auto reply = client->send (request);
        // Taken before parsing and independent of it: the parser's verdict is ignored, so callers
        // judge a request by its status and must expect a result without the fields they look for.
        status = reply.status;
        juce::var parsed;
        (void) platform::parseExternalJson (reply.body, parsed);
        return parsed;
    }

    // Members are destroyed in reverse order: the client and the service go before the server they
    // were built on, and the folder goes last.
    testsupport::TemporaryRoot root;
    sim::CloudServer::Options options;
    std::unique_ptr<sim::CloudServer> server;
    std::unique_ptr<sim::CloudLoginService> service;
    std::unique_ptr<platform::HttpClient> client;
};

TEST_F (StandInAccounts, TokensWorkUntilRefreshedOrRevoked)
{
    const auto account = service->account();
    EXPECT_GE (account.password.size(), 32u) << "a password made for the run";
    const std::string login = std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php";
    int status = 0;
    (void) send ("POST", login, { { "email_address", "user@localhost" }, { "password", "wrong" }, { "totp", "" } }, {}, status);
    EXPECT_EQ (status, 401);

    const juce::var reply = send ("POST", login, { { "email_address", "user@localhost" }, { "password", juce::String (account.password) }, { "totp", "" } },
                                  {}, status);
    ASSERT_EQ (status, 200);
    const std::string access = reply["access_token"].toString().toStdString();
    const std::string refresh = reply["refresh_token"].toString().toStdString();
    EXPECT_EQ (reply["user"]["loginId"].toString(), "5001");

    // The path contains the account's own id, so it has to be built from the running service's
    // account.
    const std::string organizations = std::string (sim::CloudLoginService::kApiRootPath) + "user-registry/users/" + account.keycloakId + "/organizations";
    EXPECT_EQ (send ("GET", organizations, {}, access, status)["content"].size(), 1);
    (void) send ("GET", organizations, {}, "forged", status);
    EXPECT_EQ (status, 401);

    (void) send ("GET", sim::CloudLoginService::kUserInfoPath, {}, access, status);
    EXPECT_EQ (status, 200);
    // Renewal needs no bearer; the refresh token in the form fields is the credential.
    const juce::var renewed = send ("POST", sim::CloudLoginService::kRefreshPath, { { "grant_type", "refresh_token" }, { "refresh_token", juce::String (refresh) } },
                                    {}, status);
    EXPECT_EQ (status, 200);
    EXPECT_EQ (renewed["refresh_expires_in"].toString(), "2592000");
    (void) send ("POST", sim::CloudLoginService::kRefreshPath, { { "grant_type", "refresh_token" }, { "refresh_token", juce::String (refresh) } }, {}, status);
    EXPECT_EQ (status, 400) << "a refresh token is used once";

    // Revokes the renewed token as well: it was issued after the first one and has not been used
    // before the request below.
    service->revokeAccessTokens();
    (void) send ("GET", sim::CloudLoginService::kUserInfoPath, {}, renewed["access_token"].toString().toStdString(), status);
    EXPECT_EQ (status, 401);
    // One login and one renewal, each issuing an access and a refresh token. The refused attempts
    // add nothing, and revoked tokens stay in the list.
    EXPECT_EQ (service->issuedTokens().size(), 4u);
    server->stop();
}

TEST_F (StandInAccounts, AOneTimeCodeIsRequiredOnceSetAndOtherServicesAskForLiveTokens)
{
    sim::CloudLoginService::Account account;
    account.oneTimeCode = "123456";
    // The new service is constructed while the old one still exists; the assignment then destroys
    // the old one.
    service = std::make_unique<sim::CloudLoginService> (*server, account);
    // Read back from the new service, because the account passed in was given no password here.
    const juce::String password (service->account().password);
    const std::string login = std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php";
    int status = 0;
    // The password is right in both rounds, so the one-time code alone can cause the refusal.
    for (const juce::String code : { "", "654321" })
    {
        (void) send ("POST", login, { { "email_address", "user@localhost" }, { "password", password }, { "totp", code } }, {}, status);
        EXPECT_EQ (status, 401) << code;
    }
    const juce::var reply = send ("POST", login, { { "email_address", "user@localhost" }, { "password", password }, { "totp", "123456" } }, {}, status);
    ASSERT_EQ (status, 200);

    // Built by hand, as another service on the same server would hold it, to ask about the token
    // without a request over HTTP.
    sim::CloudRequestRecord request;
    request.headers = { { "Authorization", "Bearer " + reply["access_token"].toString().toStdString() } };
    EXPECT_TRUE (service->acceptsAccessToken (request));
    service->revokeAccessTokens();
    // The same record is asked about twice, so the changed answer comes from the revocation and
    // not from the request.
    EXPECT_FALSE (service->acceptsAccessToken (request));
    request.headers = {};
    EXPECT_FALSE (service->acceptsAccessToken (request));
    server->stop();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
