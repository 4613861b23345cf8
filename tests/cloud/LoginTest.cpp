/*
 * Checks logging in to the cloud, resuming a stored login, refreshing its tokens and logging out,
 * against a scripted login service. The tests look at three places: the stored settings, the
 * controller's session and the requests the server received. Settings and session change
 * separately, so a login can be stored without a session, and cleared settings leave the session
 * as it is until checkCloudLogin runs. issuedTokens() lists tokens in the order of issue, access
 * before refresh: 0 and 1 come from the login, 2 and 3 from the first refresh.
 */
#include "cloud/FreshenAccessToken.h"
#include "cloud/Utils.h"
#include "core/CloudRequest.h"
#include "core/FileAppProperties.h"
#include "support/core/CloudLoginRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using controllertest::CloudLoginRig;
using Organization = sim::CloudLoginService::Organization;

// Kept apart from the organization's keys, because a failed login or a refused refresh empties
// these four and leaves the organization, while logging out empties both groups.
const char* const kLoginKeys[] { "LoginID", "AccessToken", "RefreshToken", "RefreshExpiresIn" };
const char* const kOrganizationKeys[] { "OrganizationID", "OrganizationName" };
const juce::String kWrongPassword = "Invalid Email or Password. Please ensure that your Email and Password match on: localhost\r\n\r\n"
                                    "If you have configured two-factor authentication, check the two-factor authentication box and give the input.";

struct Login : ::testing::Test
{
    // The account goes in at construction, so that a derived fixture can log in with a different
    // one before SetUp starts the service.
    explicit Login (sim::CloudLoginService::Account account = {}) : cloud (std::move (account)) {}

    void SetUp() override
    {
        ASSERT_TRUE (cloud.start());
        // Drops whatever start() caused, so that the tests count only their own requests.
        cloud.server().clearRequests();
    }
    // The installed chooser outlives a test, and one of them holds references to a test's local
    // variables, so it is removed after each test.
    void TearDown() override { Utils::installOrganizationChooser ({}); }

    juce::String login (const juce::String& password)
    {
        // The empty last argument is the two-factor input; it is still sent, as an empty "totp"
        // field.
        return Utils::Login (cloud.controller(), cloud.service.account().emailAddress, password, {});
    }
    juce::String login() { return login (cloud.service.account().password); }

    // A login of an earlier session, in every key.
    void storeEarlierLogin()
    {
        // The word "earlier" cannot come from the service, so afterwards it shows which keys were
        // left alone, and an empty value shows which were cleared.
        for (const char* key : kLoginKeys)
            cloud.settings().setValue (key, "earlier");
        for (const char* key : kOrganizationKeys)
            cloud.settings().setValue (key, "earlier");
    }

    // Works only after storeEarlierLogin(), since it expects the organization's keys to hold the
    // earlier value still.
    void expectLoginKeysEmptiedOnly()
    {
        for (const char* key : kLoginKeys)
            EXPECT_EQ (cloud.stored (key), "") << key;
        for (const char* key : kOrganizationKeys)
            EXPECT_EQ (cloud.stored (key), "earlier") << key;
    }

    // The login's access token, the first one issued. If none was issued, at() throws instead of
    // reading past the list.
    juce::String accessToken() { return juce::String (cloud.service.issuedTokens().at (0)); }

    CloudLoginRig cloud;
};

