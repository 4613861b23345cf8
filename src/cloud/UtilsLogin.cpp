/*
 * Logs a user in and stores the result. Login empties the old stored login, posts the credentials,
 * checks the reply, settles the organization and then stores the new login, with the session's
 * access token replaced last. The organization travels through the controller's session: the
 * chooser or the single-organization case writes it there, and Login reads it back. On a worker
 * thread the chooser is posted to the message thread, and a small shared record lets either side
 * end first.
 */
#include "Utils.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "core/StoredLogin.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace
{
constexpr int kLoginTimeoutMs = 10000;
constexpr int kOrganizationsTimeoutMs = 7000;
constexpr int kRefreshLifetimeSeconds = 2592000;   // 30 days
constexpr const char* kLineBreak = "\r\n";

// Guards the installed chooser, which may be set on one thread while a login reads it on another.
std::mutex chooserMutex;
Utils::OrganizationChooser installedChooser;

// Returns a copy, so the chooser runs after the lock is released and a long-open dialog does not
// block installing another.
Utils::OrganizationChooser organizationChooser()
{
    const std::lock_guard<std::mutex> lock (chooserMutex);
    return installedChooser;
}

// The message for a login request that was not answered with 200.
juce::String loginFailure (int status, const MainController& controller)
{
    const juce::String supportEmail = controller.getCloudHosts().supportEmail;
    switch (status)
    {
        case 401:
            return "Invalid Email or Password. Please ensure that your Email and Password match on: " + controller.cloudPortalHost
                   + kLineBreak + kLineBreak
                   + "If you have configured two-factor authentication, check the two-factor authentication box and give the input.";
        case 404:
            return "An error occurred: service cannot be found in the cloud";
        case 409:
            return "Failed to login. Please update TAV and try again!";
        case 500:
            return juce::String ("Database connection error occurred! Please contact Hovrin Support:") + kLineBreak + supportEmail;
        default:
            return "Error (" + juce::String (status) + ") occurred! Please contact Hovrin Support:" + kLineBreak + supportEmail;
    }
}

// One call of the chooser handed to the message thread by a worker. The worker stops waiting
// when it is asked to stop; a chooser still open then has its pick undone when it closes, so a
// cancelled login leaves no organization behind.
struct ChooserCall
{
    std::mutex mutex;
    // Read and written under the mutex; once true, the worker has gone and the pick must not
    // count.
    bool abandoned = false;
    juce::WaitableEvent finished;
};

// Bounds how late a stop is noticed: the worker looks for one after each wait of 50 ms.
constexpr int kWaitStepMs = 50;

// Runs the chooser and returns when it has closed, when the wait is given up or when it could not
// be posted. The pick is not returned but left in the session.
void runChooser (const Utils::OrganizationChooser& chooser, MainController& controller, const juce::String& replyText,
                 const std::shared_ptr<platform::HttpCancelToken>& cancel)
{
    // On the message thread the chooser is called directly; posting it and waiting here would
    // block the very thread that has to run it.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        chooser (controller, replyText);
        return;
    }

    // Shared ownership keeps the record alive for the posted call after the worker has stopped
    // waiting and returned.
    const auto call = std::make_shared<ChooserCall>();
    // The chooser and the reply are copied into the call, but the controller is held by reference,
    // so it must outlive a call that is still pending.
    const bool posted = juce::MessageManager::callAsync ([call, chooser, &controller, replyText] {
        {
            const std::lock_guard<std::mutex> lock (call->mutex);
            // The worker left before the call had its turn, so the user is not shown a chooser
            // nobody waits for.
            if (call->abandoned)
                return;
        }
        // Taken before the chooser can write, so an abandoned pick can be put back to these two
        // values while the rest of the session keeps its current state.
        const CloudUserState before = controller.cloudUser.get();
        // Runs without the lock; held here, it would keep a cancelled worker waiting below until
        // the user closed the chooser.
        chooser (controller, replyText);
        const std::lock_guard<std::mutex> lock (call->mutex);
        if (call->abandoned)
            controller.cloudUser.update ([&] (CloudUserState& user) {
                user.organizationId = before.organizationId;
                user.organizationName = before.organizationName;
            });
        call->finished.signal();
    });
    // Nothing was posted, so no signal would come; the organization id stays empty and Login
    // reports it as missing.
    if (! posted)
        return;

    const auto stopped = [&cancel] {
        return juce::Thread::currentThreadShouldExit() || (cancel != nullptr && cancel->tripped());
    };
    while (! call->finished.wait (kWaitStepMs))
    {
        if (! stopped())
            continue;
        // Setting the flag under the lock settles the race with a chooser just closing: it either
        // sees the flag and undoes its pick, or has already finished.
        const std::lock_guard<std::mutex> lock (call->mutex);
        call->abandoned = true;
        return;
    }
}

