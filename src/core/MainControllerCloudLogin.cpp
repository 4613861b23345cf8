/*
 * Brings back a stored cloud session and, when there is none to resume, has the cloud record the
 * machine's logon name instead. checkCloudLogin() runs the sequence under loginCheckMutex: the
 * user in memory is reset, the stored tokens are tested or refreshed, the login info is fetched,
 * and the record is the fallback. Tokens and ids pass between the steps through the storedlogin
 * values and cloudUser, while loggedIn holds the outcome. The cancel token goes into each request
 * of the sequence and is looked at again between steps, because a cancelled request would
 * otherwise pass for a refused one.
 */
#include "CloudRequest.h"
#include "MainController.h"
#include "StoredLogin.h"
#include "platform/TextDecoding.h"

namespace
{
constexpr int kTokenTestTimeoutMs = 5000;
constexpr int kLoginTimeoutMs = 10000;   // the refresh's token test, the refresh, the login info, the record
// A longer name is dropped, not cut: 254 characters pass, 255 give an empty name.
constexpr int kMaxUserNameLength = 254;
constexpr const char* kNoMacAddress = "NoMacAddress";

// Leaves the method and the fields at their defaults; fetchLoginInfo() adds its field afterwards.
platform::HttpRequest bearerRequest (const juce::String& address, const juce::String& token, int timeoutMs,
                                     const MainController::CancelToken& cancel)
{
    platform::HttpRequest request;
    request.address = address;
    request.headerLines.add ("Authorization: Bearer " + token);
    request.timeoutMs = timeoutMs;
    request.cancel = cancel;
    return request;
}

// Six bytes as 12 upper-case hex digits without separators.
juce::String macText (const juce::MACAddress& address)
{
    return address.toString ("").toUpperCase();
}
} // namespace

// Anything but status 200 gives "AccessTokenNotValid", so the answer does not tell a refused token
// from a server that could not be reached.
juce::String MainController::checkAccessToken (const juce::String& token, CancelToken cancel)
{
    const auto reply = cloudTransport().send (bearerRequest (cloudUserInfoUrl, token, kTokenTestTimeoutMs, cancel));
    return reply.status == 200 ? "AccessTokenValid" : "AccessTokenNotValid";
}

// Gives "AccessTokenValid" when the stored token is accepted or a new pair was stored,
// "EmptyToken" when one of the three values is missing, and "AccessTokenNotValid" when the refresh
// token has no lifetime left. The text is empty after a cancel, a refused refresh or an unusable
// reply. checkCloudLogin() goes on with the session only for "AccessTokenValid".
juce::String MainController::refreshAccessToken (CancelToken cancel)
{
    // A cancelled check changes nothing that is stored.
    const auto cancelled = [&cancel] { return cancel != nullptr && cancel->tripped(); };
    using namespace storedlogin;
    const juce::String accessToken = read (kAccessToken);
    const juce::String refreshToken = read (kRefreshToken);
    const juce::String expiresIn = read (kRefreshExpiresIn);
    if (accessToken.isEmpty() || refreshToken.isEmpty() || expiresIn.isEmpty())
        return "EmptyToken";

    // Tested first, so a token that still works leaves the stored values as they are and costs no
    // refresh.
    if (cloudTransport().send (bearerRequest (cloudUserInfoUrl, accessToken, kLoginTimeoutMs, cancel)).status == 200)
        return "AccessTokenValid";
    // A cancelled test has no status 200 either; without this return it would go on as a refused
    // token and could empty the stored login.
    if (cancelled())
        return {};

    // A stored "0" ends here without a refresh request, while "1800" goes on to it.
    if (platform::leadingInteger (expiresIn) < 1)
    {
        empty ({ kAccessToken, kRefreshToken, kRefreshExpiresIn });
        return "AccessTokenNotValid";
    }

    platform::HttpRequest request;
    request.method = "POST";
    request.address = cloudApiBaseUrl + "account-token-refresh";
    request.fields = { { "grant_type", "refresh_token" }, { "refresh_token", refreshToken } };
    request.timeoutMs = kLoginTimeoutMs;
    request.cancel = cancel;
    const cloudrequest::Reply reply = cloudrequest::send (cloudTransport(), request);
    // Has to come before the status check, which would empty the stored tokens for a request that
    // was merely cancelled.
    if (cancelled())
        return {};
    if (reply.status != 200)
    {
        // The three go together, so the next check stops at "EmptyToken" before sending anything.
        empty ({ kAccessToken, kRefreshToken, kRefreshExpiresIn });
        return {};
    }
    const juce::String newAccessToken = reply.value ("access_token");
    const juce::String newRefreshToken = reply.value ("refresh_token");
    // Both tokens are checked before either is written: a reply with only one usable token leaves
    // the old pair stored, never a mix of old and new.
    if (! reply.isObject() || ! cloudrequest::isBearerToken (newAccessToken) || ! cloudrequest::isBearerToken (newRefreshToken))
        return {};
    // resumeStoredLogin() reads the access token back from the store, so the new one must be there
    // before "AccessTokenValid" is returned.
    write (kAccessToken, newAccessToken);
    write (kRefreshToken, newRefreshToken);
    write (kRefreshExpiresIn, reply.value ("refresh_expires_in"));
    return "AccessTokenValid";
}

