#include "support/core/CloudLoginRig.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using controllertest::CloudLoginRig;

// Serves both as the filter for recorded requests and, appended to the service root path, as the
// route whose reply a test replaces.
const std::string kRegistration = "db-insert-nonlogged-user.php";

void answer (CloudLoginRig& cloud, const std::string& method, const std::string& path, int status, const std::string& body)
{
    sim::CloudRoute route;
    route.status = status;
    route.body = body;
    cloud.server().setRoute (method, path, route);
}

// The name and the adapter address come from the local machine, so they are set although the
// registration fails; the user id can come from the server alone and stays empty.
TEST (CloudLoginCheck, WithoutHostsTheStartUpEndsLoggedOutUnderTheLogonName)
{
    CloudLoginRig cloud;
    ASSERT_TRUE (cloud.start (CloudLoginRig::Hosts::none));
    MainController& controller = cloud.controller();
    EXPECT_EQ (controller.loginStatus(), "nonlogged");
    EXPECT_FALSE (controller.loggedIn.load());
    EXPECT_TRUE (controller.keepLoggedIn.load());
    EXPECT_EQ (controller.userName(), "ada");
    EXPECT_EQ (controller.userId(), "");
    EXPECT_EQ (controller.platform(), "");
    EXPECT_EQ (controller.macAddress(), "001A2B3C4D5E");
    EXPECT_TRUE (cloud.rig.capturedLog.has ("Using URL https:///HovrinCloud/CloudServices/v1/prod/CloudFitora/" + kRegistration + " failed!"));
    EXPECT_TRUE (cloud.server().requests().empty());
}

TEST (CloudLoginCheck, StartUpOnTheStandInRecordsTheUserNotLoggedIn)
{
    CloudLoginRig cloud;
    ASSERT_TRUE (cloud.start());
    MainController& controller = cloud.controller();
    EXPECT_EQ (controller.loginStatus(), "nonlogged");
    EXPECT_EQ (controller.userId(), "42");
    EXPECT_EQ (controller.userName(), "ada");
    EXPECT_EQ (controller.loginId(), "");
    const auto records = cloud.requestsTo (kRegistration);
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].method, "POST");
    // Compared as an ordered list of pairs: an extra field, a missing one or another order fails
    // the test. The computer name is sent even when it is empty.
    const std::vector<std::pair<std::string, std::string>> fields { { "user_name", "ada" }, { "mac_address", "001A2B3C4D5E" }, { "computer", "" } };
    EXPECT_EQ (records[0].fields, fields);
    EXPECT_TRUE (records[0].headerValues ("Authorization").empty());
    EXPECT_TRUE (cloud.requestsTo ("account-token-refresh").empty()) << "no stored tokens: nothing to refresh";

    controllertest::CountingListener online;
    controller.onlineStateChanged.addChangeListener (&online);
    // A second check that ends in the same logged-out state still sends one change notification.
    controller.checkCloudLogin();
    controller.onlineStateChanged.dispatchPendingMessages();
    controller.onlineStateChanged.removeChangeListener (&online);
    EXPECT_EQ (online.count, 1);
}

TEST (CloudLoginCheck, OnlyASuccessWithANonZeroUserIdGivesTheUserId)
{
    CloudLoginRig cloud;
    ASSERT_TRUE (cloud.start());
    const std::string path = std::string (sim::CloudServer::kFitoraRootPath) + kRegistration;
    struct Row
    {
        int status;
        std::string body;
        const char* userId;
    };
    // A zero counts as no id whether it comes as a number or as text, and so does text that is no
    // number. A failed status voids even a good id such as 7.
    const Row rows[] {
        { 200, R"({"status":"success","user_id":"abc"})", "" },
        { 200, R"({"status":"success","user_id":0})", "" },
        { 200, R"({"status":"success","user_id":"0"})", "" },
        { 200, R"({"status":"success"})", "" },
        { 200, R"({"status":"failed","user_id":7})", "" },
        { 200, R"(["status","success"])", "" },
        { 200, "not json", "" },
        { 200, R"({"status":"success","user_id":"7"})", "7" },
        { 500, R"({"status":"success","user_id":8})", "8" },   // the body counts whatever the status
    };
    // Start-up left the id 42, so the first row also shows that an unusable reply clears the
    // former id instead of keeping it.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        answer (cloud, "POST", path, row.status, row.body);
        cloud.controller().checkCloudLogin();
        EXPECT_EQ (cloud.controller().userId(), row.userId);
        EXPECT_EQ (cloud.controller().userName(), "ada");
    }
}

