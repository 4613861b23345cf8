#pragma once

#include "CloudLoginService.h"
#include "CloudServer.h"

#include <memory>
#include <vector>

namespace sim
{
// The cloud's support service on the stand-in: takes the attachments and the request of the login
// service's account. A bearer that is no live access token is refused with 401, another user or
// login with 400, an upload whose files do not match its two flags and a request that lacks a
// field with 400. It keeps what it took for the tests. Its routes keep their state alive, so the
// service may go before the server; a test scripts a reply in its place with CloudServer::setRoute.
class CloudSupportService
{
public:
    static constexpr const char* kSupportRootPath = "/HovrinCloud/CloudServices/v1/prod/SupportService/";

    CloudSupportService (CloudServer& server, const CloudLoginService& accounts);

    // Every accepted upload and request, in arrival order.
    [[nodiscard]] std::vector<CloudRequestRecord> uploads() const;
    [[nodiscard]] std::vector<CloudRequestRecord> supportRequests() const;

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