TEST_F (Login, OneOrganizationLogsInAndStoresTheLogin)
{
    ASSERT_EQ (login(), "LoginOK");
    const auto tokens = cloud.service.issuedTokens();
    ASSERT_EQ (tokens.size(), 2u);
    EXPECT_EQ (cloud.stored ("LoginID"), "5001");
    EXPECT_EQ (cloud.stored ("OrganizationID"), "301");
    EXPECT_EQ (cloud.stored ("OrganizationName"), "Stand-in Studio");
    EXPECT_EQ (cloud.stored ("AccessToken"), juce::String (tokens[0]));
    EXPECT_EQ (cloud.stored ("RefreshToken"), juce::String (tokens[1]));
    EXPECT_EQ (cloud.stored ("RefreshExpiresIn"), "2592000");

    MainController& controller = cloud.controller();
    EXPECT_TRUE (controller.loggedIn.load());
    EXPECT_EQ (controller.loginStatus(), "loggedin");
    EXPECT_EQ (controller.loginId(), "5001");
    EXPECT_EQ (controller.userId(), "1207");
    EXPECT_EQ (controller.userName(), "standin");
    EXPECT_EQ (controller.platform(), "");
    EXPECT_EQ (controller.macAddress(), "001A2B3C4D5E");
    const CloudUserState user = controller.cloudUser.get();
    // The session and the settings have to hold the same token, the one just issued.
    EXPECT_EQ (user.accessToken, juce::String (tokens[0]));
    EXPECT_EQ (user.emailAddress, "user@localhost");
    EXPECT_EQ (user.firstName, "Stand");
    EXPECT_EQ (user.lastName, "In");

    for (const char* line : { "TAV login...", "LoginID: 5001", "id: 301", "name: Stand-in Studio", "NumberOfOrganizations: 1",
                              "UserOrganizationID: 301", "UserOrganizationName: Stand-in Studio" })
        EXPECT_TRUE (cloud.rig.capturedLog.has (line)) << line;

    const auto logins = cloud.requestsTo ("/user-login.php");
    ASSERT_EQ (logins.size(), 1u);
    EXPECT_EQ (logins[0].path, std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php");
    const std::vector<std::pair<std::string, std::string>> fields { { "email_address", "user@localhost" },
                                                                    { "password", cloud.service.account().password },
                                                                    { "totp", "" } };
    // The fields are compared as a list of pairs, so their order counts as well as their values.
    EXPECT_EQ (logins[0].fields, fields);
    // The organizations are asked for with the new token, although the session does not hold it
    // yet at that point, as the login info further down shows.
    const auto organizations = cloud.requestsTo ("/organizations");
    ASSERT_EQ (organizations.size(), 1u);
    EXPECT_EQ (organizations[0].path, cloud.organizationsPath());
    EXPECT_EQ (organizations[0].headerValues ("Authorization"), std::vector<std::string> { "Bearer " + tokens[0] });
    // The login info goes out with the session's token of that moment: none yet at a first login.
    const auto info = cloud.requestsTo ("/user-login-info.php");
    ASSERT_EQ (info.size(), 1u);
    EXPECT_EQ (info[0].headerValues ("Authorization"), std::vector<std::string> { "Bearer" });
}

TEST_F (Login, RefusedLoginsGiveTheirMessagesAndAreLogged)
{
    const juce::String support = "Please contact Hovrin Support:\r\nsupport@localhost";
    struct Row
    {
        int scripted;   // 0: the account's own answer to a wrong password
        juce::String message;
    };
    // 404, 409 and 500 have texts of their own; 503 stands for the other codes, which get the
    // general text with the number in it.
    const Row rows[] {
        { 0, kWrongPassword },
        { 404, "An error occurred: service cannot be found in the cloud" },
        { 409, "Failed to login. Please update TAV and try again!" },
        { 500, "Database connection error occurred! " + support },
        { 503, "Error (503) occurred! " + support },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.scripted);
        // A scripted status is returned whatever the password is, so "wrong" decides only in the
        // row with 0.
        cloud.service.scriptLoginStatus (row.scripted);
        // Stored again for each row, as the row before has emptied the login's keys.
        storeEarlierLogin();
        EXPECT_EQ (login ("wrong"), row.message);
        expectLoginKeysEmptiedOnly();
        EXPECT_TRUE (cloud.rig.capturedLog.has ("In Utils.Login(), " + row.message));
    }
    EXPECT_FALSE (cloud.controller().loggedIn.load());
    // A refused login ends there and never goes on to ask for the organizations.
    EXPECT_TRUE (cloud.requestsTo ("/organizations").empty());
}