TEST (CloudLoginCheck, LogonNamesLongerThan254CharactersAreNeverSent)
{
    CloudLoginRig cloud;
    ASSERT_TRUE (cloud.start());
    // Drops the registration made at start-up, so that the single record expected at the end can
    // come from the loop alone.
    cloud.server().clearRequests();
    // 254 is the last length that is sent, 255 the first that is refused; 300 lies well beyond the
    // limit.
    for (int length : { 254, 255, 300 })
    {
        SCOPED_TRACE (length);
        cloud.logonName = juce::String::repeatedString ("n", length);
        const bool sent = length <= 254;
        EXPECT_EQ (cloud.controller().getWindowsUserName(), sent ? cloud.logonName : juce::String());
        cloud.controller().checkCloudLogin();
        // A name that is too long is not cut to fit: it is treated as no name, and the id of the
        // previous pass is cleared with it.
        EXPECT_EQ (cloud.controller().userName(), sent ? cloud.logonName : juce::String());
        EXPECT_EQ (cloud.controller().userId(), sent ? "42" : "");
    }
    const auto records = cloud.requestsTo (kRegistration);
    // Three checks ran but only the one with 254 characters reached the server.
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].field ("user_name"), std::string (254, 'n'));
}

TEST (CloudLoginCheck, TheFirstNonZeroAdapterAddressIsStoredAndKept)
{
    CloudLoginRig cloud;
    const juce::uint8 zeros[6] {};
    const juce::uint8 other[6] { 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01 };
    // Put in front of the rig's own address, so the all-zero address is met first and has to be
    // passed over.
    cloud.adapters.insert (0, juce::MACAddress (zeros));
    ASSERT_TRUE (cloud.start (CloudLoginRig::Hosts::none));
    EXPECT_EQ (cloud.stored ("MacAddress"), "001A2B3C4D5E");
    EXPECT_EQ (cloud.controller().macAddress(), "001A2B3C4D5E");

    // The adapter known so far is gone and another one is present, yet the stored address wins.
    // The machine therefore keeps one identity when its adapters change.
    cloud.adapters = { juce::MACAddress (other) };
    EXPECT_EQ (cloud.controller().getMacAddress(), "001A2B3C4D5E");
    cloud.controller().checkCloudLogin();
    EXPECT_EQ (cloud.controller().macAddress(), "001A2B3C4D5E");
}

TEST (CloudLoginCheck, WithoutAnAdapterAddressNothingIsStored)
{
    CloudLoginRig cloud;
    const juce::uint8 zeros[6] {};
    cloud.adapters = { juce::MACAddress (zeros) };
    ASSERT_TRUE (cloud.start());
    EXPECT_EQ (cloud.controller().macAddress(), "NoMacAddress");
    // The default "absent" tells a key that was not written from one that holds an empty text or
    // the placeholder.
    EXPECT_EQ (cloud.settings().getValue ("MacAddress", "absent"), "absent");
    EXPECT_TRUE (cloud.rig.capturedLog.has ("In CloudFitora.GetMACAddress(), NoMacAddress"));
    ASSERT_EQ (cloud.requestsTo (kRegistration).size(), 1u);
    EXPECT_EQ (cloud.requestsTo (kRegistration)[0].field ("mac_address"), "NoMacAddress");

    // An empty adapter list ends the same way as a list with nothing but zeros: the placeholder is
    // returned and not stored.
    cloud.adapters.clear();
    EXPECT_EQ (cloud.controller().getMacAddress(), "NoMacAddress");
    EXPECT_EQ (cloud.settings().getValue ("MacAddress", "absent"), "absent");
}

// Starts the controller logged out and offers stored tokens and a chosen refresh reply. Tests call
// storeTokens after SetUp, so the check made at start-up has not seen the tokens.
struct TokenRefresh : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (cloud.start());
        cloud.server().clearRequests();
    }

    // Writes a complete stored login. The lifetime is passed as text so that tests can store
    // values that are no number. The login id is included because the refresh alone leaves it,
    // while a failed login check empties it.
    void storeTokens (const juce::String& expiresIn)
    {
        cloud.settings().setValue ("AccessToken", "old-access");
        cloud.settings().setValue ("RefreshToken", "old-refresh");
        cloud.settings().setValue ("RefreshExpiresIn", expiresIn);
        cloud.settings().setValue ("LoginID", "5001");
    }

    void answerRefresh (int status, const std::string& body)
    {
        answer (cloud, "POST", sim::CloudLoginService::kRefreshPath, status, body);
    }

    size_t refreshes() { return cloud.requestsTo ("account-token-refresh").size(); }

    CloudLoginRig cloud;
};