// Sends the token held in cloudUser, so resumeStoredLogin() puts it there first. "LoginInfoOK"
// means only that the cloud reported success; whether the user was accepted shows in loggedIn.
juce::String MainController::fetchLoginInfo (const juce::String& id, CancelToken cancel)
{
    platform::HttpRequest request
        = bearerRequest (cloudLoginUrl + "/user-login-info.php", cloudUser.get().accessToken, kLoginTimeoutMs, cancel);
    request.fields = { { "login_id", id } };
    const cloudrequest::Reply reply = cloudrequest::send (cloudTransport(), request);
    if (reply.status != 200)
    {
        juce::Logger::writeToLog ("Using URL " + request.address + " failed with status code: " + juce::String (reply.status));
        return "LoginInfoNotValid";
    }
    if (! reply.isObject())
        return {};
    if (reply.value ("status") != "success")
        return "NoUserInfo";

    // Set inside the update and used after it, so the user's fields and the login status change in
    // one step.
    bool accepted = false;
    cloudUser.update ([&] (CloudUserState& user) {
        user.loginId = id;
        user.userId = reply.value ("user_id");
        user.userName = reply.value ("user_name");
        user.emailAddress = reply.value ("email_address");
        user.firstName = reply.value ("first_name");
        user.lastName = reply.value ("last_name");
        user.keycloakId = reply.value ("keycloak_id");
        // The id, the user name and the e-mail address are required; first name, last name and
        // keycloak id may be empty. With one of the three missing, the fields are still filled in
        // but the status stays as it was.
        accepted = user.userId.isNotEmpty() && user.userName.isNotEmpty() && user.emailAddress.isNotEmpty();
        if (accepted)
            user.loginStatus = "loggedin";
    });
    // Raised after the update, so that whoever sees the flag set finds the user's fields already
    // filled.
    if (accepted)
        loggedIn.store (true);
    return "LoginInfoOK";
}

// Hands back the reply's text unparsed, whatever its status; recordUserNotLoggedIn() judges it by
// its "status" field. "NoResponse" is no JSON object, so it fails that test as well.
juce::String MainController::registerNonLoggedUser (const juce::String& user, const juce::String& mac, const juce::String& computer,
                                                    CancelToken cancel)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.address = cloudFitoraUrl + "db-insert-nonlogged-user.php";
    request.fields = { { "user_name", user }, { "mac_address", mac }, { "computer", computer } };
    request.timeoutMs = kLoginTimeoutMs;
    request.cancel = cancel;
    try
    {
        const cloudrequest::Reply reply = cloudrequest::send (cloudTransport(), request);
        if (reply.opened)
            return reply.text;
        juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
    }
    catch (...)
    {
        // No record is no failure the user sees: the user id stays empty.
    }
    return "NoResponse";
}

// The stored address comes first, so the machine keeps one address even when its adapters change
// or are listed in another order.
juce::String MainController::getMacAddress()
{
    const juce::String stored = storedlogin::read (storedlogin::kMacAddress);
    if (stored.isNotEmpty())
        return stored;
    // Without an adapter source the list is empty and the call ends at the fallback text.
    const juce::Array<juce::MACAddress> addresses = machineIdentity.adapterAddresses != nullptr
                                                        ? machineIdentity.adapterAddresses()
                                                        : juce::Array<juce::MACAddress>();
    for (const auto& address : addresses)
    {
        if (address.isNull())
            continue;
        const juce::String text = macText (address);
        // Only an address that was found is stored. The fallback text is not, so a later call
        // looks at the adapters again.
        storedlogin::write (storedlogin::kMacAddress, text);
        return text;
    }
    juce::Logger::writeToLog (juce::String ("In CloudFitora.GetMACAddress(), ") + kNoMacAddress);
    return kNoMacAddress;
}