// Asks the organizations of the user and leaves the one to log in with in the session: the only
// one, or the chooser's pick among several. The organization id stays empty otherwise.
void chooseOrganization (MainController& controller, const juce::String& keycloakId, const juce::String& accessToken,
                         const std::shared_ptr<platform::HttpCancelToken>& cancel)
{
    // Emptied first, so the organization of an earlier login cannot pass for this one's choice.
    controller.cloudUser.update ([] (CloudUserState& user) { user.organizationId = {}; });

    platform::HttpRequest request;
    // The id comes from a reply, so it is encoded as one path segment and cannot alter the rest of
    // the address.
    request.address = controller.cloudApiUrl + "user-registry/users/" + cloudrequest::pathSegment (keycloakId) + "/organizations";
    // Uses the token just received, as the session still holds the previous one at this point.
    request.headerLines.add ("Authorization: Bearer " + accessToken);
    request.timeoutMs = kOrganizationsTimeoutMs;
    request.cancel = cancel;
    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), request);
    const juce::String replyText = reply.status == 200 ? reply.text : juce::String();

    juce::String problem;
    const juce::var content = cloudrequest::readObject (replyText, problem).getProperty ("content", {});
    // A reply without a "content" array counts as zero organizations, the same as a list that is
    // empty.
    const int count = content.isArray() ? content.size() : 0;
    if (count > 1)
    {
        // Without an installed chooser the id stays empty, which Login treats like a choice the
        // user cancelled.
        if (const auto chooser = organizationChooser())
            runChooser (chooser, controller, replyText, cancel);
    }
    else if (count == 1)
    {
        const juce::String id = cloudrequest::valueOf (content[0], "id");
        const juce::String name = cloudrequest::valueOf (content[0], "name");
        controller.cloudUser.update ([&] (CloudUserState& user) {
            user.organizationId = id;
            user.organizationName = name;
        });
        juce::Logger::writeToLog ("id: " + cloudrequest::oneLine (id));
        juce::Logger::writeToLog ("name: " + cloudrequest::oneLine (name));
    }

    const CloudUserState user = controller.cloudUser.get();
    juce::Logger::writeToLog ("NumberOfOrganizations: " + juce::String (count));
    juce::Logger::writeToLog ("UserOrganizationID: " + cloudrequest::oneLine (user.organizationId));
    juce::Logger::writeToLog ("UserOrganizationName: " + cloudrequest::oneLine (user.organizationName));
}
} // namespace

void Utils::installOrganizationChooser (OrganizationChooser chooser)
{
    const std::lock_guard<std::mutex> lock (chooserMutex);
    installedChooser = std::move (chooser);
}

bool Utils::ClearStoredLogin()
{
    using namespace storedlogin;
    // Empties the organization's id and name too, which Login leaves alone at its start and
    // overwrites on storing.
    empty ({ kLoginId, kOrganizationId, kOrganizationName, kAccessToken, kRefreshToken, kRefreshExpiresIn });
    return read (kLoginId).isEmpty();
}

juce::String Utils::Login (MainController& controller, const juce::String& emailAddress, const juce::String& password,
                           const juce::String& oneTimeCode, std::shared_ptr<platform::HttpCancelToken> cancel)
{
    using namespace storedlogin;
    empty ({ kLoginId, kAccessToken, kRefreshToken, kRefreshExpiresIn });

    platform::HttpRequest request;
    request.method = "POST";
    request.address = controller.cloudLoginUrl + "/user-login.php";
    request.fields = { { "email_address", emailAddress }, { "password", password }, { "totp", oneTimeCode } };
    request.timeoutMs = kLoginTimeoutMs;
    request.cancel = cancel;
    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), request);
    // Any status but 200 ends the login with a message for the user, which is logged as well;
    // nothing new has been stored by then.
    if (reply.status != 200)
    {
        const juce::String message = loginFailure (reply.status, controller);
        juce::Logger::writeToLog ("In Utils.Login(), " + message);
        return message;
    }
    if (! reply.isObject())
        return {};

    const juce::String sessionId = reply.value ("sessionId");
    const juce::String accessToken = reply.value ("access_token");
    const juce::String refreshToken = reply.value ("refresh_token");
    // A token goes into a header line as it is: one that is no token makes the reply unreadable.
    if (sessionId.isEmpty() || ! cloudrequest::isBearerToken (accessToken) || ! cloudrequest::isBearerToken (refreshToken))
        return {};

    const juce::var account = reply.json.getProperty ("user", {});
    const juce::String loginId = cloudrequest::valueOf (account, "loginId");
    const juce::String accountEmail = cloudrequest::valueOf (account, "emailAddress");
    const juce::String screenName = cloudrequest::valueOf (account, "screenName");
    const juce::String keycloakId = cloudrequest::valueOf (account, "keycloakId");
    juce::Logger::writeToLog ("TAV login...");
    juce::Logger::writeToLog ("LoginID: " + cloudrequest::oneLine (loginId));
    // These three account values are required; with one of them empty the reply counts as
    // unusable, and no organization is asked for.
    if (loginId.isEmpty() || accountEmail.isEmpty() || screenName.isEmpty())
        return {};

    chooseOrganization (controller, keycloakId, accessToken, cancel);
    // Read after the choice has been made, since chooseOrganization returns nothing and leaves its
    // result in the session.
    const CloudUserState user = controller.cloudUser.get();
    if (user.organizationId.isEmpty())
        return "User organization is missing!";
    if (cancel != nullptr && cancel->tripped())
        return {};   // cancelled while the user chose: nothing is stored

    // Storing starts here, after the last cancel check, so a login cancelled during the choice
    // leaves the stored keys emptied.
    write (kLoginId, loginId);
    write (kOrganizationId, user.organizationId);
    write (kOrganizationName, user.organizationName);
    write (kAccessToken, accessToken);
    write (kRefreshToken, refreshToken);
    // The stored lifetime is the fixed constant of 2592000 seconds, not a value taken from the
    // reply.
    write (kRefreshExpiresIn, kRefreshLifetimeSeconds);

    // The login info goes out with the token the session holds now, not the new one.
    if (controller.fetchLoginInfo (loginId, cancel) != "LoginInfoOK")
        return "There was a problem with login ID!";
    // The session takes over the new token only after the login info was fetched, so a failure
    // there leaves it with the old one.
    controller.cloudUser.update ([&] (CloudUserState& state) { state.accessToken = accessToken; });
    return "LoginOK";
}