TEST_F (TokenRefresh, AnEmptyStoredKeyAsksNothing)
{
    for (const char* missing : { "AccessToken", "RefreshToken", "RefreshExpiresIn" })
    {
        SCOPED_TRACE (missing);
        // All the keys are written again in each pass, so exactly one of them is empty when the
        // refresh is asked for.
        storeTokens ("2592000");
        cloud.settings().setValue (missing, "");
        EXPECT_EQ (cloud.controller().refreshAccessToken(), "EmptyToken");
    }
    // Not even the stored access token is tested at the server when one of the keys is empty.
    EXPECT_TRUE (cloud.server().requests().empty());
}

TEST_F (TokenRefresh, AnAcceptedTokenIsLeftAsItIs)
{
    sim::CloudRoute accepting;
    // The route computes its reply from the request: 200 for exactly one Authorization header with
    // the stored token, 401 for anything else.
    accepting.answer = [] (const sim::CloudRequestRecord& request) {
        sim::CloudRoute reply;
        reply.status = request.headerValues ("Authorization") == std::vector<std::string> { "Bearer old-access" } ? 200 : 401;
        return reply;
    };
    cloud.server().setRoute ("GET", sim::CloudLoginService::kUserInfoPath, accepting);
    storeTokens ("2592000");
    EXPECT_EQ (cloud.controller().checkAccessToken ("old-access"), "AccessTokenValid");
    EXPECT_EQ (cloud.controller().checkAccessToken ("other"), "AccessTokenNotValid");
    // The refresh tests the stored access token first and stops there when the server accepts it,
    // so the refresh token is not spent.
    EXPECT_EQ (cloud.controller().refreshAccessToken(), "AccessTokenValid");
    EXPECT_EQ (refreshes(), 0u);
    EXPECT_EQ (cloud.stored ("AccessToken"), "old-access");
}

TEST_F (TokenRefresh, ALifetimeBelowOneEmptiesTheTokensWithoutARefresh)
{
    // The text "abc" is treated like a lifetime of 0, so it ends the same way as "0" and "-5".
    for (const char* expiresIn : { "0", "-5", "abc" })
    {
        SCOPED_TRACE (expiresIn);
        storeTokens (expiresIn);
        EXPECT_EQ (cloud.controller().refreshAccessToken(), "AccessTokenNotValid");
        for (const char* key : { "AccessToken", "RefreshToken", "RefreshExpiresIn" })
            EXPECT_EQ (cloud.stored (key), "") << key;
        EXPECT_EQ (cloud.stored ("LoginID"), "5001") << "the refresh leaves the login id";
    }
    EXPECT_EQ (refreshes(), 0u);
    // One user info request for each of the three lifetimes: the access token is tested before the
    // lifetime is looked at.
    EXPECT_EQ (cloud.requestsTo ("userinfo").size(), 3u);
}