juce::String MainController::getWindowsUserName()
{
    const juce::String name = machineIdentity.logonName != nullptr ? machineIdentity.logonName() : juce::String();
    // An empty name makes recordUserNotLoggedIn() skip its request.
    return name.length() > kMaxUserNameLength ? juce::String() : name;
}

juce::String MainController::getPlatformName()
{
#if JUCE_WINDOWS
    return "pc";
#elif JUCE_MAC
    return "mac";
#else
    return {};
#endif
}

void MainController::checkCloudLogin (CancelToken cancel)
{
    const auto cancelled = [&cancel] { return cancel != nullptr && cancel->tripped(); };
    // Held through the network requests too: a second check waits for the first to end, so the two
    // cannot mix their changes to the stored login.
    const std::lock_guard<std::mutex> check (loginCheckMutex);
    resetCloudUser();
    if (refreshAccessToken (cancel) == "AccessTokenValid")
        resumeStoredLogin (cancel);
    else if (! cancelled())
        storedlogin::write (storedlogin::kLoginId, juce::String());
    // Asks the flag and not the refresh result, because a valid token can still end without a
    // login when the login info is refused.
    if (! loggedIn.load() && ! cancelled())
        recordUserNotLoggedIn (cancel);
    // Sent after a cancelled check as well, since the reset has already changed the user.
    onlineStateChanged.sendChangeMessage();
}

// Logged out, with the user's texts and the token emptied; the organization stays.
void MainController::resetCloudUser()
{
    keepLoggedIn.store (true);
    loggedIn.store (false);
    cloudUser.update ([] (CloudUserState& user) {
        user.loginStatus = "nonlogged";
        for (juce::String* text : { &user.loginId, &user.keycloakId, &user.userId, &user.userName, &user.emailAddress,
                                    &user.firstName, &user.lastName, &user.accessToken })
            *text = {};
    });
    // Fetched before the update, because getMacAddress() may query the adapters and write to the
    // store.
    const juce::String mac = getMacAddress();
    const juce::String computer = getPlatformName();
    cloudUser.update ([&] (CloudUserState& user) {
        user.macAddress = mac;
        user.platform = computer;
    });
}

// The stored token is accepted (or was refreshed): the stored session comes back. Whether the
// login info accepts the user shows in the logged-in flag.
void MainController::resumeStoredLogin (const CancelToken& cancel)
{
    using namespace storedlogin;
    const juce::String token = read (kAccessToken);
    const juce::String organizationId = read (kOrganizationId);
    const juce::String organizationName = read (kOrganizationName);
    // Must come before fetchLoginInfo(), which takes its bearer token from cloudUser.
    cloudUser.update ([&] (CloudUserState& user) {
        user.accessToken = token;
        user.organizationId = organizationId;
        user.organizationName = organizationName;
    });
    (void) fetchLoginInfo (read (kLoginId), cancel);
}

// Nobody logged in: the logon name is the user name, and the cloud's record of it gives the id.
void MainController::recordUserNotLoggedIn (const CancelToken& cancel)
{
    const juce::String name = getWindowsUserName();
    // Set even when empty.
    cloudUser.update ([&] (CloudUserState& user) { user.userName = name; });
    if (name.isEmpty())
        return;
    // Read after resetCloudUser() has filled in the address and the platform that the request
    // sends.
    const CloudUserState current = cloudUser.get();
    const juce::String answer = registerNonLoggedUser (name, current.macAddress, current.platform, cancel);
    juce::String problem;
    const juce::var reply = cloudrequest::readObject (answer, problem);
    if (cloudrequest::valueOf (reply, "status") != "success")
        return;
    const juce::String id = cloudrequest::valueOf (reply, "user_id");
    // An id of "0" is not taken, so the user id stays empty as the reset left it.
    if (platform::leadingInteger (id) != 0)
        cloudUser.update ([&] (CloudUserState& user) { user.userId = id; });
}