TEST_F (Login, WithoutTheCloudTheCodeIsZero)
{
    cloud.server().stop();
    storeEarlierLogin();
    // Without any HTTP reply the status is 0, and it gets the same general text as an unlisted
    // code.
    const juce::String message = "Error (0) occurred! Please contact Hovrin Support:\r\nsupport@localhost";
    EXPECT_EQ (login(), message);
    expectLoginKeysEmptiedOnly();
    EXPECT_TRUE (cloud.rig.capturedLog.has ("In Utils.Login(), " + message));
}

TEST_F (Login, UnusableLoginRepliesStoreNothing)
{
    // A complete user part, so that the bodies using it fail only because of their missing or
    // empty sessionId.
    const std::string user = R"("user":{"loginId":5001,"emailAddress":"user@localhost","screenName":"standin","keycloakId":"k"})";
    // Each body lacks something a login needs: JSON at all, a sessionId, a screenName, a loginId,
    // or a user that is an object. The result is an empty message, not an error text, and the
    // earlier login is emptied all the same.
    const std::string bodies[] {
        "not json",
        R"({"access_token":"a","refresh_token":"r",)" + user + "}",
        R"({"sessionId":"","access_token":"a","refresh_token":"r",)" + user + "}",
        R"({"sessionId":"s","access_token":"a","refresh_token":"r","user":{"loginId":5001,"emailAddress":"user@localhost","screenName":""}})",
        R"({"sessionId":"s","access_token":"a","refresh_token":"r","user":{"emailAddress":"user@localhost","screenName":"standin"}})",
        R"({"sessionId":"s","access_token":"a","refresh_token":"r","user":"standin"})",
    };
    for (const auto& body : bodies)
    {
        SCOPED_TRACE (body);
        sim::CloudRoute route;
        route.body = body;
        cloud.server().setRoute ("POST", std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php", route);
        storeEarlierLogin();
        EXPECT_EQ (login(), "");
        expectLoginKeysEmptiedOnly();
    }
    EXPECT_TRUE (cloud.requestsTo ("/organizations").empty());
    EXPECT_FALSE (cloud.controller().loggedIn.load());
}

// A token goes into "Authorization: Bearer ..." as it is: one that could add a header line, or
// is no token at all, makes the reply unreadable.
TEST_F (Login, TokensThatAreNoBearerTokensAreRefused)
{
    const std::string user = R"("user":{"loginId":5001,"emailAddress":"user@localhost","screenName":"standin","keycloakId":"k"})";
    // In this raw string \r\n are JSON escapes. They become a real line break only when the reply
    // is parsed, so the check has to look at the parsed token and not at the body.
    const std::string injected = R"(a\r\nX-Injected: 1)";
    // Either token spoils the reply: the first two rows put the line break into one of them each.
    // The others try an empty token, a space, and "=" at the start or in the middle, where it is
    // no padding.
    const std::string tokenPairs[] {
        R"("access_token":")" + injected + R"(","refresh_token":"r")",
        R"("access_token":"a","refresh_token":")" + injected + R"(")",
        R"("access_token":"","refresh_token":"r")",
        R"("access_token":"a b","refresh_token":"r")",
        R"("access_token":"=a","refresh_token":"r")",
        R"("access_token":"a=b","refresh_token":"r")",
    };
    for (const auto& tokens : tokenPairs)
    {
        SCOPED_TRACE (tokens);
        sim::CloudRoute route;
        route.body = R"({"sessionId":"s",)" + tokens + "," + user + "}";
        cloud.server().setRoute ("POST", std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php", route);
        storeEarlierLogin();
        EXPECT_EQ (login(), "");
        expectLoginKeysEmptiedOnly();
    }
    EXPECT_TRUE (cloud.requestsTo ("/organizations").empty());
    // Looks at every request the server got, since a line break that slipped through would show up
    // as a header of its own.
    for (const auto& request : cloud.server().requests())
        EXPECT_TRUE (request.headerValues ("X-Injected").empty()) << request.path;

    // The same in a refresh's reply: the stored login is kept as it was, and the check goes on
    // without it.
    sim::CloudRoute refresh;
    refresh.body = R"({"access_token":")" + injected + R"(","refresh_token":"r2","refresh_expires_in":100})";
    cloud.server().setRoute ("POST", sim::CloudLoginService::kRefreshPath, refresh);
    for (const char* key : kLoginKeys)
        cloud.settings().setValue (key, "earlier");
    // The other keys keep the word "earlier", but this one holds a number, as after a real login.
    cloud.settings().setValue ("RefreshExpiresIn", "2592000");
    cloud.server().clearRequests();
    EXPECT_EQ (cloud.controller().refreshAccessToken(), "");
    EXPECT_EQ (cloud.stored ("AccessToken"), "earlier");
    EXPECT_EQ (cloud.stored ("RefreshToken"), "earlier");
    // One refresh was tried and its reply turned down; it is not asked for again.
    EXPECT_EQ (cloud.requestsTo ("account-token-refresh").size(), 1u);
    for (const auto& request : cloud.server().requests())
        EXPECT_TRUE (request.headerValues ("X-Injected").empty()) << request.path;
}

TEST (BearerTokens, TakeTheCharactersOfTheTokenGrammarAndPaddingOnly)
{
    // Letters, digits and - . _ ~ + / may appear, and "=" only at the end after at least one of
    // them, so "abc==" passes while "=" and "a=b" do not.
    for (const char* token : { "a", "A-b.c_d~e+f/g", "abc==", "0" })
        EXPECT_TRUE (cloudrequest::isBearerToken (token)) << token;
    // The last entry is a single accented letter in UTF-8, decoded first so that it is judged as
    // one character outside ASCII.
    for (const char* token : { "", "=", "a\r\nb", "a b", "a=b", "a\"", "a;b", "\xc3\xa9" })
        EXPECT_FALSE (cloudrequest::isBearerToken (juce::String::fromUTF8 (token))) << token;
}

TEST_F (Login, SeveralOrganizationsAskTheChooser)
{
    cloud.service.setOrganizations ({ { 301, "Private Organization" }, { 302, "Studio B" }, { 303, "Studio C" } });
    juce::String shownReply;
    int asked = 0;
    // Closing the chooser without a choice means leaving the session untouched; the login then
    // finds no organization and fails.
    const std::function<void (MainController&)> cancels = [] (MainController&) {};
    // A chooser returns nothing. It hands over its choice by writing the organization into
    // cloudUser, where the login picks it up.
    const std::function<void (MainController&)> picksTheSecond = [] (MainController& controller) {
        controller.cloudUser.update ([] (CloudUserState& user) {
            user.organizationId = "302";
            user.organizationName = "Studio B";
        });
    };
    struct Row
    {
        const char* name;
        const std::function<void (MainController&)>* chooser;   // null: none installed
        const char* result;
    };
    const Row rows[] {
        { "none installed", nullptr, "User organization is missing!" },
        { "cancelled", &cancels, "User organization is missing!" },
        { "second picked", &picksTheSecond, "LoginOK" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        storeEarlierLogin();
        if (row.chooser != nullptr)
            Utils::installOrganizationChooser ([&, choose = *row.chooser] (MainController& controller, const juce::String& reply) {
                ++asked;
                shownReply = reply;
                choose (controller);
            });
        else
            Utils::installOrganizationChooser ({});
        EXPECT_EQ (login(), row.result);
        EXPECT_TRUE (cloud.rig.capturedLog.has ("NumberOfOrganizations: 3"));
        if (juce::String (row.result) == "LoginOK")
        {
            EXPECT_EQ (cloud.stored ("OrganizationID"), "302");
            EXPECT_EQ (cloud.stored ("OrganizationName"), "Studio B");
            EXPECT_EQ (cloud.stored ("LoginID"), "5001");
        }
        else
            expectLoginKeysEmptiedOnly();
    }
    // Two of the three rows install a chooser, and each login asks it once.
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (shownReply.contains ("Studio C"));
    EXPECT_FALSE (cloud.rig.capturedLog.has ("id: 301")) << "only a single organization is logged by id";
}

struct LoginWithoutKeycloakId : Login
{
    // Static because the result is passed to the base constructor, before there is an object to
    // call it on.
    static sim::CloudLoginService::Account account()
    {
        sim::CloudLoginService::Account account;
        account.keycloakId.clear();
        return account;
    }
    LoginWithoutKeycloakId() : Login (account()) {}
};

TEST_F (LoginWithoutKeycloakId, AsksAnAddressWithTwoSlashesAndMissesTheOrganization)
{
    storeEarlierLogin();
    EXPECT_EQ (login(), "User organization is missing!");
    const auto organizations = cloud.requestsTo ("/organizations");
    ASSERT_EQ (organizations.size(), 1u);
    // The empty id leaves nothing between "users/" and "/organizations". The request is still
    // sent, and a reply without organizations ends the login.
    EXPECT_EQ (organizations[0].path, std::string (sim::CloudLoginService::kApiRootPath) + "user-registry/users//organizations");
    expectLoginKeysEmptiedOnly();
    EXPECT_TRUE (cloud.rig.capturedLog.has ("NumberOfOrganizations: 0"));
}

TEST_F (Login, AnIdFromTheReplyStaysOneSegmentOfTheOrganizationsAddress)
{
    sim::CloudRoute route;
    route.body = R"({"sessionId":"s","access_token":"a","refresh_token":"r","user":{"loginId":5001,"emailAddress":"e","screenName":"n","keycloakId":"../x?y=1"}})";
    cloud.server().setRoute ("POST", std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php", route);
    EXPECT_EQ (login(), "User organization is missing!");
    const auto organizations = cloud.requestsTo ("/organizations");
    ASSERT_EQ (organizations.size(), 1u);
    // The id "../x?y=1" is escaped character by character: "." becomes %2E, "/" %2F, "?" %3F and
    // "=" %3D. Unescaped, it would climb out of users/ and begin a query. The raw path is compared
    // because the escapes are what matters.
    EXPECT_EQ (organizations[0].rawPath, std::string (sim::CloudLoginService::kApiRootPath) + "user-registry/users/%2E%2E%2Fx%3Fy%3D1/organizations");
}

TEST_F (Login, ALoginInfoProblemLeavesTheNewLoginStored)
{
    sim::CloudRoute refused;
    refused.status = 500;
    cloud.server().setRoute ("GET", std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login-info.php", refused);
    EXPECT_EQ (login(), "There was a problem with login ID!");
    // The settings are written before the login info goes out and the session is filled only after
    // it succeeds, so a failure in between leaves a stored login without a session.
    EXPECT_EQ (cloud.stored ("LoginID"), "5001");
    EXPECT_EQ (cloud.stored ("AccessToken"), accessToken());
    EXPECT_FALSE (cloud.controller().loggedIn.load());
    EXPECT_EQ (cloud.controller().cloudUser.get().accessToken, "");
}

TEST_F (Login, AStoredLoginResumesThroughOneRefresh)
{
    ASSERT_EQ (login(), "LoginOK");
    // The stored access token is now refused while the refresh token still works, so the check has
    // to refresh before it can resume.
    cloud.service.revokeAccessTokens();
    cloud.server().clearRequests();
    cloud.controller().checkCloudLogin();

    EXPECT_EQ (cloud.requestsTo ("account-token-refresh").size(), 1u);
    const auto tokens = cloud.service.issuedTokens();
    ASSERT_EQ (tokens.size(), 4u);
    // The refresh replaces both tokens, and the new pair has to reach the settings as well as the
    // session; otherwise the next start would use the old ones.
    EXPECT_EQ (cloud.stored ("AccessToken"), juce::String (tokens[2]));
    EXPECT_EQ (cloud.stored ("RefreshToken"), juce::String (tokens[3]));
    EXPECT_EQ (cloud.stored ("RefreshExpiresIn"), "2592000");
    MainController& controller = cloud.controller();
    EXPECT_EQ (controller.loginStatus(), "loggedin");
    EXPECT_EQ (controller.userName(), "standin");
    EXPECT_EQ (controller.userId(), "1207");
    EXPECT_EQ (controller.cloudUser.get().accessToken, juce::String (tokens[2]));
    EXPECT_EQ (controller.cloudUser.get().organizationName, "Stand-in Studio");
    EXPECT_TRUE (cloud.requestsTo ("db-insert-nonlogged-user.php").empty());
}

TEST_F (Login, ARefusedRefreshEndsTheStoredLogin)
{
    ASSERT_EQ (login(), "LoginOK");
    cloud.service.revokeAccessTokens();
    cloud.service.refuseRefresh();
    cloud.server().clearRequests();
    cloud.controller().checkCloudLogin();

    EXPECT_EQ (cloud.requestsTo ("account-token-refresh").size(), 1u);
    // A refused refresh makes the stored tokens useless, so the login's keys are emptied and the
    // controller goes on as not logged in, with a user id and name of that state.
    for (const char* key : kLoginKeys)
        EXPECT_EQ (cloud.stored (key), "") << key;
    EXPECT_EQ (cloud.stored ("OrganizationID"), "301");
    MainController& controller = cloud.controller();
    EXPECT_EQ (controller.loginStatus(), "nonlogged");
    EXPECT_FALSE (controller.loggedIn.load());
    EXPECT_EQ (controller.userId(), "42");
    EXPECT_EQ (controller.userName(), "ada");
    EXPECT_EQ (controller.loginId(), "");
    EXPECT_EQ (controller.cloudUser.get().organizationId, "301") << "the organization keeps its value";
    const auto records = cloud.requestsTo ("db-insert-nonlogged-user.php");
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].field ("computer"), "");
}

TEST_F (Login, LogOutAndTheCheckEndLoggedOut)
{
    ASSERT_EQ (login(), "LoginOK");
    // Unlike a failed login, this empties the organization's keys too.
    EXPECT_TRUE (Utils::ClearStoredLogin());
    for (const char* key : { "LoginID", "AccessToken", "RefreshToken", "RefreshExpiresIn", "OrganizationID", "OrganizationName" })
        EXPECT_EQ (cloud.stored (key), "") << key;
    EXPECT_EQ (cloud.controller().loginStatus(), "loggedin") << "the session is the check's to change";
    cloud.server().clearRequests();
    cloud.controller().checkCloudLogin();
    EXPECT_EQ (cloud.controller().loginStatus(), "nonlogged");
    EXPECT_EQ (cloud.controller().userName(), "ada");
    // With no stored token there is nothing to ask the cloud about, so no userinfo request is
    // made.
    EXPECT_TRUE (cloud.requestsTo ("userinfo").empty());
}

TEST_F (Login, ChecksOnTwoThreadsAtOnceBothResumeTheSession)
{
    ASSERT_EQ (login(), "LoginOK");
    std::atomic<bool> checking { true };
    // Reads the name all through both checks. It may be empty or either of the two user names, but
    // never a mixture or a half-written text.
    std::thread reader ([&] {
        while (checking.load())
        {
            const juce::String name = cloud.controller().userName();
            EXPECT_TRUE (name.isEmpty() || name == "standin" || name == "ada") << name;
        }
    });
    std::thread worker ([&] { cloud.controller().checkCloudLogin(); });
    cloud.controller().checkCloudLogin();
    worker.join();
    // Cleared only when both checks are over, so that the reader covers them from start to end;
    // the join after it would otherwise never return.
    checking.store (false);
    reader.join();

    MainController& controller = cloud.controller();
    EXPECT_EQ (controller.loginStatus(), "loggedin");
    EXPECT_EQ (controller.userName(), "standin");
    EXPECT_EQ (controller.userId(), "1207");
    EXPECT_EQ (controller.loginId(), "5001");
    EXPECT_EQ (controller.cloudUser.get().organizationId, "301");
    // The requests are not cleared after the login here, so its own login info counts: 1 + 2 = 3.
    EXPECT_EQ (cloud.requestsTo ("/user-login-info.php").size(), 3u) << "the login's and one per check";
}

TEST (LoginSecrets, NoIssuedTokenReachesTheSettingsFileOrTheLog)
{
    CloudLoginRig cloud;
    // The settings have to be in place before start(), which is why this test makes its own rig:
    // the fixture has already started its service in SetUp.
    cloud.useSettings (std::make_unique<FileAppProperties> (FileAppProperties::userSettingsFile(), FileAppProperties::commonSettingsFile(),
                                                            std::make_unique<platform::MemorySecretStore>()));
    ASSERT_TRUE (cloud.start());
    ASSERT_EQ (Utils::Login (cloud.controller(), "user@localhost", cloud.service.account().password, {}), "LoginOK");
    // Forces a refresh, so that the search below covers the tokens of both ways they are issued,
    // four in all.
    cloud.service.revokeAccessTokens();
    cloud.controller().checkCloudLogin();
    ASSERT_EQ (cloud.controller().loginStatus(), "loggedin");

    const auto tokens = cloud.service.issuedTokens();
    ASSERT_EQ (tokens.size(), 4u);
    EXPECT_EQ (cloud.stored ("AccessToken"), juce::String (tokens[2])) << "the secret store gives the tokens back";
    // Writes pending changes out first, so that the file read next is the current one.
    ASSERT_TRUE (dynamic_cast<FileAppProperties&> (cloud.settings()).saveIfNeeded());
    const juce::String file = FileAppProperties::userSettingsFile().loadFileAsString();
    // Proves that the login did reach this file. Without it, an empty or wrong file would pass the
    // search for tokens.
    EXPECT_TRUE (file.contains ("LoginID"));
    const juce::String log = cloud.rig.capturedLog.lines().joinIntoString ("\n");
    for (const auto& token : tokens)
    {
        EXPECT_FALSE (file.contains (juce::String (token))) << token;
        EXPECT_FALSE (log.contains (juce::String (token))) << token;
    }
}
} // namespace

namespace
{
TEST_F (Login, FreshenedTokenIsRefreshedOnceWhenRefusedAndEmptyWhenTheRefreshIsRefused)
{
    ASSERT_EQ (login(), "LoginOK");
    MainController& controller = cloud.controller();
    // This one cancels HTTP requests; it has nothing to do with the access tokens the test is
    // about.
    const auto token = std::make_shared<platform::HttpCancelToken>();

    cloud.server().clearRequests();
    cloud::freshenAccessToken (controller, token);
    EXPECT_TRUE (cloud.requestsTo ("/account-token-refresh").empty()) << "an accepted token stays";

    cloud.service.revokeAccessTokens();
    cloud::freshenAccessToken (controller, token);
    // The requests have not been cleared since the first call, so the count of 1 covers both: none
    // for the accepted token, one for the refused.
    EXPECT_EQ (cloud.requestsTo ("/account-token-refresh").size(), 1u);
    const auto tokens = cloud.service.issuedTokens();
    ASSERT_EQ (tokens.size(), 4u);
    EXPECT_EQ (controller.cloudUser.get().accessToken, juce::String (tokens[2]));
    EXPECT_EQ (cloud.stored ("AccessToken"), juce::String (tokens[2]));

    cloud.service.revokeAccessTokens();
    cloud.service.refuseRefresh();
    cloud::freshenAccessToken (controller, token);
    // When the refresh is refused too, the session is left with an empty token instead of the one
    // the cloud no longer accepts.
    EXPECT_EQ (controller.cloudUser.get().accessToken, "");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
