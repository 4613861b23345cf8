#pragma once

#include "platform/HttpClient.h"

#include <memory>

class MainController;

namespace cloud
{
// Makes the session's access token usable before a cloud operation, on that operation's worker:
// the session's token is tested and, when the server refuses it, the stored login is refreshed
// (whatever the outcome) and the stored access token becomes the session's, an empty one after a
// refused refresh. `cancel` ends the requests early.
void freshenAccessToken (MainController& controller, std::shared_ptr<platform::HttpCancelToken> cancel);
} // namespace cloud