TEST_F (TokenRefresh, RepliesToTheRefresh)
{
    struct Row
    {
        int status;
        std::string body;
        const char* result;
        const char* accessToken;   // stored afterwards
        const char* expiresIn;
    };
    // A 200 whose body is no JSON object gives an empty result but leaves the stored tokens, so a
    // later try is still possible. A 400 or 500 empties them, even when the body carries new
    // tokens as in the last row.
    const Row rows[] {
        { 200, R"({"access_token":"a2","refresh_token":"r2","refresh_expires_in":1800})", "AccessTokenValid", "a2", "1800" },
        { 200, "not json", "", "old-access", "2592000" },
        { 200, R"(["a2"])", "", "old-access", "2592000" },
        { 400, R"({"error":"invalid_grant"})", "", "", "" },
        { 500, R"({"access_token":"a2","refresh_token":"r2","refresh_expires_in":1800})", "", "", "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        cloud.server().clearRequests();
        // Earlier rows replace or empty the tokens, so each row starts again from the same stored
        // login.
        storeTokens ("2592000");
        answerRefresh (row.status, row.body);
        EXPECT_EQ (cloud.controller().refreshAccessToken(), row.result);
        EXPECT_EQ (cloud.stored ("AccessToken"), row.accessToken);
        EXPECT_EQ (cloud.stored ("RefreshExpiresIn"), row.expiresIn);
        const auto sent = cloud.requestsTo ("account-token-refresh");
        ASSERT_EQ (sent.size(), 1u);
        // The refresh token travels as a form field; the old access token is not sent along as a
        // header.
        const std::vector<std::pair<std::string, std::string>> fields { { "grant_type", "refresh_token" }, { "refresh_token", "old-refresh" } };
        EXPECT_EQ (sent[0].fields, fields);
        EXPECT_TRUE (sent[0].headerValues ("Authorization").empty());
    }
}

TEST_F (TokenRefresh, ARefusedRefreshEndsTheCheckLoggedOut)
{
    storeTokens ("2592000");
    cloud.controller().checkCloudLogin();
    EXPECT_EQ (refreshes(), 1u);
    for (const char* key : { "AccessToken", "RefreshToken", "RefreshExpiresIn", "LoginID" })
        EXPECT_EQ (cloud.stored (key), "") << key;
    EXPECT_EQ (cloud.controller().loginStatus(), "nonlogged");
    EXPECT_EQ (cloud.controller().userId(), "42");
    EXPECT_TRUE (cloud.requestsTo ("user-login-info.php").empty());
}

// Adds the login info reply to the token fixture, whose SetUp and stored login it shares.
struct LoginInfo : TokenRefresh
{
    void answerInfo (int status, const std::string& body)
    {
        answer (cloud, "GET", std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login-info.php", status, body);
    }
};

TEST_F (LoginInfo, RepliesToTheLoginInfo)
{
    const std::string full = R"({"status":"success","user_id":12,"user_name":"Ada L","email_address":"ada@x","first_name":"Ada","last_name":"L","keycloak_id":"k1"})";
    struct Row
    {
        int status;
        std::string body;
        const char* result;
        bool loggedIn;
        const char* userName;
    };
    // Unlike the registration, a 500 is refused here whatever the body says. The fourth row lacks
    // the email address, the first and last name and the keycloak id: the reply is accepted and
    // fills the user name, but does not log the user in.
    const Row rows[] {
        { 500, full, "LoginInfoNotValid", false, "" },
        { 200, "not json", "", false, "" },
        { 200, R"({"status":"fail","user_id":12,"user_name":"Ada L","email_address":"ada@x"})", "NoUserInfo", false, "" },
        { 200, R"({"status":"success","user_id":12,"user_name":"Ada L"})", "LoginInfoOK", false, "Ada L" },
        { 200, full, "LoginInfoOK", true, "Ada L" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        MainController& controller = cloud.controller();
        controller.loggedIn.store (false);
        // The user state is reset for each row, so a name or id left by an earlier reply cannot
        // pass for this one's. Only the session token is set, because the request has to carry it.
        controller.cloudUser.update ([] (CloudUserState& user) {
            user = {};
            user.accessToken = "session-token";
        });
        answerInfo (row.status, row.body);
        cloud.server().clearRequests();
        EXPECT_EQ (controller.fetchLoginInfo ("5001"), row.result);
        EXPECT_EQ (controller.loggedIn.load(), row.loggedIn);
        EXPECT_EQ (controller.loginStatus(), row.loggedIn ? "loggedin" : "nonlogged");
        EXPECT_EQ (controller.userName(), row.userName);

        const auto sent = cloud.requestsTo ("/user-login-info.php");
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].field ("login_id"), "5001");
        EXPECT_EQ (sent[0].headerValues ("Authorization"), std::vector<std::string> { "Bearer session-token" });
    }
    // The last row was the accepted one, so the state it left is still there to be read after the
    // loop.
    EXPECT_EQ (cloud.controller().userId(), "12");
    EXPECT_EQ (cloud.controller().loginId(), "5001");
    EXPECT_EQ (cloud.controller().cloudUser.get().keycloakId, "k1");
    EXPECT_TRUE (cloud.rig.capturedLog.has ("Using URL " + cloud.controller().cloudLoginUrl + "/user-login-info.php failed with status code: 500"));
}

TEST_F (LoginInfo, AnAcceptedStoredLoginResumesWithTheStoredOrganization)
{
    storeTokens ("2592000");
    cloud.settings().setValue ("OrganizationID", "77");
    cloud.settings().setValue ("OrganizationName", "Studio");
    // The lifetime comes as text here and as a number in the refresh replies above; both forms are
    // accepted.
    answerRefresh (200, R"({"access_token":"a2","refresh_token":"r2","refresh_expires_in":"2592000"})");
    cloud.controller().checkCloudLogin();
    // Copied once, so that the fields compared below belong to the same state.
    const CloudUserState user = cloud.controller().cloudUser.get();
    EXPECT_EQ (user.loginStatus, "loggedin");
    EXPECT_EQ (user.accessToken, "a2");
    // The organization is taken from the settings; neither reply set up in this test contains it.
    EXPECT_EQ (user.organizationId, "77");
    EXPECT_EQ (user.organizationName, "Studio");
    EXPECT_EQ (user.userName, juce::String (cloud.service.account().screenName));
    EXPECT_TRUE (cloud.requestsTo (kRegistration).empty()) << "a logged-in user is not recorded";
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
