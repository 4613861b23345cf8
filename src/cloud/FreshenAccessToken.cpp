/*
 * Checks the session's token and, on any answer but "AccessTokenValid", refreshes the login and
 * copies the stored token into the shared user state.
 */
#include "FreshenAccessToken.h"

#include "core/MainController.h"
#include "core/StoredLogin.h"

namespace cloud
{
void freshenAccessToken (MainController& controller, std::shared_ptr<platform::HttpCancelToken> cancel)
{
    if (controller.checkAccessToken (controller.cloudUser.get().accessToken, cancel) == "AccessTokenValid")
        return;
    (void) controller.refreshAccessToken (cancel);
    // Read before update(), so its callback only assigns.
    const juce::String stored = storedlogin::read (storedlogin::kAccessToken);
    controller.cloudUser.update ([&] (CloudUserState& user) { user.accessToken = stored; });
}
} // namespace cloud
